// System queries used by the engine: memory sizes, free disk space, directory listings and the
// process address space. Sizes in MiB are unsigned 32-bit and saturate.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

uint32_t GetTotalPhysicalMemoryMB();
// Memory the system could hand out now without swapping (MemAvailable).
uint32_t GetAvailablePhysicalMemoryMB();

// The memory lines of /proc/meminfo, in MiB (0 for a missing line).
struct SMemoryInfo {
    uint64_t totalMB = 0;     // MemTotal
    uint64_t availableMB = 0; // MemAvailable: what can be handed out without swapping (else MemFree)
    uint64_t swapTotalMB = 0;
    uint64_t swapFreeMB = 0;
};

SMemoryInfo ParseMemoryInfo(std::string_view meminfoText);
SMemoryInfo ReadMemoryInfo(const std::filesystem::path& file = "/proc/meminfo");
// What this process could hold in all now: its own resident memory, what the system can hand out
// without swapping, and the free swap.
uint64_t GetFreeMemoryForProcessMB(const SMemoryInfo& memory);
// The address space the process may use: its RLIMIT_AS, or the user half of a 47-bit space.
uint32_t GetTotalVirtualMemoryMB();
// Resident memory of this process.
uint32_t GetProcessResidentMemoryMB();

// Free space available to this user on the file system holding the folder; 0 when it cannot be
// asked.
uint32_t GetFreeDiskSpaceMB(const std::filesystem::path& folder);

// The name of the file system holding the path (statfs): "FAT" for vfat and msdos, "exFAT",
// "NTFS", "ext4", ... or "0x" and the magic number for others; empty when it cannot be asked.
std::string GetFileSystemName(const std::filesystem::path& path);
// The name for a statfs magic number (as above).
std::string FileSystemNameOfMagic(uint64_t magic);
// The largest file the named file system holds: 2^32 - 1 for "FAT", else the largest offset.
uint64_t GetMaxFileSize(const std::string& fileSystemName);

// The names (without folder) of the entries of the pattern's folder whose names match its last
// component (shell wildcards * ? [..]), in directory order. Folders are left out unless asked;
// cut > 0 removes that many characters from the end of each name.
void FindFiles(std::vector<std::string>& names, const std::filesystem::path& pattern, unsigned cut = 0,
               bool includeFolders = false);

// Totals of the process address space by state (committed, reserved, free) and type (image,
// mapped, private), from /proc/self/maps. Reserved = mapped without access; image = file-backed
// and executable; everything else is private.
class CAddressSpaceStatistics {
public:
    enum EState { Committed, Reserved, Free, StateCount };
    enum EType { Image, Mapped, Private, TypeCount };

    void Reset();
    // Adds the region holding the address; returns its size, 0 when no mapping holds it.
    uint64_t AddRegion(uintptr_t address);
    // Adds every region of the address space now.
    void AddAllRegions();

    uint64_t Bytes(EState s, EType t) const { return m_bytes[s][t]; }
    uint64_t StateTotal(EState s) const;
    uint64_t TypeTotal(EType t) const;
    uint64_t BytesInUse() const { return StateTotal(Committed) + StateTotal(Reserved); }
    uint32_t Regions() const { return m_regions; }

private:
    uint64_t AddMapping(uintptr_t begin, uintptr_t end, bool accessible, bool executable, bool fileBacked);

    uint64_t m_bytes[StateCount][TypeCount] = {};
    uint32_t m_regions = 0;
};

// Scans the address space now, keeps the scan as the process-wide peak when it uses more than the
// peak so far, and returns the peak. Safe from any thread.
CAddressSpaceStatistics GetAddressSpaceStatistics();

// The process's committed address space now, in MB (whole MB, rounded down).
uint64_t GetCommittedAddressSpaceMB();

} // namespace Platform
