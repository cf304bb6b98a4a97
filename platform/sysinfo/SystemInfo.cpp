/*
 * Answers the engine's questions about memory, disks, file systems, directory entries and the
 * process's address space. Sizes are worked out in bytes, largely through the parsers and queries
 * of MachineFacts, and turned into MiB last. The address space part reads /proc/self/maps into a
 * list of mappings, which CAddressSpaceStatistics sorts into totals by state and type. The one
 * state kept between calls is the peak in GetAddressSpaceStatistics, guarded by a mutex.
 */
#include "platform/sysinfo/SystemInfo.h"

#include "platform/sysinfo/MachineFacts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/sysinfo.h>

namespace Platform {

namespace {

// Rounds down to whole MiB, and holds at UINT32_MAX where a plain cast would drop the high bits.
uint32_t SaturateMB(unsigned long long bytes)
{
    unsigned long long mb = bytes / (1024ull * 1024ull);
    return mb > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(mb);
}

// A "Key: N kB" line of a /proc file, in bytes; 0 when missing.
unsigned long long ProcKiloBytes(const char* file, const char* key)
{
    std::ifstream in(file);
    const std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    return ProcFieldBytes(text, key);
}

// One line of the maps file; end is the first address past the mapping.
struct SMapping {
    uintptr_t begin, end;
    bool accessible, executable, fileBacked;
};

std::vector<SMapping> ReadMappings()
{
    std::vector<SMapping> out;
    std::ifstream in("/proc/self/maps");
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long b = 0, e = 0, inode = 0;
        char perms[8] = {};
        char dev[16] = {};
        unsigned long long offset = 0;
        // A line needs all six fields to count; the path after them is ignored. "1000-3000 r-xp
        // 00000000 08:01 42 /lib/x" gives an accessible, executable, file-backed mapping of 0x2000
        // bytes. Inode 0 marks memory without a file, such as heap and stack.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %15s %llu", &b, &e, perms, &offset, dev, &inode) < 6) continue;
        SMapping m{static_cast<uintptr_t>(b), static_cast<uintptr_t>(e),
                   perms[0] == 'r' || perms[1] == 'w' || perms[2] == 'x', perms[2] == 'x', inode != 0};
        out.push_back(m);
    }
    return out;
}

} // namespace

uint32_t GetTotalPhysicalMemoryMB()
{
    struct sysinfo si{};
    if (::sysinfo(&si) != 0) return 0;
    // totalram counts units of mem_unit bytes; widening first keeps the product from overflowing
    // where long has 32 bits.
    return SaturateMB(static_cast<unsigned long long>(si.totalram) * si.mem_unit);
}

uint32_t GetAvailablePhysicalMemoryMB()
{
    unsigned long long avail = ProcKiloBytes("/proc/meminfo", "MemAvailable");
    // Zero means a missing line or an unreadable file; free RAM then stands in, which is lower as
    // it leaves out reclaimable caches.
    if (avail == 0) {
        struct sysinfo si{};
        if (::sysinfo(&si) == 0) avail = static_cast<unsigned long long>(si.freeram) * si.mem_unit;
    }
    return SaturateMB(avail);
}

SMemoryInfo ParseMemoryInfo(std::string_view text)
{
    SMemoryInfo info;
    // Shifting by 20 divides bytes by 2^20 and drops the rest: 16384000 kB becomes 16000.
    info.totalMB = ProcFieldBytes(text, "MemTotal") >> 20;
    const uint64_t available = ProcFieldBytes(text, "MemAvailable");
    // Kernels before 3.14 have no MemAvailable; free memory is the cautious stand-in.
    info.availableMB = (available != 0 ? available : ProcFieldBytes(text, "MemFree")) >> 20;
    info.swapTotalMB = ProcFieldBytes(text, "SwapTotal") >> 20;
    info.swapFreeMB = std::min(ProcFieldBytes(text, "SwapFree") >> 20, info.swapTotalMB);
    return info;
}

SMemoryInfo ReadMemoryInfo(const std::filesystem::path& file)
{
    std::ifstream in(file);
    const std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    return ParseMemoryInfo(text);
}

uint64_t GetFreeMemoryForProcessMB(const SMemoryInfo& memory)
{
    // The resident size is read now, while memory is whatever snapshot the caller took. The sum is
    // done in 64 bits, so it does not saturate.
    return uint64_t(GetProcessResidentMemoryMB()) + memory.availableMB + memory.swapFreeMB;
}

uint32_t GetTotalVirtualMemoryMB()
{
    // Without a limit this is 2^47 >> 20 = 134217728, well inside 32 bits.
    return SaturateMB(GetAddressSpaceLimit());
}

uint32_t GetProcessResidentMemoryMB()
{
    return SaturateMB(ProcKiloBytes("/proc/self/status", "VmRSS"));
}

uint32_t GetFreeDiskSpaceMB(const std::filesystem::path& folder)
{
    SDiskSpace space;
    return GetDiskSpace(folder, space) ? SaturateMB(space.freeToCaller) : 0;
}

std::string FileSystemNameOfMagic(uint64_t magic)
{
    struct SName {
        uint64_t magic;
        const char* name;
    };
    static constexpr SName kNames[] = {
        {0x4d44, "FAT"},        {0x2011bab0, "exFAT"},  {0x5346544e, "NTFS"},   {0x65735546, "fuseblk"},
        {0xef53, "ext4"},       {0x58465342, "xfs"},    {0x9123683e, "btrfs"},  {0x01021994, "tmpfs"},
        {0x794c7630, "overlay"}, {0x6969, "nfs"},       {0xff534d42, "cifs"},   {0xfe534d42, "smb2"},
        {0x2fc12fc1, "zfs"},    {0x9660, "iso9660"},    {0x15013346, "udf"},    {0x73717368, "squashfs"},
    };
    for (const SName& n : kNames)
        if (n.magic == magic) return n.name;
    // Room for "0x", 16 hex digits and the closing zero, 19 characters at most.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(magic));
    return text;
}

std::string GetFileSystemName(const std::filesystem::path& path)
{
    struct statfs st{};
    if (path.empty() || ::statfs(path.c_str(), &st) != 0) return {};
    // Going through unsigned long keeps a magic number with its top bit set, such as 0xff534d42,
    // from being sign-extended where long has 32 bits; it would then miss its table entry.
    return FileSystemNameOfMagic(static_cast<uint64_t>(static_cast<unsigned long>(st.f_type)));
}

uint64_t GetMaxFileSize(const std::string& fileSystemName)
{
    return fileSystemName == "FAT" ? 0xffffffffULL : static_cast<uint64_t>(INT64_MAX);
}

void FindFiles(std::vector<std::string>& names, const std::filesystem::path& pattern, unsigned cut, bool includeFolders)
{
    names.clear();
    std::filesystem::path folder = pattern.parent_path();
    if (folder.empty()) folder = ".";
    const std::string glob = pattern.filename().string();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        // FNM_PERIOD makes a leading dot match only a literal dot, so "*" leaves out hidden
        // entries.
        if (::fnmatch(glob.c_str(), name, FNM_PERIOD) != 0) continue;
        if (!includeFolders) {
            struct stat st{};
            const std::string full = (folder / name).string();
            // stat follows links, so a link to a folder counts as a folder. An entry that cannot
            // be queried, such as a dangling link, stays in the list.
            if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        }
        std::string n = name;
        // A name no longer than cut becomes empty, but is still listed; the test avoids an
        // unsigned wrap. cut counts bytes, not characters of a multibyte name.
        n.resize(n.size() > cut ? n.size() - cut : 0);
        names.push_back(std::move(n));
    }
    ::closedir(dir);
}

void CAddressSpaceStatistics::Reset()
{
    *this = CAddressSpaceStatistics();
}

uint64_t CAddressSpaceStatistics::AddMapping(uintptr_t begin, uintptr_t end, bool accessible, bool executable,
                                             bool fileBacked)
{
    // Mappings are only ever committed or reserved here, so the Free row stays zero. Memory
    // without a file is Private even when executable; a file mapping is Image if executable, else
    // Mapped.
    const EState s = accessible ? Committed : Reserved;
    const EType t = !fileBacked ? Private : (executable ? Image : Mapped);
    m_bytes[s][t] += end - begin;
    ++m_regions;
    return end - begin;
}

uint64_t CAddressSpaceStatistics::AddRegion(uintptr_t address)
{
    // Scans the maps afresh on each call and does not remember earlier ones: two addresses in the
    // same mapping add it twice.
    for (const SMapping& m : ReadMappings()) {
        if (address < m.begin || address >= m.end) continue;
        return AddMapping(m.begin, m.end, m.accessible, m.executable, m.fileBacked);
    }
    return 0;
}

void CAddressSpaceStatistics::AddAllRegions()
{
    for (const SMapping& m : ReadMappings()) AddMapping(m.begin, m.end, m.accessible, m.executable, m.fileBacked);
}

CAddressSpaceStatistics GetAddressSpaceStatistics()
{
    static std::mutex lock;
    static CAddressSpaceStatistics peak;
    CAddressSpaceStatistics now;
    // Scanned before the lock is taken, so threads wait only for the comparison and the copy. The
    // peak is returned by value while the lock is still held.
    now.AddAllRegions();
    std::lock_guard<std::mutex> guard(lock);
    if (now.BytesInUse() > peak.BytesInUse()) peak = now;
    return peak;
}

uint64_t CAddressSpaceStatistics::StateTotal(EState s) const
{
    uint64_t sum = 0;
    for (int t = 0; t < TypeCount; ++t) sum += m_bytes[s][t];
    return sum;
}

uint64_t CAddressSpaceStatistics::TypeTotal(EType t) const
{
    uint64_t sum = 0;
    for (int s = 0; s < StateCount; ++s) sum += m_bytes[s][t];
    return sum;
}

uint64_t GetCommittedAddressSpaceMB()
{
    // Uses a scan of its own, so the figure is the present one and leaves the stored peak alone.
    CAddressSpaceStatistics statistics;
    statistics.AddAllRegions();
    return statistics.StateTotal(CAddressSpaceStatistics::Committed) >> 20;
}

} // namespace Platform
