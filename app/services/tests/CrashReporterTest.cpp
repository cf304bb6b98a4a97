/*
 * Tests what happens after an error the program cannot recover from, in three settings.
 * CrashReporter tests raise errors inside this process, on a worker or directly, and look at the
 * dialogs, the records and the sending. One of them runs the reporter program's function on a
 * prepared record. CrashingChild tests let a child process die and then read, in the parent, the
 * record and the arguments its fake reporter received. The handler keeps state for the whole
 * process, so the fixture resets it around each test.
 */
#include "BugReportFixture.h"
#include "ServiceSettingsScope.h"

#include "app/services/CrashReporter.h"
#include "app/services/DlgBugReport.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/foundation/Task.h"
#include "engine/foundation/WorkerThread.h"
#include "platform/http/tests/HttpsTestServer.h"

#include <QApplication>
#include <QComboBox>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Takes the place of the real collector and ignores the screen facts, so the reports do not depend
// on the machine.
SBugReportSections FixedCollector(const SScreenFacts&)
{
    return FixedSections();
}

// Runs a given function as a task. An exception from it leaves DoRun and so reaches the worker's
// own handling, which is what these tests are after.
class CFnTask : public Vantor::CTask {
public:
    explicit CFnTask(std::function<void()> work) : CTask("TestTask"), m_work(std::move(work)) {}

protected:
    void DoRun() override { m_work(); }

private:
    std::function<void()> m_work;
};

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts by the DMP- prefix. Kept copies and XML files begin with BUG and are left out; a missing
// folder gives an empty list.
std::vector<std::filesystem::path> Records(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> records;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().rfind("DMP-", 0) == 0) records.push_back(entry.path());
    return records;
}

class CrashReporter : public CBugReportFixture {
protected:
    CrashReporter()
    {
        // Errors close together are counted, and the third within five seconds ends the process.
        // Without the reset, errors of an earlier test could count in this one.
        Platform::ResetCrashHandlerState();
        InstallCrashReporter(FixedCollector);
    }
    ~CrashReporter() override
    {
        UninstallCrashReporter();
        SetCrashReportUserInterface(false);
        Platform::ResetCrashHandlerState();
    }

    static void Crash(const char* activity)
    {
        try {
            throw std::runtime_error("broken");
        } catch (...) {
            // Called inside the catch block, where the exception is still the current one and its
            // type and text can be found.
            Platform::HandleUnrecoverableError(activity);
        }
    }
};

} // namespace

TEST_F(CrashReporter, ThrowingTaskWithAUserInterfaceQueuesOneReportAndTheWorkerGoesOn)
{
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    SetCrashReportUserInterface(true);
    bool fixedType = false;
    // Stands in for the user when the dialog opens: it notes whether the problem type is fixed to
    // the first entry, then closes the dialog without sending. With a dialog of another class
    // fixedType stays false.
    ui.dialogAnswers.push_back([&fixedType](QDialog& dialog) {
        auto* report = qobject_cast<CDlgBugReport*>(&dialog);
        auto* types = report ? qobject_cast<QComboBox*>(report->Control(BugReportControl::kProblemType)) : nullptr;
        fixedType = types && types->currentIndex() == 0 && !types->isEnabled();
        return QDialog::Rejected;
    });

    Vantor::CSmartPtr<Vantor::CWorkerThread> worker(new Vantor::CWorkerThread);
    Vantor::CError error;
    Vantor::StartTaskThread(worker, error);
    Vantor::CSmartPtr<CFnTask> throwing(new CFnTask([] { throw std::runtime_error("broken"); }));
    std::atomic<bool> next{false};
    worker->AddTask(throwing);
    worker->AddTask(new CFnTask([&next] { next = true; }));
    // Waits at most 500 times 10 ms, five seconds, for the task after the throwing one.
    for (int i = 0; i < 500 && !next; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(next) << "the worker goes on without waiting for the user";
    EXPECT_TRUE(throwing->HasCrashed());
    EXPECT_TRUE(ui.records.empty()) << "nothing is shown from the worker";
    worker->Stop();

    // The report was queued for this thread; it is shown when the events are processed, first the
    // message box and then the dialog.
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.records.size(), 2u);
    EXPECT_FALSE(ui.records[0].dialog);
    EXPECT_EQ(ui.records[0].box.text, LoadResourceString(kMessageBugReportCrashed));
    EXPECT_EQ(ui.records[1].dialogClass, "CDlgBugReport");
    EXPECT_TRUE(fixedType);
    const auto records = Records(Folder());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(ReadFile(records[0]).find("activity: TestTask\nexceptionCode: UNKNOWN\nexception: std::runtime_error: broken\n"),
              std::string::npos);
}

TEST_F(CrashReporter, WithoutAUserInterfaceOnlyAConfirmedSendGoesOut)
{
    if (!Testing::CHttpsTestServer::Available()) GTEST_SKIP() << "python3 or openssl is not installed";
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    Testing::CHttpsTestServer server;
    ASSERT_TRUE(server.Start()) << server.Why();
    CServiceSettingsScope settings;
    settings.Set(kImportUrlValue, server.Address());
    settings.Set(kImportNamespaceValue, "http://example.org/services/");
    settings.Set(kExtraCaFileValue, server.CaFile());
    settings.Set(kBugReportMailboxValue, "bugs@example.org");
    // Each import ends its log line with a newline, so the newlines give the number of posts so
    // far. A log that does not exist yet counts as 0.
    const auto posts = [&server] {
        const std::string log = ReadFile(server.DocRoot() / "imports.log");
        return std::count(log.begin(), log.end(), '\n');
    };

    // Value 0 keeps the record but sends nothing; value 1 below sends without asking.
    SetOptOut(kSendBugReportName, 0);
    Crash("Batch");
    EXPECT_EQ(posts(), 0);
    SetOptOut(kSendBugReportName, 1);
    Crash("Batch");
    EXPECT_EQ(posts(), 1);
    EXPECT_EQ(Records(Folder()).size(), 2u) << "every error has its record";
}

TEST_F(CrashReporter, ReporterProcessReportsTheRecordWithItsModules)
{
    SetOptOut(kSendBugReportName, 1);
    SetOptOut(kSaveUnsentBugReportName, 1); // the send fails (no service set): the XML is kept
    // Imitates the record of a crashed process. The second "activity:" line stands in the
    // backtrace, after the first blank line, and must not replace the one in the head. The modules
    // are this process's own memory map, so the program's path can be checked below.
    const std::filesystem::path record =
        MakeRecord("activity: Unhandled Exception\nexceptionCode: ACCESS_VIOLATION\nsignal: 11 (SEGV)\naddress: 8\n"
                   "ip: 0x55d0c0ffee\ngui: 0\n\nbacktrace:\nactivity: not this\n\nmodules:\n" +
                   ReadFile("/proc/self/maps"));
    // A failed send is not a failure of the reporter: it returns 0 as long as it could read the
    // record.
    EXPECT_EQ(RunCrashReportProgram(record), 0);
    std::string xml;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        if (entry.path().extension() == ".xml") xml = ReadFile(entry.path());
    ASSERT_FALSE(xml.empty());
    EXPECT_NE(xml.find("<exception>\n\t<activity>Unhandled Exception</activity>\n\t<exceptionCode>ACCESS_VIOLATION"
                       "</exceptionCode>\n\t<IP>0x55d0c0ffee</IP>\n</exception>\n"),
              std::string::npos);
    // The program comes first among the modules and so becomes the executable element. The field
    // called Filename in the text form has a lower-case name in XML.
    EXPECT_NE(xml.find("<executable>\r\n<filename>" + std::filesystem::read_symlink("/proc/self/exe").string()),
              std::string::npos);
    EXPECT_NE(xml.find("<DLL001>"), std::string::npos);
    EXPECT_EQ(xml.find("<applicationState>"), std::string::npos) << "the state of a process that is gone";
    EXPECT_EQ(RunCrashReportProgram(Folder() / "missing.txt"), 1);
}

// Crashes that end the process run in the death test's child. The child runs the test's body
// again: it takes the parent's folders from the environment, and its own temporary root lies in
// the parent's folder, so nothing is left behind.
class CrashingChild : public ::testing::Test {
protected:
    // The parent sets this variable, so finding it already set means this is the child. It must
    // then keep the parent's values and not set its own.
    CrashingChild() : m_child(std::getenv("QUILVANT_TEST_CRASH_FOLDER") != nullptr)
    {
        if (m_child) return;
        std::filesystem::create_directories(m_temp / "records");
        std::filesystem::create_directories(m_temp / "roots");
        // Kept for the destructor; an empty string there means the variable is removed again.
        if (const char* tmp = std::getenv("TMPDIR")) m_tmpdir = tmp;
        ::setenv("QUILVANT_TEST_CRASH_FOLDER", (m_temp / "records").c_str(), 1);
        ::setenv("QUILVANT_TEST_REPORTER_OUT", (m_temp / "reporter.txt").c_str(), 1);
        ::setenv("TMPDIR", (m_temp / "roots").c_str(), 1);
    }
    ~CrashingChild() override
    {
        if (m_child) return;
        ::unsetenv("QUILVANT_TEST_CRASH_FOLDER");
        ::unsetenv("QUILVANT_TEST_REPORTER_OUT");
        if (m_tmpdir.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", m_tmpdir.c_str(), 1);
    }

    // In the child: the program's crash handling with a fake reporter program that writes its
    // arguments into the reporter file.
    static void InstallInChild()
    {
        Platform::SetCrashRecordFolder(std::getenv("QUILVANT_TEST_CRASH_FOLDER"));
        const std::string out = std::getenv("QUILVANT_TEST_REPORTER_OUT");
        // The shell receives the out path as $0, and the remaining arguments, with the record's
        // path added at the end, as $@. It writes them one per line to a .part file and then
        // renames it, so the file is complete as soon as it exists.
        Platform::SetCrashReporterProgram(
            {"/bin/sh", "-c", "printf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0\"", out, "-ReportCrash"});
        Vantor::InstallTopLevelExceptionFilter();
        InstallCrashReporter(FixedCollector);
    }

    // The sleep gives the worker time to bring the process down. If it does not, the caller goes
    // on to _Exit(0), which the death test reports as the wrong ending.
    static void RunOnWorker(std::function<void()> work, int count = 1)
    {
        Vantor::CSmartPtr<Vantor::CWorkerThread> worker(new Vantor::CWorkerThread);
        Vantor::CError error;
        Vantor::StartTaskThread(worker, error);
        for (int i = 0; i < count; ++i) worker->AddTask(new CFnTask(work));
        std::this_thread::sleep_for(10s);
    }

    std::filesystem::path RecordFolder() const { return m_temp / "records"; }

    // The reporter's arguments, once it has written them.
    std::string ReporterArguments() const
    {
        // The reporter is a process of its own and may still be writing after the child has ended.
        // After five seconds the wait gives up, and the empty text fails the comparison.
        for (int i = 0; i < 500 && !std::filesystem::exists(m_temp / "reporter.txt"); ++i)
            std::this_thread::sleep_for(10ms);
        return ReadFile(m_temp / "reporter.txt");
    }

    Testing::CTempFolder m_temp;
    bool m_child;
    std::string m_tmpdir;
};

// Three tasks throw one after another, well within the five seconds. The first two are recorded
// and survived; the third ends the process with its own exit code and the message on standard
// error.
TEST_F(CrashingChild, ThirdThrowWithinFiveSecondsEndsTheProcess)
{
    EXPECT_EXIT(
        {
            InstallInChild();
            RunOnWorker([] { throw std::runtime_error("again"); }, 3);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(Platform::kUnrecoverableExitCode), "Could not recover from previous error");
    // The records lie in the parent's folder; a child's m_temp is a different one.
    if (m_child) return;
    EXPECT_EQ(Records(RecordFolder()).size(), 2u) << "the third error has no record";
}

// Writes to address 8, in the unmapped first page. The address is computed at run time and the
// target is volatile, so the write really takes place. The process must still die by the signal
// after the handler has done its work.
TEST_F(CrashingChild, AccessViolationInAWorkerStartsTheReporterAndEndsBySignal)
{
    EXPECT_EXIT(
        {
            InstallInChild();
            RunOnWorker([] { *reinterpret_cast<volatile int*>(std::strtoul("8", nullptr, 10)) = 1; });
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    if (m_child) return;
    const auto records = Records(RecordFolder());
    ASSERT_EQ(records.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(records[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = ReadFile(records[0]);
    // rfind from position 0 asks whether the record starts with these lines.
    EXPECT_EQ(text.rfind("activity: Unhandled Exception\nexceptionCode: ACCESS_VIOLATION\nsignal: 11 (SEGV)\n", 0), 0u)
        << text.substr(0, 200);
    EXPECT_NE(text.find("\nmodules:\n"), std::string::npos);
    // Also shows that the reporter was given the path of this very record.
    EXPECT_EQ(ReporterArguments(), "-ReportCrash\n" + records[0].string() + "\n");
}

// An exception that leaves a std::thread calls std::terminate, which ends in abort. Both the
// exception and the SIGABRT could be recorded, but there must be one record, and it must name the
// exception.
TEST_F(CrashingChild, UnhandledExceptionGivesOneRecordAndOneReporter)
{
    EXPECT_EXIT(
        {
            InstallInChild();
            std::thread([] { throw std::runtime_error("escaped"); }).join();
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    if (m_child) return;
    const auto records = Records(RecordFolder());
    ASSERT_EQ(records.size(), 1u) << "none more from the abort";
    const std::string text = ReadFile(records[0]);
    EXPECT_EQ(text.rfind("activity: Unhandled Exception\nexceptionCode: UNKNOWN\nexception: std::runtime_error: escaped\n",
                         0),
              0u)
        << text.substr(0, 200);
    EXPECT_EQ(ReporterArguments(), "-ReportCrash\n" + records[0].string() + "\n");
}

TEST(UnrecoverableNotice, ShowsOnlyOnTheUserInterfaceThread)
{
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    // Joined before the check, so the call from the other thread has finished and has shown
    // nothing.
    std::thread(ShowUnrecoverableNotice).join();
    EXPECT_TRUE(ui.records.empty());
    ShowUnrecoverableNotice();
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, "Could not recover from previous error.\n\nApplication will exit.");
    EXPECT_EQ(ui.records[0].box.icon, EBoxIcon::Critical);
}
