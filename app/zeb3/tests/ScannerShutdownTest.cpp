// The program under a display server, used as a person would with the keyboard: with a copy of the
// example row open, File > Select Scanner Source... finds no scanner and says so; after OK, File >
// Exit ends the program with status 0 and no crash record. The scanner configuration names one
// backend that registers exit-time destructors of its own when it is loaded (genesys), as the
// system's configuration does: the library's exit must come before those run.
#include "engine/foundation/Configuration.h"
#include "testing/TempFolder.h"

#include "XInputDriver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kProgram = QUILVANT_ZEB3_PROGRAM;
const fs::path kBackend = fs::path(QUILVANT_SANE_BACKEND_DIR) / "libsane-genesys.so.1";

// The program, started with the test's environment plus the settings given; standard error goes to
// a file. The destructor kills a program still running.
class CRunningProgram {
public:
    CRunningProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
                    const fs::path& errors)
    {
        std::vector<std::string> args{kProgram.string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env(settings);
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            bool replaced = false;
            for (const std::string& s : settings) replaced = replaced || entry.rfind(s.substr(0, s.find('=') + 1), 0) == 0;
            if (!replaced) env.push_back(entry);
        }
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CRunningProgram()
    {
        if (m_pid && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    CRunningProgram(const CRunningProgram&) = delete;
    CRunningProgram& operator=(const CRunningProgram&) = delete;

    bool Started() const { return m_pid != 0; }

    // The exit status once it ended (1000 + the signal when a signal ended it); -1 while it runs.
    int Status()
    {
        if (!m_ended) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return -1;
            m_ended = true;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        }
        return m_status;
    }

private:
    pid_t m_pid = 0;
    bool m_ended = false;
    int m_status = -1;
};

std::vector<fs::path> CrashRecords(const fs::path& folder)
{
    std::vector<fs::path> records;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("DMP-", 0) == 0) records.push_back(entry.path());
    return records;
}

} // namespace

TEST(ScannerShutdown, QuittingAfterASearchThatFoundNoScannerEndsCleanly)
{
    if (!fs::exists(kBackend)) GTEST_SKIP() << "the scanner backend " << kBackend << " is not installed";
    XInput::CDriver x;
    ASSERT_TRUE(x.IsOpen()) << "no display";

    Testing::CTempFolder temp;
    const fs::path project = temp / "row/path-row.xqv";
    fs::copy(Testing::SourceFolder() / "examples/path-row", temp / "row");
    const fs::path sane = temp / "sane";
    fs::create_directories(sane);
    std::ofstream(sane / "dll.conf") << "genesys\n";
    std::ofstream(sane / "genesys.conf") << ""; // no devices of its own to look for
    // The start-up checks depend on the machine; they are not what is looked at here.
    Vantor::IConfiguration& settings = Vantor::GetConfiguration();
    for (const char* check : {"CheckHardwareAtStartup", "CheckDisplayAtStartup"})
        settings.WriteInt(Vantor::kConfigCurrentUser, "OptOut", check, 1);
    const fs::path data = temp / "data";
    const fs::path runtime = temp / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    // The help page of the first start goes to an opener that does nothing.
    const fs::path opener = temp / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nexit 0\n";
    fs::permissions(opener, fs::perms::owner_all);

    CRunningProgram program({project.string()},
                            {"SANE_CONFIG_DIR=" + sane.string(), "QUILVANT_DATA_HOME=" + data.string(),
                             "QUILVANT_DESKTOP_OPENER=" + opener.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                             "QT_QPA_PLATFORM=xcb"},
                            temp / "stderr.txt");
    ASSERT_TRUE(program.Started());
    const unsigned long frame = x.WaitForWindow("path-row.xqv", 30s);
    ASSERT_NE(frame, 0ul) << "the main window did not show";

    // File > Select Scanner Source... ("S" reaches Save Project first).
    x.Focus(frame);
    x.Type("Alt_L+f");
    ASSERT_TRUE(x.WaitFor([&] { return x.HasPopup(); }, 5s)) << "the File menu did not open";
    x.Type("s");
    x.Type("s");
    x.Type("Return");
    const unsigned long box = x.WaitForWindow("Error", 30s);
    ASSERT_NE(box, 0ul) << "no message that no scanner was found";
    x.Focus(box);
    x.Type("Return");
    ASSERT_TRUE(x.WaitFor([&] { return x.FindWindow("Error") == 0; }, 5s));

    // Saved first, so that File > Exit asks nothing.
    x.Focus(frame);
    x.Type("Control_L+s");
    x.Type("Alt_L+f");
    ASSERT_TRUE(x.WaitFor([&] { return x.HasPopup(); }, 5s)) << "the File menu did not open";
    x.Type("x");

    ASSERT_TRUE(x.WaitFor([&] { return program.Status() >= 0; }, 60s)) << "the program did not end";
    std::ifstream errors(temp / "stderr.txt");
    const std::string text((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    EXPECT_EQ(program.Status(), 0) << text;
    EXPECT_TRUE(CrashRecords(data / "BugReports").empty()) << text;
}
