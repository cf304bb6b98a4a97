// The main frame's command map: which commands are offered (and checked) in each state of the
// frame, the commands that do nothing, the scanner, New Project and the web page.
#include "FrameTesting.h"

#include "app/desktop/MainFrameCommandIds.h"
#include "app/services/CheckForUpdateCommand.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/ReportProblemCommand.h"
#include "app/widgets/LinkOpener.h"
#include "engine/foundation/ResourceModule.h"
#include "engine/project/Application.h"
#include "testing/TempFolder.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace FrameTesting;
using namespace Command;

namespace {

// A scanner whose acquisition runs a script.
class CFakeScanner : public IScanner {
public:
    // The caller's report receives whatever sourceReport holds. It starts empty, so a selection
    // raises no message until a test adds an error to it.
    void SelectSource(Vantor::CError& report) override
    {
        ++selections;
        report.Append(sourceReport);
    }
    void Acquire(Vantor::CError& report) override
    {
        // Counted before the script runs, so an acquisition that throws or starts another one is
        // still in the count.
        ++acquisitions;
        if (during) during(report);
    }
    int selections = 0;
    int acquisitions = 0;
    Vantor::CError sourceReport;
    std::function<void(Vantor::CError&)> during;
};

// The fixture keeps its doubles as members and hands the frame pointers to them or callbacks that
// capture the fixture. Tests change the members afterwards, and the next command sees the new
// values without a second install.
class FrameCommands : public CFrameFixture {
protected:
    void SetUp() override
    {
        // The engine application is one object for the whole process, so a flag left on by another
        // test would change which commands are offered here. Both are cleared again in TearDown.
        Vantor::CApplication::GetInstance().SetAcquiringImages(false);
        Vantor::CApplication::GetInstance().SetMarkerDropMode(false);
        MakeFrame();
        frame->SetApplicationTarget(&application);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test at once, possibly with a run still going that ends only
        // when stopped. A frame that has already closed is skipped.
        if (frame && !frame->IsGone()) frame->StopExecution();
        Vantor::CApplication::GetInstance().SetAcquiringImages(false);
        Vantor::CApplication::GetInstance().SetMarkerDropMode(false);
    }

    // Every later window and dialog the frame's commands wait for, installed.
    void InstallAll()
    {
        // What is installed belongs to the current frame, so a test that calls MakeFrame again
        // must call this again too.
        frame->SetScheduleDialog(&schedule);
        frame->SetScanner(&scanner);
        frame->SetPreferences([this] { ++preferences; });
        // chosenType is read when the command asks, not now, so a test may set it after
        // installing.
        frame->SetNewProjectTypeChoice([this] { return chosenType; });
        SImageListDialogs dialogs;
        dialogs.newProjectDocument = [this](Vantor::IProject* project) { return MakeDocument(project); };
        frame->SetImageListDialogs(std::move(dialogs));
    }
    IProjectDocument* MakeDocument(Vantor::IProject* project)
    {
        // Counts requests, including those refused just below. A test can therefore tell a refused
        // document from one that was never asked for.
        ++documentsMade;
        if (refuseDocument) return nullptr;
        CFakeProjectDocument& document = OpenProject(project);
        return &document;
    }
    // A project of the type with the images, open in a project window.
    CScriptedProject& Open(uint32_t type, int images, int32_t flags)
    {
        // This pointer gives up its count on return, so the returned reference is good only while
        // another holder, such as the open document, keeps the project alive.
        auto project = Vantor::MakeCounted<CScriptedProject>(type);
        std::vector<Vantor::CImageListEntry> entries;
        for (int i = 0; i < images; ++i) {
            const Vantor::CImageNumber number(0, uint32_t(i));
            entries.emplace_back(std::string("/photos/") + number.GetText() + ".jpg", number, Vantor::kNoImageSerial);
        }
        Vantor::CError report;
        EXPECT_TRUE(project->SetImages(entries, report));
        project->SetNumberOfFlagsToUse(flags);
        OpenProject(project.Get());
        return *project;
    }

    CTarget application; // runs the commands of the image and project windows
    CFakeScheduleDialog schedule;
    CFakeScanner scanner;
    int preferences = 0;
    // 0 stands for a cancelled choice.
    int chosenType = 0;
    int documentsMade = 0;
    bool refuseDocument = false;
    // Declared before links, whose opener writes into it: members go in reverse order, so the list
    // outlives the opener.
    std::vector<std::string> opened;
    // Records the address and reports success, so no browser starts during the tests.
    CLinkOpenerScope links{SLinkOpener{[this](const std::string& address) {
                                           opened.push_back(address);
                                           return true;
                                       },
                                       [] {}}};
};

// The commands the image and project windows run; here the application's stand-in runs them, so
// that the frame's update rules alone decide.
constexpr int kRunElsewhere[] = {kSaveImageAs, kFileSave, kSharpen, kSoften, kZoomIn, kZoomOut};

} // namespace

// Each row of states sets up one condition of the frame, asks the router about each command of
// each group and compares the answer with the row's digit for that group. The row is then undone
// so that the next one starts idle and without a project.
TEST_F(FrameCommands, EachStateOffersItsCommands)
{
    struct SGroup {
        const char* name;
        std::vector<int> ids;
    };
    // The order matters: the group at index g is checked against character g of a state's expected
    // string. A new group needs a digit at the same place in each row.
    const SGroup groups[] = {
        {"run", {kPreviewRun, kFullRun}},
        {"stop", {kStop}},
        {"project", {kAddImages, kCloseProject, kFileSave, kArrangeByLayout, kSelectSource, kSchedule}},
        {"acquire", {kAcquire}},
        {"image window active",
         {kCloseActiveChild, kRemoveActiveImage, kSaveImageAs, kSharpen, kSoften, kZoomOut, kZoomIn}},
        {"image windows open", {kZoomToFitAll, kZoomOutAll, kZoomInAll, kRotateClockwise, kRotateCounterclockwise}},
        {"project with images", {kFirstGroup, kPreviousGroup, kNextGroup, kShowAllImages}},
        {"flag navigation", {kToggleMarkerDropMode, kNextCommonFlag}},
        {"project window (checked too)", {kToggleProjectWindow}},
    };
    // These do not depend on the state, but some of them do depend on InstallAll: New Project and
    // the preferences are disabled before it.
    const std::vector<int> always = {kNewProject,           kArrangeImageWindows,   kTileWindows, kOpenWebPage,
                                     kReportProblemCommand, kCheckForUpdateCommand, kPreferences, kNothing};
    struct SState {
        const char* name;
        bool project = true;
        uint32_t type = Vantor::PT_PANORAMA_STITCHING_1_ROW;
        int images = 0;
        // Flag navigation needs a usable number of flags: it is offered with 3, and the rows with
        // 0 and 101 turn it off.
        int32_t flags = 3;
        int windows = 0;
        bool windowActive = false;
        bool running = false;
        bool acquiring = false;
        // Per group, in order: enabled.
        std::string expected;
    };
    const auto type = Vantor::PT_PANORAMA_STITCHING_1_ROW;
    // Neighbouring rows differ in few conditions, so a changed digit shows its cause. From one
    // active image window, 101111101, to two, 101111111, only the eighth digit changes: flag
    // navigation needs a second window. With two windows but none of them active, 101101111, the
    // fifth digit drops and flag navigation stays.
    const SState states[] = {
        // run, stop, project, acquire, active, open, images, flags, project window
        {"no project", false, type, 0, 3, 0, false, false, false, "000000000"},
        {"project without images", true, type, 0, 3, 0, false, false, false, "101100001"},
        {"project with images", true, type, 2, 3, 0, false, false, false, "101100101"},
        {"image window active", true, type, 2, 3, 1, true, false, false, "101111101"},
        {"two image windows", true, type, 2, 3, 2, true, false, false, "101111111"},
        {"two windows, other active", true, type, 2, 3, 2, false, false, false, "101101111"},
        {"batch cropping", true, Vantor::PT_BATCH_CROPPING, 2, 3, 2, true, false, false, "101111101"},
        {"flags 0", true, type, 2, 0, 2, true, false, false, "101111101"},
        {"flags 101", true, type, 2, 101, 2, true, false, false, "101111101"},
        {"running", true, type, 0, 3, 0, false, true, false, "011100001"},
        {"acquiring", true, type, 2, 3, 0, false, false, true, "101000101"},
    };
    InstallAll();
    // A command without a handler is disabled whatever its update rule says, so empty handlers are
    // registered to make the rule visible.
    for (int id : kRunElsewhere) application.OnCommand(id, [] {});
    for (const SState& s : states) {
        SCOPED_TRACE(s.name);
        CScriptedProject* project = nullptr;
        // The pointer stays null in the row without a project, so a row that sets running must
        // also have a project: the wait below reads through it.
        if (s.project) {
            project = &Open(s.type, s.images, s.flags);
            // Set before the run starts, so that the run cannot finish by itself while the
            // commands are being checked.
            project->untilStopped = s.running;
        }
        imageWindows.documents = s.windows;
        imageWindows.imageWindowActive = s.windowActive;
        Vantor::CApplication::GetInstance().SetAcquiringImages(s.acquiring);
        if (s.running) {
            frame->ExecuteProject(true);
            // The run need not have begun when ExecuteProject returns. Without the wait the
            // commands could be checked in the idle state.
            ASSERT_TRUE(WaitFor([&] { return project->IsExecuting(); }));
        }

        // A string that is too short would be read past its end below, and one that is too long
        // would hide a forgotten group.
        ASSERT_EQ(s.expected.size(), std::size(groups));
        for (size_t g = 0; g < std::size(groups); ++g)
            for (int id : groups[g].ids) {
                const CCmdUI ui = frame->Router().Update(id);
                EXPECT_EQ(ui.enabled, s.expected[g] == '1') << groups[g].name << " " << id;
                if (id == kToggleProjectWindow) {
                    EXPECT_EQ(ui.checked, s.project) << id;
                }
            }
        for (int id : always) EXPECT_TRUE(frame->Router().Update(id).enabled) << id;

        // Stopping is a request, so the end of the run is awaited before the project is closed and
        // the next row begins.
        if (s.running) {
            frame->StopExecution();
            ASSERT_TRUE(WaitFor([&] { return !frame->IsStopAvailable(); }));
        }
        // The next row opens its project before it sets this flag, so a value left on would
        // already apply during that opening.
        Vantor::CApplication::GetInstance().SetAcquiringImages(false);
        frame->CloseProject();
    }
}

TEST_F(FrameCommands, CommandsOfLaterWindowsStayDisabledUntilInstalled)
{
    Open(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2, 3);
    for (int id : {kSchedule, kAcquire, kSelectSource, kPreferences, kNewProject})
        EXPECT_FALSE(frame->Router().Update(id).enabled) << id;
    // Nobody runs these yet: an update rule alone does not offer them.
    imageWindows.imageWindowActive = true;
    // No handlers are registered in this test, and an image window counts as active, so the
    // missing handler is what keeps these off. kFileSave is left out: it goes with the project,
    // not with the active image window.
    for (int id : kRunElsewhere)
        if (id != kFileSave) {
            EXPECT_FALSE(frame->Router().Update(id).enabled) << id;
        }
    InstallAll();
    for (int id : {kSchedule, kAcquire, kSelectSource, kPreferences, kNewProject})
        EXPECT_TRUE(frame->Router().Update(id).enabled) << id;
    frame->Router().Execute(kPreferences);
    EXPECT_EQ(preferences, 1);
}

TEST_F(FrameCommands, TheCommandsThatDoNothingChangeNothing)
{
    InstallAll();
    CScriptedProject& project = Open(Vantor::PT_PANORAMA_STITCHING_1_ROW, 2, 3);
    CFakeProjectDocument& document = *documents.back();
    // Opening the project may leave events waiting. They are delivered before the hints are
    // cleared, so that any hint found later comes from the commands.
    QCoreApplication::processEvents();
    document.hints.clear();
    const int windows = int(frame->MdiArea()->subWindowList().size());
    for (int id : {kNothing, kHiddenA, kHiddenB}) {
        // Execute returns true although nothing happens: the command counts as handled.
        EXPECT_TRUE(frame->Router().Execute(id)) << id;
        EXPECT_TRUE(frame->Router().Update(id).enabled) << id;
    }
    // Delivers whatever the commands may have posted; without this the checks below could pass
    // before a late effect arrives.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->GetActiveProjectDocument(), &document);
    EXPECT_EQ(frame->GetActiveProject(), &project);
    EXPECT_EQ(project.GetImageCount(), 2);
    EXPECT_FALSE(document.modified);
    EXPECT_TRUE(document.hints.empty());
    EXPECT_EQ(int(frame->MdiArea()->subWindowList().size()), windows);
    EXPECT_TRUE(ui.records.empty());
    EXPECT_TRUE(opened.empty());
    // No counter can be negative, so a sum of 0 means that each one is 0.
    EXPECT_EQ(scanner.acquisitions + scanner.selections + preferences + documentsMade, 0);
}

TEST_F(FrameCommands, ASecondAcquisitionAndTheCloseRequestAreIgnoredWhileOneRuns)
{
    InstallAll();
    Open(Vantor::PT_PANORAMA_STITCHING_1_ROW, 0, 3);
    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    // Each starts with the opposite of the expected value, so the test fails if the script never
    // runs.
    bool acquiringMeanwhile = false, closedMeanwhile = true, offeredMeanwhile = true;
    // Runs inside the outer Acquire, while the frame is still executing the command. The second
    // Execute would enter this script again if the frame let it through, and acquisitions would
    // pass 1.
    scanner.during = [&](Vantor::CError& report) {
        acquiringMeanwhile = application.IsAcquiringImages();
        offeredMeanwhile = frame->Router().Update(kAcquire).enabled;
        frame->Router().Execute(kAcquire);
        closedMeanwhile = frame->close();
        report.AddError(kMessageWebPageNotOpened); // any message: the report is shown afterwards
    };
    EXPECT_TRUE(frame->Router().Execute(kAcquire));
    EXPECT_EQ(scanner.acquisitions, 1);
    EXPECT_TRUE(acquiringMeanwhile);
    EXPECT_FALSE(offeredMeanwhile);
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_FALSE(frame->IsGone());
    EXPECT_FALSE(application.IsAcquiringImages());
    // One box, for the outer acquisition's report; the ignored command and the ignored close
    // request show none.
    EXPECT_EQ(ui.records.size(), 1u);
    EXPECT_TRUE(frame->Router().Update(kAcquire).enabled);
}

TEST_F(FrameCommands, AFailingAcquisitionClearsTheFlagAndIsShown)
{
    InstallAll();
    Open(Vantor::PT_PANORAMA_STITCHING_1_ROW, 0, 3);
    scanner.during = [](Vantor::CError&) { throw std::runtime_error("the scanner jammed"); };
    // The frame has to catch the exception and still clear the flag. If the flag stayed on, the
    // close request at the end of this part would be refused, as it is during an acquisition.
    EXPECT_NO_THROW(frame->Router().Execute(kAcquire));
    EXPECT_FALSE(Vantor::CApplication::GetInstance().IsAcquiringImages());
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_TRUE(ui.records[0].box.text.contains(QStringLiteral("the scanner jammed")));
    EXPECT_TRUE(frame->close()); // the window may close again

    // Without a project nothing is acquired.
    MakeFrame();
    InstallAll();
    frame->Router().Execute(kAcquire);
    // The scanner double is shared by both frames, so the count is still 1 from the first part.
    EXPECT_EQ(scanner.acquisitions, 1);
}

TEST_F(FrameCommands, SelectingTheSourceShowsItsReport)
{
    InstallAll();
    Open(Vantor::PT_PANORAMA_STITCHING_1_ROW, 0, 3);
    frame->Router().Execute(kSelectSource);
    EXPECT_EQ(scanner.selections, 1);
    EXPECT_TRUE(ui.records.empty());
    // The same command now returns a report with an error in it, which makes the difference
    // between no box and one box.
    scanner.sourceReport.AddError(kMessageWebPageNotOpened);
    frame->Router().Execute(kSelectSource);
    EXPECT_EQ(ui.records.size(), 1u);
}

TEST_F(FrameCommands, NewProjectKeepsTheDocumentWhenCancelledOrRefusedAndReportsATypeItCannotMake)
{
    InstallAll();
    CFakeProjectDocument& old = OpenProject(Vantor::MakeCounted<CScriptedProject>().Get());
    int asked = 0;
    // Replaces the choice set by InstallAll with one that also counts, to show whether the command
    // got as far as asking.
    frame->SetNewProjectTypeChoice([&] {
        ++asked;
        return chosenType;
    });
    struct SCase {
        const char* name;
        bool saveAnswer;
        int type;
        int asked, made, boxes;
    };
    // The rows follow the steps of the command. A cancelled save question ends it before the type
    // is asked for (asked 0), type 0 ends it silently after asking (asked 1, no box), and 9999
    // fails with one box before a document is requested (made 0).
    const SCase cases[] = {
        {"the save question is cancelled", false, Vantor::PT_PANORAMA_STITCHING_1_ROW, 0, 0, 0},
        {"the type choice is cancelled", true, 0, 1, 0, 0},
        {"a type the program cannot make", true, 9999, 1, 0, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        asked = documentsMade = 0;
        ui.records.clear();
        old.saveAnswer = c.saveAnswer;
        chosenType = c.type;
        frame->Router().Execute(kNewProject);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(documentsMade, c.made);
        EXPECT_EQ(int(ui.records.size()), c.boxes);
        EXPECT_EQ(frame->GetActiveProjectDocument(), &old);
        EXPECT_FALSE(old.modified);
    }

    // A document that cannot be made leaves no project behind.
    chosenType = Vantor::PT_PANORAMA_STITCHING_1_ROW;
    refuseDocument = true;
    // With the old document set aside, a null active project at the end shows that the refused
    // document left nothing behind.
    frame->SetActiveProjectDocument(nullptr);
    frame->Router().Execute(kNewProject);
    EXPECT_EQ(documentsMade, 1);
    EXPECT_EQ(frame->GetActiveProject(), nullptr);
}

TEST_F(FrameCommands, NewProjectMakesAModifiedActiveDocumentOfTheChosenType)
{
    InstallAll();
    // Switched on first, so that finding it off at the end shows that the command cleared it.
    Vantor::CApplication::GetInstance().SetMarkerDropMode(true);
    chosenType = Vantor::PT_PANORAMA_STITCHING_N_ROWS;
    frame->Router().Execute(kNewProject);
    auto* document = dynamic_cast<CFakeProjectDocument*>(frame->GetActiveProjectDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetProject()->GetProjectType(), uint32_t(Vantor::PT_PANORAMA_STITCHING_N_ROWS));
    EXPECT_TRUE(document->modified);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), document->childFrame);
    EXPECT_TRUE(frame->IsImageNumberFresh());
    EXPECT_FALSE(Vantor::CApplication::GetInstance().GetMarkerDropMode()); // a new project starts without it
}

TEST_F(FrameCommands, TheWebPageOpensOnlyAsAWebAddress)
{
    // The scheme is matched without regard to case. Other schemes, a plain path, an address with a
    // space and an empty text are refused, each with one message and nothing opened.
    const struct {
        const char* text;
        bool opens;
    } cases[] = {
        {"https://www.kelvane.com/", true},
        {"HTTP://www.kelvane.com/start", true},
        {"file:///etc/passwd", false},
        {"mailto:someone@kelvane.com", false},
        {"/usr/bin/xterm", false},
        {"https://www.kelvane.com/a b", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each row gets its own small resource bundle, whose string table supplies the address
        // that the command reads.
        Testing::CTempFolder bundle;
        std::ofstream(bundle / "version.txt") << "3.0.0\n";
        std::ofstream(bundle / "strings.txt") << "10624\t" << c.text << "\n";
        std::shared_ptr<const Vantor::CResourceModule> module = Vantor::CResourceModule::Load(bundle.Path());
        ASSERT_TRUE(module);
        // The bundle is current only while the command runs. The ASSERT comes before the swap, so
        // leaving the test early cannot leave this bundle installed for later tests.
        auto previous = Vantor::SetCurrentResourceModule(module);
        opened.clear();
        ui.records.clear();
        frame->Router().Execute(kOpenWebPage);
        Vantor::SetCurrentResourceModule(previous);
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.text} : std::vector<std::string>{});
        EXPECT_EQ(ui.records.size(), c.opens ? 0u : 1u);
    }
    // The program ships no address: the command says that none is configured.
    opened.clear();
    // The last row was refused and left a message, which would otherwise be counted here.
    ui.records.clear();
    frame->Router().Execute(kOpenWebPage);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_TRUE(ui.records[0].box.text.contains(QStringLiteral("none is configured"))) << ui.records[0].box.text.toStdString();
}

TEST_F(FrameCommands, TheProjectWindowCommandMinimisesAndRestoresIt)
{
    EXPECT_FALSE(frame->Router().Update(kToggleProjectWindow).enabled);
    // Opened without showing its window: the command is offered because a project exists, but it
    // is not checked.
    OpenProject(Vantor::MakeCounted<CScriptedProject>().Get(), false);
    CCmdUI ui = frame->Router().Update(kToggleProjectWindow);
    EXPECT_TRUE(ui.enabled);
    EXPECT_FALSE(ui.checked);

    frame->show();
    CFakeProjectDocument& document = OpenProject(Vantor::MakeCounted<CScriptedProject>().Get());
    QMdiSubWindow* window = document.childFrame;
    EXPECT_TRUE(frame->Router().Update(kToggleProjectWindow).checked);
    frame->Router().Execute(kToggleProjectWindow);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(frame->Router().Update(kToggleProjectWindow).checked);
    frame->Router().Execute(kToggleProjectWindow);
    EXPECT_FALSE(window->isMinimized());
    // From the maximised state the command returns the window to its normal size instead of
    // minimising it, so it remains checked.
    window->showMaximized();
    frame->Router().Execute(kToggleProjectWindow);
    EXPECT_FALSE(window->isMaximized());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(frame->Router().Update(kToggleProjectWindow).checked);
}

TEST_F(FrameCommands, CloseWindowClosesTheActiveImageWindow)
{
    OpenProject(Vantor::MakeCounted<CScriptedProject>().Get());
    frame->show();
    // A plain label serves as the image window, because the command closes whichever subwindow is
    // active. The area takes ownership of the label through the subwindow it creates.
    QMdiSubWindow* image = frame->MdiArea()->addSubWindow(new QLabel("image"));
    image->show();
    frame->MdiArea()->setActiveSubWindow(image);
    // The frame learns from its window list, here a double, whether an image window is active, so
    // this is set by hand to agree with the area.
    imageWindows.imageWindowActive = true;
    ASSERT_TRUE(frame->Router().Update(kCloseActiveChild).enabled);
    frame->Router().Execute(kCloseActiveChild);
    // Closing hides the subwindow at once, while its deletion waits for the event loop. The
    // pointer can be read here because no events are processed in between.
    EXPECT_TRUE(image->isHidden());
}

TEST_F(FrameCommands, TheToolBarShowsTheStatesOfTheCommandsFromTheStart)
{
    // The test never calls Update itself: handling the waiting events has to be enough to bring
    // the actions up to date. Nothing is installed and no project is open, so even New Project is
    // disabled.
    QCoreApplication::processEvents();
    for (int id : {kNewProject, kFileSave, kAddImages, kToggleProjectWindow, kPreviewRun, kFullRun, kStop, kZoomInAll})
        EXPECT_FALSE(frame->Commands().Find(id)->isEnabled()) << id;
}
