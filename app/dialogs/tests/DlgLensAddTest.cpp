// The lens dialog offscreen: the arrows without limits, the checks on OK, the modes, the names that
// cannot become files, and what OK and Cancel leave in the stock lens folder and the project.
#include "app/dialogs/DlgLensAdd.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/UpDownCtrl.h"

#include "DialogTesting.h"

#include "engine/foundation/Messages.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/StockLensName.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace LensAddControl;

// Opens the lens dialog on a lens owned by the test, fills its fields and presses OK, then looks
// at three places: the recorded message boxes, the stock lens folder on disk and the lens held by
// the project. A refusal must leave a message and change neither the folder nor the project, while
// a success writes one file and gives the project a new lens. The application object is shared by
// the tests, so the fixture empties the real lens folder before and after each one.
QString Message(int32_t id, double minimum, double maximum)
{
    std::string text;
    Vantor::FormatMessageText(text, id, minimum, maximum);
    return QString::fromStdString(text);
}

QString Message(int32_t id)
{
    std::string text;
    Vantor::FormatMessageText(text, id);
    return QString::fromStdString(text);
}

QLineEdit* Edit(QWidget& dialog, int id)
{
    return FindControlAs<QLineEdit>(&dialog, id);
}

// Sends real key presses that replace the whole content, so the text goes through the field's
// input handling. Tests that only need a value in place use setText instead.
void Type(QWidget& dialog, int id, const QString& text)
{
    QLineEdit* edit = Edit(dialog, id);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void ClickOk(QWidget& dialog)
{
    FindControlAs<QAbstractButton>(&dialog, kOk)->click();
}

// A project of the type without its stitching (mosaics are not registered in these tests).
class CStandInProject : public Vantor::CProject {
public:
    explicit CStandInProject(uint32_t type) : CProject(type) {}
    void Execute(Vantor::CProgressNotifier&, Vantor::CError&, int32_t) override {}
    // Returns null, so this project suits only tests in which nothing needs a copy of it.
    Vantor::CSmartPtr<Vantor::CProject> Clone() const override { return nullptr; }
    int32_t GetPanoramaSubtype() const override { return 0; }
    int32_t GetOutputProjection() const override { return 0; }
};

class DlgLensAddTest : public ::testing::Test {
protected:
    DlgLensAddTest() : m_scope(ui)
    {
        // Comes before the folder is cleared, because the folder is looked up with the project.
        project = DialogTesting::MakeProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, {});
        lens.SetName("Wide");
        lens.SetFieldOfView(45.5);
        projectLens = project->GetLens();
        ClearLensFolder();
    }
    ~DlgLensAddTest() override { ClearLensFolder(); }

    fs::path LensFolder() const { return app.GetStockLensFolder(project.Get()); }
    void ClearLensFolder() const
    {
        // With an error code, a folder that does not exist yet gives an empty iteration instead of
        // an exception, so clearing works on a first run. Only the entries are removed; the folder
        // itself stays.
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(LensFolder(), ignored))
            fs::remove_all(entry.path(), ignored);
    }
    size_t LensFiles() const
    {
        // A missing folder counts as no lenses, which is what the refusal tests expect when
        // nothing was ever written.
        std::error_code ignored;
        size_t count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(LensFolder(), ignored))
            count += entry.path().extension() == ".lens";
        return count;
    }

    CRecordingUserInterface ui;
    Vantor::CApplication& app = Vantor::CApplication::GetInstance();
    Vantor::CSmartPtr<Vantor::CProject> project;
    Vantor::CLens lens;
    // Kept for comparing addresses only. After a successful OK the project holds another lens, so
    // nothing should be read through this pointer.
    const Vantor::CLens* projectLens = nullptr; // the lens the project had at the start

private:
    // Declared after ui, so message boxes stop being routed to the recorder before it is
    // destroyed.
    CUserInterfaceScope m_scope;
};

TEST_F(DlgLensAddTest, ArrowsStepToWholeDegreesOrByOneWithoutALimit)
{
    // The new value is floor(value + step + 0.5). Down from 45.5 gives floor(45.0) = 45, and down
    // from -0.2 gives floor(-0.7) = -1, where cutting towards zero would give 0. Some cases start
    // at a limit that OK enforces, such as 120 or 75, and must still step past it. The angles show
    // two decimals, the misalignments none.
    const struct {
        int edit, spin;
        QString start;
        bool up;
        QString expected;
    } cases[] = {
        {kFieldOfView, kFieldOfViewSpin, "45.5", true, "47.00"}, // step +1: 45.5 + 1 + 0.5, floored
        {kFieldOfView, kFieldOfViewSpin, "45.5", false, "45.00"},
        {kFieldOfView, kFieldOfViewSpin, "120", true, "121.00"},
        {kFieldOfView, kFieldOfViewSpin, "1", false, "0.00"},
        {kTilt, kTiltSpin, "75", true, "76.00"},
        {kTilt, kTiltSpin, "-0.2", false, "-1.00"},
        {kRoll, kRollSpin, "-15", false, "-16.00"},
        {kHorizontalMisalignment, kHorizontalMisalignmentSpin, "10", true, "11"},
        {kVerticalMisalignment, kVerticalMisalignmentSpin, "-10", false, "-11"},
    };
    for (const auto& c : cases) {
        // A fresh dialog for each case, so no earlier step carries over into the next start value.
        CDlgLensAdd dialog(lens, app, project.Get());
        Edit(dialog, c.edit)->setText(c.start);
        auto* spin = FindControlAs<CUpDownCtrl>(&dialog, c.spin);
        ASSERT_NE(spin, nullptr) << c.spin;
        (c.up ? spin->UpButton() : spin->DownButton())->click();
        EXPECT_EQ(Edit(dialog, c.edit)->text(), c.expected) << c.edit << " " << c.start.toStdString();
    }
}

TEST_F(DlgLensAddTest, OkReportsAFieldOfViewBeyondTheLimitOfTheLensKind)
{
    const struct {
        bool fisheye;
        int32_t message;
        double maximum;
    } cases[] = {{false, kMessageRectilinearFieldOfView, 120}, {true, kMessageFisheyeFieldOfView, 180}};
    for (const auto& c : cases) {
        ui.records.clear();
        CDlgLensAdd dialog(lens, app, project.Get());
        // The fixture's lens opens unticked, so one click makes it a fisheye and moves the upper
        // limit from 120 to 180.
        if (c.fisheye) FindControlAs<QCheckBox>(&dialog, kFisheye)->click();
        Edit(dialog, kFieldOfView)->setText(QString::number(c.maximum));
        // The arrow lifts the value just past the limit, to 121 or 181. Nothing is reported at
        // that point; the check belongs to OK.
        FindControlAs<CUpDownCtrl>(&dialog, kFieldOfViewSpin)->UpButton()->click();
        ClickOk(dialog);
        ASSERT_EQ(ui.records.size(), 1u);
        EXPECT_EQ(ui.records[0].box.text, Message(c.message, 1, c.maximum));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(LensFiles(), 0u);
    }
}

TEST_F(DlgLensAddTest, AnEmptyNameIsRefusedWithTheFocusOnTheName)
{
    CDlgLensAdd dialog(lens, app, project.Get());
    dialog.show();
    // A widget has the focus only in the active window, so without this step and the wait the
    // focus check below could not hold.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    Edit(dialog, kName)->clear();
    ClickOk(dialog);
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, Message(kMessageLensNameMissing));
    EXPECT_TRUE(Edit(dialog, kName)->hasFocus());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(LensFiles(), 0u);
}

TEST_F(DlgLensAddTest, ANameThatIsNoPlainFileNameIsRefusedAndNothingIsWritten)
{
    // One name that climbs out of the folder, one that starts with a dot and one with a separator
    // inside.
    for (const QString& name : {QStringLiteral("../x"), QStringLiteral(".hidden"), QStringLiteral("a/b")}) {
        ui.records.clear();
        CDlgLensAdd dialog(lens, app, project.Get());
        Type(dialog, kName, name);
        ClickOk(dialog);
        ASSERT_EQ(ui.records.size(), 1u) << name.toStdString();
        EXPECT_EQ(ui.records[0].box.text, Message(Vantor::kMessageInvalidLensName));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(project->GetLens(), projectLens);
    }
    // The folder path ends in a slash, so the first parent_path only drops that slash and the
    // second goes up a level. That is where ../x would have landed.
    EXPECT_FALSE(fs::exists(LensFolder().parent_path().parent_path() / "x.lens"));
    EXPECT_EQ(LensFiles(), 0u);
}

TEST_F(DlgLensAddTest, OkWritesTheStockLensAndGivesTheProjectANewLensWithWhatWasJustTyped)
{
    // Not typed anywhere in this test: it shows that values of the source lens without an edit
    // here travel through the dialog's copy into the project.
    lens.GetDistortion().SetK1(7);
    CDlgLensAdd dialog(lens, app, project.Get());
    // No field is left or confirmed before OK, so OK has to read the texts as they stand,
    // including the one typed last.
    Type(dialog, kName, "Tele 200");
    Type(dialog, kDescription, "long end");
    Type(dialog, kFieldOfView, "10.25");
    Type(dialog, kTilt, "-3");
    Type(dialog, kRoll, "2.5");
    Type(dialog, kHorizontalMisalignment, "4");
    Type(dialog, kVerticalMisalignment, "-6");
    ClickOk(dialog);
    EXPECT_TRUE(ui.records.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetName(), "Tele 200");
    EXPECT_EQ(dialog.GetDescription(), "long end");

    Vantor::CLens* given = project->GetLens();
    ASSERT_NE(given, nullptr);
    EXPECT_NE(given, projectLens);
    // The project must own a lens apart from the dialog's copy, which goes away with the dialog.
    EXPECT_NE(given, &dialog.GetLens());
    EXPECT_EQ(given->GetName(), "Tele 200");
    EXPECT_EQ(given->GetDescription(), "long end");
    EXPECT_DOUBLE_EQ(given->GetFieldOfView(), 10.25);
    EXPECT_DOUBLE_EQ(given->GetTilt().Get(), -3);
    EXPECT_DOUBLE_EQ(given->GetRoll().Get(), 2.5);
    EXPECT_EQ(given->GetMisalignment().GetHorizontal(), 4);
    EXPECT_EQ(given->GetMisalignment().GetVertical(), -6);
    EXPECT_EQ(given->GetDistortion().GetK1(), 7);
    EXPECT_EQ(lens.GetName(), "Wide") << "the caller's lens is not changed";

    // Read back by its name through the application, so the test does not depend on how a file
    // name is made from a lens name.
    Vantor::CLens stored;
    Vantor::CError report;
    ASSERT_TRUE(app.LoadStockLens("Tele 200", stored, project.Get(), report));
    EXPECT_DOUBLE_EQ(stored.GetFieldOfView(), 10.25);
    EXPECT_EQ(stored.GetDescription(), "long end");
    EXPECT_EQ(LensFiles(), 1u);
}

TEST_F(DlgLensAddTest, AStockLensThatCannotBeWrittenIsShownAndTheDialogStaysOpen)
{
    // Dropping the slash gives the folder itself, not the one above it.
    const fs::path folder = LensFolder().parent_path(); // the folder name ends in a slash
    fs::remove_all(folder);
    // A plain file now has the folder's name, so no lens file can be created below it. The
    // temporary stream closes at the end of the statement, before the dialog tries to write.
    std::ofstream(folder) << "in the way";
    CDlgLensAdd dialog(lens, app, project.Get());
    ClickOk(dialog);
    // Removed before the checks, so the path is free again for the teardown and the tests that
    // follow, whatever the checks find.
    fs::remove(folder);
    EXPECT_FALSE(ui.records.empty());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(project->GetLens(), projectLens);
}

TEST_F(DlgLensAddTest, CancelWritesNothingAndLeavesTheProjectAlone)
{
    CDlgLensAdd dialog(lens, app, project.Get());
    Type(dialog, kName, "Tele 200");
    FindControlAs<QAbstractButton>(&dialog, 2)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(project->GetLens(), projectLens);
    EXPECT_EQ(LensFiles(), 0u);
}

TEST_F(DlgLensAddTest, GatedAndUntickedTheFieldOfViewIsEmptyUncheckedAndKept)
{
    lens.SetFieldOfView(100);
    CDlgLensAdd dialog(lens, app, project.Get());
    // Called after construction, so it has to empty and disable a field that was already filled
    // from the lens.
    dialog.SetCheckBoxGatesValues();
    QLineEdit* fieldOfView = Edit(dialog, kFieldOfView);
    EXPECT_TRUE(fieldOfView->text().isEmpty());
    // The gate covers the whole group around the field of view: the edit, its arrows, its label
    // and the focal length.
    for (int id : {kFieldOfView, kFieldOfViewSpin, kFieldOfViewLabel, kFocalLength})
        EXPECT_FALSE(FindControl(&dialog, id)->isEnabled()) << id;

    fieldOfView->setText("500"); // neither checked nor taken while the box is clear
    ClickOk(dialog);
    EXPECT_TRUE(ui.records.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_NE(project->GetLens(), nullptr);
    // The field was empty, then held 500, yet the lens keeps the 100 it came with.
    EXPECT_DOUBLE_EQ(project->GetLens()->GetFieldOfView(), 100);
}

TEST_F(DlgLensAddTest, GatedTickingTheBoxEnablesAndShowsTheFieldOfView)
{
    lens.SetFieldOfView(100);
    CDlgLensAdd dialog(lens, app, project.Get());
    dialog.SetCheckBoxGatesValues();
    FindControlAs<QCheckBox>(&dialog, kFisheye)->click();
    EXPECT_TRUE(Edit(dialog, kFieldOfView)->isEnabled());
    // The number comes back from the lens, since the field was empty while the box was clear.
    // Clearing the box empties the field again.
    EXPECT_EQ(Edit(dialog, kFieldOfView)->text(), "100.00");
    FindControlAs<QCheckBox>(&dialog, kFisheye)->click();
    EXPECT_FALSE(Edit(dialog, kFieldOfView)->isEnabled());
    EXPECT_TRUE(Edit(dialog, kFieldOfView)->text().isEmpty());
}

TEST_F(DlgLensAddTest, ReducedModeHidesTiltAndRollButStillChecksThem)
{
    // Neither value is a plain zero, so the last checks can tell values that were kept from values
    // that were reset.
    lens.SetTilt(12);
    lens.SetRoll(-4);
    CDlgLensAdd dialog(lens, app, project.Get());
    dialog.SetReducedMode();
    dialog.show();
    // Children of a dialog that is not shown also report that they are not visible, so the loop
    // below means something only after this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (int id : {kOrientationGroup, kTiltLabel, kRollLabel, kTilt, kTiltSpin, kRoll, kRollSpin})
        EXPECT_FALSE(FindControl(&dialog, id)->isVisible()) << id;

    // Beyond the limit of 75, and in a field the user cannot see: hidden fields are still read and
    // checked on OK.
    Edit(dialog, kTilt)->setText("80");
    ClickOk(dialog);
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, Message(kMessageDoubleRange, -75, 75));
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // The same dialog recovers once the hidden value is valid. Roll was never touched and must
    // arrive as -4.
    Edit(dialog, kTilt)->setText("12.00");
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_NE(project->GetLens(), nullptr);
    EXPECT_DOUBLE_EQ(project->GetLens()->GetTilt().Get(), 12);
    EXPECT_DOUBLE_EQ(project->GetLens()->GetRoll().Get(), -4);
}

TEST_F(DlgLensAddTest, EditModeLocksTheNameButAnEmptyNameStillBlocksOk)
{
    // The name holds a slash, which gets a/b refused when typed for a new lens; here, locked in
    // edit mode, it passes.
    lens.SetName("EF 17-40mm f/4L"); // a stock lens whose file has a made name
    CDlgLensAdd dialog(lens, app, project.Get());
    dialog.SetEditMode();
    EXPECT_FALSE(Edit(dialog, kName)->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), Message(kMessageEditLensCaption));
    ClickOk(dialog);
    EXPECT_TRUE(ui.records.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(LensFiles(), 1u);

    // A default lens has no name, and with the field locked the user could not type one, yet OK
    // must still refuse it.
    Vantor::CLens unnamed;
    CDlgLensAdd empty(unnamed, app, project.Get());
    empty.SetEditMode();
    ClickOk(empty);
    // One record in total: the first dialog was accepted without a message, so this one belongs to
    // the unnamed lens.
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, Message(kMessageLensNameMissing));
    EXPECT_NE(empty.result(), QDialog::Accepted);
}

TEST_F(DlgLensAddTest, AMosaicProjectDisablesTheFisheyeBox)
{
    const struct {
        uint32_t type;
        bool enabled;
    } cases[] = {{Vantor::PT_MOSAIC_STITCHING, false}, {Vantor::PT_PANORAMA_STITCHING_N_ROWS, true}};
    for (const auto& c : cases) {
        // Declared before the dialog, which gets only the raw pointer, so the project outlives it.
        Vantor::CSmartPtr<Vantor::CProject> other(new CStandInProject(c.type));
        CDlgLensAdd dialog(lens, app, other.Get());
        EXPECT_EQ(FindControl(&dialog, kFisheye)->isEnabled(), c.enabled) << c.type;
    }
}

TEST_F(DlgLensAddTest, ACircularFisheyeOpensTickedAndIsSavedAsAFullFrameFisheye)
{
    lens.SetType(Vantor::ELensType::CircularFisheye);
    // Between the two limits: 150 would be refused for a rectilinear lens (120) but fits a fisheye
    // (180), so OK passes only if the opened tick picks the fisheye limit.
    lens.SetFieldOfView(150);
    CDlgLensAdd dialog(lens, app, project.Get());
    EXPECT_TRUE(FindControlAs<QCheckBox>(&dialog, kFisheye)->isChecked());
    ClickOk(dialog);
    ASSERT_NE(project->GetLens(), nullptr);
    // The box knows only ticked and unticked, so the circular kind is not kept, even when the user
    // changes nothing.
    EXPECT_EQ(project->GetLens()->GetType(), Vantor::ELensType::FullFrameFisheye);
    EXPECT_DOUBLE_EQ(project->GetLens()->GetFieldOfView(), 150);
}

TEST_F(DlgLensAddTest, TheDistortionButtonStoresWhatWasTypedIntoTheLensCopy)
{
    CDlgLensAdd dialog(lens, app, project.Get());
    EXPECT_TRUE(FindControl(&dialog, kDistortion)->isEnabled()); // the distortion dialog: cancelled here
    Type(dialog, kFieldOfView, "33");
    Type(dialog, kHorizontalMisalignment, "-2");
    // Called directly instead of through the button. The typed values must be in the dialog's copy
    // afterwards even though OK was not pressed, while the project and the folder stay as they
    // were.
    dialog.OnDistortion();
    EXPECT_DOUBLE_EQ(dialog.GetLens().GetFieldOfView(), 33);
    EXPECT_EQ(dialog.GetLens().GetMisalignment().GetHorizontal(), -2);
    EXPECT_EQ(project->GetLens(), projectLens);
    EXPECT_EQ(LensFiles(), 0u);
}

} // namespace
