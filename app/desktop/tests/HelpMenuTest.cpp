// The Help menu's page commands through the main frame's routing: each opens a help page in the
// browser (a fake desktop opener here) and none answers that there is no help.
#include "app/desktop/DesktopApplication.h"
#include "app/desktop/MainFrame.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/project/Application.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

TEST(HelpMenu, GettingStartedContactUsAndTipsOpenTheirPages)
{
    Testing::CTempFolder temp;
    const std::filesystem::path opener = temp / "xdg-open";
    const std::filesystem::path opened = temp / "opened";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened.string() << "'\n";
    ::chmod(opener.c_str(), 0755);
    ::setenv("QUILVANT_DESKTOP_OPENER", opener.c_str(), 1);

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
        frame.Commands().UpdateAll();
        for (int command : {32796, 32800, 32852}) {
            std::filesystem::remove(opened);
            EXPECT_TRUE(frame.Router().Execute(command)) << command;
            std::ifstream in(opened);
            std::string line;
            EXPECT_TRUE(std::getline(in, line)) << command << ": nothing opened";
            EXPECT_EQ(line.rfind("file://", 0), 0u) << line;
            EXPECT_NE(line.find("/help/"), std::string::npos) << line;
        }
        EXPECT_TRUE(ui.records.empty()) << ui.records.size() << " message boxes";
    }
    ::unsetenv("QUILVANT_DESKTOP_OPENER");
    Vantor::EndQuitForTests();
}

} // namespace
