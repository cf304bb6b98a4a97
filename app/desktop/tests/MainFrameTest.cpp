/*
 * Checks the main frame outside the details of a run: stored window placement, its life from
 * creation to quitting, posted refreshes, the tile memory budget, menus, tool bar and language,
 * and what closing the project window does. Each test makes its own frame through the fixture and,
 * where one is needed, opens a scripted project in it. Some tests change state that outlives the
 * frame, such as the user's configuration, the quit flag, the acquiring flag and the current
 * resource module, and they set it back themselves.
 */
#include "FrameTesting.h"

#include "app/desktop/MenuResources.h"
#include "app/desktop/ZebStatusBar.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/ResourceModule.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/Application.h"
#include "testing/TempFolder.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <filesystem>
#include <fstream>

using namespace FrameTesting;

namespace {

Vantor::IConfiguration& Profile()
{
    return Vantor::GetConfiguration();
}

// Removes the stored placement. It runs before the test, so that the frame has to propose its own
// position, and after it, so that later frames do not inherit this one.
void ForgetPlacement()
{
    for (const char* name : {"left", "top", "right", "bottom", "maximize"})
        Profile().DeleteValue(Vantor::kConfigCurrentUser, kWindowPositionSection, name);
}

// Gives -999 for a value that is not stored, which matches none of the expected numbers.
int32_t Stored(const char* name)
{
    return int32_t(Profile().ReadInt(Vantor::kConfigCurrentUser, kWindowPositionSection, name, -999));
}

// Lists each popup menu's title followed by the texts of its actions, with the ampersands that
// mark the shortcut letters left in.
QStringList Texts(QMenuBar* bar)
{
    QStringList texts;
    for (QMenu* menu : PopupMenus(*bar)) {
        texts << menu->title();
        for (QAction* action : menu->actions()) texts << action->text();
    }
    return texts;
}

class MainFrame : public CFrameFixture {};

} // namespace

TEST_F(MainFrame, OpensWhereItWasLastClosed)
{
    ForgetPlacement();
    MakeFrame();
    const QRect proposed = frame->geometry();
    EXPECT_GT(proposed.width(), 100);
    frame->ShowMainWindow();
    EXPECT_FALSE(frame->isMaximized());
    frame->setGeometry(40, 50, 640, 480);
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(frame->IsGone());
    EXPECT_EQ(Stored("left"), 40);
    EXPECT_EQ(Stored("top"), 50);
    // The right and bottom edges are stored as position plus size: 40 + 640 = 680 and 50 + 480 =
    // 530. QRect::right() would give 679.
    EXPECT_EQ(Stored("right"), 680);
    EXPECT_EQ(Stored("bottom"), 530);
    EXPECT_EQ(Stored("maximize"), 0);

    MakeFrame();
    EXPECT_EQ(frame->geometry(), QRect(40, 50, 640, 480));
    // Written after the frame was made and still obeyed, so the maximized state is read by
    // ShowMainWindow, not at creation.
    Profile().WriteInt(Vantor::kConfigCurrentUser, kWindowPositionSection, "maximize", 1);
    EXPECT_TRUE(frame->ShowMainWindow());
    EXPECT_TRUE(frame->isMaximized());
    ForgetPlacement();
}

TEST_F(MainFrame, IsGoneBeforeCreationAfterDestructionAndWhileQuitting)
{
    auto unmade = std::make_unique<CMainFrame>();
    EXPECT_TRUE(unmade->IsGone());
    unmade.reset();

    MakeFrame();
    EXPECT_FALSE(frame->IsGone());
    EXPECT_EQ(ui.GetMainWindow(), frame.get());
    auto project = Vantor::MakeCounted<CScriptedProject>();
    OpenProject(project.Get());
    EXPECT_EQ(frame->GetActiveProject(), project.Get());
    EXPECT_TRUE(frame->Router().Update(32775).enabled);

    // The window still exists here. The quit flag alone makes the frame count as gone, hides its
    // project and turns commands off.
    Vantor::BeginQuit();
    EXPECT_TRUE(frame->IsGone());
    EXPECT_EQ(frame->GetActiveProject(), nullptr);
    EXPECT_FALSE(frame->Router().Update(32775).enabled);
    EXPECT_FALSE(frame->Router().Execute(32777));
    // The flag is global, and it must be cleared here so that the check of MustQuit below shows
    // what DestroyWindow does.
    Vantor::EndQuitForTests();

    frame->DestroyWindow();
    EXPECT_TRUE(frame->IsGone());
    EXPECT_EQ(ui.GetMainWindow(), nullptr);
    EXPECT_TRUE(Vantor::MustQuit());
}

TEST_F(MainFrame, StaysOpenWhileImagesAreAcquired)
{
    MakeFrame();
    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    application.SetAcquiringImages(true);
    // The close is refused outright: the frame stays usable and closes normally once the acquiring
    // has ended.
    EXPECT_FALSE(frame->close());
    EXPECT_FALSE(frame->IsGone());
    application.SetAcquiringImages(false);
    EXPECT_TRUE(frame->close());
}

TEST_F(MainFrame, TwoImageListRefreshesPostedTogetherGiveOne)
{
    MakeFrame();
    auto project = Vantor::MakeCounted<CScriptedProject>();
    CFakeProjectDocument& document = OpenProject(project.Get());
    // Lets refreshes left over from opening the project arrive first, so that the counts below
    // start at zero.
    QCoreApplication::processEvents();
    document.hints.clear();
    frame->PostRefreshImageList();
    frame->PostRefreshImageList();
    QCoreApplication::processEvents();
    EXPECT_EQ(document.CountHints(kHintImageList), 1);
    frame->PostRefreshImageList();
    QCoreApplication::processEvents();
    EXPECT_EQ(document.CountHints(kHintImageList), 2);

    // Posted to a frame that is gone: nothing happens.
    frame->PostRefreshImageList();
    // The refresh is still waiting in the event queue when the window goes, so its delivery has to
    // notice that the frame is gone.
    frame->DestroyWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(document.CountHints(kHintImageList), 2);
}

TEST_F(MainFrame, DeactivationLowersTheTileBudgetByTheRunState)
{
    MakeFrame();
    Vantor::CTileMemoryManager& manager = *Vantor::CApplication::GetInstance().GetTileMemoryManager();
    const uint32_t reserved = manager.GetReservedCount();
    frame->OnActivateApp(false);
    // With no run going, the budget falls to 100 tiles, or stays at the reserved count when that
    // is smaller: 400 reserved gives 100, 60 gives 60.
    EXPECT_EQ(manager.GetBudget(), std::min(100u, reserved));
    frame->OnActivateApp(true);
    EXPECT_EQ(manager.GetBudget(), reserved);
}

TEST_F(MainFrame, MenusFollowTheProjectAndArePrunedAsTheyOpen)
{
    MakeFrame();
    // Searches the menus as they are at the moment of the call, so the same question can be asked
    // before and after a rebuild or pruning.
    const auto hasCommand = [&](int id) {
        for (QMenu* menu : PopupMenus(*frame->menuBar()))
            for (QAction* action : menu->actions())
                if (CCommandRegistry::CommandId(action) == id) return true;
        return false;
    };
    EXPECT_FALSE(hasCommand(32775)); // the frame's own menu has no run
    EXPECT_TRUE(hasCommand(32837));
    auto project = Vantor::MakeCounted<CScriptedProject>();
    OpenProject(project.Get());
    ASSERT_TRUE(hasCommand(32775));
    EXPECT_TRUE(hasCommand(32844));
    EXPECT_TRUE(hasCommand(32847));

    QMenu* first = PopupMenus(*frame->menuBar()).front();
    // Sent by hand, without showing the menu. Opening the first menu is enough to prune these
    // commands from all the popup menus, since hasCommand looks through each of them.
    emit first->aboutToShow();
    for (int id : {32837, 32839, 32844, 32847}) EXPECT_FALSE(hasCommand(id)) << id;
    EXPECT_TRUE(hasCommand(32775));
}

TEST_F(MainFrame, UnhandledCommandsAreDisabledAndTheActiveViewsHandlerHidesTheFrames)
{
    MakeFrame();
    auto project = Vantor::MakeCounted<CScriptedProject>();
    CFakeProjectDocument& document = OpenProject(project.Get());
    // The view's handlers count only for the active child window, so it is made active explicitly.
    frame->MdiArea()->setActiveSubWindow(document.childFrame);
    ASSERT_EQ(frame->MdiArea()->activeSubWindow(), document.childFrame);

    QAction* help = frame->Commands().Find(57664); // About: nobody handles it yet
    ASSERT_TRUE(help);
    frame->Commands().UpdateAll();
    EXPECT_FALSE(help->isEnabled());

    int viewRuns = 0;
    document.childFrame->viewTarget.OnCommand(32779, [&] { ++viewRuns; });
    frame->Commands().Find(32779)->trigger(); // Close Project: the view's handler runs instead
    EXPECT_EQ(viewRuns, 1);
    // The project is still open, which shows that the frame's own handler for the command did not
    // run as well.
    EXPECT_EQ(frame->GetActiveProjectDocument(), &document);
}

TEST_F(MainFrame, ASecondLanguageBundleChangesTheMenuTexts)
{
    MakeFrame();
    auto project = Vantor::MakeCounted<CScriptedProject>();
    CFakeProjectDocument& document = OpenProject(project.Get());
    const QStringList before = Texts(frame->menuBar());
    ASSERT_TRUE(before.contains("&Run"));

    Testing::CTempFolder bundle;
    std::ofstream(bundle / "version.txt") << "3.0.0\n";
    // Each line holds a text id, a tab and the text. Just two texts are replaced, so the others
    // test the fallback.
    std::ofstream(bundle / "strings.txt") << "32806\tRu&n It\n210702\t&Stitch\n";
    std::shared_ptr<const Vantor::CResourceModule> module = Vantor::CResourceModule::Load(bundle.Path());
    ASSERT_TRUE(module);
    auto previous = Vantor::SetCurrentResourceModule(module);
    frame->OnLanguageChanged();
    const QStringList after = Texts(frame->menuBar());
    // Put back before the checks, after the texts were copied, so that a failed check cannot leave
    // the test bundle in use.
    Vantor::SetCurrentResourceModule(previous);

    EXPECT_TRUE(after.contains("Ru&n It"));
    EXPECT_TRUE(after.contains("&Stitch"));
    EXPECT_FALSE(after.contains("&Run"));
    EXPECT_TRUE(after.contains("&Preview")); // what the bundle lacks comes from the built-in tables
    EXPECT_EQ(document.rebuilds, 1);
    // The tooltip follows the new text but drops the shortcut mark: "Ru&n It" becomes "Run It".
    EXPECT_EQ(frame->Commands().Find(32806)->toolTip(), "Run It");
}

TEST_F(MainFrame, ToolBarIsBuiltFromTheBundleWithIcons)
{
    MakeFrame();
    QToolBar* bar = frame->ToolBar();
    ASSERT_TRUE(bar);
    int buttons = 0;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator()) continue;
        ++buttons;
        EXPECT_FALSE(action->icon().isNull()) << CCommandRegistry::CommandId(action);
    }
    const std::vector<SToolBarEntry> entries = LoadToolBarResource(106);
    // Entries with a command id of 0 make no button, so they are left out of the count just as the
    // separators are above.
    EXPECT_EQ(buttons, std::count_if(entries.begin(), entries.end(), [](const SToolBarEntry& e) { return e.commandId; }));
}

TEST_F(MainFrame, ClosingTheProjectWindowClosesTheOthersStopsTheRunAndClearsTheProject)
{
    MakeFrame();
    auto project = Vantor::MakeCounted<CScriptedProject>();
    project->untilStopped = true;
    CFakeProjectDocument& document = OpenProject(project.Get());
    // A second child window beside the project's own, to show that the frame closes the others.
    auto* image = frame->MdiArea()->addSubWindow(new QLabel("image"));
    image->show();
    frame->ExecuteProject(true);
    ASSERT_TRUE(WaitFor([&] { return project->IsExecuting(); }));

    // Called directly, as the project window would do on closing. The run is stopped and the
    // project cleared before the call returns, since no events are processed before the checks.
    frame->OnProjectFrameClosing();
    EXPECT_TRUE(image->isHidden());
    EXPECT_FALSE(document.childFrame->isHidden()); // the project window closes itself
    EXPECT_EQ(document.CountHints(kHintImageList), 1);
    EXPECT_FALSE(project->IsExecuting() || project->IsQueued());
    EXPECT_EQ(frame->GetActiveProject(), nullptr);
    EXPECT_FALSE(frame->Router().Update(32775).enabled);
}
