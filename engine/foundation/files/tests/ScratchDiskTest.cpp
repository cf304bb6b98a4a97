/*
 * Checks which disks are offered for scratch files, how a selection is kept and prepared, how
 * files are spread over the disks and what the clean-up removes. The fixture stands in for the
 * machine: Mount collects lines of a mount table, and Probes hands that table, made-up free space
 * and write access to the code under test. Tests with made-up disks call Mount first, hold the
 * result of Probes in a local, and only then list, select or set disks. The disks set are shared
 * between tests, so TearDown resets them.
 */
#include "engine/foundation/files/FolderTree.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "platform/xdg/XdgFolders.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace Vantor;
namespace fs = std::filesystem;

namespace {

// The name expected for the product folder on a disk other than the default. It holds the
// effective user id, for example Quilvant-scratch-1000, so users of one disk get separate folders.
std::string ProductName()
{
    return "Quilvant-scratch-" + std::to_string(::geteuid());
}

mode_t ModeOf(const fs::path& path)
{
    // lstat looks at a link itself, not at its target. The mask drops the file type and keeps the
    // permission bits; a missing path gives 0, which cannot equal the expected 0700.
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::vector<std::string> FolderPaths(const std::vector<CScratchDisk>& disks)
{
    std::vector<std::string> paths;
    for (const CScratchDisk& disk : disks) paths.push_back(disk.folderPath);
    return paths;
}

// A made-up machine: the default scratch disk's file system on device 8:1 and further mounts at
// folders of the test, with the free space each reports.
class ScratchDisks : public ::testing::Test {
protected:
    // Runs when the locals of the test body, with their probe overrides, are already gone, but
    // before m_temp is deleted.
    void TearDown() override { SetScratchDisks({}); }

    // A mount at a new folder of the test: device and root, then the fields after the mount point.
    std::string Mount(const std::string& name, const std::string& device, const std::string& root, const std::string& rest)
    {
        const fs::path point = m_temp / name;
        fs::create_directories(point);
        // The first mount gets id 2, as in "2 1 8:17 / <point> rw - ext4 /dev/sdb1 rw", because id
        // 1 belongs to the default's line that Probes puts in front.
        m_mountInfo += std::to_string(++m_id) + " 1 " + device + " " + root + " " + point.string() + " " + rest + "\n";
        return point.string();
    }

    CScratchDiskProbeOverride Probes(std::map<std::string, uint32_t> freeMB = {})
    {
        // The table is copied into the probe, so a mount added after this call is not seen. The
        // write probe holds this instead: it reads m_locked at each call and must not outlive the
        // fixture.
        const std::string table = "1 0 8:1 / " + GetDefaultScratchDisk().folderPath + " rw - ext4 /dev/sda1 rw\n" + m_mountInfo;
        return CScratchDiskProbeOverride(SScratchDiskProbes{
            [table] { return Platform::ParseMountInfo(table); },
            [freeMB](const std::string& folder) {
                const auto found = freeMB.find(folder);
                // A folder without an entry reports no free space.
                return found == freeMB.end() ? 0u : found->second;
            },
            [this](const std::string& folder) { return folder != m_locked; },
        });
    }

    Testing::CTempFolder m_temp;
    std::string m_mountInfo;
    std::string m_locked;
    int m_id = 1;
};

} // namespace

TEST_F(ScratchDisks, CandidatesAreTheDefaultAndOtherWritableLocalDisksOncePerDevice)
{
    // This mount shows only /sub of device 8:17 and comes first in the table, yet the later mount
    // of the device's root has to win.
    Mount("bind", "8:17", "/sub", "rw - ext4 /dev/sdb1 rw"); // a folder of the next one shown again
    const std::string data = Mount("data", "8:17", "/", "rw - ext4 /dev/sdb1 rw");
    Mount("again", "8:1", "/", "rw - ext4 /dev/sda1 rw"); // the default's device again
    Mount("readonly", "8:33", "/", "ro - ext4 /dev/sdc1 ro");
    Mount("cdrom", "11:0", "/", "ro - iso9660 /dev/sr0 ro");
    Mount("ram", "0:40", "/", "rw - tmpfs tmpfs rw");
    Mount("network", "0:41", "/", "rw - nfs4 server:/x rw");
    m_locked = Mount("locked", "8:49", "/", "rw - ext4 /dev/sdd1 rw"); // not writable for this user
    // Its root is /@data, not /, but no other mount shows device 0:50, so it is still offered.
    const std::string subvolume = Mount("subvolume", "0:50", "/@data", "rw - btrfs /dev/sde1 rw");
    const auto probes = Probes();

    std::vector<CScratchDisk> candidates;
    ListScratchDiskCandidates(candidates);
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates[0], GetDefaultScratchDisk());
    EXPECT_EQ(FolderPaths(candidates), (std::vector<std::string>{GetDefaultScratchDisk().folderPath, data, subvolume}));
    // Listing prepares nothing: a candidate has no product folder until it is set as a scratch
    // disk.
    EXPECT_TRUE(candidates[1].productFolderPath.empty());
    EXPECT_FALSE(candidates[1].prepared);
}

TEST_F(ScratchDisks, ASelectionKeepsKnownDisksInOrderAndDropsOthers)
{
    const std::string data = Mount("data", "8:17", "/", "rw - ext4 /dev/sdb1 rw");
    const auto probes = Probes();
    const std::string defaultFolder = GetDefaultScratchDisk().folderPath;

    const std::vector<CScratchDisk> selected =
        SelectScratchDisks({data + "/", "relative", "", (m_temp / "gone").string(), defaultFolder, data});
    EXPECT_EQ(FolderPaths(selected), (std::vector<std::string>{data, defaultFolder, data}));

    SetScratchDisks(SelectScratchDisks({(m_temp / "gone").string()}));
    EXPECT_EQ(FolderPaths(GetScratchDisks()), std::vector<std::string>{defaultFolder}) << "nothing left: the default";

    // Builds a disk by hand, past SelectScratchDisks, to show that SetScratchDisks checks its list
    // as well.
    SetScratchDisks({CScratchDisk{(m_temp / "gone").string(), "", false}, selected[0]});
    EXPECT_EQ(FolderPaths(GetScratchDisks()), std::vector<std::string>{data}) << "a disk that is no candidate is dropped";
}

TEST_F(ScratchDisks, PreparedProductFoldersAreOwnerOnlyOwnedAndReplaceAFileInTheWay)
{
    const std::string data = Mount("data", "8:17", "/", "rw - ext4 /dev/sdb1 rw");
    std::ofstream(fs::path(data) / ProductName()) << "a file in the way";
    const auto probes = Probes();
    // With no umask, mode 0700 can only come from the code under test. Under a umask of 077 a
    // folder made with 0777 would pass by luck. The old mask is put back before any check.
    const mode_t savedUmask = ::umask(0);
    SetScratchDisks({GetDefaultScratchDisk(), SelectScratchDisks({data})[0]});
    ::umask(savedUmask);

    const std::vector<CScratchDisk> disks = GetScratchDisks();
    ASSERT_EQ(disks.size(), 2u);
    // The default disk keeps its product folder in the user's cache folder, under a plain name
    // without the user id.
    const fs::path defaultProduct = Platform::UserCacheFolder() / "scratch";
    EXPECT_EQ(disks[0].productFolderPath, defaultProduct.string());
    EXPECT_EQ(disks[1].productFolderPath, (fs::path(data) / ProductName()).string());
    const std::vector<fs::path> owned = GetOwnedFolders();
    for (const CScratchDisk& disk : disks) {
        EXPECT_TRUE(disk.prepared);
        // symlink_status does not follow links, so a link to a folder would fail here.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(disk.productFolderPath))) << disk.productFolderPath;
        EXPECT_EQ(ModeOf(disk.productFolderPath), 0700u) << disk.productFolderPath;
        // The folder has to be registered as owned, or DeleteFolderTree would refuse to work in
        // it.
        EXPECT_NE(std::find(owned.begin(), owned.end(), fs::path(disk.productFolderPath)), owned.end());
    }
}

TEST_F(ScratchDisks, AFileGoesRoundTheDisksWithRoomElseToTheFreest)
{
    const std::string a = Mount("a", "8:17", "/", "rw - ext4 /dev/sdb1 rw");
    const std::string b = Mount("b", "8:33", "/", "rw - ext4 /dev/sdc1 rw");
    const std::string c = Mount("c", "8:49", "/", "rw - ext4 /dev/sdd1 rw");
    constexpr uint64_t MB = 1048576;
    // Free space is in MB and file size in bytes. Room means more than the file's size: in the
    // third case 599 MB free does not do for a 100 MB file, which would leave 499, so all files go
    // to b. In the last case no disk can hold 1024 MB, and c wins with 400.
    const struct {
        const char* what;
        std::vector<std::string> disks;
        std::map<std::string, uint32_t> freeMB;
        uint64_t size;
        std::vector<std::string> expected; // disks of successive files
    } cases[] = {
        {"no room on the only disk: the freest", {a}, {{a, 2000}}, 1600 * MB, {a, a}},
        {"two roomy disks alternate", {a, b}, {{a, 3000}, {b, 3000}}, 100 * MB, {a, b, a, b}},
        {"room only on one", {a, b, c}, {{a, 550}, {b, 5000}, {c, 599}}, 100 * MB, {b, b, b}},
        {"room on none: the freest", {a, b, c}, {{a, 300}, {b, 100}, {c, 400}}, 1024 * MB, {c, c}},
    };
    for (const auto& test : cases) {
        const auto probes = Probes(test.freeMB);
        SetScratchDisks(SelectScratchDisks(test.disks));
        std::vector<std::string> chosen;
        for (size_t i = 0; i < test.expected.size(); ++i) chosen.push_back(ChooseScratchDisk(test.size).folderPath);
        // Four expected entries mark the alternating case; a new case of that length would be
        // checked for alternation too, not against its list.
        if (test.expected.size() == 4) {
            // Where the round starts depends on the files made before; the alternation does not.
            EXPECT_NE(chosen[0], chosen[1]) << test.what;
            EXPECT_EQ(chosen[0], chosen[2]) << test.what;
            EXPECT_EQ(chosen[1], chosen[3]) << test.what;
        } else {
            EXPECT_EQ(chosen, test.expected) << test.what;
        }
    }
}

TEST_F(ScratchDisks, WhenNoDiskHasRoomTheFirstMeasuredWinsATie)
{
    const std::string a = Mount("a", "8:17", "/", "rw - ext4 /dev/sdb1 rw");
    const std::string b = Mount("b", "8:33", "/", "rw - ext4 /dev/sdc1 rw");
    const auto probes = Probes({{a, 0}, {b, 0}});
    SetScratchDisks(SelectScratchDisks({a, b}));
    std::vector<std::string> asked;
    // Set up after the disks were chosen under the first override, and destroyed before it. It
    // reports 0 MB for each folder and notes the order in which they are asked.
    const CScratchDiskProbeOverride recording(SScratchDiskProbes{
        [&] { return Platform::ParseMountInfo(""); },
        [&](const std::string& folder) {
            asked.push_back(folder);
            return 0u;
        },
        {},
    });
    const std::string chosen = ChooseScratchDisk(0).folderPath;
    ASSERT_EQ(asked.size(), 2u);
    // Compared with the first folder asked, not with a, because the place where the round starts
    // depends on earlier files.
    EXPECT_EQ(chosen, asked[0]);
}

TEST_F(ScratchDisks, CleanUpRemovesOnlyTheProgramsOwnLeftOverFilesAndWorkFolders)
{
    // An empty list selects the default disk and prepares its folder, which the test then fills.
    // No probes are replaced here, so this is the real cache folder.
    SetScratchDisks({});
    const fs::path product = GetScratchDisks().at(0).productFolderPath;
    ASSERT_TRUE(fs::is_directory(product));
    const auto make = [](const fs::path& file) { std::ofstream(file) << "x"; };
    // The number lies above the highest process id Linux allows, so no running process can have
    // it.
    make(product / "ZEB999999999-old");  // of a run that has ended
    make(product / "ZEBplain");
    make(product / "ZEB1-inuse");        // of a run still running (process 1 always runs)
    make(product / "DMP4711");
    make(product / "notes.txt");
    make(product / ".ZEBhidden");
    make(product.parent_path() / "ZEBoutside");
    make(m_temp / "target");
    // The name has the right start, but a link is not a file of the program: both the link and its
    // target must survive.
    fs::create_symlink(m_temp / "target", product / "ZEBlink");
    // A folder with the same start but without the process id and QT part of a work folder, so it
    // stays with its contents.
    fs::create_directory(product / "ZEBfolder");
    make(product / "ZEBfolder" / "inner");
    make(product / "ZEBtheirs");
    // Work folders of runs: one killed (with a link inside that must not be followed), one running.
    fs::create_directories(product / "ZEB999999999-QT_abc123" / "sub");
    make(product / "ZEB999999999-QT_abc123" / "sub" / "QT_source.bmp");
    fs::create_symlink(m_temp / "target", product / "ZEB999999999-QT_abc123" / "outside");
    fs::create_directory(product / "ZEB1-QT_live00");
    make(product / "ZEB1-QT_live00" / "QT_source.bmp");
    // Only a privileged user may give a file away. If it works, the file belongs to someone else
    // and must stay; if not, it is still our own and must go, hence the comparison with gaveAway
    // below.
    const bool gaveAway = ::chown((product / "ZEBtheirs").c_str(), 12345, 12345) == 0;

    CleanUpScratchDisks();
    // symlink_status also finds a link whose target is missing, so such a leftover would not pass
    // as gone.
    for (const char* gone : {"ZEB999999999-old", "ZEBplain", "ZEB999999999-QT_abc123"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(product / gone))) << gone;
    for (const char* kept :
         {"ZEB1-inuse", "DMP4711", "notes.txt", ".ZEBhidden", "ZEBfolder/inner", "ZEB1-QT_live00/QT_source.bmp"})
        EXPECT_TRUE(fs::exists(product / kept)) << kept;
    EXPECT_TRUE(fs::exists(fs::symlink_status(product / "ZEBlink")));
    EXPECT_TRUE(fs::exists(m_temp / "target"));
    EXPECT_TRUE(fs::exists(product.parent_path() / "ZEBoutside"));
    EXPECT_EQ(fs::exists(product / "ZEBtheirs"), gaveAway);

    // The product folder lies outside m_temp, so the test has to remove it and the file beside it
    // itself.
    fs::remove_all(product);
    fs::remove(product.parent_path() / "ZEBoutside");
}
