// The mosaic options and lens pages on real widgets: the flag modes and the controls they turn
// off, the alignment box under the second mode, the correction lens with its enable table, the
// new lens through the lens creator and the lens dialog, editing, and deleting (also when the
// file cannot be deleted).
#include "PagesTesting.h"

#include "app/dialogs/DlgLensAdd.h"
#include "app/pages/PropMosaic.h"
#include "app/pages/PropMosaicLens.h"
#include "app/pages/StandardPageDialogs.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <unistd.h>

#include <filesystem>
#include <map>

namespace {

using namespace PagesTesting;
namespace fs = std::filesystem;

// Drives the pages through real widgets found by control id, then compares the project's settings,
// the enabled state of the controls and the document's modified flag. A fixture writes the
// settings into a new project before its page is looked up, so the page has them to load. Stock
// lenses are files in one folder, saved through a first project and listed by the window opened
// after it. Derived fixtures install page dialogs made of lambdas, which record what the page
// passed in and answer from members that the test sets. Tests clear the modified flag before a
// step whose own effect on it is checked.
constexpr int kOptionsPage = 2;
constexpr int kLensPage = 3;

class MosaicPages : public CStockLensPagesFixture {
protected:
    MosaicPages()
    {
        ClearStockLenses(Vantor::PT_MOSAIC_STITCHING); // every test starts without stock lenses
    }
    // The failed-delete test can leave the folder read-only, so the owner's rights are added back
    // here, before the base fixture is destroyed. The error_code overload keeps a missing folder
    // from throwing out of a destructor.
    ~MosaicPages() override
    {
        std::error_code error;
        fs::permissions(lensFolder, fs::perms::owner_all, fs::perm_options::add, error);
    }

    // A new mosaic with the settings, then its window.
    Vantor::CProject& OpenWith(uint32_t flagMode = 0, bool alignImages = true, bool useLens = false)
    {
        return OpenMade(Vantor::PT_MOSAIC_STITCHING, [&](Vantor::CProject& made) {
            made.SetAlignImages(alignImages);
            made.SetNumberOfFlagsToUse(flagMode);
            made.SetUseCorrectionLens(useLens);
        });
    }
    // Looked up through the current document at each call. A reference taken before another
    // OpenWith belongs to the earlier document, so tests that open in a loop fetch the page again.
    CPropMosaic& Options() { return *Page<CPropMosaic>(*document, kOptionsPage); }
    CPropMosaicLens& Lens() { return *Page<CPropMosaicLens>(*document, kLensPage); }
    QListWidget* List() { return FindControlAs<QListWidget>(&Lens(), kControlCorrectionLensList); }
    // QAbstractButton covers radio buttons, check boxes and push buttons alike. click() sends the
    // signals of a user's click and does nothing on a disabled button, so a control must be
    // enabled for the step to count.
    void Click(QWidget& page, int id) { FindControlAs<QAbstractButton>(&page, id)->click(); }
    // A map by id lets one comparison cover a whole group, and a failure prints the ids with their
    // states.
    static std::map<int, bool> EnabledOf(QWidget& page, std::initializer_list<int> ids)
    {
        std::map<int, bool> enabled;
        for (int id : ids) enabled[id] = Enabled(page, id);
        return enabled;
    }
    // Stock lenses saved through a first project, then a fresh project window.
    Vantor::CProject& OpenWithLenses(std::initializer_list<const char*> names, bool useLens = true)
    {
        // This project serves to save the lenses. Their files stay in lensFolder for the second
        // project, which is the one returned.
        OpenWith();
        for (const char* name : names) SaveStockLens(name);
        return OpenWith(0, true, useLens);
    }
    // Without a current item the result is a null string, which Qt compares equal to the empty
    // text that the tests expect for no selection.
    static QString Selected(QListWidget* list) { return list->currentItem() ? list->currentItem()->text() : QString(); }
};

// These five go on and off together with the flag mode. kControlAntiAliasing is left out because
// it stays enabled in all three modes.
const std::initializer_list<int> kRenderingControls = {kControlAdjustColors, kControlBlending, kControlBlendingUpDown,
                                                       kControlAlignImages, kControlAutoCrop};

// The expected side for EnabledOf: the same ids with one common state.
std::map<int, bool> All(std::initializer_list<int> ids, bool enabled)
{
    std::map<int, bool> all;
    for (int id : ids) all[id] = enabled;
    return all;
}

// Gives the options page a settings dialog, so its button has something to open. The tests check
// whether that button is enabled but do not click it, so a plain QDialog is enough.
class MosaicOptions : public MosaicPages {
protected:
    MosaicOptions()
    {
        SPageDialogs dialogs;
        dialogs.autoStitchSettings = [](Vantor::CProject&, QWidget* parent) { return std::make_unique<QDialog>(parent); };
        SetPageDialogs(dialogs);
    }
};

// The steps run on one page, each starting from the mode the last one left, so their order
// matters. Starting from the automatic search, they enter the corner flags from both other modes
// and leave them towards both.
TEST_F(MosaicOptions, CornerFlagsTurnTheRenderingControlsOffAndTheSearchTurnsThemOn)
{
    struct SStep {
        int button;
        // The number the project keeps after the click: 0 for the automatic search, 1 for one
        // flag, 101 for the corner flags.
        uint32_t stored;
        bool rendering, settings;
    };
    const SStep steps[] = {
        {kControlMosaicCornerFlags, 101, false, false},
        {kControlMosaicAutomatic, 0, true, true},
        {kControlMosaicFlags, 1, true, false}, // aligned images: one flag
        {kControlMosaicCornerFlags, 101, false, false},
        {kControlMosaicFlags, 1, true, false},
    };
    Vantor::CProject& mosaic = OpenWith(0, true);
    CPropMosaic& page = Options();
    EXPECT_EQ(EnabledOf(page, kRenderingControls), All(kRenderingControls, true));
    EXPECT_TRUE(Enabled(page, kControlAutoStitchSettings));
    for (const SStep& step : steps) {
        // Cleared for each step, or the first click's mark would satisfy the check at the end of
        // the later ones.
        document->SetModifiedFlag(false);
        Click(page, step.button);
        EXPECT_EQ(mosaic.GetNumberOfFlagsToUse(), step.stored) << step.button;
        EXPECT_TRUE(FindControlAs<QRadioButton>(&page, step.button)->isChecked()) << step.button;
        EXPECT_EQ(EnabledOf(page, kRenderingControls), All(kRenderingControls, step.rendering)) << step.button;
        EXPECT_EQ(Enabled(page, kControlAutoStitchSettings), step.settings) << step.button;
        EXPECT_TRUE(Enabled(page, kControlAntiAliasing)) << step.button;
        EXPECT_TRUE(document->IsModified()) << step.button;
    }

    // Restoring the defaults brings the automatic search back on the page.
    Click(page, kControlMosaicCornerFlags);
    // Coming from the corner flags, the reset has to take the stored 101 back to 0, move the radio
    // button and turn the rendering controls on again.
    Click(page, kControlRestoreDefaults);
    EXPECT_EQ(mosaic.GetNumberOfFlagsToUse(), 0u);
    EXPECT_TRUE(FindControlAs<QRadioButton>(&page, kControlMosaicAutomatic)->isChecked());
    EXPECT_EQ(EnabledOf(page, kRenderingControls), All(kRenderingControls, true));
}

// A stored 100 means that the number of flags follows the alignment box. From mode 1 with aligned
// images, the click unticks the box, 1 becomes 100 and the effective number is 2. From mode 2
// without alignment it ticks the box and the effective number is 1. The automatic search keeps its
// 0 either way.
TEST_F(MosaicOptions, TheAlignmentBoxUnderTheSecondButtonStoresTheChoiceThatFollowsIt)
{
    struct SCase {
        uint32_t mode;
        bool aligned;
        uint32_t stored, effective;
    };
    // Clicking the box from each mode: only the second button's modes become 100 (corner flags
    // leave the box disabled).
    const SCase cases[] = {{1, true, 100, 2}, {2, false, 100, 1}, {100, false, 100, 1}, {0, true, 0, 0}};
    for (const SCase& c : cases) {
        Vantor::CProject& mosaic = OpenWith(c.mode, c.aligned);
        CPropMosaic& page = Options();
        Click(page, kControlAlignImages);
        EXPECT_EQ(mosaic.GetAlignImages(), !c.aligned) << c.mode;
        EXPECT_EQ(mosaic.GetNumberOfFlagsToUse(), c.stored) << c.mode;
        EXPECT_EQ(mosaic.GetEffectiveNumberOfFlagsToUse(), c.effective) << c.mode;
        // Index 0 is the automatic search and 1 the second button, which covers the modes 1, 2 and
        // 100 alike. The corner flags are not among these cases.
        EXPECT_EQ(page.GetFlagModeIndex(), c.mode == 0 ? 0 : 1) << c.mode;
        EXPECT_TRUE(document->IsModified()) << c.mode;
    }

    // The second button itself: one flag for aligned images, two otherwise.
    for (const bool aligned : {true, false}) {
        Vantor::CProject& mosaic = OpenWith(0, aligned);
        Click(Options(), kControlMosaicFlags);
        // The button stores the plain number that fits the box at that moment, not 100. A later
        // click on the box turns it into 100, as in the cases above.
        EXPECT_EQ(mosaic.GetNumberOfFlagsToUse(), aligned ? 1u : 2u);
    }
}

// Loading sets radio buttons and enables controls, which must not count as a user's change. A mode
// without a button of its own still has to open: 7 lands on the automatic search with the
// rendering controls on.
TEST_F(MosaicOptions, EveryStoredModeOpensOnItsButtonWithoutMarkingTheDocument)
{
    struct SCase {
        uint32_t mode;
        int button;
        bool rendering;
    };
    const SCase cases[] = {{0, kControlMosaicAutomatic, true},    {1, kControlMosaicFlags, true},
                           {2, kControlMosaicFlags, true},        {100, kControlMosaicFlags, true},
                           {5, kControlMosaicFlags, true}, // a panorama's mode is kept as 100
                           {101, kControlMosaicCornerFlags, false}, {7, kControlMosaicAutomatic, true}};
    for (const SCase& c : cases) {
        OpenWith(c.mode);
        CPropMosaic& page = Options();
        EXPECT_TRUE(FindControlAs<QRadioButton>(&page, c.button)->isChecked()) << c.mode;
        EXPECT_EQ(EnabledOf(page, kRenderingControls), All(kRenderingControls, c.rendering)) << c.mode;
        // The settings belong to the automatic search, so the expected button already tells the
        // state and the table needs no column for it.
        EXPECT_EQ(Enabled(page, kControlAutoStitchSettings), c.button == kControlMosaicAutomatic) << c.mode;
        EXPECT_FALSE(document->IsModified()) << c.mode;
    }
}

// The lens page with a lens creator and a lens dialog that record their calls.
class MosaicLens : public MosaicPages {
protected:
    // The lambdas capture the fixture and read measured and answer when they are called, so a test
    // can change the outcome between two clicks on the same open page.
    MosaicLens()
    {
        SPageDialogs dialogs;
        dialogs.createLens = [this](Vantor::CLens& lens, Vantor::CProject&, QWidget*) {
            creatorFieldOfView = lens.GetFieldOfView();
            ++creations;
            // False is the creator's Cancel. The lens is left as it came, and the page is expected
            // not to go on to the lens dialog.
            if (!measured) return false;
            lens.SetDescription("measured");
            return true;
        };
        dialogs.editLens = [this](const Vantor::CLens& lens, const SLensDialogOptions& options,
                                  Vantor::CProject& target, QWidget*, Vantor::CLens& edited) {
            // Recorded before the answer is looked at, so cancelled dialogs are counted too.
            calls.push_back({lens.GetName(), lens.GetDescription(), options});
            if (answer.empty()) return false;
            // As the dialog's OK: the stock lens saved, the project given a new lens.
            edited = lens;
            edited.SetName(answer);
            // The added words tell the dialog's result from the lens it was given, so a test can
            // see which of the two the page shows.
            edited.SetDescription(lens.GetDescription() + " and named");
            Vantor::CError report;
            EXPECT_TRUE(target.GetApplication().SaveStockLens(edited, &target, report));
            // The project gets a counted lens of its own, separate from edited, which belongs to
            // the caller.
            target.SetLens(Vantor::MakeCounted<Vantor::CLens>(edited).Get());
            return true;
        };
        SetPageDialogs(dialogs);
    }
    // Holds copies, because the lens and the options arrive by reference and are checked after the
    // click has returned.
    struct SCall {
        std::string name, description;
        SLensDialogOptions options;
    };
    std::vector<SCall> calls;
    // The name under which the lens dialog's OK saves the lens; empty means Cancel.
    std::string answer;
    // The creator's answer: true for a measured lens, false for Cancel.
    bool measured = false;
    int creations = 0;
    double creatorFieldOfView = 0;
};

// The box needs at least one stock lens. The list, its description, Edit and Delete need a lens
// and the ticked box. New needs a creator, and either an empty list or the ticked box: with two
// lenses and the box unticked it is off, with none it is on whatever the box says.
TEST_F(MosaicLens, TheControlsFollowTheStockLensesAndTheBox)
{
    struct SCase {
        int lenses;
        bool useLens;
        bool creator;
        bool newLens, list, box;
        const char* selected;
    };
    const SCase cases[] = {
        {0, false, true, true, false, false, ""},
        {0, true, true, true, false, false, ""},
        {2, false, true, false, false, true, ""},
        {2, true, true, true, true, true, "Lens 0"},
        {0, false, false, false, false, false, ""}, // no lens creator yet
        {2, true, false, false, true, true, "Lens 0"},
    };
    for (const SCase& c : cases) {
        std::error_code error;
        fs::remove_all(lensFolder, error);
        // The creator is taken away for good, not for one case, so the rows without it have to
        // come last in the table.
        if (!c.creator) {
            SPageDialogs dialogs = GetPageDialogs();
            dialogs.createLens = nullptr;
            SetPageDialogs(dialogs);
        }
        OpenWith();
        for (int i = 0; i < c.lenses; ++i) SaveStockLens("Lens " + std::to_string(i));
        OpenWith(0, true, c.useLens);
        CPropMosaicLens& page = Lens();
        const std::string what = std::to_string(c.lenses) + (c.useLens ? " ticked" : " unticked");
        // The label follows the lenses and the box but not the creator: in the last row it is
        // enabled while the button beside it is not.
        EXPECT_EQ(Enabled(page, kControlNewCorrectionLensLabel), c.lenses == 0 || c.useLens) << what;
        EXPECT_EQ(Enabled(page, kControlNewCorrectionLens), c.newLens) << what;
        for (int id : {kControlEditCorrectionLens, kControlDeleteCorrectionLens, kControlCorrectionLensList,
                       kControlCorrectionLensDescription})
            EXPECT_EQ(Enabled(page, id), c.list) << what << " " << id;
        EXPECT_EQ(Enabled(page, kControlCorrectionLens), c.box) << what;
        EXPECT_EQ(Selected(List()), QString::fromLatin1(c.selected)) << what;
        // With lenses and the box ticked, the page selects "Lens 0" by itself while opening, and
        // that must not count as a change.
        EXPECT_FALSE(document->IsModified()) << what;
    }
}

// Ticking the box without an earlier choice selects the first entry, and that alone already
// changes the project.
TEST_F(MosaicLens, PickingALensOrTheBoxMarksTheProjectModified)
{
    Vantor::CProject& mosaic = OpenWithLenses({"Macro", "Wide"}, false);
    CPropMosaicLens& page = Lens();
    Click(page, kControlCorrectionLens);
    EXPECT_TRUE(mosaic.GetUseCorrectionLens());
    EXPECT_EQ(Selected(List()), QStringLiteral("Macro"));
    EXPECT_TRUE(Enabled(page, kControlCorrectionLensList));
    EXPECT_TRUE(document->IsModified());

    // Ticking has marked the document, so the mark is cleared to show that picking a lens sets it
    // again.
    document->SetModifiedFlag(false);
    List()->setCurrentRow(1);
    EXPECT_EQ(mosaic.GetLens()->GetName(), "Wide");
    EXPECT_EQ(FindControlAs<QLineEdit>(&page, kControlCorrectionLensDescription)->text(),
              QStringLiteral("Wide description"));
    EXPECT_TRUE(document->IsModified());

    // Unticked, the list forgets its selection; ticked again, it shows the project's lens.
    Click(page, kControlCorrectionLens);
    EXPECT_FALSE(mosaic.GetUseCorrectionLens());
    EXPECT_EQ(Selected(List()), QString());
    Click(page, kControlCorrectionLens);
    // Not "Macro", the first entry: unticking switches the correction off but does not make the
    // project forget its lens.
    EXPECT_EQ(Selected(List()), QStringLiteral("Wide"));
}

// Three clicks on the same button get one stage further each time: the creator cancelled, the lens
// dialog cancelled, then both confirmed. The first two must leave nothing behind.
TEST_F(MosaicLens, ANewLensIsMeasuredThenNamedInTheReducedDialogAndCorrectsTheMosaic)
{
    Vantor::CProject& mosaic = OpenWith();
    CPropMosaicLens& page = Lens();

    Click(page, kControlNewCorrectionLens); // the creator cancelled: no dialog
    EXPECT_EQ(creations, 1);
    EXPECT_DOUBLE_EQ(creatorFieldOfView, 58); // a reset lens
    EXPECT_TRUE(calls.empty());

    measured = true;
    Click(page, kControlNewCorrectionLens); // the dialog cancelled
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].description, "measured");
    EXPECT_EQ(calls[0].options.mode, ELensDialogMode::New);
    EXPECT_TRUE(calls[0].options.reduced);
    EXPECT_TRUE(calls[0].options.checkBoxGatesValues);
    // The lens was measured but not saved, so no entry appears, the box stays off and the project
    // is untouched.
    EXPECT_EQ(List()->count(), 0);
    EXPECT_FALSE(mosaic.GetUseCorrectionLens());
    EXPECT_FALSE(document->IsModified());

    answer = "Scanner lens";
    Click(page, kControlNewCorrectionLens);
    EXPECT_EQ(Names(List()), QStringList{"Scanner lens"});
    EXPECT_EQ(Selected(List()), QStringLiteral("Scanner lens"));
    // Both dialogs have left their mark: the creator wrote "measured" and the lens dialog added "
    // and named".
    EXPECT_EQ(FindControlAs<QLineEdit>(&page, kControlCorrectionLensDescription)->text(),
              QStringLiteral("measured and named"));
    // The box was unticked and, with no stock lens, disabled. The first saved lens has to tick it,
    // enable it and turn the correction on.
    EXPECT_TRUE(FindControlAs<QCheckBox>(&page, kControlCorrectionLens)->isChecked());
    EXPECT_TRUE(mosaic.GetUseCorrectionLens());
    EXPECT_EQ(mosaic.GetLens()->GetName(), "Scanner lens");
    EXPECT_TRUE(Enabled(page, kControlCorrectionLensList));
    EXPECT_TRUE(Enabled(page, kControlCorrectionLens));
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(ui.records.empty()); // nothing to report
}

TEST_F(MosaicLens, EditingOpensTheReducedDialogOnTheSelectedLensAndKeepsOneEntry)
{
    Vantor::CProject& mosaic = OpenWithLenses({"Macro", "Wide"});
    CPropMosaicLens& page = Lens();
    List()->setCurrentRow(1);
    // Moving to row 1 changes the project's lens and so marks the document; without this the
    // cancelled dialog could not be shown to change nothing.
    document->SetModifiedFlag(false);
    Click(page, kControlEditCorrectionLens); // cancelled
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "Wide");
    EXPECT_EQ(calls[0].description, "Wide description");
    EXPECT_EQ(calls[0].options.mode, ELensDialogMode::Edit);
    EXPECT_TRUE(calls[0].options.reduced);
    EXPECT_TRUE(calls[0].options.checkBoxGatesValues);
    EXPECT_FALSE(document->IsModified());

    // The same name as before, so the save replaces the stock lens. The list must still have two
    // entries, with the description read anew.
    answer = "Wide";
    Click(page, kControlEditCorrectionLens);
    EXPECT_EQ(Names(List()), (QStringList{"Macro", "Wide"}));
    EXPECT_EQ(Selected(List()), QStringLiteral("Wide"));
    EXPECT_EQ(FindControlAs<QLineEdit>(&page, kControlCorrectionLensDescription)->text(),
              QStringLiteral("Wide description and named"));
    EXPECT_EQ(mosaic.GetLens()->GetDescription(), "Wide description and named");
    EXPECT_TRUE(document->IsModified());
}

// After the first delete the selection moves to the remaining lens and the project takes that one
// over. After the second there is nothing to select, so the correction goes off and its box is
// disabled.
TEST_F(MosaicLens, DeletingTheLastStockLensTurnsTheCorrectionLensOff)
{
    Vantor::CProject& mosaic = OpenWithLenses({"Macro", "Wide"});
    CPropMosaicLens& page = Lens();
    List()->setCurrentRow(1);
    document->SetModifiedFlag(false);
    Click(page, kControlDeleteCorrectionLens);
    EXPECT_EQ(Names(List()), QStringList{"Macro"});
    EXPECT_EQ(Selected(List()), QStringLiteral("Macro"));
    EXPECT_EQ(mosaic.GetLens()->GetName(), "Macro");
    EXPECT_TRUE(mosaic.GetUseCorrectionLens());
    // A stock lens is a file named after it, so the delete has to reach the disk and not just the
    // list.
    EXPECT_FALSE(fs::exists(fs::path(lensFolder) / "Wide.lens"));
    EXPECT_TRUE(document->IsModified());

    Click(page, kControlDeleteCorrectionLens);
    EXPECT_EQ(List()->count(), 0);
    EXPECT_FALSE(mosaic.GetUseCorrectionLens());
    EXPECT_FALSE(FindControlAs<QCheckBox>(&page, kControlCorrectionLens)->isChecked());
    EXPECT_FALSE(Enabled(page, kControlCorrectionLens));
    EXPECT_TRUE(FindControlAs<QLineEdit>(&page, kControlCorrectionLensDescription)->text().isEmpty());
    // With the list empty the page is as in the first row of the control table, and a new lens can
    // still be made.
    EXPECT_TRUE(Enabled(page, kControlNewCorrectionLens));
}

// The delete fails in two ways: the folder does not let its entries be removed, or a directory has
// the lens file's name. Both times the page must report one error and keep its entry, its
// selection and the project's lens.
TEST_F(MosaicLens, AFailedDeleteLeavesTheListAndTheProjectUnchanged)
{
    enum class EFault { ReadOnlyFolder, FolderInPlaceOfTheFile };
    for (const EFault fault : {EFault::ReadOnlyFolder, EFault::FolderInPlaceOfTheFile}) {
        std::error_code error;
        // The round before may have taken the write permission away, and remove_all could not
        // empty the folder without it.
        fs::permissions(lensFolder, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(lensFolder, error);
        ui.records.clear();
        Vantor::CProject& mosaic = OpenWithLenses({"Macro", "Wide"});
        CPropMosaicLens& page = Lens();
        List()->setCurrentRow(1);
        document->SetModifiedFlag(false);
        const fs::path file = fs::path(lensFolder) / "Wide.lens";
        if (fault == EFault::ReadOnlyFolder) {
            // Read and search rights stay, so the page can still list the folder and fs::exists
            // below can still look into it.
            fs::permissions(lensFolder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
            // The system is asked instead of the mode bits: root may write in spite of them, and
            // the delete would then succeed.
            if (::access(lensFolder.c_str(), W_OK) == 0) continue; // permissions do not hold for this user
        } else {
            // Swapped after the window has opened, so the list already holds "Wide" as a proper
            // lens when Delete is clicked.
            fs::remove(file);
            fs::create_directory(file);
        }
        Click(page, kControlDeleteCorrectionLens);
        const int shown = int(fault);
        EXPECT_EQ(ui.records.size(), 1u) << shown; // the error
        EXPECT_TRUE(fs::exists(file)) << shown;
        EXPECT_EQ(Names(List()), (QStringList{"Macro", "Wide"})) << shown;
        EXPECT_EQ(Selected(List()), QStringLiteral("Wide")) << shown;
        EXPECT_EQ(mosaic.GetLens()->GetName(), "Wide") << shown;
        EXPECT_TRUE(mosaic.GetUseCorrectionLens()) << shown;
        EXPECT_FALSE(document->IsModified()) << shown;
    }
}

// Built on the plain fixture, so the program's own dialogs are used. The checks sit in a callback
// that runs when the page opens its dialog, and answered proves that it ran at all.
TEST_F(MosaicPages, TheProgramsLensDialogOpensWithoutTiltAndRollAndGatesTheFieldOfView)
{
    OpenWithLenses({"Macro"});
    SetPageDialogs({});
    InstallStandardPageDialogs();
    bool answered = false;
    ui.dialogAnswers.push_back([&](QDialog& dialog) {
        answered = true;
        EXPECT_NE(dynamic_cast<CDlgLensAdd*>(&dialog), nullptr);
        // isVisibleTo asks whether the control would show if the dialog did. isVisible would be
        // false for the other controls too while the dialog is not on screen.
        EXPECT_FALSE(FindControl(&dialog, LensAddControl::kTilt)->isVisibleTo(&dialog));
        EXPECT_FALSE(FindControl(&dialog, LensAddControl::kRoll)->isVisibleTo(&dialog));
        EXPECT_FALSE(FindControl(&dialog, LensAddControl::kFieldOfView)->isEnabled()); // no fisheye
        EXPECT_FALSE(FindControl(&dialog, LensAddControl::kName)->isEnabled()); // editing
        return int(QDialog::Rejected);
    });
    Click(Lens(), kControlEditCorrectionLens);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(Enabled(Lens(), kControlNewCorrectionLens)); // the lens creator is installed too
    EXPECT_FALSE(document->IsModified());
}

} // namespace
