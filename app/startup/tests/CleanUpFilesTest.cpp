/*
 * Runs CleanUpUserFiles on real folders and checks both its result and what is left on disk. The
 * tests share one data folder under the test root, so SetUp fills it before each test. TearDown
 * then puts the folder back and removes the maker folder, which lets the tests run in any order.
 */
#include "app/startup/CleanUpFiles.h"
#include "platform/xdg/XdgFolders.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file)
{
    // A file stream creates no missing folders, so they are made first.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// The user's data folder (the test root's) with content, and a maker folder beside it.
class CleanUpFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Touch(data / "Panorama Lens Definitions" / "wide.lens");
        Touch(data / "notes.txt");
        fs::create_directories(maker);
    }
    void TearDown() override
    {
        // The test may have deleted the data folder, so it is made again; the error code keeps a
        // failed removal of the maker folder from throwing.
        fs::create_directories(data);
        std::error_code ec;
        fs::remove_all(maker, ec);
    }

    const fs::path data = Platform::UserDataFolder();
    const fs::path maker = Platform::XdgDataHome() / "Kelvane";
};

} // namespace

TEST_F(CleanUpFilesTest, DeletesTheDataFolderAndAnEmptyMakerFolder)
{
    Vantor::CError report;
    // This call passes both folders with a trailing slash and the later one without, so both
    // spellings must be accepted.
    EXPECT_TRUE(CleanUpUserFiles(data.string() + "/", maker.string() + "/", report));
    EXPECT_FALSE(report.HasErrors());
    EXPECT_FALSE(fs::exists(data));
    EXPECT_FALSE(fs::exists(maker));
    // Nothing left to clean is no failure.
    EXPECT_TRUE(CleanUpUserFiles(data.string(), maker.string(), report));
    EXPECT_FALSE(report.HasErrors());
}

TEST_F(CleanUpFilesTest, KeepsAMakerFolderThatHoldsOtherFiles)
{
    // The clean-up must return true although the maker folder stays: other content there is left
    // alone and is not counted as a failure.
    Touch(maker / "Other product" / "settings");
    Vantor::CError report;
    EXPECT_TRUE(CleanUpUserFiles(data.string(), maker.string(), report));
    EXPECT_TRUE(fs::exists(maker / "Other product" / "settings"));
}

TEST_F(CleanUpFilesTest, RefusesFoldersTheProgramDoesNotOwn)
{
    Testing::CTempFolder elsewhere;
    Touch(elsewhere / "keep" / "file.txt");
    fs::create_directory_symlink(elsewhere / "keep", elsewhere / "link");
    for (const fs::path& folder : {elsewhere / "keep", Platform::HomeFolder(),
                                   elsewhere / "link", fs::path("/")}) {
        Vantor::CError report;
        EXPECT_FALSE(CleanUpUserFiles(folder.string(), "", report)) << folder;
        EXPECT_EQ(report.GetErrorId(), kMessageCleanUpFailed) << folder;
    }
    EXPECT_TRUE(fs::exists(elsewhere / "keep" / "file.txt"));
    EXPECT_TRUE(fs::exists(data / "notes.txt"));

    // A link inside the data folder goes, its target stays.
    fs::create_directory_symlink(elsewhere / "keep", data / "outside");
    Vantor::CError report;
    EXPECT_TRUE(CleanUpUserFiles(data.string(), "", report));
    EXPECT_TRUE(fs::exists(elsewhere / "keep" / "file.txt"));
}
