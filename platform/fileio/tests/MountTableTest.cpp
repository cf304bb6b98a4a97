#include "platform/fileio/MountTable.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

const char* const kMountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "30 22 8:17 / /mnt/my\\040data rw,nosuid shared:5 master:2 - xfs /dev/sdb1 rw,attr2\n"
    "31 22 8:1 /srv/export /export rw - ext4 /dev/sda1 rw\n"
    "32 22 11:0 / /media/cdrom ro,nosuid - iso9660 /dev/sr0 ro\n"
    "33 22 8:33 / /backup rw - ext4 /dev/sdc1 ro\n"
    "broken line\n"
    "34 22 0:45 / /mnt/my\\040data/inner rw - tmpfs tmpfs rw,size=1024k\n";

} // namespace

TEST(MountTable, ParsesFieldsEscapesAndOptionalFields)
{
    const std::vector<SMountEntry> mounts = ParseMountInfo(kMountInfo);
    ASSERT_EQ(mounts.size(), 6u);
    EXPECT_EQ(mounts[0].mountPoint, "/");
    EXPECT_EQ(mounts[0].fsType, "ext4");
    EXPECT_EQ(mounts[0].source, "/dev/sda1");
    EXPECT_EQ(mounts[1].mountPoint, "/mnt/my data");
    EXPECT_EQ(mounts[1].major, 8u);
    EXPECT_EQ(mounts[1].minor, 17u);
    EXPECT_EQ(mounts[1].fsType, "xfs") << "optional fields before the separator are skipped";
    EXPECT_EQ(mounts[2].root, "/srv/export");
    EXPECT_TRUE(mounts[2].IsSameDevice(mounts[0]));
    EXPECT_TRUE(mounts[3].IsReadOnly()) << "read-only mount";
    EXPECT_TRUE(mounts[4].IsReadOnly()) << "read-write mount of a read-only file system";
    EXPECT_FALSE(mounts[0].IsReadOnly());
}

TEST(MountTable, FindsTheDeepestMountHoldingAPath)
{
    const std::vector<SMountEntry> mounts = ParseMountInfo(kMountInfo);
    const struct {
        const char* path;
        int mount;
    } cases[] = {
        {"/home/user/.cache", 0},
        {"/mnt/my data/x", 1},
        {"/mnt/my data", 1},
        {"/mnt/my data/inner/y", 5},
        {"/mnt/my datax", 0},
        {"/export/", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(FindMountHolding(mounts, c.path), c.mount) << c.path;
    EXPECT_EQ(FindMountHolding({}, "/x"), -1);
}

TEST(MountTable, OnlyLocalDiskFileSystemsCount)
{
    for (const char* fs : {"ext4", "xfs", "btrfs"}) EXPECT_TRUE(IsLocalDiskFileSystem(fs)) << fs;
    for (const char* fs : {"tmpfs", "nfs4", "iso9660", "proc", "overlay", "squashfs", "cifs"})
        EXPECT_FALSE(IsLocalDiskFileSystem(fs)) << fs;
}

TEST(MountTable, ReadsThisProcessTable)
{
    const std::vector<SMountEntry> mounts = ReadMountTable();
    EXPECT_GE(FindMountHolding(mounts, "/"), 0);
}
