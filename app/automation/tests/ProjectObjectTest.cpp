// The project objects of the service in this process, with projects whose runs are scripted: the
// execution states, the late replies of StopExecution and GetExecutionResult, the refusals, the
// crashed run and the owner leaving the bus. A client connection of the test drives them.
#include "AutomationTesting.h"

#include "app/automation/AutomationNames.h"
#include "app/automation/AutomationProgressHandler.h"
#include "app/automation/AutomationServer.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "platform/crash/CrashHandler.h"

#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace AutomationTesting;
using namespace std::chrono_literals;
using Vantor::CSmartPtr;

namespace {

enum class ERun { Quick, Repeats, UntilStopped, Crash, NoCopy };

// A project whose run reports a little progress and ends, reports the same progress over again,
// runs until it is stopped or crashes; or one that the engine cannot copy for a run.
class CScriptedProject : public Vantor::CProject {
public:
    explicit CScriptedProject(ERun run) : CProject(Vantor::PT_PANORAMA_STITCHING_1_ROW), m_run(run) {}
    CSmartPtr<CProject> Clone() const override
    {
        if (m_run == ERun::NoCopy) return nullptr;
        auto copy = Vantor::MakeCounted<CScriptedProject>(m_run);
        copy->CopyFrom(*this);
        return copy;
    }
    int32_t GetPanoramaSubtype() const override { return Vantor::kSubtypeOneRow; }
    void Execute(Vantor::CProgressNotifier& notifier, Vantor::CError&, int32_t) override
    {
        notifier.SetText("Stitching");
        switch (m_run) {
        case ERun::Quick:
            for (double f : {0.0, 0.25, 0.5, 1.0}) notifier.SetProgress(f);
            break;
        case ERun::Repeats:
            // 0.4951 and 0.5001 are both 50 %; a phase begun again with the same text reports
            // 0 % again.
            for (double f : {0.0, 0.4951, 0.5001}) notifier.SetProgress(f);
            notifier.Restart("Blending");
            notifier.Restart("Blending");
            notifier.SetProgress(1.0);
            notifier.Restart("Stitching");
            notifier.SetProgress(1.0);
            break;
        case ERun::UntilStopped:
            for (int i = 0; notifier.SetProgress(std::min(i * 0.01, 0.9)); ++i) std::this_thread::sleep_for(2ms);
            break;
        case ERun::Crash: throw 42;
        case ERun::NoCopy: break;
        }
    }

private:
    ERun m_run;
};

// Holds the worker thread until it is let go.
class CBlockingTask : public Vantor::CTask {
public:
    CBlockingTask() : CTask("Blocking") {}
    void LetGo()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    std::atomic<bool> started{false};

protected:
    void DoRun() override
    {
        started = true;
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

std::string Text(int32_t messageId)
{
    Vantor::CError report;
    report.AddError(messageId);
    return report.GetErrorText();
}

class ProjectObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serverBus.isConnected() && client.isConnected());
        Vantor::CError report;
        ASSERT_TRUE(server.Start(report)) << report.GetErrorText();
    }
    void TearDown() override { Disconnect(client); }

    // A project object owned by the test's client.
    QString Open(ERun run, const QDBusConnection& owner)
    {
        project = Vantor::MakeCounted<CScriptedProject>(run);
        return server.ExportProject(project.Get(), owner.baseService());
    }
    QString Open(ERun run) { return Open(run, client); }
    QDBusMessage Invoke(const QString& path, const QString& method, const QVariantList& args = {})
    {
        return Call(client, path, kProject, method, args);
    }
    int State(const QString& path) { return Property(client, path, QStringLiteral("ExecutionState")).toInt(); }

    QDBusConnection serverBus = Connect();
    QDBusConnection client = Connect();
    Automation::CAutomationServer server{serverBus, 1h};
    CSmartPtr<CScriptedProject> project;
};

TEST(ProgressPercent, RoundsTheFractionAndKeepsItWithinTheScale)
{
    const struct { double fraction; int percent; } cases[] = {
        {0.004, 0}, {0.006, 1}, {0.994, 99}, {0.996, 100}, {1.2, 100}, {-0.3, 0}, {0.5, 50},
    };
    for (const auto& c : cases) EXPECT_EQ(Automation::ProgressPercent(c.fraction), c.percent) << c.fraction;
}

TEST_F(ProjectObject, ResultBeforeAnyRunIsEmptyAndComesAtOnce)
{
    const QString path = Open(ERun::Quick);
    EXPECT_EQ(State(path), 0);
    EXPECT_EQ(Property(client, path, QStringLiteral("ProjectType")).toInt(), 7);
    const QDBusMessage result = Invoke(path, QStringLiteral("GetExecutionResult"));
    EXPECT_EQ(result.arguments(), (QVariantList{0, QString()}));
    EXPECT_EQ(Invoke(path, QStringLiteral("StopExecution")).arguments(), QVariantList{false});
}

TEST_F(ProjectObject, SecondStartIsRefusedWhileTheFirstRunGoesOn)
{
    const QString path = Open(ERun::UntilStopped);
    CSignalRecorder recorder(client, path);
    EXPECT_EQ(Invoke(path, QStringLiteral("StartExecution")).type(), QDBusMessage::ReplyMessage);
    const QDBusMessage second = Invoke(path, QStringLiteral("StartExecution"));
    EXPECT_EQ(second.errorName().toStdString(), Automation::kErrorFailed);
    EXPECT_EQ(second.errorMessage().toStdString(), Text(Automation::kMessageProjectBusy));

    ASSERT_TRUE(WaitFor([&] { return recorder.percents.size() >= 3; }));
    EXPECT_EQ(State(path), 2);
    EXPECT_TRUE(project->IsExecuting());
    // While running, the result is not there to save.
    const QDBusMessage save = Invoke(path, QStringLiteral("SaveResultingImage"), {QStringLiteral("/tmp/x.tif"), QString()});
    EXPECT_EQ(save.errorMessage().toStdString(), Text(Automation::kMessageProjectBusy));
    Invoke(path, QStringLiteral("StopExecution"));
}

TEST_F(ProjectObject, StartRefusedByTheEngineFailsAndKeepsTheState)
{
    const QString path = Open(ERun::NoCopy);
    const QDBusMessage start = Invoke(path, QStringLiteral("StartExecution"));
    EXPECT_EQ(start.errorName().toStdString(), Automation::kErrorFailed);
    EXPECT_FALSE(start.errorMessage().isEmpty());
    EXPECT_EQ(State(path), 0);
    EXPECT_EQ(Invoke(path, QStringLiteral("GetExecutionResult")).arguments(), (QVariantList{0, QString()}));
}

TEST_F(ProjectObject, StopOfARunningRunRepliesAfterTheRunLeftTheWorker)
{
    const QString path = Open(ERun::UntilStopped);
    CSignalRecorder recorder(client, path);
    Invoke(path, QStringLiteral("StartExecution"));
    ASSERT_TRUE(WaitFor([&] { return !recorder.percents.empty(); }));

    QDBusPendingCall stop = Send(client, path, kProject, QStringLiteral("StopExecution"));
    recorder.Watch(stop, QStringLiteral("StopExecution"));
    bool executingAtReply = true;
    auto* watcher = new QDBusPendingCallWatcher(stop, &recorder);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&] { executingAtReply = project->IsExecuting(); });
    ASSERT_TRUE(WaitFor([&] { return stop.isFinished() && !recorder.events.isEmpty() && recorder.events.last().startsWith("Reply"); }));
    EXPECT_EQ(stop.reply().arguments(), QVariantList{true});
    EXPECT_FALSE(executingAtReply);
    EXPECT_EQ(recorder.EndCount(), 1);
    EXPECT_EQ(recorder.events.mid(recorder.events.size() - 2, 1).value(0).left(3), QStringLiteral("End"));
    EXPECT_EQ(State(path), 3);
    EXPECT_EQ(Invoke(path, QStringLiteral("StopExecution")).arguments(), QVariantList{false});
}

TEST_F(ProjectObject, StopOfAQueuedRunTakesItOffTheQueueWithoutAnEnd)
{
    const auto blocker = Vantor::MakeCounted<CBlockingTask>();
    Vantor::CApplication::GetInstance().QueueTask(blocker.Get());
    ASSERT_TRUE(WaitFor([&] { return blocker->started.load(); }));

    const QString path = Open(ERun::Quick);
    CSignalRecorder recorder(client, path);
    Invoke(path, QStringLiteral("StartExecution"));
    EXPECT_EQ(State(path), 1);
    EXPECT_EQ(Invoke(path, QStringLiteral("StopExecution")).arguments(), QVariantList{true});
    EXPECT_EQ(State(path), 3);
    EXPECT_EQ(Invoke(path, QStringLiteral("GetExecutionResult")).arguments(), (QVariantList{0, QString()}));

    blocker->LetGo();
    // A later run goes through the worker: the stopped one never sent its end.
    Invoke(path, QStringLiteral("StartExecution"));
    ASSERT_TRUE(WaitFor([&] { return recorder.EndCount() == 1; }));
    EXPECT_EQ(recorder.ends, std::vector<QString>{QString()});
}

TEST_F(ProjectObject, FullRunEndsBeforeTheLateResultReply)
{
    const QString path = Open(ERun::Quick);
    CSignalRecorder recorder(client, path);
    Invoke(path, QStringLiteral("StartExecution"));
    QDBusPendingCall result = Send(client, path, kProject, QStringLiteral("GetExecutionResult"));
    recorder.Watch(result, QStringLiteral("GetExecutionResult"));
    ASSERT_TRUE(WaitFor([&] { return recorder.events.contains(QStringLiteral("Reply GetExecutionResult")); }));
    EXPECT_EQ(result.reply().arguments(), (QVariantList{0, QString()}));
    EXPECT_EQ(recorder.events.mid(recorder.events.size() - 2),
              (QStringList{QStringLiteral("End "), QStringLiteral("Reply GetExecutionResult")}));
    EXPECT_EQ(recorder.percents, (std::vector<int>{0, 25, 50, 100}));
    EXPECT_EQ(State(path), 3);
    // The scripted run leaves no picture.
    const QDBusMessage save = Invoke(path, QStringLiteral("SaveResultingImage"), {QStringLiteral("/tmp/x.tif"), QString()});
    EXPECT_EQ(save.errorName().toStdString(), Automation::kErrorFailed);
    EXPECT_EQ(save.errorMessage().toStdString(), Text(Automation::kMessageNoResultingImage));
}

TEST_F(ProjectObject, ProgressIsSignalledWhenItsTextOrPercentChanges)
{
    const QString path = Open(ERun::Repeats);
    CSignalRecorder recorder(client, path);
    Invoke(path, QStringLiteral("StartExecution"));
    ASSERT_TRUE(WaitFor([&] { return recorder.EndCount() == 1; }));
    const std::vector<std::pair<QString, int>> expected = {
        {"Stitching", 0}, {"Stitching", 50}, {"Stitching", 100}, {"Blending", 0},
        {"Blending", 100}, {"Stitching", 0},  {"Stitching", 100},
    };
    EXPECT_EQ(recorder.progress, expected);
}

TEST_F(ProjectObject, CrashedRunReportsTheInternalErrorInTheEndAndTheResult)
{
    Platform::ResetCrashHandlerState();
    Platform::SetCrashReporter([](const Platform::SCrashInfo&) {});
    const QString path = Open(ERun::Crash);
    CSignalRecorder recorder(client, path);
    Invoke(path, QStringLiteral("StartExecution"));
    ASSERT_TRUE(WaitFor([&] { return recorder.EndCount() == 1; }));
    const QString crashed = QString::fromStdString(Text(Automation::kMessageRunCrashed));
    EXPECT_TRUE(recorder.ends[0].contains(crashed)) << recorder.ends[0].toStdString();
    const QVariantList result = Invoke(path, QStringLiteral("GetExecutionResult")).arguments();
    ASSERT_EQ(result.size(), 2);
    EXPECT_NE(result[0].toInt(), 0);
    EXPECT_TRUE(result[1].toString().contains(crashed));
    Platform::SetCrashReporter(nullptr);
    Platform::ResetCrashHandlerState();
}

TEST_F(ProjectObject, ProgressHandlerThatReadsTheStateIsAnsweredDuringTheRun)
{
    const QString path = Open(ERun::UntilStopped);
    CSignalRecorder recorder(client, path);
    std::vector<int> states;
    recorder.onProgress = [&](int) { states.push_back(State(path)); };
    Invoke(path, QStringLiteral("StartExecution"));
    ASSERT_TRUE(WaitFor([&] { return states.size() >= 3; }));
    EXPECT_TRUE(std::all_of(states.begin(), states.end(), [](int s) { return s == 2; }));
    recorder.onProgress = nullptr;
    Invoke(path, QStringLiteral("StopExecution"));
}

TEST_F(ProjectObject, OwnerLeavingTheBusStopsTheRunAndRemovesTheObject)
{
    QDBusConnection owner = Connect();
    const QString path = Open(ERun::UntilStopped, owner);
    CSignalRecorder recorder(client, path);
    Invoke(path, QStringLiteral("StartExecution"));
    ASSERT_TRUE(WaitFor([&] { return !recorder.percents.empty(); }));
    Disconnect(owner);
    ASSERT_TRUE(WaitFor([&] { return server.GetProjectCount() == 0; }));
    EXPECT_FALSE(project->IsExecuting());
    EXPECT_TRUE(Invoke(path, QStringLiteral("StartExecution")).errorName().endsWith("UnknownObject"));
}

TEST_F(ProjectObject, ReleaseUnexportsTheObjectAtOnce)
{
    const QString path = Open(ERun::Quick);
    EXPECT_EQ(Invoke(path, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(Invoke(path, QStringLiteral("Release")).errorName().endsWith("UnknownObject"));
    EXPECT_TRUE(WaitFor([&] { return server.GetProjectCount() == 0; }));
}

TEST_F(ProjectObject, NameHeldByAnotherServiceFailsTheStart)
{
    QDBusConnection bus = Connect();
    Automation::CAutomationServer second(bus);
    Vantor::CError report;
    EXPECT_FALSE(second.Start(report));
    EXPECT_EQ(report.GetErrorId(), Automation::kMessageServiceUnavailable);
    Disconnect(bus);
}

TEST(AutomationServer, GoesIdleOnlyOnceNoProjectObjectIsLeft)
{
    QDBusConnection bus = Connect();
    QDBusConnection client = Connect();
    {
        Automation::CAutomationServer server(bus, 50ms);
        int idle = 0;
        QObject::connect(&server, &Automation::CAutomationServer::Idle, [&] { ++idle; });
        Vantor::CError report;
        ASSERT_TRUE(server.Start(report));
        const auto project = Vantor::MakeCounted<CScriptedProject>(ERun::Quick);
        const QString path = server.ExportProject(project.Get(), client.baseService());
        EXPECT_FALSE(WaitFor([&] { return idle > 0; }, 200ms));
        Call(client, path, kProject, QStringLiteral("Release"));
        EXPECT_TRUE(WaitFor([&] { return idle > 0; }, 5s));
    }
    Disconnect(client);
    Disconnect(bus);
}

TEST_F(ProjectObject, EmptyNamesAreInvalidArguments)
{
    const QString path = Open(ERun::Quick);
    for (const QDBusMessage& reply : {
             Call(client, kApplicationPath, kApplication, QStringLiteral("OpenProject"), {QString()}),
             Invoke(path, QStringLiteral("SaveAs"), {QString()}),
             Invoke(path, QStringLiteral("SaveResultingImage"), {QString(), QStringLiteral("-f:tif")}),
         })
        EXPECT_EQ(reply.errorName().toStdString(), Automation::kErrorInvalidArgs);
}

} // namespace
