// CVantorApp: the program's life in one of its run modes.
//
// Main runs the start-up (InitInstance), then the mode (Run) when the start-up went on, then the
// shutdown. Start-up, in order: crash handler; the one parse of the command line (a refused
// command line ends here); registration mode 0 (register, or unregister and/or clean up, then
// end); the engine application object; the first run's default folders; the run mode ("-test" with
// an accepting harness 6, "-MakeQTVR" 5, else the parsed mode) handed to the engine; the help
// switch (show the help, end); the desktop's document templates; the automation class objects when
// embedded or automated; the tile memory budget (50 MB for the movie child) and manager. Modes
// other than 2 then run; the desktop hands a named file to a desktop that runs already (and
// ends), or goes on with its main window, the named document, the splash,
// the user folders, the window shown, the first-start help and the display and hardware warnings.
//
// The crash reporter ("-ReportCrash RECORD", started by the crash handler of a run that crashed)
// installs no crash handler of its own: the application object, the report, the shutdown.
//
// Run: batch modes 3 and 6 run the batch, mode 5 the movie export, modes 2 and 4 the message loop.
// Shutdown: the background threads stop first, then the crash handler stops reporting and up to
// 90 x 2000 ms are given to reports still being written, and last (except after a movie child's
// run) ExitInstance releases the language resources, so no thread can look a text up in released
// resources.
#pragma once

#include "app/startup/CommandLineInfo.h"
#include "app/startup/StartupEnvironment.h"

#include <span>
#include <string>
#include <vector>

class CVantorApp {
public:
    static constexpr uint32_t kMovieChildBudgetMB = 50;
    static constexpr int kCrashReportWaits = 90;
    static constexpr std::chrono::milliseconds kCrashReportPause{2000};

    explicit CVantorApp(IStartupEnvironment& environment);

    // The whole life of the process; returns the exit status.
    int Main(std::span<const std::string> args);

    const CMyCommandLineInfo& GetCommandLine() const { return m_commandLine; }
    int32_t GetRunMode() const { return m_runMode; }
    // Set in the registration mode only.
    const std::string& GetLanguageCode() const { return m_languageCode; }

private:
    bool InitInstance();
    bool RunRegistration();
    bool StartDesktop(uint32_t memoryBudgetMB);
    int Run();
    int Shutdown(int status, bool exitInstance);
    int ExitInstance();
    // Shows the report's messages and keeps the status for the end of the start-up.
    bool EndStartup(int status, const Vantor::CError& report);

    IStartupEnvironment& m_environment;
    std::vector<std::string> m_args;
    CMyCommandLineInfo m_commandLine;
    int32_t m_runMode = 2;
    int m_startupStatus = 0;
    std::string m_languageCode;
};
