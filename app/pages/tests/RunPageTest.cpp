// The run page on real widgets: its layout by family, its buttons' states over the run, the
// preview size, the result's save and crop, and making a stock lens.
#include "PagesTesting.h"

#include "app/desktop/ImageWindow.h"
#include "app/pages/PropRunAndFinalize.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/DlgHint.h"
#include "engine/foundation/Messages.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/lens/StockLensName.h"
#include "testing/TempFolder.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace {

using namespace PagesTesting;
namespace fs = std::filesystem;

// Stands in for the window of the result. SaveImageAs appends the bits it was given to saves, so a
// test can tell both how often and with what value the page saved; the rest does nothing or
// answers with fixed values.
class CResultWindow : public IImageWindow {
public:
    void SetImage(Vantor::CImage*, bool, bool) override {}
    bool ShowInWindow(Vantor::CProgressNotifier&, Vantor::CError&, const QRect*) override { return true; }
    Vantor::CImage* GetImage() const override { return nullptr; }
    bool IsGroupMember() const override { return false; }
    QMdiSubWindow* GetFrameWindow() const override { return nullptr; }
    CBitmapViewer* GetViewer() const override { return nullptr; }
    bool AskSaveModified(int, const QString*) override { return true; }
    bool SaveImageAs(int bits) override
    {
        saves.push_back(bits);
        return true;
    }
    bool IsModified() const override { return false; }
    void SetModifiedFlag(bool) override {}
    void SetStateCopy(const Vantor::CSmartPtr<Vantor::CImage::CImageState>&) override {}
    void UpdateTitle() override {}
    void RebuildMarkers() override {}
    void UpdateOverlay() override {}
    void UpdateAllViews() override {}
    void DestroyWindow() override {}

    std::vector<int> saves;
};

// The fake image windows, with the result's window to find.
class CImageWindows : public CFakeImageWindows {
public:
    // Finds the result window only for the preview image's serial and only while a test has set
    // resultWindowOpen. Setting that flag notifies nobody, so a test must refresh the page before
    // it looks at the buttons.
    IImageWindow* FindImageWindow(Vantor::CSerialNumber serial) override
    {
        return resultWindowOpen && serial == Vantor::kPreviewImageSerial ? &result : nullptr;
    }
    CResultWindow result;
};

// Gives the page a bare QDialog and fixed answers; whether it was accepted comes from the
// fixture's dialogAnswers. The QDialog is a member, so this object must be destroyed before the
// parent widget, which would otherwise delete its child a second time.
class CNewLensDialog : public INewLensDialog {
public:
    CNewLensDialog(QString name, QWidget* parent) : m_dialog(parent), m_name(std::move(name)) {}
    QDialog& GetDialog() override { return m_dialog; }
    QString GetName() const override { return m_name; }
    QString GetDescription() const override { return QStringLiteral("Found by the wizard"); }

private:
    QDialog m_dialog;
    QString m_name;
};

// Adds the fake image windows to the pages fixture. OpenRunPage has to come first in a test that
// uses document, which is null until then.
class RunPageTest : public CPagesFixture {
protected:
    RunPageTest() { frame->SetImageWindows(&windows); }
    // The windows member is destroyed before the base fixture and its frame, so the frame must let
    // go of the pointer here.
    ~RunPageTest() override
    {
        if (frame) frame->SetImageWindows(nullptr);
    }

    // Opens a project of the type and returns the page on its last tab, wherever that is for the
    // family. A second call points document at the newer project.
    CPropRunAndFinalize& OpenRunPage(uint32_t type)
    {
        document = &Open(type);
        QTabWidget* sheet = View(*document).GetSheet();
        return *Page<CPropRunAndFinalize>(*document, sheet->count() - 1);
    }
    // isVisibleTo asks whether the control would show if the page did, so the answer holds even
    // while another tab is in front. The control must exist, because the result of FindControl is
    // dereferenced unchecked.
    static bool Shown(CPropRunAndFinalize& page, int id) { return FindControl(&page, id)->isVisibleTo(&page); }
    // Qt also reports a control as disabled when one of its parents is, so this is the state the
    // user meets and not just the control's own flag.
    static bool Enabled(CPropRunAndFinalize& page, int id) { return FindControl(&page, id)->isEnabled(); }
    QString Message(int id) { return LoadResourceString(id); }

    CImageWindows windows;
    CProjectDoc* document = nullptr;
};

// Walks one table row per project family through the same checks: which controls show, and whether
// the hints speak only of buttons that the page has.
TEST_F(RunPageTest, TheLayoutFollowsTheProjectFamily)
{
    struct SCase {
        uint32_t type;
        bool fullRun, previewSize, save, crop, makeLens, finish;
        int finishedBy; // the button the default hint names, 0 for none
    };
    const SCase cases[] = {
        {Vantor::PT_LENS_WIZARD_1_ROW_2_IMAGES, true, true, false, false, true, true, kControlMakeLens},
        {Vantor::PT_MOSAIC_STITCHING, true, true, true, true, false, true, kControlSaveResult},
        {Vantor::PT_PANORAMA_STITCHING_N_ROWS, true, true, true, true, false, true, kControlSaveResult},
        {Vantor::PT_BATCH_CROPPING, true, false, false, false, false, false, 0},
    };
    // Strips the mnemonic mark and the dots from a button's text, since a hint names the button
    // without them: "&Save..." is looked for as "Save".
    const auto label = [](CPropRunAndFinalize& page, int id) {
        return FindControlAs<QPushButton>(&page, id)->text().remove(u'&').remove(QStringLiteral("..."));
    };
    for (const SCase& c : cases) {
        CPropRunAndFinalize& page = OpenRunPage(c.type);
        EXPECT_TRUE(Shown(page, kControlPreviewRun)) << c.type;
        EXPECT_TRUE(Shown(page, kControlStopRun)) << c.type;
        EXPECT_EQ(Shown(page, kControlFullRun), c.fullRun) << c.type;
        EXPECT_EQ(Shown(page, kControlPreviewSize), c.previewSize) << c.type;
        EXPECT_EQ(Shown(page, kControlPreviewSizeLabel), c.previewSize) << c.type;
        EXPECT_EQ(Shown(page, kControlSaveResult), c.save) << c.type;
        EXPECT_EQ(Shown(page, kControlCropResult), c.crop) << c.type;
        EXPECT_EQ(Shown(page, kControlMakeLens), c.makeLens) << c.type;
        EXPECT_EQ(Shown(page, kControlFinishGroup), c.finish) << c.type;
        EXPECT_FALSE(Shown(page, kControlRunDetails)) << c.type;
        EXPECT_FALSE(Shown(page, kControlResultLabel)) << c.type;
        // The default hint, once the page shows, tells how the work ends with what the page offers.
        View(*document).GetSheet()->setCurrentWidget(&page);
        Settle();
        const QString hint = FindControlAs<QLabel>(&page, kHintTextControl)->text();
        // Picks the finishing button that the hint must not name. For the lens wizard this is the
        // save button; for the stitching rows it is the make-lens button, and so it is for batch
        // cropping, whose finishedBy of 0 differs from kControlMakeLens.
        const int absent = c.finishedBy == kControlMakeLens ? kControlSaveResult : kControlMakeLens;
        if (c.finishedBy) EXPECT_TRUE(hint.contains(label(page, c.finishedBy))) << hint.toStdString();
        EXPECT_FALSE(hint.contains(label(page, absent))) << hint.toStdString();
        // The preview's hint promises a smaller result only where the preview makes one: a batch
        // cropping's preview saves every crop at full size.
        const SHintEntry* previewEntry = page.GetHint().FindEntry(kControlPreviewRun);
        ASSERT_NE(previewEntry, nullptr);
        const QString preview = Message(previewEntry->stringId);
        // Comparing the two truth values checks both directions: the word must be there for the
        // other types and must be missing for batch cropping.
        EXPECT_EQ(preview.contains(QStringLiteral("smaller")), c.type != Vantor::PT_BATCH_CROPPING) << preview.toStdString();
    }
    // The table checks only that the finishing group shows; for a lens wizard its title must also
    // be the one about the lens.
    CPropRunAndFinalize& wizard = OpenRunPage(Vantor::PT_LENS_WIZARD_1_COL_3_IMAGES);
    EXPECT_EQ(FindControlAs<QGroupBox>(&wizard, kControlFinishGroup)->title(), Message(kTextLensGroup));
}

// Builds the page directly on a scripted project, without a document or tabs. It gets the lens
// wizard's caption and still hides the finishing group, so the layout must come from the project
// and not from the caption.
TEST_F(RunPageTest, AProjectOfNoFamilyRunsWithOneButton)
{
    auto project = Vantor::MakeCounted<CScriptedProject>(0);
    CPropRunAndFinalize page(*project, frame.get(), kCaptionRunLensWizard);
    EXPECT_FALSE(Shown(page, kControlFullRun));
    EXPECT_EQ(FindControlAs<QPushButton>(&page, kControlPreviewRun)->text(), Message(kTextOtherRun));
    EXPECT_FALSE(Shown(page, kControlPreviewSize));
    EXPECT_FALSE(Shown(page, kControlFinishGroup));
}

// Takes one page through idle, result window open, running, stopped and no active project, and
// compares all five buttons at each step, so that a change to one state can't quietly upset
// another.
TEST_F(RunPageTest, TheButtonsFollowTheActiveProjectTheRunAndTheResultWindow)
{
    CPropRunAndFinalize& page = OpenRunPage(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    auto project = Vantor::MakeCounted<CScriptedProject>();
    // The scripted run goes on until it is stopped, which leaves time to look at the page in the
    // middle of it.
    project->untilStopped = true;
    Replace(*document, project.Get());
    // Replace puts the scripted project into the document, so the run page is fetched again
    // afterwards and the checks use this one, not the page opened at the start.
    CPropRunAndFinalize& run = *Page<CPropRunAndFinalize>(*document, 4);
    (void)page;
    // The order in the vectors below is preview, full run, stop, save, crop.
    auto states = [&] {
        return std::vector<bool>{Enabled(run, kControlPreviewRun), Enabled(run, kControlFullRun),
                                 Enabled(run, kControlStopRun), Enabled(run, kControlSaveResult),
                                 Enabled(run, kControlCropResult)};
    };
    EXPECT_EQ(states(), (std::vector<bool>{true, true, false, false, false}));

    windows.resultWindowOpen = true;
    // The page learns of the opened window through this hint; only save and crop change, as the
    // project is as ready to run as before.
    View(*document).RefreshPages(kHintImageList);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, false, true, true}));

    // Asks for the preview command's state by the command route instead of reading the button.
    // Both must agree, or a command could be offered while its button is disabled. RouteUpdate has
    // to return true, which means the page handled the command.
    auto previewCommand = [&] {
        CCmdUI ui(kControlPreviewRun);
        EXPECT_TRUE(run.RouteUpdate(ui));
        return ui.enabled;
    };
    EXPECT_TRUE(previewCommand());
    QTest::mouseClick(FindControlAs<QPushButton>(&run, kControlPreviewRun), Qt::LeftButton);
    ASSERT_TRUE(frame->IsStopAvailable()); // the run is under way (its old result window went first)
    View(*document).RefreshPages(kHintRunState);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, true, false, false}));
    EXPECT_FALSE(previewCommand()); // the project executes

    FindControlAs<QPushButton>(&run, kControlStopRun)->click();
    EXPECT_FALSE(frame->IsStopAvailable());
    View(*document).RefreshPages(kHintRunState);
    // Running is possible again, but save and crop stay disabled: the earlier result window went
    // when the run began, and the stopped run left no new one.
    EXPECT_EQ(states(), (std::vector<bool>{true, true, false, false, false}));

    // Without an active document nothing can be started, stopped, saved or cropped, even though
    // the page and its project still exist.
    frame->SetActiveProjectDocument(nullptr);
    run.UpdateRunState();
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false, false}));
    frame->SetActiveProjectDocument(document);
}

// Guards the start state of a page that is made before its project becomes active. At that moment
// the run buttons have no active project to go by, so they must be brought up to date once it is
// active, without the test asking for a refresh.
TEST_F(RunPageTest, AProjectOpenedInPlaceOfAnotherCanBeRunAtOnce)
{
    Testing::CTempFolder folder;
    const std::string file = Testing::CopyExample("path-row", folder.Path()).string();
    ASSERT_TRUE(docs->OpenDocumentFile(file));
    Settle(); // the frame's run and stop answers are known
    Active()->SetModifiedFlag(false);

    // File > Open of a project in place of the open one: its pages are made before it is active.
    ASSERT_TRUE(docs->OpenDocumentFile(file));
    Settle();
    // The second opening gives a new active document, so the sheet and the page are looked up only
    // now.
    QTabWidget* sheet = View(*Active()).GetSheet();
    auto& run = *Page<CPropRunAndFinalize>(*Active(), sheet->count() - 1);
    EXPECT_TRUE(Enabled(run, kControlPreviewRun));
    EXPECT_TRUE(Enabled(run, kControlFullRun));
    EXPECT_FALSE(Enabled(run, kControlStopRun));
}

TEST_F(RunPageTest, SaveAndCropGoToTheResultWindowAndTheMainFrame)
{
    CPropRunAndFinalize& page = OpenRunPage(Vantor::PT_MOSAIC_STITCHING);
    // Calls the handler directly because the button is disabled without a result window. The later
    // comparison with exactly one save proves that this call saved nothing.
    page.OnSaveResult(); // no result window: nothing
    windows.resultWindowOpen = true;
    page.UpdateRunState();
    FindControlAs<QPushButton>(&page, kControlSaveResult)->click();
    EXPECT_EQ(windows.result.saves, std::vector<int>{0});

    // The frame's crop command makes a batch cropping project on the saved result.
    auto& project = dynamic_cast<Vantor::CProject&>(*document->GetProject());
    // The crop command works on a saved file, so the preview image is given a file name before the
    // button is clicked.
    project.CreatePreviewImage()->SetFileName("/photos/result.jpg");
    document->SetModifiedFlag(false);
    int crops = 0;
    SImageListDialogs dialogs;
    dialogs.newProjectDocument = [&](Vantor::IProject* made) -> IProjectDocument* {
        // Adds 1 only for a project of the batch cropping type; a null project or another type
        // adds 0. The null returned below means that no document is opened for it.
        crops += made && made->GetProjectType() == Vantor::PT_BATCH_CROPPING;
        return nullptr;
    };
    frame->SetImageListDialogs(dialogs);
    FindControlAs<QPushButton>(&page, kControlCropResult)->click();
    // The click only posts the command, so the count is still 0 until Settle has let the events
    // run.
    EXPECT_EQ(crops, 0); // posted
    Settle();
    EXPECT_EQ(crops, 1);
}

// Checks the size choice in two parts: which kinds show the pixel field, and how the field treats
// a number below the minimum while it is typed and after it is left.
TEST_F(RunPageTest, TheFixedPreviewSizeShowsItsFieldOfAtLeast32Pixels)
{
    CPropRunAndFinalize& page = OpenRunPage(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    Activate(*document);
    // The page must be in front in an active window, or the field could not take the focus and the
    // later loss of focus would not happen.
    View(*document).GetSheet()->setCurrentWidget(&page);
    Vantor::CProject& project = page.GetProject();
    auto* combo = FindControlAs<QComboBox>(&page, kControlPreviewSize);
    auto* edit = FindControlAs<QLineEdit>(&page, kControlPreviewPixels);
    auto* label = FindControlAs<QLabel>(&page, kControlPreviewPixelsLabel);
    for (int kind = 0; kind < 6; ++kind) {
        combo->setCurrentIndex(kind);
        // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the test
        // emits it to reach the page's handler.
        emit combo->activated(kind);
        EXPECT_EQ(project.GetPreviewSize(), kind);
        // Kinds 4 and 5 take a number from the user, 4 as the width and 5 as the height. The loop
        // ends on 5, which leaves the field visible for the typing below.
        const bool fixed = kind == 4 || kind == 5;
        EXPECT_EQ(edit->isVisibleTo(&page), fixed) << kind;
        EXPECT_EQ(label->isVisibleTo(&page), fixed) << kind;
        if (fixed) {
            EXPECT_EQ(label->text(), Message(kind == 4 ? kTextPreviewWidth : kTextPreviewHeight));
        }
    }
    // Cleared so that the modified flag found after typing can only come from the typing.
    document->SetModifiedFlag(false);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("10"));
    // Each key goes straight to the project, without the minimum. Raising the number at once would
    // make larger ones untypable, since 100 passes through 1 and 10.
    EXPECT_EQ(project.GetPreviewWidthOrHeight(), 10);
    EXPECT_TRUE(document->IsModified());
    // Moving the focus away ends the edit; only then is 10 raised to 32, in the field and in the
    // project alike.
    combo->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("32"));
    EXPECT_EQ(project.GetPreviewWidthOrHeight(), 32);
}

// Replaces the new-lens dialog by a fake one and counts how many were made. The name is read when
// the dialog is created, so a test sets it before it starts making a lens.
class MakeLensTest : public RunPageTest {
protected:
    MakeLensTest()
    {
        SPageDialogs dialogs;
        dialogs.newLens = [this](Vantor::CProject&, QWidget* parent) {
            ++dialogsMade;
            return std::make_unique<CNewLensDialog>(name, parent);
        };
        SetPageDialogs(dialogs);
    }

    std::vector<fs::path> LensFiles(Vantor::CProject& project) const
    {
        std::vector<fs::path> files;
        const fs::path folder = Vantor::CApplication::GetInstance().GetStockLensFolder(&project);
        std::error_code error;
        // With the error code, a folder that can't be opened yields an empty list instead of an
        // exception, so counting works before the first stock lens exists.
        for (const auto& entry : fs::directory_iterator(folder, error)) files.push_back(entry.path());
        return files;
    }
    // Switches the correction lens on before asking for the effective lens. The tests change and
    // later compare this same lens, which belongs to the project.
    Vantor::CLens& WizardLens(CPropRunAndFinalize& page)
    {
        page.GetProject().SetUseCorrectionLens(true);
        Vantor::CLens* lens = page.GetProject().GetEffectiveLens();
        EXPECT_NE(lens, nullptr);
        return *lens;
    }

    QString name;
    int dialogsMade = 0;
};

// Each of the two clicks lacks one condition: first the lens is unchanged, then the result window
// is closed. Both must end in the same message before a dialog is made.
TEST_F(MakeLensTest, WithoutAChangedLensOrWithoutTheResultWindowThereIsNoLensToMake)
{
    CPropRunAndFinalize& page = OpenRunPage(Vantor::PT_LENS_WIZARD_1_ROW_3_IMAGES);
    Vantor::CLens& lens = WizardLens(page);
    windows.resultWindowOpen = true;
    lens.SetUnchanged(true);
    FindControlAs<QPushButton>(&page, kControlMakeLens)->click();
    windows.resultWindowOpen = false;
    lens.SetUnchanged(false);
    FindControlAs<QPushButton>(&page, kControlMakeLens)->click();
    EXPECT_EQ(ui.Texts(), (std::vector<QString>{Message(kMessageNoLensToMake), Message(kMessageNoLensToMake)}));
    EXPECT_EQ(dialogsMade, 0);
}

TEST_F(MakeLensTest, AnAcceptedPlainNameBecomesAStockLens)
{
    CPropRunAndFinalize& page = OpenRunPage(Vantor::PT_LENS_WIZARD_1_ROW_3_IMAGES);
    Vantor::CLens& lens = WizardLens(page);
    lens.SetUnchanged(false);
    windows.resultWindowOpen = true;
    // The process id keeps the name apart from lenses of other runs in the stock folder, so the
    // file count must grow by one and the removal at the end hits only this test's file.
    name = QStringLiteral("Wizard lens %1").arg(QCoreApplication::applicationPid());
    const size_t before = LensFiles(page.GetProject()).size();

    // A cancelled dialog comes first, to show that no file is written before the user accepts.
    ui.dialogAnswers = {[](QDialog&) { return int(QDialog::Rejected); }};
    page.OnMakeLens();
    EXPECT_EQ(LensFiles(page.GetProject()).size(), before);

    ui.dialogAnswers = {[](QDialog&) { return int(QDialog::Accepted); }};
    page.OnMakeLens();
    // Accepting also changes the project's own lens, which takes over the name and description
    // from the dialog.
    EXPECT_EQ(lens.GetName(), name.toStdString());
    EXPECT_EQ(lens.GetDescription(), "Found by the wizard");
    const std::vector<fs::path> files = LensFiles(page.GetProject());
    EXPECT_EQ(files.size(), before + 1);
    // The stock folder outlives the test, so its new file is removed. The name has no dot, so the
    // stem is the whole name without the extension.
    for (const fs::path& file : files)
        if (file.stem() == name.toStdString()) fs::remove(file);
}

// Accepts the dialog with names that would leave the folder, enter a subfolder, be empty or make a
// hidden file. Each must give the error and leave both the folder and the lens as they were.
TEST_F(MakeLensTest, ANameThatIsNoPlainFileNameIsRefusedAndWritesNothing)
{
    CPropRunAndFinalize& page = OpenRunPage(Vantor::PT_LENS_WIZARD_1_ROW_3_IMAGES);
    Vantor::CLens& lens = WizardLens(page);
    lens.SetUnchanged(false);
    windows.resultWindowOpen = true;
    const std::string nameBefore = lens.GetName();
    for (const char* bad : {"../x", "a/b", "", ".hidden"}) {
        name = QString::fromLatin1(bad);
        const size_t before = LensFiles(page.GetProject()).size();
        // Cleared in each round so that the two expected records are this name's own and the error
        // is at index 1.
        ui.records.clear();
        ui.dialogAnswers = {[](QDialog&) { return int(QDialog::Accepted); }};
        page.OnMakeLens();
        ASSERT_EQ(ui.records.size(), 2u) << bad; // the dialog, then the error
        EXPECT_TRUE(ui.records[1].box.text.contains(Message(Vantor::kMessageInvalidLensName))) << bad;
        EXPECT_EQ(LensFiles(page.GetProject()).size(), before) << bad;
        EXPECT_EQ(lens.GetName(), nameBefore) << bad;
    }
    const fs::path folder = Vantor::CApplication::GetInstance().GetStockLensFolder(&page.GetProject());
    EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "x.lens")); // nothing beside the folder
}

} // namespace

namespace {

using namespace PagesTesting;

// Uses the plain fixture because this test runs a real example project to its end instead of a
// scripted one.
class RunPageEndToEndTest : public CPagesFixture {};

TEST_F(RunPageEndToEndTest, ThePreviewButtonRunsTheExampleAndThePageFollowsTheRun)
{
    CFakeImageWindows windows;
    // The fake windows are local to the test, so the frame has to give them up again before the
    // test returns.
    frame->SetImageWindows(&windows);
    ASSERT_TRUE(docs->OpenDocumentFile((Testing::SourceFolder() / "examples" / "path-row" / "path-row.xqv").string()));
    CProjectDoc& document = *Active();
    Activate(document);
    QTabWidget* sheet = View(document).GetSheet();
    auto& page = *dynamic_cast<CPropRunAndFinalize*>(sheet->widget(sheet->count() - 1));
    auto* preview = FindControlAs<QPushButton>(&page, kControlPreviewRun);
    auto* stop = FindControlAs<QPushButton>(&page, kControlStopRun);
    ASSERT_TRUE(preview->isEnabled());

    preview->click();
    // The run's end and the page's buttons are waited for separately, since the page learns of the
    // end only when it is next updated.
    EXPECT_TRUE(WaitFor([&] { return !frame->IsStopAvailable(); }));
    EXPECT_TRUE(WaitFor([&] { return preview->isEnabled() && !stop->isEnabled(); }));
    EXPECT_EQ(windows.resultWindows, 1);
    // The save button becomes enabled only when the page finds the result window, so this shows
    // that the finished run reached the page.
    EXPECT_TRUE(WaitFor([&] { return FindControl(&page, kControlSaveResult)->isEnabled(); }));
    frame->SetImageWindows(nullptr);
}

} // namespace
