// The program's file types for one user: the desktop entry, the mime types and the icon under the
// data folder, the same types as the package's files.
#include "app/startup/ShellRegistration.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file)
{
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

TEST(ShellRegistration, ExecLineHoldsOnlyPathsItCannotMisread)
{
    EXPECT_NE(MakeDesktopEntryText("/opt/quilvant 3/zeb3").find("\nExec=\"/opt/quilvant 3/zeb3\" %f\n"),
              std::string::npos);
    for (const char* program : {"/opt/100%/zeb3", "/opt/\"q\"/zeb3", "/opt/$HOME/zeb3", "/opt/a\nExec=/bin/evil"})
        EXPECT_EQ(MakeDesktopEntryText(program), "") << program;
}

TEST(ShellRegistration, TheTypesAreThePackagesOwn)
{
    const fs::path packaged = Testing::SourceFolder() / "app" / "zeb3" / "desktop";
    EXPECT_EQ(MakeMimeTypesText(), ReadAll(packaged / "quilvant-mime.xml"));
    std::string entry = MakeDesktopEntryText("/usr/bin/zeb3");
    entry.replace(entry.find("Exec=\"/usr/bin/zeb3\""), 20, "Exec=zeb3");
    EXPECT_EQ(entry, ReadAll(packaged / "quilvant.desktop"));
}

TEST(ShellRegistration, FilesAreWrittenUnderTheDataFolderAndRemovedAgain)
{
    const fs::path data = std::getenv("XDG_DATA_HOME");
    const fs::path entry = data / "applications" / "quilvant.desktop";
    const fs::path types = data / "mime" / "packages" / "quilvant.xml";
    const fs::path icon = data / "icons" / "hicolor" / "32x32" / "apps" / "quilvant.png";
    Vantor::CError report;
    ASSERT_TRUE(WriteShellTypeFiles("/opt/quilvant/zeb3", report)) << report.GetErrorText();
    EXPECT_EQ(ReadAll(entry), MakeDesktopEntryText("/opt/quilvant/zeb3"));
    EXPECT_EQ(ReadAll(types), MakeMimeTypesText());
    EXPECT_EQ(ReadAll(icon).substr(1, 3), "PNG");
    EXPECT_TRUE(RemoveShellTypeFiles(report));
    for (const fs::path& file : {entry, types, icon}) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(RemoveShellTypeFiles(report));
    EXPECT_FALSE(report.HasErrors());
}

} // namespace
