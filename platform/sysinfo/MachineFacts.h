// Facts about the machine for reports: memory status, disk space, the user and computer names and
// the operating system's name and release.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Platform {

// Byte counts. The page file is the commit space: physical memory and swap (available: MemAvailable
// + SwapFree); virtual memory is the process's address space (available: what it has not mapped).
struct SMemoryStatus {
    uint32_t memoryLoad = 0; // percent of physical memory in use
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t totalPageFile = 0;
    uint64_t availablePageFile = 0;
    uint64_t totalVirtual = 0;
    uint64_t availableVirtual = 0;
};

SMemoryStatus GetMemoryStatus();
// The address space the process may use: its RLIMIT_AS, or the user half of a 47-bit space.
uint64_t GetAddressSpaceLimit();
// The value of a "Key: N kB" line of a /proc file's text, in bytes; 0 when missing.
uint64_t ProcFieldBytes(std::string_view text, std::string_view key);

struct SDiskSpace {
    uint64_t freeToCaller = 0;
    uint64_t total = 0;
    uint64_t free = 0;
};

// statvfs of the folder's file system; false (and zeros) when it cannot be asked.
bool GetDiskSpace(const std::filesystem::path& folder, SDiskSpace& space);

// The effective user's login name; "" when it has none.
std::string GetLoginName();
// The host name; "" when it cannot be read.
std::string GetComputerName();

// PRETTY_NAME of os-release text (quotes removed); "" when it has none.
std::string OsReleasePrettyName(std::string_view osReleaseText);

struct SOsVersion {
    std::string prettyName; // of /etc/os-release (or /usr/lib/os-release); "" without
    std::string systemName; // uname: "Linux"
    std::string release;    // uname: the kernel release
};

SOsVersion ReadOsVersion();

} // namespace Platform
