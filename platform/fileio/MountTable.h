// The mounted file systems of this process, from /proc/self/mountinfo.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct SMountEntry {
    uint32_t major = 0; // the device that holds the file system
    uint32_t minor = 0;
    std::string root;       // the folder of the file system shown at the mount point ("/": all of it)
    std::string mountPoint; // absolute, escapes decoded
    std::string fsType;
    std::string source;
    std::vector<std::string> mountOptions; // options of this mount ("rw", "nosuid", ...)
    std::vector<std::string> superOptions; // options of the file system

    bool IsReadOnly() const;
    bool IsSameDevice(const SMountEntry& other) const { return major == other.major && minor == other.minor; }
};

// Parses mountinfo text; malformed lines are skipped. Entries keep the order of the text, in which
// a later mount on the same mount point hides the earlier one.
std::vector<SMountEntry> ParseMountInfo(std::string_view text);

// The mount table of this process; empty when it cannot be read.
std::vector<SMountEntry> ReadMountTable();

// The index of the visible mount that holds the absolute, resolved path (the longest mount point
// that is the path or one of its parents, the last of equals); -1 when none does.
int FindMountHolding(const std::vector<SMountEntry>& mounts, const std::filesystem::path& path);

// True for the file systems of local disks (ext4, xfs, btrfs, ...); false for memory, network,
// optical, pseudo and layered file systems.
bool IsLocalDiskFileSystem(std::string_view fsType);

} // namespace Platform
