// The program started as the crash reporter of a run that crashed: "zeb3 -ReportCrash RECORD".
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/ProgramRunner.h"
#include "engine/foundation/Configuration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iterator>

namespace {

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string, which
// the searches below rely on when a process has gone meanwhile.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keeps an OptOut setting in the user's configuration while it lives and then deletes it. It must
// outlive the started program's work, since that process is the one meant to find the setting.
class COptOutScope {
public:
    COptOutScope(const char* name, int value) : m_name(name)
    {
        Vantor::GetConfiguration().WriteInt(Vantor::kConfigCurrentUser, "OptOut", name, value);
    }
    ~COptOutScope() { Vantor::GetConfiguration().DeleteValue(Vantor::kConfigCurrentUser, "OptOut", m_name); }

private:
    // Keeps the pointer only, so the name must outlive the scope; the tests pass string literals.
    const char* m_name;
};

} // namespace

TEST(CrashReporterProgram, WithoutDisplayAConfirmedReportIsSentAndKeptWhenItFails)
{
    Testing::CTempFolder temp;
    const std::filesystem::path folder = temp / "data/BugReports";
    // The record is written before the program starts, so its folder has to exist already.
    std::filesystem::create_directories(folder);
    const std::filesystem::path record = folder / "DMP-77-signal.txt";
    const std::string text = "activity: Unhandled Exception\nexceptionCode: ACCESS_VIOLATION\nsignal: 11 (SEGV)\n"
                             "address: 8\nip: 0x401000\ngui: 1\n\nmodules:\n";
    // The temporary stream is closed at the end of this statement, so the record is complete on
    // disk before the program reads it.
    std::ofstream(record, std::ios::binary) << text;
    COptOutScope send("SendBugReport", 1);
    COptOutScope keep("SaveUnsentBugReport", 1); // no import service is set: the send fails

    const ProgramRunner::SResult result =
        ProgramRunner::RunProgram({"-ReportCrash", record.string()}, {"QUILVANT_DATA_HOME=" + (temp / "data").string()});
    EXPECT_EQ(result.status, kExitSuccess) << result.errors;

    std::string xml, dump;
    // Two files, one .xml and one .dmp, also mean that the .txt record itself is gone.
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
    // Only the keeping of unsent reports is switched on. Without SendBugReport nothing is
    // confirmed, and this setting alone must not produce a report.
    COptOutScope keep("SaveUnsentBugReport", 1);

    const ProgramRunner::SResult result =
        ProgramRunner::RunProgram({"-ReportCrash", record.string()}, {"QUILVANT_DATA_HOME=" + (temp / "data").string()});
    EXPECT_EQ(result.status, kExitSuccess) << result.errors;
    // The empty braces make the end iterator, so the distance is the number of entries in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "only the record";
}

namespace {

// Whether the process has a handler for the signal (its SigCgt mask in /proc).
bool CatchesSignal(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The mask is hexadecimal and bit n - 1 stands for signal n: SIGSEGV is 11 on Linux, so bit
    // 10, or 0x400, is tested. stoull skips the tab after the colon.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Whether a process runs whose command line holds the text.
bool ProcessRunsWith(const std::string& text)
{
    // With an error code, a failure to open /proc ends in "not found" instead of an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::string line = ReadFile(entry.path() / "cmdline");
        // The kernel separates the arguments with null characters. With spaces instead, a text
        // that spans a switch and its value can be found.
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

} // namespace

TEST(CrashReporterProgram, AFatalSignalInARunStartsTheProgramAsItsReporter)
{
    Testing::CTempFolder temp;
    const std::filesystem::path data = temp / "data";
    COptOutScope send("SendBugReport", 1);
    COptOutScope keep("SaveUnsentBugReport", 1); // no import service is set: the report stays

    const std::filesystem::path project = Testing::SourceFolder() / "examples/path-row/path-row.xqv";
    std::vector<std::string> args{ProgramRunner::kProgram.string(), project.string(), (temp / "out.jpg").string()};
    // Under AddressSanitizer the program's own handler must answer the signal, not the sanitizer's.
    const char* given = std::getenv("ASAN_OPTIONS");
    // The addition comes last so that it overrides a handle_segv already given in the variable.
    const std::string asanOptions = "ASAN_OPTIONS=" + std::string(given ? given : "") + ":handle_segv=0";
    std::vector<std::string> env{"QUILVANT_DATA_HOME=" + data.string(), asanOptions};
    // The inherited values of the two variables set above are left out, so that each name occurs
    // once in the new environment.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QUILVANT_DATA_HOME=", 0) != 0 && std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0)
            env.emplace_back(*e);
    // These pointers lead into the strings of args and env, which must not change or grow from
    // here until the program is spawned.
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Waits up to about a second for the program to install its handler. A signal sent earlier
    // would end the run without starting a reporter.
    for (int i = 0; i < 1000 && !CatchesSignal(pid, SIGSEGV); ++i) ::usleep(1000);
    ::kill(pid, SIGSEGV);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it could be stopped";
    // The run must still die of the signal itself after its handler has started the reporter, so
    // that its parent sees the crash.
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    // The reporter outlives the run: its report appears in the folder.
    const std::filesystem::path folder = data / "BugReports";
    std::string xml;
    // Polls for about ten seconds at most. Waiting for the closing tag keeps a half-written report
    // from being checked.
    for (int i = 0; i < 1000 && xml.find("</bugReport>") == std::string::npos; ++i) {
        ::usleep(10000);
        // The folder may not exist yet on the first rounds; the error code turns that into an
        // empty loop.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".xml") xml = ReadFile(entry.path());
    }
    // Gives the reporter about five more seconds to end, because the temporary folder and both
    // settings are removed when the test returns.
    for (int i = 0; i < 500 && ProcessRunsWith("-ReportCrash " + folder.string()); ++i) ::usleep(10000);
    EXPECT_FALSE(ProcessRunsWith("-ReportCrash " + folder.string())) << "the reporter has ended";
    EXPECT_NE(xml.find("<activity>Unhandled Exception</activity>"), std::string::npos) << xml.substr(0, 300);
    EXPECT_NE(xml.find("<exceptionCode>ACCESS_VIOLATION</exceptionCode>"), std::string::npos);
    // The report uses CR LF line ends and names the program by its resolved path, hence canonical.
    EXPECT_NE(xml.find("<executable>\r\n<filename>" + std::filesystem::canonical(ProgramRunner::kProgram).string()),
              std::string::npos);
}
