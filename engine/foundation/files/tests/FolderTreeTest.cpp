/*
 * Runs the folder tree and file helpers against real files on disk. The tests build a small tree
 * below a temporary folder, mostly with Write, call the function under test with string paths, and
 * judge the outcome with Read and file system queries. Deletion is bound to folders the program
 * owns, so COwnedFolder supplies one below the user data folder, while a plain temporary folder
 * stands for foreign ground. AddOwnedFolder changes what DeleteFolderTree accepts, so its test
 * must check the refusal before it adds the folder.
 */
#include "engine/foundation/files/FileHelpers.h"
#include "engine/foundation/files/FolderTree.h"
#include "platform/xdg/XdgFolders.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Vantor;
namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text)
{
    // An ofstream does not create folders, so the parents have to exist first.
    fs::create_directories(file.parent_path());
    // The unnamed stream closes at the end of the statement, so the text is on file before the
    // code under test looks at it.
    std::ofstream(file) << text;
}

// A file that cannot be opened reads as "", so comparing with non-empty text also proves that the
// file exists.
std::string Read(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A folder inside the user data folder, which the program owns.
class COwnedFolder {
public:
    // The counter is raised before use, giving owned1, owned2 and so on, so two objects alive in
    // one process never share a folder.
    COwnedFolder() : m_path(Platform::UserDataFolder() / ("owned" + std::to_string(++s_serial))) { fs::create_directories(m_path); }
    ~COwnedFolder()
    {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }
    fs::path operator/(const fs::path& name) const { return m_path / name; }

private:
    static inline int s_serial = 0;
    fs::path m_path;
};

} // namespace

TEST(CopyFolderTree, CopiesNewFilesAndKeepsExistingOnes)
{
    Testing::CTempFolder temp;
    const fs::path source = temp / "common", target = temp / "user";
    Write(source / "Templates/page.html", "new page");
    Write(source / "Samples/a.tif", "sample");
    Write(source / "readme.txt", "new readme");
    Write(target / "readme.txt", "user's readme");
    fs::create_directories(source / "Empty");

    // Both paths end in a slash here and have none in the next test, so both forms have to work.
    CopyFolderTree(source.string() + "/", target.string() + "/", 0);
    EXPECT_EQ(Read(target / "Templates/page.html"), "new page");
    EXPECT_EQ(Read(target / "Samples/a.tif"), "sample");
    EXPECT_EQ(Read(target / "readme.txt"), "user's readme");
    EXPECT_TRUE(fs::is_directory(target / "Empty"));
}

TEST(CopyFolderTree, StopsBelowTheThirteenthLevel)
{
    Testing::CTempFolder temp;
    fs::path level = temp / "source";
    // Builds levels 0 to 14, each with a file holding its own depth, so a file copied to the wrong
    // level would show.
    for (int depth = 0; depth <= 14; ++depth) {
        Write(level / "f", std::to_string(depth));
        level /= "d";
    }
    fs::create_directories(temp / "target");
    CopyFolderTree((temp / "source").string(), (temp / "target").string(), 0);

    fs::path copied = temp / "target";
    for (int depth = 0; depth <= 12; ++depth) {
        EXPECT_EQ(Read(copied / "f"), std::to_string(depth)) << depth;
        copied /= "d";
    }
    // The loop has appended "d" thirteen times, so copied now names level 13. Only its file is
    // checked; whether an empty folder is made there stays open.
    EXPECT_FALSE(fs::exists(copied / "f")); // level 13 is not copied
}

TEST(CopyFolderTree, FollowsNoLinkOutOfTheTreeAndWritesThroughNoLink)
{
    Testing::CTempFolder temp;
    const fs::path source = temp / "source", target = temp / "target", outside = temp / "outside";
    Write(outside / "secret", "secret");
    Write(outside / "victim", "untouched");
    Write(source / "sub/inner", "inner");
    Write(source / "planted", "attack");
    // Two links lead out of the source and must not be copied in any form. dirIn leads to a folder
    // inside the source, so its contents do arrive in the target.
    fs::create_directory_symlink(outside, source / "dirOut");
    fs::create_symlink(outside / "secret", source / "fileOut");
    fs::create_directory_symlink(source / "sub", source / "dirIn");
    fs::create_directories(target);
    // The target already has a link under the name of a source file. Opening it for writing would
    // overwrite outside/victim, which has to keep its text.
    fs::create_symlink(outside / "victim", target / "planted");

    CopyFolderTree(source.string(), target.string(), 0);
    EXPECT_EQ(Read(target / "sub/inner"), "inner");
    EXPECT_EQ(Read(target / "dirIn/inner"), "inner");
    EXPECT_FALSE(fs::exists(target / "dirOut"));
    EXPECT_FALSE(fs::exists(target / "fileOut"));
    EXPECT_EQ(Read(outside / "victim"), "untouched");
}

TEST(DeleteFolderTree, DeletesAnOwnedTreeWithoutFollowingLinks)
{
    COwnedFolder owned;
    Testing::CTempFolder outside;
    Write(outside / "keep/file", "keep");
    const fs::path tree = owned / "scratch";
    Write(tree / "a/b/c/file", "x");
    Write(tree / "top", "y");
    // Both links sit inside the tree, so they must go with it, while the folder and the file they
    // name stay.
    fs::create_directory_symlink(outside / "keep", tree / "a/linkToOutside");
    fs::create_symlink(outside / "keep/file", tree / "fileLink");

    EXPECT_TRUE(DeleteFolderTree(tree.string() + "/"));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(Read(outside / "keep/file"), "keep");
    EXPECT_TRUE(fs::exists(owned.Path()));
}

TEST(DeleteFolderTree, RefusesFoldersTheProgramDoesNotOwn)
{
    COwnedFolder owned;
    Testing::CTempFolder notOwned;
    Write(notOwned / "victim/file", "keep");
    Write(owned / "real/file", "keep");
    fs::create_directory_symlink(owned / "real", owned / "linkedFolder");
    fs::create_directory_symlink(notOwned.Path(), owned / "escape");

    // A text comparison of paths is not enough here. "escape/victim" begins with the owned
    // folder's path but resolves to notOwned/victim, and a slash after "linkedFolder" makes the
    // system resolve the link instead of looking at the link itself.
    const std::string refused[] = {
        "",
        "relative/folder/",
        "/",
        Platform::HomeFolder().string(),
        Platform::HomeFolder().string() + "/",
        Testing::TestRoot().string(),               // a parent of the home folder
        (notOwned / "victim").string(),
        (owned / "linkedFolder").string() + "/",  // the folder itself is a link
        (owned / "escape/victim").string(),       // a link in its parents leads outside
        (owned / "../../home").string(),
        (owned / "missing").string(),
    };
    for (const std::string& folder : refused) EXPECT_FALSE(DeleteFolderTree(folder)) << folder;
    // The return value alone would not show a partial deletion, so the files are read as well.
    EXPECT_EQ(Read(notOwned / "victim/file"), "keep");
    EXPECT_EQ(Read(owned / "real/file"), "keep");
    EXPECT_TRUE(fs::exists(Platform::HomeFolder()));
}

TEST(DeleteFolderTree, AddedFoldersAreOwnedButNeverTheRootOrTheHomeFolder)
{
    Testing::CTempFolder scratch;
    Write(scratch / "Quilvant/tile0", "x");
    Write(Platform::HomeFolder() / "Documents/photo.tif", "keep");
    // The same call succeeds after AddOwnedFolder, which shows that the added folder makes the
    // difference.
    EXPECT_FALSE(DeleteFolderTree((scratch / "Quilvant").string()));

    AddOwnedFolder(scratch.Path());
    // Neither this call nor the next may have an effect: if "/" or the home folder counted as
    // owned, Documents below would be deleted.
    AddOwnedFolder("/");
    AddOwnedFolder(Platform::HomeFolder());
    EXPECT_TRUE(DeleteFolderTree((scratch / "Quilvant").string()));
    EXPECT_FALSE(DeleteFolderTree((Platform::HomeFolder() / "Documents").string()));
    EXPECT_EQ(Read(Platform::HomeFolder() / "Documents/photo.tif"), "keep");
}

TEST(FileHelpers, FileExistsMatchesNamesWildcardsAndLinks)
{
    Testing::CTempFolder temp;
    Write(temp / "pano01.tif", "x");
    fs::create_directory(temp / "folder");
    // A link to nothing still counts as an existing name, though following it, as fs::exists does,
    // would find no file. IsDirectory does give false for it.
    fs::create_symlink(temp / "gone", temp / "broken");
    const struct {
        fs::path name;
        bool exists;
    } cases[] = {
        {temp / "pano01.tif", true}, {temp / "folder", true},    {temp / "broken", true},
        {temp / "*.tif", true},      {temp / "pano??.tif", true}, {temp / "fold*", true},
        {temp / "*.jpg", false},     {temp / "pano0.tif", false}, {temp / "none/*", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FileExists(c.name.string()), c.exists) << c.name;

    EXPECT_TRUE(IsDirectory((temp / "folder").string()));
    EXPECT_FALSE(IsDirectory((temp / "pano01.tif").string()));
    EXPECT_FALSE(IsDirectory((temp / "broken").string()));
}

TEST(FileHelpers, CopyFileReplacesTheTargetAsAWhole)
{
    Testing::CTempFolder temp;
    Write(temp / "source", "new");
    Write(temp / "target", "old content");
    Write(temp / "outside", "untouched");
    fs::create_symlink(temp / "outside", temp / "link");

    EXPECT_TRUE(CopyFile((temp / "source").string(), (temp / "target").string()));
    EXPECT_EQ(Read(temp / "target"), "new");
    // The link gives way to a regular file with the new content; writing through it would have
    // changed "outside".
    EXPECT_TRUE(CopyFile((temp / "source").string(), (temp / "link").string()));
    EXPECT_EQ(Read(temp / "outside"), "untouched");
    EXPECT_EQ(Read(temp / "link"), "new");
    EXPECT_FALSE(fs::is_symlink(temp / "link"));

    EXPECT_FALSE(CopyFile((temp / "missing").string(), (temp / "target").string()));
    EXPECT_FALSE(CopyFile((temp / "source").string(), (temp / "no/folder/target").string()));
    // Still "new" from the first copy: the failed copy from a missing source must not empty or
    // remove the target.
    EXPECT_EQ(Read(temp / "target"), "new");

    EXPECT_TRUE(DeleteFileQuietly((temp / "target").string()));
    // The file went with the first call, so deleting a missing file counts as failure.
    EXPECT_FALSE(DeleteFileQuietly((temp / "target").string()));
}

TEST(FolderTree, CreateAndRemoveFolders)
{
    Testing::CTempFolder temp;
    CreateFolderTree((temp / "a/b/c").string());
    EXPECT_TRUE(fs::is_directory(temp / "a/b/c"));
    RemoveFolder((temp / "a").string()); // not empty: stays
    EXPECT_TRUE(fs::is_directory(temp / "a"));
    RemoveFolder((temp / "a/b/c").string());
    EXPECT_FALSE(fs::exists(temp / "a/b/c"));
}
