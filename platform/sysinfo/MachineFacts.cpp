/*
 * Gathers machine facts from /proc, the os-release files and POSIX calls, and shows failure as
 * zeros, empty strings or false. Parsing is kept apart from reading: ProcFieldBytes and
 * OsReleasePrettyName work on text alone, while GetMemoryStatus and ReadOsVersion fetch the files
 * for them. Nothing is cached, so each call asks the system again.
 */
#include "platform/sysinfo/MachineFacts.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

// A file that cannot be opened reads as empty text, which the parsers turn into 0 or "".
std::string ReadText(const char* path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

uint64_t ProcFieldBytes(std::string_view text, std::string_view key)
{
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        // The colon must follow the key at once, so "Mem" does not match "MemTotal:"; the size
        // test keeps that index inside the line. "MemTotal:   16 kB" gives 16 * 1024 = 16384.
        if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 && line[key.size()] == ':')
            return std::strtoull(line.c_str() + key.size() + 1, nullptr, 10) * 1024ull;
    }
    return 0;
}

uint64_t GetAddressSpaceLimit()
{
    rlimit limit{};
    // No limit, or a failed query, counts as 2^47 bytes (128 TiB).
    return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? static_cast<uint64_t>(limit.rlim_cur)
                                                                                   : 1ull << 47;
}

SMemoryStatus GetMemoryStatus()
{
    SMemoryStatus status;
    const std::string memory = ReadText("/proc/meminfo");
    const uint64_t swapTotal = ProcFieldBytes(memory, "SwapTotal");
    status.totalPhysical = ProcFieldBytes(memory, "MemTotal");
    // Capped at the total so that the unsigned subtraction for memoryLoad cannot wrap. With 8 GiB
    // in all and 2 GiB available the load is 6 * 100 / 8 = 75.
    status.availablePhysical = std::min(ProcFieldBytes(memory, "MemAvailable"), status.totalPhysical);
    status.totalPageFile = status.totalPhysical + swapTotal;
    status.availablePageFile = status.availablePhysical + std::min(ProcFieldBytes(memory, "SwapFree"), swapTotal);
    if (status.totalPhysical != 0)
        status.memoryLoad =
            static_cast<uint32_t>((status.totalPhysical - status.availablePhysical) * 100 / status.totalPhysical);

    status.totalVirtual = GetAddressSpaceLimit();
    const uint64_t mapped = ProcFieldBytes(ReadText("/proc/self/status"), "VmSize");
    // More can be mapped than the limit allows when the limit was lowered later; that gives 0
    // instead of a wrapped value.
    status.availableVirtual = mapped < status.totalVirtual ? status.totalVirtual - mapped : 0;
    return status;
}

bool GetDiskSpace(const std::filesystem::path& folder, SDiskSpace& space)
{
    space = {};
    struct statvfs st{};
    if (folder.empty() || ::statvfs(folder.c_str(), &st) != 0) return false;
    // The counts are in units of f_frsize, not f_bsize. f_bavail leaves out the blocks reserved
    // for privileged users, which f_bfree includes, so free may exceed freeToCaller.
    space.freeToCaller = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    space.total = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
    space.free = static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
    return true;
}

std::string GetLoginName()
{
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when there is no fixed limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error: the call returns 0 and leaves found null. The name
    // points into buffer, so it is copied out before the return.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return found->pw_name;
}

std::string GetComputerName()
{
    char name[256] = {};
    // One byte is held back so that a truncated name still ends in a zero.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string OsReleasePrettyName(std::string_view osReleaseText)
{
    static constexpr std::string_view key = "PRETTY_NAME=";
    std::istringstream in{std::string(osReleaseText)};
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string value = line.substr(key.size());
        // Needs two characters, so a lone quote is kept as it is and size - 2 cannot wrap. Only a
        // matching outer pair is removed; escapes inside stay.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

SOsVersion ReadOsVersion()
{
    SOsVersion version;
    std::string text = ReadText("/etc/os-release");
    if (text.empty()) text = ReadText("/usr/lib/os-release");
    version.prettyName = OsReleasePrettyName(text);
    utsname names{};
    if (::uname(&names) == 0) {
        version.systemName = names.sysname;
        version.release = names.release;
    }
    return version;
}

} // namespace Platform
