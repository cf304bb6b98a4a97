// Test support: an IStartupEnvironment that records each step by name (with its argument where it
// has one) and answers from its fields.
#pragma once

#include "app/startup/StartupEnvironment.h"
#include "app/startup/CommandLineInfo.h"

#include <string>
#include <vector>

class CFakeEnvironment : public IStartupEnvironment {
public:
    std::vector<std::string> calls;

    // Answers.
    bool firstTime = true;
    bool harnessAccepts = false;
    int helpStatus = 0;
    int classObjectsStatus = 0;
    int registerStatus = 0;
    int unregisterStatus = 0;
    int cleanUpStatus = 0;
    int mainFrameStatus = 0;
    bool shellCommandWorks = true;
    bool mainWindowVisible = true;
    uint32_t displayBits = 32;
    SHardwareFigures figures{.memoryBudgetMB = 1000, .minimumImageBufferMB = 307, .freeScratchMB = 5000,
                             .totalMemoryMB = 16000, .freeMemoryMB = 12000, .committedAddressMB = 100,
                             .totalVirtualMB = 100000,
                             .systemMemoryReserveMB = 800};
    int optOutAnswer = 1;
    int batchStatus = 0;
    int movieStatus = 0;
    int loopStatus = 0;
    int reportsInProgress = 0; // counts down by one each time it is asked
    uint32_t imageBufferMB = 1000;

    size_t IndexOf(const std::string& call) const;
    bool Called(const std::string& call) const { return IndexOf(call) != std::string::npos; }

    void ShowErrors(const Vantor::CError& report) override { Add("errors " + std::to_string(report.GetErrorId())); }
    void InstallCrashHandler() override { Add("crash handler"); }
    void PrepareUserInterface(bool windows) override { Add(windows ? "windows" : "no windows"); }
    std::string OpenRegistrationConfiguration() override
    {
        Add("registration configuration");
        return "enu";
    }
    void InitDocTemplates() override { Add("doc templates"); }
    int RegisterProgram(Vantor::CError& report) override { return Answer("register", registerStatus, report); }
    int UnregisterProgram(Vantor::CError& report) override { return Answer("unregister", unregisterStatus, report); }
    int CleanUpFiles(Vantor::CError& report) override { return Answer("clean up", cleanUpStatus, report); }
    void CloseRegistrationConfiguration() override { Add("close configuration"); }
    void CreateApplication() override
    {
        if (!m_application) Add("application");
        m_application = true;
    }
    bool HasApplication() const override { return m_application; }
    void SetSharpening(int32_t strength) override { Add("sharpening " + std::to_string(strength)); }
    bool TestFirstTimeForSetDefaultDir() override
    {
        Add("first time");
        return firstTime;
    }
    void ResetDirectories() override { Add("reset directories"); }
    bool CreateHarness(std::span<const std::string>, CStandardCommandLineInfo&) override
    {
        Add("harness");
        return harnessAccepts;
    }
    void SetApplicationType(int32_t mode) override { Add("type " + std::to_string(mode)); }
    void SetCouldUseGUI(bool couldUseGUI) override { Add(couldUseGUI ? "gui" : "no gui"); }
    int ShowHelpPage(Vantor::CError& report) override { return Answer("help", helpStatus, report); }
    void PrintUsage() override { Add("usage"); }
    int RegisterClassObjects(Vantor::CError& report) override { return Answer("class objects", classObjectsStatus, report); }
    uint32_t GetImageBufferMB() override { return imageBufferMB; }
    void CreateTileMemoryManager(uint32_t budgetMB) override { Add("tile memory " + std::to_string(budgetMB)); }
    void LoadRecentFiles() override { Add("recent files"); }
    int CreateMainFrame(Vantor::CError& report) override { return Answer("main frame", mainFrameStatus, report); }
    bool ProcessShellCommand(const CCommandLineInfo& commandLine) override
    {
        Add("shell command " + commandLine.fileName);
        return shellCommandWorks;
    }
    void PostQuit(int status) override { Add("quit " + std::to_string(status)); }
    void ShowSplash() override { Add("splash"); }
    void InstallUserFolders() override { Add("user folders"); }
    bool ShowMainWindow() override
    {
        Add("show main window");
        return mainWindowVisible;
    }
    void ShowHelpOnFirstStart() override { Add("first-start help"); }
    uint32_t GetDisplayBitsPerPixel() override { return displayBits; }
    SHardwareFigures GetHardwareFigures(uint32_t memoryBudgetMB) override
    {
        Add("hardware figures " + std::to_string(memoryBudgetMB));
        return figures;
    }
    int OptOutMessageBox(int32_t textId, int32_t, int32_t, const char* name) override
    {
        Add("box " + std::to_string(textId) + " " + name);
        return optOutAnswer;
    }
    void PostCommand(int32_t command) override { Add("command " + std::to_string(command)); }
    int RunBatch(const CStandardCommandLineInfo&, Vantor::CError& report) override { return Answer("batch", batchStatus, report); }
    int MakeQuickTimeVRMovie(std::span<const std::string>, Vantor::CError& report) override
    {
        return Answer("movie", movieStatus, report);
    }
    int RunMessageLoop(Vantor::CError& report) override { return Answer("message loop", loopStatus, report); }
    int ReportCrash(const std::string& record) override
    {
        Add("report crash " + record);
        return 0;
    }
    void StopBackgroundThreads() override { Add("stop threads"); }
    void BeginCrashShutdown() override { Add("crash shutdown"); }
    int CrashReportsInProgress() override { return reportsInProgress > 0 ? reportsInProgress-- : 0; }
    void Sleep(std::chrono::milliseconds pause) override { Add("sleep " + std::to_string(pause.count())); }
    void ReleaseLanguage() override { Add("release language"); }

private:
    void Add(std::string call) { calls.push_back(std::move(call)); }
    // A failing status reports a message numbered like the status.
    int Answer(const char* call, int status, Vantor::CError& report)
    {
        Add(call);
        if (status != 0) report.AddErrorText(20000 + status, call);
        return status;
    }

    bool m_application = false;
};

inline size_t CFakeEnvironment::IndexOf(const std::string& call) const
{
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == call) return i;
    return std::string::npos;
}
