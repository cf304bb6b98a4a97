/*
 * Keeps one process-wide list of scratch disks and picks a disk from it by free space. Candidates
 * come from the mount table; the disk holding the user's cache folder is the default and stands in
 * when the list is empty. Preparing a disk makes its private product folder and registers it with
 * AddOwnedFolder, which the sweep of leftovers later demands. ListLock guards the list and is held
 * while disks are prepared; sweeping and measuring free space work on a copy.
 */
#include "engine/foundation/files/ScratchDisk.h"

#include "engine/foundation/files/FolderTree.h"
#include "engine/foundation/files/PosixFile.h"
#include "platform/fileio/PrivateFolder.h"
#include "platform/fileio/PrivateWorkFolder.h"
#include "platform/fileio/RunNames.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/xdg/XdgFolders.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace Vantor {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kHeadroomMB = 500;
constexpr const char* kDefaultPrefix = "ZEB";

std::mutex& ListLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<CScratchDisk>& List()
{
    static std::vector<CScratchDisk> disks;
    return disks;
}

std::atomic<uint32_t> g_roundRobin{0};

std::mutex& ProbeLock()
{
    static std::mutex lock;
    return lock;
}

SScratchDiskProbes& Probes()
{
    static SScratchDiskProbes probes;
    return probes;
}

// Hands out a copy, so a probe runs after ProbeLock is released and cannot hold up an override or
// another reader.
SScratchDiskProbes CurrentProbes()
{
    std::lock_guard guard(ProbeLock());
    return Probes();
}

std::vector<Platform::SMountEntry> MountTable()
{
    const SScratchDiskProbes probes = CurrentProbes();
    return probes.mountTable ? probes.mountTable() : Platform::ReadMountTable();
}

uint32_t FreeSpaceMB(const std::string& folder)
{
    const SScratchDiskProbes probes = CurrentProbes();
    return probes.freeSpaceMB ? probes.freeSpaceMB(folder) : Platform::GetFreeDiskSpaceMB(folder);
}

bool IsWritable(const std::string& folder)
{
    const SScratchDiskProbes probes = CurrentProbes();
    return probes.writable ? probes.writable(folder) : Platform::IsWritableFolder(folder);
}

// Without "." and ".." steps and without separators at the end (but "/").
std::string NormalFolder(const std::string& folder)
{
    std::string normal = fs::path(folder).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// The real path of the nearest folder that exists, followed by the parts that do not exist yet.
fs::path ResolveExisting(const fs::path& path)
{
    fs::path existing = path, rest;
    std::error_code ec;
    // For /home/u/a/b where only /home/u exists, rest grows from b to a/b. The root is its own
    // parent, so the check below keeps the loop from running forever.
    while (!existing.empty() && !fs::exists(existing, ec)) {
        rest = existing.filename() / rest;
        if (existing == existing.parent_path()) break;
        existing = existing.parent_path();
    }
    const fs::path real = fs::canonical(existing, ec);
    return ec ? path : (rest.empty() ? real : real / rest);
}

CScratchDisk MakeDefaultScratchDisk()
{
    const fs::path cache = Platform::UserCacheFolder();
    CScratchDisk disk;
    disk.productFolderPath = cache.string();
    // Reads the real table, not the probes: GetDefaultScratchDisk keeps the result for the whole
    // process, so a probe's answer would outlive its override.
    const std::vector<Platform::SMountEntry> mounts = Platform::ReadMountTable();
    const int holder = Platform::FindMountHolding(mounts, ResolveExisting(cache));
    disk.folderPath = holder >= 0 ? mounts[static_cast<size_t>(holder)].mountPoint : "/";
    return disk;
}

// A later mount on the same mount point hides this one.
bool IsHidden(const std::vector<Platform::SMountEntry>& mounts, size_t index)
{
    for (size_t later = index + 1; later < mounts.size(); ++later) {
        if (mounts[later].mountPoint == mounts[index].mountPoint) return true;
    }
    return false;
}

// Compares the folders themselves, not their spelling, so a path through a link matches too. Only
// the owned folder itself counts, not one below it.
bool IsOwnedFolder(const fs::path& folder)
{
    std::error_code ec;
    for (const fs::path& owned : GetOwnedFolders()) {
        if (fs::equivalent(owned, folder, ec)) return true;
    }
    return false;
}

// For a disk not yet prepared. A product path of /home/u/.cache/x gives /home/u/.cache/x/scratch;
// without one, the folder lies at the mount point and its name ends in the effective user id, so
// users sharing a disk get different folders.
fs::path ProductFolderOf(const CScratchDisk& disk)
{
    if (!disk.productFolderPath.empty()) return fs::path(disk.productFolderPath) / "scratch";
    return fs::path(disk.folderPath) / ("Quilvant-scratch-" + std::to_string(::geteuid()));
}

void PrepareLocked(CScratchDisk& disk)
{
    // Set before anything can fail, so a disk is tried only once. A second pass would append
    // another "scratch", since productFolderPath then holds the finished path. The caller holds
    // ListLock.
    disk.prepared = true;
    const fs::path product = ProductFolderOf(disk);
    disk.productFolderPath = product.string();
    if (!Platform::EnsurePrivateFolder(product.parent_path())) return;
    if (Platform::MakePrivateFolder(product) != 0) return;
    if (!IsOwnedFolder(product)) AddOwnedFolder(product);
}

// The default prefix, a process id and '-': the name of a work folder of a run (ScratchRunPrefix).
bool IsRunWorkFolderName(std::string_view name)
{
    const std::string_view prefix(kDefaultPrefix);
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    // "ZEB1234-ab" leaves "1234-ab" with the dash at 4 and passes; "ZEB-ab" has it at 0 and fails.
    // At most nine digits are accepted.
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return false;
    return std::all_of(name.begin(), name.begin() + dash, [](char c) { return c >= '0' && c <= '9'; });
}

void SweepProductFolder(const CScratchDisk& disk)
{
    const std::string product = NormalFolder(disk.productFolderPath);
    // The sweep deletes by name pattern, so it wants a prepared folder that is neither the root
    // nor the disk's own mount point, and one registered as owned.
    if (!disk.prepared || product.empty() || product == "/" || product == NormalFolder(disk.folderPath)) return;
    if (!IsOwnedFolder(product)) return;
    int fd = -1;
    if (Platform::OpenPrivateFolder(product, fd) != 0) return;
    const CUniqueFd folder(fd);
    std::vector<std::string> names;
    Platform::FindFiles(names, fs::path(product) / (std::string(kDefaultPrefix) + "*"), 0, true);
    for (const std::string& name : names) {
        if (name.empty() || name[0] == '.' || Platform::IsNameOfOtherLiveRun(name, kDefaultPrefix)) continue;
        // Folders only when a run made them: a work folder of a run that was killed.
        if (Platform::RemoveOwnedFile(folder.Get(), name) == EPERM && IsRunWorkFolderName(name))
            Platform::RemoveOwnedFolderTree(folder.Get(), name);
    }
}

} // namespace

const CScratchDisk& GetDefaultScratchDisk()
{
    static const CScratchDisk disk = MakeDefaultScratchDisk();
    return disk;
}

bool IsSubstDrive(const Platform::SMountEntry& mount)
{
    // A btrfs subvolume shows its own path as the root; it is not a folder shown again.
    return mount.root != "/" && mount.fsType != "btrfs";
}

void ListScratchDiskCandidates(std::vector<CScratchDisk>& candidates)
{
    const CScratchDisk& defaultDisk = GetDefaultScratchDisk();
    candidates.assign(1, defaultDisk);
    const std::vector<Platform::SMountEntry> mounts = MountTable();
    std::vector<const Platform::SMountEntry*> devices;
    // The default disk's device counts as seen from the start, so a second mount of it is not
    // offered. The pointers stay valid because mounts does not change.
    if (const int holder = Platform::FindMountHolding(mounts, defaultDisk.folderPath); holder >= 0)
        devices.push_back(&mounts[static_cast<size_t>(holder)]);
    for (size_t i = 0; i < mounts.size(); ++i) {
        const Platform::SMountEntry& mount = mounts[i];
        if (IsHidden(mounts, i) || mount.mountPoint == defaultDisk.folderPath) continue;
        if (!Platform::IsLocalDiskFileSystem(mount.fsType) || IsSubstDrive(mount)) continue;
        if (std::any_of(devices.begin(), devices.end(), [&](auto* seen) { return seen->IsSameDevice(mount); })) continue;
        // Recorded before the read-only and write tests, so a device is judged by its first
        // eligible mount; if that one fails, later mounts of the device are skipped.
        devices.push_back(&mount);
        if (mount.IsReadOnly() || !IsWritable(mount.mountPoint)) continue;
        candidates.push_back(CScratchDisk{mount.mountPoint, std::string(), false});
    }
}

std::vector<CScratchDisk> SelectScratchDisks(const std::vector<std::string>& folders)
{
    std::vector<CScratchDisk> candidates;
    ListScratchDiskCandidates(candidates);
    std::vector<CScratchDisk> selected;
    for (const std::string& folder : folders) {
        if (folder.empty() || folder[0] != '/') continue;
        // "/data/" and "/data/x/.." both become "/data", the form compared with the candidates.
        // The order of folders is kept, and one named twice is selected twice.
        const std::string normal = NormalFolder(folder);
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const CScratchDisk& c) { return c.folderPath == normal; });
        if (found != candidates.end()) selected.push_back(*found);
    }
    return selected;
}

void SetScratchDisks(const std::vector<CScratchDisk>& disks)
{
    std::vector<CScratchDisk> candidates;
    ListScratchDiskCandidates(candidates);
    {
        std::lock_guard guard(ListLock());
        std::vector<CScratchDisk>& list = List();
        list.clear();
        for (const CScratchDisk& disk : disks) {
            if (std::any_of(candidates.begin(), candidates.end(),
                            [&](const CScratchDisk& c) { return c.folderPath == disk.folderPath; }))
                list.push_back(disk);
        }
        if (list.empty()) list.push_back(GetDefaultScratchDisk());
    }
    // Called after the guard's scope has ended: it takes ListLock again, and a std::mutex must not
    // be locked twice by one thread.
    PrepareScratchDisks();
}

std::vector<CScratchDisk> GetScratchDisks()
{
    std::lock_guard guard(ListLock());
    if (List().empty()) List().push_back(GetDefaultScratchDisk());
    return List();
}

void UseDefaultScratchDisk()
{
    std::lock_guard guard(ListLock());
    List().push_back(GetDefaultScratchDisk());
}

void PrepareScratchDisks()
{
    std::lock_guard guard(ListLock());
    for (CScratchDisk& disk : List()) {
        if (!disk.prepared) PrepareLocked(disk);
    }
}

std::string ScratchRunPrefix()
{
    return Platform::MakeRunPrefix(kDefaultPrefix);
}

void CleanUpScratchDisks()
{
    std::vector<CScratchDisk> disks;
    {
        std::lock_guard guard(ListLock());
        disks = List();
    }
    for (const CScratchDisk& disk : disks) SweepProductFolder(disk);
}

CScratchDisk ChooseScratchDisk(uint64_t expectedSize)
{
    std::vector<CScratchDisk> disks;
    {
        std::lock_guard guard(ListLock());
        std::vector<CScratchDisk>& list = List();
        if (list.empty()) list.push_back(GetDefaultScratchDisk());
        for (CScratchDisk& disk : list) {
            if (!disk.prepared) PrepareLocked(disk);
        }
        disks = list;
    }
    // An expected 3 GiB gives 3072 + 500 = 3572. The division drops a part of a MiB, which the
    // headroom covers.
    const uint64_t need = expectedSize / kMiB + kHeadroomMB;
    // With three disks and a start of 4, the order tried is 1, 2, 0. The counter moves on by one
    // for each disk found with enough room, so later searches begin elsewhere.
    const uint32_t start = g_roundRobin.load(std::memory_order_relaxed);
    size_t freest = 0;
    uint32_t mostFree = 0;
    for (size_t i = 0; i < disks.size(); ++i) {
        const size_t index = (start + i) % disks.size();
        const uint32_t free = FreeSpaceMB(disks[index].folderPath);
        if (free >= need) {
            g_roundRobin.fetch_add(1, std::memory_order_relaxed);
            return disks[index];
        }
        // Remembers the disk with the most space in case none has enough; on a tie the one tried
        // first stays. The test for i == 0 gives a valid choice even when the disks report 0.
        if (i == 0 || free > mostFree) {
            freest = index;
            mostFree = free;
        }
    }
    return disks[freest];
}

// Overrides may nest if they end in reverse order, since each destructor puts back what its own
// constructor found.
CScratchDiskProbeOverride::CScratchDiskProbeOverride(SScratchDiskProbes probes)
{
    std::lock_guard guard(ProbeLock());
    m_saved = std::exchange(Probes(), std::move(probes));
}

CScratchDiskProbeOverride::~CScratchDiskProbeOverride()
{
    std::lock_guard guard(ProbeLock());
    Probes() = std::move(m_saved);
}

} // namespace Vantor
