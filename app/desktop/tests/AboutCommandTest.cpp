// The application's About command (57664) through the main frame's routing.
#include "app/desktop/DesktopApplication.h"
#include "app/desktop/MainFrame.h"
#include "app/dialogs/DlgAbout.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/project/Application.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(AboutCommand, ShowsTheAboutBoxOverTheFrame)
{
    Vantor::CApplication& engine = Vantor::CApplication::GetInstance();
    if (!engine.GetTileMemoryManager()) engine.CreateTileMemoryManager(256);
    CRecordingUserInterface ui;
    CUserInterfaceScope scope{ui};
    {
        auto application = std::make_unique<CDesktopApplication>(true);
        application->SetBusHandOver(false);
        Vantor::CError report;
        ASSERT_TRUE(application->CreateMainFrame(report)) << report.GetErrorText();
        CMainFrame& frame = *application->GetMainFrame();
        QWidget* parent = nullptr;
        bool about = false;
        ui.dialogAnswers.push_back([&](QDialog& dialog) {
            about = dynamic_cast<CDlgAbout*>(&dialog) != nullptr;
            parent = dialog.parentWidget();
            return 0;
        });
        frame.Commands().UpdateAll();
        EXPECT_TRUE(frame.Commands().Find(57664)->isEnabled());
        EXPECT_TRUE(frame.Router().Execute(57664));
        EXPECT_TRUE(about);
        EXPECT_EQ(parent, &frame);
    }
    Vantor::EndQuitForTests();
}

} // namespace
