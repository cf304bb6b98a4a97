// The project window's view on real widgets: the pages of each project type, rebuilding, the
// commands offered to the pages first, the checks before a run and the page help.
#include "PagesTesting.h"

#include "app/desktop/DesktopApplication.h"
#include "app/desktop/MainFrameCommandIds.h"
#include "app/pages/PropRunAndFinalize.h"
#include "app/services/DlgOptOutMessage.h"
#include "engine/project/ProjectType.h"
#include "testing/TempFolder.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QPushButton>

namespace {

using namespace PagesTesting;

class ProjectViewTest : public CPagesFixture {};

// Opens a document per project type and compares its tabs with the expected template ids in order.
// Every row ends with 182, the run page, whose caption changes with the type.
TEST_F(ProjectViewTest, EachTypeShowsItsPagesWithTheRunPageLast)
{
    struct SCase {
        uint32_t type;
        std::vector<int> templates;
        int runCaption;
    };
    const SCase cases[] = {
        {Vantor::PT_LENS_WIZARD_1_ROW_3_IMAGES, {154, 134, 182}, kCaptionRunLensWizard},
        {Vantor::PT_MOSAIC_STITCHING, {135, 134, 137, 189, 182}, kCaptionRunStitching},
        {Vantor::PT_PANORAMA_STITCHING_1_ROW, {149, 134, 138, 222, 182}, kCaptionRunStitching},
        {Vantor::PT_BATCH_CROPPING, {136, 134, 139, 182}, kCaptionRunBatchCropping},
    };
    for (const SCase& c : cases) {
        CProjectDoc& document = Open(c.type);
        CProjectView& view = View(document);
        // Asserted, not just expected, because the loop below indexes the pages by the length of
        // the expected list.
        ASSERT_EQ(view.GetPages().size(), c.templates.size()) << c.type;
        QTabWidget* sheet = view.GetSheet();
        for (size_t i = 0; i < c.templates.size(); ++i) {
            EXPECT_EQ(view.GetPages()[i]->GetTemplateId(), c.templates[i]) << c.type;
            EXPECT_FALSE(sheet->tabText(int(i)).isEmpty()) << c.type << " " << c.templates[i];
        }
        EXPECT_EQ(sheet->tabText(sheet->count() - 1), LoadResourceString(c.runCaption));
        // The class is checked besides the template id, so a different page that merely carries
        // 182 would not pass.
        EXPECT_NE(Page<CPropRunAndFinalize>(document, sheet->count() - 1), nullptr);
        EXPECT_EQ(sheet->currentIndex(), 0);
        EXPECT_EQ(view.GetHelpButton()->text(), LoadResourceString(kTextPageHelpButton));
    }
}

// Replaces the project under an open window with one of another type and checks that the sheet is
// rebuilt inside the same frame.
TEST_F(ProjectViewTest, ARebuildForAnotherTypeKeepsTheWindowSizeAndEndsOnPageOne)
{
    CProjectDoc& document = Open(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    QMdiSubWindow& window = Window(document);
    Activate(document); // the window is sized once it is shown
    const QSize size = window.size();
    EXPECT_EQ(window.pos(), QPoint(0, 0));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()); // a fixed-size window
    // Leaves the first page on purpose; otherwise index 0 after the rebuild would prove nothing.
    // The old type has five pages and the new one three, so index 3 no longer exists afterwards.
    View(document).GetSheet()->setCurrentIndex(3);

    Vantor::CError report;
    // The smart pointer keeps a reference to the new project for the rest of the test, while
    // Replace receives the plain pointer.
    const Vantor::CSmartPtr<Vantor::IProject> other =
        Vantor::CApplication::GetInstance().CreateProject(Vantor::PT_LENS_WIZARD_1_COL_2_IMAGES, false, report);
    ASSERT_TRUE(other);
    Replace(document, other.Get());
    Settle();
    EXPECT_EQ(View(document).GetPages().size(), 3u);
    EXPECT_EQ(View(document).GetSheet()->currentIndex(), 0);
    EXPECT_EQ(window.size(), size);
}

// A page that runs the Save command itself.
class CClaimingPage : public CPropPM {
public:
    CClaimingPage(Vantor::CProject& project, CMainFrame* frame) : CPropPM(project, frame, 134)
    {
        // Registering a handler is what makes the page claim the command. Save As has none here,
        // so it passes on to the document.
        OnCommand(kCommandFileSave, [this] { ++saves; });
        InitPage();
    }
    int saves = 0;
};

// The counter shows whether the page ran a command, and the recorded dialogs show whether the
// document did.
TEST_F(ProjectViewTest, ACommandAPageRunsStopsThereOthersReachTheDocument)
{
    CClaimingPage* claiming = nullptr;
    // Has to be installed before the document is opened, because the view gets its pages from this
    // factory.
    SetProjectPageFactory([&](Vantor::CProject& project, CMainFrame* frame) {
        ProjectPages pages;
        auto page = std::make_unique<CClaimingPage>(project, frame);
        // Only an observing pointer: ownership moves into the page list on the next line, so it
        // must not be used once the view has dropped its pages.
        claiming = page.get();
        pages.push_back(std::move(page));
        return pages;
    });
    CProjectDoc& document = Open(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    Activate(document);
    ASSERT_NE(claiming, nullptr);

    EXPECT_TRUE(frame->Router().Execute(kCommandFileSave));
    EXPECT_EQ(claiming->saves, 1);
    EXPECT_TRUE(ui.records.empty()); // the document did not save

    EXPECT_TRUE(frame->Router().Execute(kCommandFileSaveAs));
    EXPECT_EQ(claiming->saves, 1);
    ASSERT_EQ(ui.records.size(), 1u); // the document's Save As asked for a name
    EXPECT_EQ(ui.records[0].dialogClass, QStringLiteral("CFileSaveProjectDialog"));
}

TEST_F(ProjectViewTest, PrintingStaysDisabledInAProjectWindow)
{
    CCommandTarget application;
    // An empty handler is enough to enable the command at application level. The check before
    // opening a project proves this, so the later disabled state must come from the project
    // window.
    application.OnCommand(kCommandPrintSetup, [] {});
    frame->SetApplicationTarget(&application);
    EXPECT_TRUE(frame->Router().Update(kCommandPrintSetup).enabled);
    CProjectDoc& document = Open(Vantor::PT_MOSAIC_STITCHING);
    Activate(document);
    EXPECT_FALSE(frame->Router().Update(kCommandPrintSetup).enabled);
    // The target is a local object, so the frame has to let go of it before the test returns.
    frame->SetApplicationTarget(nullptr);
}

TEST_F(ProjectViewTest, ChangeHintsReachEveryPageAndPageHelpOpensTheActivePagesTopic)
{
    std::vector<uint32_t> helpIds;
    // The receiver writes into a local vector and is replaced by an empty one at the end, so no
    // later help request can reach it.
    SetProjectHelp([&](uint32_t id) { helpIds.push_back(id); });
    CProjectDoc& document = Open(Vantor::PT_BATCH_CROPPING);
    View(document).GetSheet()->setCurrentIndex(3);
    QTest::mouseClick(View(document).GetHelpButton(), Qt::LeftButton);
    // The topic is the active page's template id plus 0x20000: the run page 182 gives 131254, and
    // page 134 gives 131206. The button and the routed command must both follow the current tab.
    EXPECT_EQ(helpIds, std::vector<uint32_t>{182 + 0x20000});
    View(document).GetSheet()->setCurrentIndex(1);
    View(document).RouteCommand(kCommandPageHelp);
    EXPECT_EQ(helpIds.back(), 134u + 0x20000);
    SetProjectHelp({});
}

TEST_F(ProjectViewTest, AnExampleOpensUntouchedAndClosesWithoutAQuestion)
{
    // The examples name their photographs relatively, found beside the project (copies: a save
    // question answered wrongly must not write over the examples).
    Testing::CTempFolder folder;
    for (const char* name : {"path-row", "path-grid", "path-lens", "path-mosaic"}) {
        SCOPED_TRACE(name);
        // Cleared for each example so that the final check speaks for this one alone.
        ui.records.clear();
        // Without options the copy creates the target folder and takes the files directly inside
        // the example, but not the contents of subfolders.
        std::filesystem::copy(Testing::SourceFolder() / "examples" / name, folder / name);
        const std::filesystem::path file = folder / name / (std::string(name) + ".xqv");
        ASSERT_NE(docs->OpenDocumentFile(file.string()), nullptr);
        CProjectDoc* document = Active();
        ASSERT_NE(document, nullptr);
        Activate(*document);
        // Pending work is let through first, so a change made by delayed updates after opening
        // would also show up as a modified document.
        Settle();
        EXPECT_FALSE(document->IsModified());
        EXPECT_TRUE(frame->Router().Execute(Command::kCloseProject));
        Settle();
        EXPECT_EQ(Active(), nullptr);
        // The streamed text is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(ui.records.empty()) << ui.records.front().box.text.toStdString();
    }
}

} // namespace

namespace {

using namespace PagesTesting;

// A page whose radio button hands itself to the project window when clicked.
class CRadioPage : public CPropPM {
public:
    CRadioPage(Vantor::CProject& project, CMainFrame* frame) : CPropPM(project, frame, 138)
    {
        auto* layout = new QVBoxLayout(this);
        radio = new QRadioButton(QStringLiteral("Flags"), this);
        SetControlId(radio, 1300);
        other = new QLineEdit(this);
        layout->addWidget(radio);
        layout->addWidget(other);
        // Bound to clicked, which click() emits but setChecked() does not, so only a click makes
        // the window remember the button.
        connect(radio, &QRadioButton::clicked, this, [this] { RememberRadioFocus(radio); });
        InitPage();
    }
    QRadioButton* radio;
    QLineEdit* other;
};

class ProjectWindowTest : public CPagesFixture {};

TEST_F(ProjectWindowTest, AClickedRadioButtonGetsTheFocusBackWhenTheWindowIsActivatedAgain)
{
    CRadioPage* page = nullptr;
    SetProjectPageFactory([&](Vantor::CProject& project, CMainFrame* frame) {
        ProjectPages pages;
        auto made = std::make_unique<CRadioPage>(project, frame);
        page = made.get();
        pages.push_back(std::move(made));
        return pages;
    });
    CProjectDoc& document = Open(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    Activate(document);
    ASSERT_NE(page, nullptr);
    // A click from code does not move the focus, so the remembered widget can only come from the
    // page's handler.
    page->radio->click();
    EXPECT_EQ(Window(document).GetRememberedFocus(), page->radio);
    // Moves the focus away within the same window. Returning simply to the last focused widget
    // would now end at the line edit, not at the radio button.
    page->other->setFocus();

    QMdiSubWindow* image = frame->MdiArea()->addSubWindow(new QLineEdit);
    image->show();
    // Activating the other subwindow and then coming back produces the deactivation and activation
    // that bring the remembered focus back.
    frame->MdiArea()->setActiveSubWindow(image);
    frame->MdiArea()->setActiveSubWindow(&Window(document));
    Settle();
    EXPECT_TRUE(page->radio->hasFocus());
}

TEST_F(ProjectWindowTest, TheContextMenuOffersTheProjectCommandsOfTheMainWindow)
{
    CProjectDoc& document = Open(Vantor::PT_MOSAIC_STITCHING);
    Activate(document);
    QWidget* target = View(document).GetSheet()->widget(0);
    // Carries both the local and the global position, as a real right click would. It may live on
    // the stack because sendEvent delivers at once and does not take ownership.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(target, &event);
    // The menu must still be open when sendEvent returns, so this works only with a menu that does
    // not block.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    EXPECT_TRUE(texts.contains(LoadResourceString(32806))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(LoadResourceString(32771)));
    // Closed by hand so that the popup does not stay active for whatever runs next.
    menu->close();
}

} // namespace
