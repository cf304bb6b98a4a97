// A frame made from the program's own language resources with the recording user interface and
// a fake clock, and the stand-ins of FrameFakes.h.
#pragma once

#include "FrameFakes.h"

#include "app/desktop/FrameMessenger.h"
#include "app/desktop/MainFrame.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/project/Application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace FrameTesting {

// Processes events until the condition holds or the time is up; the condition's last answer.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A created frame with the recording user interface and a fake clock; the quitting flag is
// cleared again afterwards.
class CFrameFixture : public ::testing::Test {
protected:
    CFrameFixture() : m_scope(ui) {}
    ~CFrameFixture() override
    {
        frame.reset();
        // Messages the windows posted while closing reach no frame now, not the next test's.
        QCoreApplication::sendPostedEvents(&CFrameMessenger::Instance());
        Vantor::EndQuitForTests();
    }

    void MakeFrame(SMainFrameOptions options = {})
    {
        Vantor::CApplication& application = Vantor::CApplication::GetInstance();
        if (!application.GetTileMemoryManager()) application.CreateTileMemoryManager(256);
        options.stopWaitMs = 5;
        if (!options.now) options.now = [this] { return now; };
        // Bars animate twenty times as fast: a run's end is not held back by its last texts.
        if (!options.progressClock) options.progressClock = [] { return ProgressClockNow() * 20; };
        frame = std::make_unique<CMainFrame>(std::move(options));
        frame->SetImageWindows(&imageWindows);
        ASSERT_TRUE(frame->Create());
    }

    // The project window of the project in the frame's MDI area, made the active document.
    CFakeProjectDocument& OpenProject(Vantor::IProject* project, bool withChildFrame = true)
    {
        documents.push_back(std::make_unique<CFakeProjectDocument>(project, withChildFrame));
        CFakeProjectDocument& document = *documents.back();
        if (document.childFrame) {
            frame->MdiArea()->addSubWindow(document.childFrame);
            document.childFrame->show();
        }
        frame->SetActiveProjectDocument(&document);
        return document;
    }

    CRecordingUserInterface ui;
    CFakeImageWindows imageWindows;
    int64_t now = 1'700'000'000;
    std::unique_ptr<CMainFrame> frame;
    std::vector<std::unique_ptr<CFakeProjectDocument>> documents;

private:
    CUserInterfaceScope m_scope;
};

} // namespace FrameTesting
