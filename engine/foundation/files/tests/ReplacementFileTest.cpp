/*
 * Checks that a file is replaced as a whole or left as it was. The tests go through
 * ReplaceFileContent for a complete save, or through CReplacementFile step by step: open, write to
 * its descriptor, then Commit. They look at the target and at the temporary files beside it, whose
 * names carry the writer's process id.
 */
#include "engine/foundation/files/PosixFile.h"
#include "engine/foundation/files/ReplacementFile.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

using namespace Vantor;
namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& file)
{
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

// A process id that no process has.
pid_t DeadProcess()
{
    // Signal 0 sends nothing and only tests whether the process exists. ESRCH means there is none;
    // any other error, such as EPERM for another user's process, means the id is taken and the
    // search goes down by one.
    for (pid_t pid = 4000000;; --pid)
        if (::kill(pid, 0) != 0 && errno == ESRCH) return pid;
}

TEST(ReplacementFile, OnlyARegularFileTheUserMayWriteIsReplaced)
{
    const Testing::CTempFolder folder;
    std::ofstream(folder / "read-only") << "kept";
    // Renaming over a file needs write access to its folder only, so the file's own mode has to be
    // checked separately.
    fs::permissions(folder / "read-only", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_directory(folder / "folder");
    std::ofstream(folder / "writable") << "old";

    const struct {
        std::string target;
        int error;
    } cases[] = {
        {(folder / "read-only").string(), EACCES}, {(folder / "fifo").string(), EINVAL},
        {(folder / "folder").string(), EISDIR},    {"/dev/null", EINVAL},
        {(folder / "new").string(), 0},            {(folder / "writable").string(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckReplaceable(c.target), c.error) << c.target;
        // Cleared so that a value left by an earlier case cannot pass for the error expected here.
        errno = 0;
        EXPECT_EQ(ReplaceFileContent(c.target, "new", 0644), c.error == 0) << c.target;
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error) << c.target;
        }
    }
    EXPECT_EQ(ReadText(folder / "read-only"), "kept");
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
    EXPECT_TRUE(fs::is_directory(folder / "folder"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(ReadText(folder / "new"), "new");
    EXPECT_EQ(ReadText(folder / "writable"), "new");
}

TEST(ReplacementFile, WithoutCommitTheTargetStaysAndNothingIsLeft)
{
    const Testing::CTempFolder folder;
    std::ofstream(folder / "out") << "old";
    {
        // The block ends without Commit, so the destructor has run before the folder is examined.
        CReplacementFile file((folder / "out").string());
        ASSERT_GE(file.GetDescriptor(), 0);
        ASSERT_TRUE(WriteAll(file.GetDescriptor(), "part"));
    }
    EXPECT_EQ(ReadText(folder / "out"), "old");
    // The one entry is "out" itself, so the temporary file is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);

    CReplacementFile file((folder / "out").string());
    ASSERT_TRUE(WriteAll(file.GetDescriptor(), "whole"));
    ASSERT_TRUE(file.Commit(0640));
    EXPECT_EQ(ReadText(folder / "out"), "whole");
    EXPECT_EQ(fs::status(folder / "out").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ReplacementFile, TemporariesOfWritersThatDiedAreRemovedByTheNextSave)
{
    const Testing::CTempFolder folder;
    const std::string dead = std::to_string(DeadProcess());
    const std::string alive = std::to_string(::getpid());
    // Only the first name has both the form for out.tif and a dead writer; each other name fails
    // one condition. The last is wrapped in std::string because all elements of the braced list
    // must have one type.
    for (const std::string& name : {".out.tif.~" + dead + "-0abcdef", ".out.tif.~" + alive + "-0abcdef",
                                    ".other.tif.~" + dead + "-0abcdef", std::string(".out.tif.keep")})
        std::ofstream(folder / name) << "part";
    ASSERT_TRUE(ReplaceFileContent((folder / "out.tif").string(), "new", 0644));
    EXPECT_FALSE(fs::exists(folder / (".out.tif.~" + dead + "-0abcdef")));
    EXPECT_TRUE(fs::exists(folder / (".out.tif.~" + alive + "-0abcdef"))) << "its writer still runs";
    EXPECT_TRUE(fs::exists(folder / (".other.tif.~" + dead + "-0abcdef"))) << "another file's";
    EXPECT_TRUE(fs::exists(folder / ".out.tif.keep")) << "not of our form";
}

TEST(ReplacementFile, ASymbolicLinkIsReplacedNotWhatItNames)
{
    const Testing::CTempFolder folder;
    std::ofstream(folder / "elsewhere") << "untouched";
    fs::create_symlink(folder / "elsewhere", folder / "link");
    // The new file takes the place of the link, so the file it pointed to keeps its text.
    ASSERT_TRUE(ReplaceFileContent((folder / "link").string(), "new", 0644));
    EXPECT_FALSE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(ReadText(folder / "link"), "new");
    EXPECT_EQ(ReadText(folder / "elsewhere"), "untouched");
}

} // namespace
