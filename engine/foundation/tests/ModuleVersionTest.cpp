/*
 * Checks what CModuleVersion reports for a folder with a version.txt, for the running program, and
 * for modules without a usable version. Load comes first and the getters are read afterwards, so a
 * failed Load must leave zero parts and empty strings behind.
 */
#include "engine/foundation/ModuleVersion.h"
#include "engine/foundation/files/PathName.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Vantor;

TEST(ModuleVersion, BundleVersionFileGivesTheVersionParts)
{
    Testing::CTempFolder temp;
    std::ofstream(temp / "version.txt") << "3.1.0.42\n";
    CModuleVersion v;
    ASSERT_TRUE(v.Load(temp.Path()));
    EXPECT_EQ(v.signature, SFixedFileInfo::kSignature);
    EXPECT_EQ(v.GetVersionText(true, '.'), "3.1.0.42");
    EXPECT_EQ(v.GetVersionText(false, '.'), "3.1");
    EXPECT_EQ(v.GetVersionText(true, '-'), "3-1-0-42");
    EXPECT_EQ(v.GetVersionPart(3), 42);
    // Parts count from 0, so 4 is one past the last of the four and must read as 0.
    EXPECT_EQ(v.GetVersionPart(4), 0);
    EXPECT_EQ(v.GetStringValue("InternalName"), "");
    EXPECT_EQ(v.GetCodePage(), 1252);
}

TEST(ModuleVersion, ProgramHasItsOwnBlockAndOtherModulesNone)
{
    CModuleVersion program;
    ASSERT_TRUE(program.Load(GetExecutablePath()));
    EXPECT_EQ(program.GetStringValue("InternalName"), "zeb3");
    EXPECT_EQ(program.GetStringValue("FileVersion"), program.GetVersionText(true, '.'));

    Testing::CTempFolder temp;
    std::ofstream(temp / "library.so") << "x";
    std::filesystem::create_directory(temp / "bad");
    std::ofstream(temp / "bad" / "version.txt") << "three\n";
    // In order: a file without version data, a folder whose version.txt holds no number, a path
    // that does not exist, and an empty path.
    for (const std::filesystem::path& module : {temp / "library.so", temp / "bad", temp / "missing", std::filesystem::path()}) {
        CModuleVersion v;
        EXPECT_FALSE(v.Load(module)) << module;
        EXPECT_EQ(v.GetVersionText(true, '.'), "0.0.0.0");
        EXPECT_EQ(v.GetStringValue("InternalName"), "");
    }
}
