#include "platform/fileio/PrivateWorkFolder.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace Platform;
namespace fs = std::filesystem;

TEST(PrivateWorkFolderTest, IsMadeForThisUserAloneAndGoesWithItsContent)
{
    Testing::CTempFolder temp;
    fs::path made;
    {
        CPrivateWorkFolder folder;
        ASSERT_EQ(folder.Create(temp.Path(), "QT_"), 0);
        made = folder.GetPath();
        EXPECT_EQ(made.parent_path(), temp.Path());
        EXPECT_EQ(made.filename().string().size(), 9u);
        EXPECT_EQ(made.filename().string().rfind("QT_", 0), 0u);
        struct stat st{};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());

        std::ofstream(made / "source.bmp") << "bmp";
        fs::create_directory(made / "parts");
        std::ofstream(made / "parts" / "a.tmp") << "a";
        EXPECT_EQ(folder.Create(temp.Path(), "QT_"), EBUSY);
    }
    EXPECT_FALSE(fs::exists(made));
}

TEST(PrivateWorkFolderTest, RemovesLinksWithoutFollowingThem)
{
    Testing::CTempFolder temp;
    const fs::path outside = temp / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "keep.txt") << "keep";

    CPrivateWorkFolder folder;
    ASSERT_EQ(folder.Create(temp.Path(), "w"), 0);
    const fs::path made = folder.GetPath();
    fs::create_directory_symlink(outside, made / "dir-link");
    fs::create_symlink(outside / "keep.txt", made / "file-link");
    EXPECT_EQ(folder.Remove(), 0);
    EXPECT_TRUE(folder.GetPath().empty());
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST(PrivateWorkFolderTest, RefusesASlashInThePrefixAndAMissingParent)
{
    Testing::CTempFolder temp;
    CPrivateWorkFolder folder;
    EXPECT_EQ(folder.Create(temp.Path(), "a/b"), EINVAL);
    EXPECT_EQ(folder.Create(temp / "missing", "w"), ENOENT);
    EXPECT_TRUE(folder.GetPath().empty());
    EXPECT_EQ(folder.Remove(), 0);
}
