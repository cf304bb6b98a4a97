// The program started as the crash reporter of a run that crashed: "zeb3 -ReportCrash RECORD".
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/ProgramRunner.h"
#include "engine/foundation/Configuration.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class COptOutScope {
public:
    COptOutScope(const char* name, int value) : m_name(name)
    {
        Vantor::GetConfiguration().WriteInt(Vantor::kConfigCurrentUser, "OptOut", name, value);
    }
    ~COptOutScope() { Vantor::GetConfiguration().DeleteValue(Vantor::kConfigCurrentUser, "OptOut", m_name); }

private:
    const char* m_name;
};

} // namespace

TEST(CrashReporterProgram, WithoutDisplayAConfirmedReportIsSentAndKeptWhenItFails)
{
    Testing::CTempFolder temp;
    const std::filesystem::path folder = temp / "data/BugReports";
    std::filesystem::create_directories(folder);
    const std::filesystem::path record = folder / "DMP-77-signal.txt";
    const std::string text = "activity: Unhandled Exception\nexceptionCode: ACCESS_VIOLATION\nsignal: 11 (SEGV)\n"
                             "address: 8\nip: 0x401000\ngui: 1\n\nmodules:\n";
    std::ofstream(record, std::ios::binary) << text;
    COptOutScope send("SendBugReport", 1);
    COptOutScope keep("SaveUnsentBugReport", 1); // no import service is set: the send fails

    const ProgramRunner::SResult result =
        ProgramRunner::RunProgram({"-ReportCrash", record.string()}, {"QUILVANT_DATA_HOME=" + (temp / "data").string()});
    EXPECT_EQ(result.status, kExitSuccess) << result.errors;

    std::string xml, dump;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++files;
        if (entry.path().extension() == ".xml") xml = ReadFile(entry.path());
        if (entry.path().extension() == ".dmp") dump = ReadFile(entry.path());
    }
    EXPECT_EQ(files, 2) << "the report and the record's copy";
    EXPECT_EQ(dump, text);
    EXPECT_NE(xml.find("<exceptionCode>ACCESS_VIOLATION</exceptionCode>"), std::string::npos);
    EXPECT_NE(xml.find("<IP>0x401000</IP>"), std::string::npos);
}

TEST(CrashReporterProgram, WithoutConfirmationNothingIsSentOrWritten)
{
    Testing::CTempFolder temp;
    const std::filesystem::path folder = temp / "data/BugReports";
    std::filesystem::create_directories(folder);
    const std::filesystem::path record = folder / "DMP-78-signal.txt";
    std::ofstream(record) << "activity: Unhandled Exception\nexceptionCode: UNKNOWN\ngui: 0\n";
    COptOutScope keep("SaveUnsentBugReport", 1);

    const ProgramRunner::SResult result =
        ProgramRunner::RunProgram({"-ReportCrash", record.string()}, {"QUILVANT_DATA_HOME=" + (temp / "data").string()});
    EXPECT_EQ(result.status, kExitSuccess) << result.errors;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "only the record";
}
