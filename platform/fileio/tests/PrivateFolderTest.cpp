#include "platform/fileio/PrivateFolder.h"
#include "platform/fileio/RunNames.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
namespace fs = std::filesystem;

namespace {

mode_t ModeOf(const fs::path& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs the test body with no umask, so the modes seen are those the code asks for.
class CNoUmask {
public:
    CNoUmask() : m_saved(::umask(0)) {}
    ~CNoUmask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

class CFolderFd {
public:
    explicit CFolderFd(const fs::path& folder) { m_error = OpenPrivateFolder(folder, m_fd); }
    ~CFolderFd() { if (m_fd >= 0) ::close(m_fd); }
    int Get() const { return m_fd; }
    int Error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

size_t EntryCount(const fs::path& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

} // namespace

TEST(PrivateFolder, IsMadeOrTightenedToOwnerOnly)
{
    CNoUmask noUmask;
    Testing::CTempFolder temp;
    ASSERT_EQ(MakePrivateFolder(temp / "new"), 0);
    EXPECT_EQ(ModeOf(temp / "new"), 0700u);

    fs::create_directory(temp / "open");
    ::chmod((temp / "open").c_str(), 0777);
    ASSERT_EQ(MakePrivateFolder(temp / "open"), 0);
    EXPECT_EQ(ModeOf(temp / "open"), 0700u);
}

TEST(PrivateFolder, ReplacesAFileOrLinkOfThisUserButNeverFollowsTheLink)
{
    Testing::CTempFolder temp;
    std::ofstream(temp / "file") << "in the way";
    fs::create_directory(temp / "elsewhere");
    std::ofstream(temp / "elsewhere" / "keep") << "keep";
    ::chmod((temp / "elsewhere").c_str(), 0755);
    fs::create_directory_symlink(temp / "elsewhere", temp / "link");

    for (const char* name : {"file", "link"}) {
        ASSERT_EQ(MakePrivateFolder(temp / name), 0) << name;
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(temp / name))) << name;
    }
    EXPECT_TRUE(fs::exists(temp / "elsewhere" / "keep"));
    EXPECT_EQ(ModeOf(temp / "elsewhere"), 0755u) << "the link's target is untouched";
}

TEST(PrivateFolder, FoldersOfOthersOrOpenToOthersAreRefused)
{
    Testing::CTempFolder temp;
    fs::create_directory(temp / "shared");
    ::chmod((temp / "shared").c_str(), 0755);
    EXPECT_EQ(CFolderFd(temp / "shared").Error(), EPERM);

    ASSERT_EQ(MakePrivateFolder(temp / "mine"), 0);
    fs::create_directory_symlink(temp / "mine", temp / "link");
    EXPECT_NE(CFolderFd(temp / "link").Error(), 0) << "a link is not opened";
    EXPECT_EQ(CFolderFd(temp / "mine").Error(), 0);

    fs::create_directory(temp / "theirs");
    if (::chown((temp / "theirs").c_str(), 12345, 12345) != 0) GTEST_SKIP() << "cannot give a folder away";
    EXPECT_EQ(MakePrivateFolder(temp / "theirs"), EPERM);
    EXPECT_EQ(CFolderFd(temp / "theirs").Error(), EPERM);
}

TEST(PrivateFolder, UniqueFilesAreNewOwnerOnlyAndNamedWithThePrefix)
{
    CNoUmask noUmask;
    Testing::CTempFolder temp;
    ASSERT_EQ(MakePrivateFolder(temp / "p"), 0);
    CFolderFd folder(temp / "p");
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        std::string name;
        int fd = -1;
        ASSERT_EQ(CreateUniqueFile(folder.Get(), "ZEB", name, fd), 0);
        ::close(fd);
        EXPECT_EQ(name.size(), 9u);
        EXPECT_EQ(name.substr(0, 3), "ZEB");
        EXPECT_EQ(ModeOf(temp / "p" / name), 0600u);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
    std::string name;
    int fd = -1;
    EXPECT_EQ(CreateUniqueFile(folder.Get(), "../ZEB", name, fd), EINVAL);
}

TEST(PrivateFolder, AnonymousFilesLeaveNoNameBehind)
{
    CNoUmask noUmask;
    Testing::CTempFolder temp;
    ASSERT_EQ(MakePrivateFolder(temp / "p"), 0);
    CFolderFd folder(temp / "p");
    int fd = -1;
    ASSERT_EQ(CreateAnonymousFile(folder.Get(), "ZEB", fd), 0);
    struct stat st{};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    EXPECT_EQ(EntryCount(temp / "p"), 0u);
    ::close(fd);
}

TEST(PrivateFolder, RemovesOnlyRegularFilesOfThisUser)
{
    Testing::CTempFolder temp;
    ASSERT_EQ(MakePrivateFolder(temp / "p"), 0);
    std::ofstream(temp / "p" / "file") << "x";
    std::ofstream(temp / "target") << "target";
    fs::create_symlink(temp / "target", temp / "p" / "link");
    fs::create_directory(temp / "p" / "folder");
    CFolderFd folder(temp / "p");

    EXPECT_EQ(RemoveOwnedFile(folder.Get(), "file"), 0);
    EXPECT_EQ(RemoveOwnedFile(folder.Get(), "link"), EPERM);
    EXPECT_EQ(RemoveOwnedFile(folder.Get(), "folder"), EPERM);
    EXPECT_FALSE(fs::exists(temp / "p" / "file"));
    EXPECT_TRUE(fs::exists(fs::symlink_status(temp / "p" / "link")));
    EXPECT_TRUE(fs::exists(temp / "target"));
}

TEST(RunNames, OnlyNamesOfOtherLiveRunsAreInUse)
{
    const std::string mine = MakeRunPrefix("ZEB") + "abc123";
    EXPECT_EQ(mine, "ZEB" + std::to_string(::getpid()) + "-abc123");
    EXPECT_FALSE(IsNameOfOtherLiveRun(mine, "ZEB")) << "this run";
    EXPECT_TRUE(IsNameOfOtherLiveRun("ZEB1-abc123", "ZEB")) << "process 1 always runs";
    EXPECT_FALSE(IsNameOfOtherLiveRun("ZEB999999999-abc", "ZEB")) << "no such process";
    EXPECT_FALSE(IsNameOfOtherLiveRun("ZEBabc123", "ZEB")) << "no run number";
    EXPECT_FALSE(IsNameOfOtherLiveRun("DMP1-abc", "ZEB"));
}
