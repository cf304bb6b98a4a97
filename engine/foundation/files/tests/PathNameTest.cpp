/*
 * Checks how CPathName cuts a path into parts and how the standard folder functions join a path
 * from names. The first runs on a table of literals; the second depends on the environment and on
 * the name of the test program.
 */
#include "engine/foundation/StandardFolders.h"
#include "engine/foundation/files/PathName.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Vantor;

TEST(PathName, SplitsAtTheLastSeparatorAndTheLastDotOfTheFileName)
{
    // The folder keeps its last separator, of either kind, so folder and file name together give
    // the whole path. The dot is sought in the file name only: "/pano.d/images" has no extension,
    // while ".profile" is all extension and has an empty base name.
    struct {
        const char* path;
        const char* folder;
        const char* fileName;
        const char* baseName;
        const char* extension;
    } cases[] = {
        {"C:\\a.b\\file.tar.gz", "C:\\a.b\\", "file.tar.gz", "file.tar", ".gz"},
        {"C:/x\\y/name", "C:/x\\y/", "name", "name", ""},
        {"/data/x/y\\z.tif", "/data/x/y\\", "z.tif", "z", ".tif"},
        {"name.txt", "", "name.txt", "name", ".txt"},
        {"bare", "", "bare", "bare", ""},
        {"/home/u/.profile", "/home/u/", ".profile", "", ".profile"},
        {"/pano.d/images", "/pano.d/", "images", "images", ""},
        {"/pano.d/images/", "/pano.d/images/", "", "", ""},
        {"../up.one", "../", "up.one", "up", ".one"},
        {"ends.with.", "", "ends.with.", "ends.with", "."},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        const CPathName p(c.path);
        EXPECT_EQ(p.GetFullPath(), c.path);
        EXPECT_EQ(p.GetFolder(), c.folder) << c.path;
        EXPECT_EQ(p.GetFileName(), c.fileName) << c.path;
        EXPECT_EQ(p.GetBaseName(), c.baseName) << c.path;
        EXPECT_EQ(p.GetExtension(), c.extension) << c.path;
    }
    CPathName p("/a/b.c");
    // p held "/a/b.c" before, so the empty results show that null clears the old path.
    p.Set(static_cast<const char*>(nullptr));
    EXPECT_EQ(p.GetFullPath(), "");
    EXPECT_EQ(p.GetExtension(), "");
}

TEST(PathName, ExecutablePathIsTheRunningProgram)
{
    const CPathName exe(GetExecutablePath());
    EXPECT_EQ(exe.GetFolder().front(), '/');
    // Renaming the test program means changing this text too.
    EXPECT_EQ(exe.GetFileName(), "engine_foundation_tests");
}

TEST(StandardFolders, AreBuiltFromTheBaseFoldersWithTheGivenNames)
{
    // XDG_DATA_HOME must be set before the test runs, as a std::string cannot be made from a null
    // pointer.
    const std::string data = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(GetLocalAppDataFolder("Kelvane", "Quilvant 3 trial"), data + "/Kelvane/Quilvant 3 trial/");
    // An empty product name adds no second slash.
    EXPECT_EQ(GetLocalAppDataFolder("Kelvane", ""), data + "/Kelvane/");
    EXPECT_EQ(GetCommonAppDataFolder("Kelvane", "Quilvant 3 trial"), "/usr/share/Kelvane/Quilvant 3 trial/");
    EXPECT_EQ(GetProgramFilesFolder("Kelvane", "Quilvant 3 trial", "zeb3trial.msi"),
              "/opt/Kelvane/Quilvant 3 trial/zeb3trial.msi");
}
