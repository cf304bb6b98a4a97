/*
 * Turns the kernel's mount text into entries and answers which entry holds a path. ReadMountTable
 * takes the whole text and hands it to ParseMountInfo, which splits each line into fields, decodes
 * the paths and drops lines that do not fit. FindMountHolding then works on that list alone, so
 * its answer is as old as the list, and it relies on the entries staying in the order of the text.
 */
#include "platform/fileio/MountTable.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Platform {

namespace {

std::vector<std::string> SplitFields(std::string_view line)
{
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        // Runs of spaces count as one separator, so no field is ever empty; this also ends the
        // loop after trailing spaces.
        if (at >= line.size()) break;
        size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        fields.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

std::vector<std::string> SplitOptions(std::string_view text)
{
    std::vector<std::string> options;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string_view::npos) end = text.size();
        // Empty items are dropped: "rw,,ro" gives "rw" and "ro", and an empty text gives no
        // options.
        if (end > at) options.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return options;
}

// The kernel writes space, tab, newline and backslash in paths as \ooo octal escapes.
std::string DecodeEscapes(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string_view digits = text.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                // Three octal digits make one byte: \040 is 0*64 + 4*8 + 0 = 32, a space. A
                // backslash without three octal digits after it is copied as it stands.
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool ParseDevice(const std::string& text, uint32_t& major, uint32_t& minor)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
    char* end = nullptr;
    major = static_cast<uint32_t>(std::strtoul(text.c_str(), &end, 10));
    // The first number must end exactly at the colon and the second at the end of the text: "8:1"
    // gives 8 and 1, "8x:1" and "8:1x" fail. On failure the outputs may already be changed.
    if (end != text.c_str() + colon) return false;
    minor = static_cast<uint32_t>(std::strtoul(text.c_str() + colon + 1, &end, 10));
    return *end == '\0';
}

bool IsSameOrInside(const std::string& path, const std::string& folder)
{
    // The root needs its own case because the test below expects a slash after the folder's name.
    // That test keeps "/home2" out of "/home": the first five characters match, but the next one
    // is '2'.
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

} // namespace

bool SMountEntry::IsReadOnly() const
{
    const auto ro = [](const std::vector<std::string>& options) {
        return std::find(options.begin(), options.end(), "ro") != options.end();
    };
    // Either list is enough: a writable mount of a read-only file system still refuses writes.
    return ro(mountOptions) || ro(superOptions);
}

std::vector<SMountEntry> ParseMountInfo(std::string_view text)
{
    // id parent major:minor root mount-point options [optional fields...] - type source super-options
    std::vector<SMountEntry> mounts;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = SplitFields(line);
        // The number of optional fields varies, so the lone "-" is searched for, from field 6 on,
        // where a mount point cannot be mistaken for it. In "25 1 8:2 / /data rw shared:3 - ext4
        // /dev/sda2 rw" it is field 7, followed by type, source and super options. The min keeps
        // the start inside a short line.
        const auto dash = std::find(f.begin() + std::min<size_t>(f.size(), 6), f.end(), "-");
        if (f.size() < 6 || dash == f.end() || f.end() - dash < 3) continue;
        SMountEntry e;
        if (!ParseDevice(f[2], e.major, e.minor)) continue;
        e.root = DecodeEscapes(f[3]);
        e.mountPoint = DecodeEscapes(f[4]);
        if (e.mountPoint.empty() || e.mountPoint[0] != '/') continue;
        e.mountOptions = SplitOptions(f[5]);
        e.fsType = dash[1];
        e.source = DecodeEscapes(dash[2]);
        if (dash + 3 != f.end()) e.superOptions = SplitOptions(dash[3]);
        mounts.push_back(std::move(e));
    }
    return mounts;
}

std::vector<SMountEntry> ReadMountTable()
{
    std::ifstream in("/proc/self/mountinfo");
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    return ParseMountInfo(text.str());
}

int FindMountHolding(const std::vector<SMountEntry>& mounts, const std::filesystem::path& path)
{
    // Works on the text alone: "/a/../b/" becomes "/b". Symbolic links are not looked up, hence
    // the need for a resolved path.
    std::string p = path.lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    int best = -1;
    for (size_t i = 0; i < mounts.size(); ++i) {
        const std::string& m = mounts[i].mountPoint;
        if (!IsSameOrInside(p, m)) continue;
        // With >= a later entry wins a tie: for "/home/x" and the mounts "/", "/home", "/home" the
        // result moves from 0 to 1 to 2.
        if (best < 0 || m.size() >= mounts[static_cast<size_t>(best)].mountPoint.size()) best = static_cast<int>(i);
    }
    return best;
}

bool IsLocalDiskFileSystem(std::string_view fsType)
{
    // Names are matched whole, so "fuseblk" counts but plain "fuse" does not. Keep the array size
    // equal to the number of names: unfilled places would be empty strings and match an empty
    // type.
    static constexpr std::array<std::string_view, 13> kLocal = {
        "ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs", "reiserfs", "nilfs2", "bcachefs", "zfs", "ntfs3", "fuseblk",
    };
    return std::find(kLocal.begin(), kLocal.end(), fsType) != kLocal.end();
}

} // namespace Platform
