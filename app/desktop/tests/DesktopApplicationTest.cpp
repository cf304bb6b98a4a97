// The application's commands through the main frame's routing: File Open asks for a project,
// Print Setup shows the page setup, and a named file opens as the active project.
#include "app/desktop/DesktopApplication.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/MainFrameCommandIds.h"
#include "app/desktop/ProjectDoc.h"
#include "engine/project/ProjectType.h"
#include "FrameTesting.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/project/Application.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>


namespace {

// The application without a bus name, its templates and its main frame, with boxes recorded.
class DesktopApplication : public ::testing::Test {
protected:
    DesktopApplication()
    {
        Vantor::CApplication& engine = Vantor::CApplication::GetInstance();
        if (!engine.GetTileMemoryManager()) engine.CreateTileMemoryManager(256);
        application->SetBusHandOver(false); // the desktop's bus name stays unclaimed
        application->InitDocTemplates();
    }
    ~DesktopApplication() override
    {
        application.reset(); // the frame goes first; then a quit it began is ended
        Vantor::EndQuitForTests();
    }

    void SetUp() override
    {
        Vantor::CError report;
        ASSERT_TRUE(application->CreateMainFrame(report)) << report.GetErrorText();
    }
    CMainFrame& Frame() const { return *application->GetMainFrame(); }

    CRecordingUserInterface ui;
    CUserInterfaceScope scope{ui};
    std::unique_ptr<CDesktopApplication> application = std::make_unique<CDesktopApplication>(true);
};

TEST_F(DesktopApplication, RoutesFileOpenAndPrintSetupAndOpensNamedProjects)
{
    CMainFrame& frame = Frame();
    EXPECT_TRUE(frame.Router().Execute(kCommandPrintSetup));
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].dialogClass, QStringLiteral("QPageSetupDialog"));

    EXPECT_TRUE(frame.Router().Execute(57601));
    ASSERT_EQ(ui.records.size(), 2u); // cancelled: nothing opens
    EXPECT_EQ(ui.records[1].dialogClass, QStringLiteral("CZebFileDialog"));
    EXPECT_EQ(frame.GetActiveProjectDocument(), nullptr);

    EXPECT_FALSE(application->OpenDocumentFile("notes.txt"));
    EXPECT_TRUE(application->OpenDocumentFile(
        (Testing::SourceFolder() / "examples" / "path-row" / "path-row.xqv").string()));
    ASSERT_NE(frame.GetActiveProjectDocument(), nullptr);
    EXPECT_TRUE(frame.windowTitle().startsWith(QStringLiteral("path-row.xqv")));
}

TEST_F(DesktopApplication, NewProjectMakesAModifiedUntitledDocumentOfTheChosenType)
{
    CMainFrame& frame = Frame();
    EXPECT_FALSE(frame.Router().Update(Command::kNewProject).enabled); // no type choice yet
    uint32_t chosen = 0;
    application->SetNewProjectChooser([&] { return chosen; });
    EXPECT_TRUE(frame.Router().Execute(Command::kNewProject));
    EXPECT_EQ(frame.GetActiveProjectDocument(), nullptr); // cancelled
    chosen = Vantor::PT_PANORAMA_STITCHING_1_ROW;
    frame.Router().Execute(Command::kNewProject);
    auto* document = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->GetProject(), nullptr);
    EXPECT_EQ(document->GetProject()->GetProjectType(), Vantor::PT_PANORAMA_STITCHING_1_ROW);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetTitle(), QStringLiteral("Project1"));
    EXPECT_TRUE(ui.records.empty());

    // A second new project, with the first one still open, holds a project of its own.
    document->SetModifiedFlag(false);
    chosen = Vantor::PT_PANORAMA_STITCHING_1_COL;
    frame.Router().Execute(Command::kNewProject);
    auto* second = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->GetProject(), nullptr);
    EXPECT_EQ(second->GetProject()->GetProjectType(), Vantor::PT_PANORAMA_STITCHING_1_COL);
    EXPECT_EQ(frame.GetActiveProject(), second->GetProject());
}

TEST_F(DesktopApplication, ACloseWhileWorkPumpsMessagesAsksAfterwardsAndKeepsTheEdits)
{
    CMainFrame& frame = Frame();
    ASSERT_TRUE(application->OpenDocumentFile(
        (Testing::SourceFolder() / "examples" / "path-row" / "path-row.xqv").string()));
    auto* document = dynamic_cast<CProjectDoc*>(frame.GetActiveProjectDocument());
    ASSERT_NE(document, nullptr);
    document->SetModifiedFlag(true);

    // The close comes while work (a run's loading, an image's saving) pumps the messages.
    bool closedInside = true;
    QTimer::singleShot(0, &frame, [&] { closedInside = frame.close(); });
    frame.PumpMessages();
    EXPECT_FALSE(closedInside);
    EXPECT_FALSE(frame.IsGone());
    EXPECT_TRUE(ui.records.empty()) << "nothing is asked inside the work";

    // Once the work is done the close asks; Cancel keeps the window, the project and its edits.
    ui.answers = {kAnswerCancel};
    frame.RunIdlePass();
    ASSERT_TRUE(FrameTesting::WaitFor([&] { return !ui.records.empty(); }));
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.buttons, EBoxButtons::YesNoCancel);
    EXPECT_FALSE(frame.IsGone());
    EXPECT_EQ(frame.GetActiveProjectDocument(), document);
    EXPECT_TRUE(document->IsModified());

    // A close asks again.
    ui.answers = {kAnswerCancel};
    EXPECT_FALSE(frame.close());
    EXPECT_EQ(ui.records.size(), 2u);
}

} // namespace
