// The automation service's activation file: where it goes, and an Exec= line that the bus reads
// back as exactly the program's path.
#include "app/startup/ServiceRegistration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(ServiceRegistration, ExecLineQuotesTheProgramPath)
{
    const struct { const char* program; const char* exec; } cases[] = {
        {"/opt/quilvant/zeb3", R"(Exec="/opt/quilvant/zeb3" -Embedding)"},
        {"/opt/my programs/zeb3", R"(Exec="/opt/my programs/zeb3" -Embedding)"},
        {"/opt/a\"b\\c$d`e/zeb3", R"(Exec="/opt/a\"b\\c\$d\`e/zeb3" -Embedding)"},
        {"/opt/a/../zeb3", R"(Exec="/opt/zeb3" -Embedding)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeAutomationServiceText(c.program),
                  std::string("[D-BUS Service]\nName=Quilvant.Application\n") + c.exec + "\n")
            << c.program;
    EXPECT_EQ(MakeAutomationServiceText("/opt/a\nExec=/bin/evil/zeb3"), "");
}

TEST(ServiceRegistration, FileIsWrittenUnderTheDataFolderAndRemovedAgain)
{
    const fs::path file = GetAutomationServiceFile();
    EXPECT_EQ(file, fs::path(std::getenv("XDG_DATA_HOME")) / "dbus-1/services/Quilvant.Application.service");
    Vantor::CError report;
    ASSERT_TRUE(WriteAutomationServiceFile("/opt/quilvant/zeb3", report)) << report.GetErrorText();
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), MakeAutomationServiceText("/opt/quilvant/zeb3"));
    EXPECT_TRUE(RemoveAutomationServiceFile(report));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(RemoveAutomationServiceFile(report)); // nothing to remove is no failure
    EXPECT_FALSE(report.HasErrors());
}

TEST(ServiceRegistration, UnwritableFolderIsReported)
{
    const fs::path services = GetAutomationServiceFile().parent_path();
    fs::create_directories(services.parent_path());
    fs::remove_all(services);
    std::ofstream(services) << "a file where the folder should be";
    Vantor::CError report;
    EXPECT_FALSE(WriteAutomationServiceFile("/opt/quilvant/zeb3", report));
    EXPECT_EQ(report.GetErrorId(), kMessageServiceFileFailed);
    fs::remove(services);
}
