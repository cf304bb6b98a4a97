// The positioning settings dialog offscreen: the fields from the project, the "to" fields whose
// range starts at their "from" field, the checks on OK in their order, the clamps of what is stored
// as defaults, the restored defaults of the project's kind, and what OK and Cancel leave in the
// project.
#include "app/dialogs/DlgAutoStitchSetting.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DlgValidation.h"

#include "DialogTesting.h"

#include "engine/foundation/Messages.h"
#include "engine/project/AutoStitchOptions.h"
#include "engine/project/ProjectType.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace AutoStitchSettingControl;

// Works the positioning dialog as a user would, typing into its fields and clicking its buttons,
// and reads the outcome from the fields, the recorded message boxes, the dialog's result, the
// project's options and the stored defaults. The eight options travel as one SValues, so that they
// compare and print in one step. The fixture supplies a panorama project with known values and
// counts the calls that report a modification; Open shows a fresh dialog on a project. Expected
// messages are formatted from the same message ids as the dialog's, so the checks do not depend on
// the wording.
QString RangeMessage(int32_t id, double minimum, double maximum)
{
    std::string text;
    Vantor::FormatMessageText(text, id, minimum, maximum);
    return QString::fromStdString(text);
}

QLineEdit* Edit(QWidget& dialog, int id)
{
    return FindControlAs<QLineEdit>(&dialog, id);
}

// Replaces the text key by key, so the dialog sees each state in between: "50" passes through "5".
// An empty text would send no key and leave the old content in place.
void Type(QWidget& dialog, int id, const QString& text)
{
    QLineEdit* edit = Edit(dialog, id);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void Click(QWidget& dialog, int id)
{
    // click() acts like a user's click and does nothing on a disabled button.
    FindControlAs<QAbstractButton>(&dialog, id)->click();
}

// The order of the members matters: ValuesOf and the constants fill them by position, and seven
// are plain ints, so a swap would still compile.
struct SValues {
    int hFrom, hTo, hAcross, vFrom, vTo, vAcross, resolution;
    double rotation;
    // The rotation is compared exactly. That works because the values used, such as 4.5 and 12.25,
    // have an exact binary form.
    bool operator==(const SValues&) const = default;
};

SValues ValuesOf(const Vantor::CAutoStitchOptions& o)
{
    return {o.GetHorizontalOverlapFrom(),
            o.GetHorizontalOverlapTo(),
            o.GetHorizontalPerpendicularOverlap(),
            o.GetVerticalOverlapFrom(),
            o.GetVerticalOverlapTo(),
            o.GetVerticalPerpendicularOverlap(),
            o.GetResolution(),
            o.GetRotation()};
}

void SetValues(Vantor::CAutoStitchOptions& o, const SValues& v)
{
    o.SetHorizontalOverlapFrom(v.hFrom);
    o.SetHorizontalOverlapTo(v.hTo);
    o.SetHorizontalPerpendicularOverlap(v.hAcross);
    o.SetVerticalOverlapFrom(v.vFrom);
    o.SetVerticalOverlapTo(v.vTo);
    o.SetVerticalPerpendicularOverlap(v.vAcross);
    o.SetResolution(v.resolution);
    o.SetRotation(v.rotation);
}

// Lets a failed comparison print the values in readable form instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const SValues& v)
{
    return out << v.hFrom << ' ' << v.hTo << ' ' << v.hAcross << ' ' << v.vFrom << ' ' << v.vTo << ' ' << v.vAcross
               << " r" << v.resolution << ' ' << v.rotation << "deg";
}

// The defaults stored for the kind of the project (the built-in ones where nothing is stored).
SValues StoredDefaults(uint32_t type)
{
    Vantor::CAutoStitchOptions stored;
    // Must come before Load, which is given no kind of its own. It also fills in the built-in
    // values that remain where nothing is stored.
    stored.SetDefaults(int32_t(type));
    stored.Load();
    return ValuesOf(stored);
}

// Every value differs from the built-in default of its field for both project kinds tested, and no
// two are equal, so a field that is swapped, reset or not written shows up.
constexpr SValues kProjectValues{20, 80, 10, 25, 75, 12, 2, 4.5};

class DlgAutoStitchSettingTest : public ::testing::Test {
protected:
    DlgAutoStitchSettingTest() : m_scope(ui)
    {
        panorama = DialogTesting::MakeProject(Vantor::PT_PANORAMA_STITCHING_1_ROW, {});
        SetValues(*panorama->GetAutoStitchingOptions(), kProjectValues);
    }

    CDlgAutoStitchSetting& Open(Vantor::CProject& project)
    {
        // Replaces the dialog of an earlier call, so references to that one end here. The callback
        // only counts, which lets a test check that OK reports a change once and a refusal or
        // Cancel not at all.
        dialog = std::make_unique<CDlgAutoStitchSetting>(project, nullptr, [this] { ++modified; });
        dialog->show(); // so that a refusal can be seen to focus its field
        QApplication::setActiveWindow(dialog.get());
        // A widget has the focus only while its window is active, so the checks with hasFocus
        // depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }

    CRecordingUserInterface ui;
    Vantor::CSmartPtr<Vantor::CProject> panorama;
    std::unique_ptr<CDlgAutoStitchSetting> dialog;
    int modified = 0;

private:
    // Declared last, so it is built after the recorder it refers to and ends before the recorder
    // is destroyed.
    CUserInterfaceScope m_scope;
};

TEST_F(DlgAutoStitchSettingTest, TheFieldsShowTheProjectsOptions)
{
    CDlgAutoStitchSetting& shown = Open(*panorama);
    const std::pair<int, QString> fields[] = {
        {kHorizontalFrom, "20"}, {kHorizontalTo, "80"}, {kHorizontalAcross, "10"}, {kVerticalFrom, "25"},
        {kVerticalTo, "75"},     {kVerticalAcross, "12"}, {kResolution, "2"},      {kRotation, "4.5"}};
    for (const auto& [id, text] : fields) {
        EXPECT_EQ(Edit(shown, id)->text(), text) << id;
        EXPECT_FALSE(CDlgValidation::IsShownInvalid(Edit(shown, id))) << id;
    }
}

TEST_F(DlgAutoStitchSettingTest, TheRotationHasOneDecimalBelowTenDegreesAndNoneFromTen)
{
    const std::pair<double, QString> cases[] = {{7.26, "7.3"}, {12, "12"},   {0, "0.0"},
                                                {9.94, "9.9"}, {10, "10"},   {14.6, "15"}};
    for (const auto& [degrees, text] : cases) {
        // Set before the dialog is opened, since the fields are filled from the project then; each
        // case therefore needs a new dialog.
        panorama->GetAutoStitchingOptions()->SetRotation(degrees);
        EXPECT_EQ(Edit(Open(*panorama), kRotation)->text(), text) << degrees;
    }
}

TEST_F(DlgAutoStitchSettingTest, AToFieldBelowItsFromFieldTurnsRedAndOkTellsTheRangeFromThere)
{
    CDlgAutoStitchSetting& shown = Open(*panorama);
    QLineEdit* to = Edit(shown, kHorizontalTo);
    Type(shown, kHorizontalTo, "50");
    EXPECT_FALSE(CDlgValidation::IsShownInvalid(to)); // from 20
    Type(shown, kHorizontalFrom, "60");
    EXPECT_TRUE(CDlgValidation::IsShownInvalid(to)); // re-checked without being touched

    Click(shown, kOk);
    ASSERT_EQ(ui.records.size(), 1u);
    // The lower limit told is the 60 just typed into the "from" field, not the fixed minimum of a
    // "to" field.
    EXPECT_EQ(ui.records[0].box.text, RangeMessage(kMessageIntRange, 60, 100));
    EXPECT_TRUE(to->hasFocus());
    // Rejected is also what a dialog reports before it is closed; an OK that went through would
    // have made it Accepted.
    EXPECT_EQ(shown.result(), QDialog::Rejected); // still open
    EXPECT_EQ(ValuesOf(*panorama->GetAutoStitchingOptions()), kProjectValues);
    EXPECT_EQ(modified, 0);

    Type(shown, kHorizontalFrom, "40");
    EXPECT_FALSE(CDlgValidation::IsShownInvalid(to));
    Type(shown, kVerticalFrom, "90"); // the other pair alike
    EXPECT_TRUE(CDlgValidation::IsShownInvalid(Edit(shown, kVerticalTo)));
}

TEST_F(DlgAutoStitchSettingTest, OkTellsTheFirstFieldOutOfRangeInTheDialogsOrder)
{
    struct SCase {
        std::vector<std::pair<int, QString>> typed;
        int refused;
        int32_t message;
        double minimum, maximum;
    };
    // A "to" field starts at the larger of 15 and its "from" value: from 10 the range is 15 to
    // 100, from 60 it is 60 to 100. Text that is no number gets the same range message as a number
    // outside. In the cases with two errors the one typed first is not the one told, so the order
    // of checking decides, not the order of typing.
    const SCase cases[] = {
        {{{kHorizontalFrom, "9"}}, kHorizontalFrom, kMessageIntRange, 10, 95},
        {{{kHorizontalFrom, "10"}, {kHorizontalTo, "12"}}, kHorizontalTo, kMessageIntRange, 15, 100},
        {{{kHorizontalTo, "101"}}, kHorizontalTo, kMessageIntRange, 20, 100},
        {{{kHorizontalAcross, "51"}}, kHorizontalAcross, kMessageIntRange, 0, 50},
        {{{kVerticalFrom, "96"}}, kVerticalFrom, kMessageIntRange, 10, 95},
        {{{kVerticalFrom, "60"}, {kVerticalTo, "50"}}, kVerticalTo, kMessageIntRange, 60, 100},
        {{{kVerticalAcross, "-1"}}, kVerticalAcross, kMessageIntRange, 0, 50},
        {{{kRotation, "15.5"}}, kRotation, kMessageDoubleRange, 0, 15},
        {{{kResolution, "0"}}, kResolution, kMessageIntRange, 1, 5},
        {{{kResolution, "two"}}, kResolution, kMessageIntRange, 1, 5},
        // Two at once: the one checked first is told.
        {{{kResolution, "9"}, {kVerticalTo, "12"}}, kVerticalTo, kMessageIntRange, 25, 100},
        {{{kVerticalFrom, "5"}, {kHorizontalAcross, "60"}}, kHorizontalAcross, kMessageIntRange, 0, 50},
        {{{kResolution, "6"}, {kRotation, "-1"}}, kRotation, kMessageDoubleRange, 0, 15},
    };
    for (const SCase& c : cases) {
        // Emptied for each case, so that the count of one below means one message for this OK, not
        // one for the whole loop.
        ui.records.clear();
        CDlgAutoStitchSetting& shown = Open(*panorama);
        for (const auto& [id, text] : c.typed) Type(shown, id, text);
        Click(shown, kOk);
        ASSERT_EQ(ui.records.size(), 1u) << c.refused;
        EXPECT_EQ(ui.records[0].box.text, RangeMessage(c.message, c.minimum, c.maximum)) << c.refused;
        EXPECT_TRUE(Edit(shown, c.refused)->hasFocus()) << c.refused;
        EXPECT_EQ(shown.result(), QDialog::Rejected) << c.refused;
    }
    // Checked once after all cases: had any refused OK written even its valid fields, the project
    // would differ here.
    EXPECT_EQ(ValuesOf(*panorama->GetAutoStitchingOptions()), kProjectValues);
    EXPECT_EQ(modified, 0);
}

TEST_F(DlgAutoStitchSettingTest, OkWritesTheFieldsIntoTheProjectAndMarksItModified)
{
    CDlgAutoStitchSetting& shown = Open(*panorama);
    // Seven of the values stand on a limit, which shows that the limits themselves are allowed; 15
    // is the lowest "to" and 95 the highest "from". The rotation keeps its 12.25, although a field
    // filled from the project would show it without decimals.
    const std::pair<int, QString> typed[] = {{kHorizontalFrom, "10"}, {kHorizontalTo, "15"}, {kHorizontalAcross, "0"},
                                             {kVerticalFrom, "95"},   {kVerticalTo, "100"},  {kVerticalAcross, "50"},
                                             {kResolution, "5"},      {kRotation, "12.25"}};
    for (const auto& [id, text] : typed) Type(shown, id, text);
    Click(shown, kOk);
    EXPECT_TRUE(ui.records.empty());
    EXPECT_EQ(shown.result(), QDialog::Accepted);
    EXPECT_EQ(ValuesOf(*panorama->GetAutoStitchingOptions()), (SValues{10, 15, 0, 95, 100, 50, 5, 12.25}));
    EXPECT_EQ(modified, 1);
}

TEST_F(DlgAutoStitchSettingTest, SavingAsDefaultsClampsWhatIsTypedWithoutAMessage)
{
    CDlgAutoStitchSetting& shown = Open(*panorama);
    // Horizontal "to" is raised from 12 to the fixed minimum of 15, not to the 95 that "from" is
    // lowered to. Vertical "to" keeps its 50 below a "from" of 60, as 50 lies within 15 to 100.
    const std::pair<int, QString> typed[] = {{kHorizontalFrom, "200"}, {kHorizontalTo, "12"}, {kHorizontalAcross, "-4"},
                                             {kVerticalFrom, "60"},     {kVerticalTo, "50"},   {kVerticalAcross, "51"},
                                             {kResolution, "9"},        {kRotation, "99"}};
    for (const auto& [id, text] : typed) Type(shown, id, text);
    Click(shown, kSaveAsDefaults);
    EXPECT_TRUE(ui.records.empty());
    // Each value clamped on its own: a "to" below its "from" stays so.
    const SValues clamped{95, 15, 0, 60, 50, 50, 5, 15};
    EXPECT_EQ(StoredDefaults(Vantor::PT_PANORAMA_STITCHING_1_ROW), clamped);
    // The dialog's own options take the clamped values while the project's stay as they were: the
    // two are separate until OK.
    EXPECT_EQ(ValuesOf(shown.GetOptions()), clamped);
    EXPECT_EQ(Edit(shown, kResolution)->text(), QStringLiteral("9")); // the fields keep what was typed
    EXPECT_EQ(ValuesOf(*panorama->GetAutoStitchingOptions()), kProjectValues);
}

TEST_F(DlgAutoStitchSettingTest, CancelAfterSavingAsDefaultsLeavesTheProjectUnchanged)
{
    CDlgAutoStitchSetting& shown = Open(*panorama);
    Type(shown, kHorizontalFrom, "33");
    Type(shown, kRotation, "3.25");
    Click(shown, kSaveAsDefaults);
    Click(shown, kCancel);
    EXPECT_EQ(shown.result(), QDialog::Rejected);
    EXPECT_EQ(ValuesOf(*panorama->GetAutoStitchingOptions()), kProjectValues);
    EXPECT_EQ(modified, 0);
    // Cancel does not undo the saving: the defaults were stored at the click on the save button.
    const SValues stored = StoredDefaults(Vantor::PT_PANORAMA_STITCHING_1_ROW);
    EXPECT_EQ(stored.hFrom, 33);
    EXPECT_DOUBLE_EQ(stored.rotation, 3.25);
}

TEST_F(DlgAutoStitchSettingTest, DefaultsAreThoseOfTheProjectsKindAndAreStoredForIt)
{
    // A second project of another kind, given the same starting values, so that differences after
    // the click come from the kind alone: 7 against 15 for the overlap across, 0 against 6 degrees
    // for the rotation.
    const auto mosaic = Vantor::MakeCounted<Vantor::CProjectMosaicStitching>();
    SetValues(*mosaic->GetAutoStitchingOptions(), kProjectValues);
    const struct {
        Vantor::CProject* project;
        uint32_t type;
        QString across, rotation;
    } cases[] = {{panorama.Get(), Vantor::PT_PANORAMA_STITCHING_1_ROW, "7", "0.0"},
                 {mosaic.Get(), Vantor::PT_MOSAIC_STITCHING, "15", "6.0"}};
    for (const auto& c : cases) {
        CDlgAutoStitchSetting& shown = Open(*c.project);
        Type(shown, kHorizontalTo, "5"); // red until the defaults replace it
        Click(shown, kDefaults);
        EXPECT_TRUE(ui.records.empty());
        const std::pair<int, QString> fields[] = {
            {kHorizontalFrom, "12"}, {kHorizontalTo, "70"}, {kHorizontalAcross, c.across}, {kVerticalFrom, "12"},
            {kVerticalTo, "70"},     {kVerticalAcross, c.across}, {kResolution, "1"},    {kRotation, c.rotation}};
        for (const auto& [id, text] : fields) {
            EXPECT_EQ(Edit(shown, id)->text(), text) << c.type << " " << id;
            EXPECT_FALSE(CDlgValidation::IsShownInvalid(Edit(shown, id))) << c.type << " " << id;
        }
        // Filled without Load, so it holds the pure built-in values. Loading must now give the
        // same, whatever was stored for this kind before.
        Vantor::CAutoStitchOptions builtIn;
        builtIn.SetDefaults(int32_t(c.type));
        EXPECT_EQ(StoredDefaults(c.type), ValuesOf(builtIn)) << c.type;
        EXPECT_EQ(ValuesOf(*c.project->GetAutoStitchingOptions()), kProjectValues) << c.type; // until OK

        Click(shown, kOk);
        EXPECT_EQ(ValuesOf(*c.project->GetAutoStitchingOptions()), ValuesOf(builtIn)) << c.type;
    }
    // One for each project's OK; restoring and storing the defaults is not reported as a change of
    // the project.
    EXPECT_EQ(modified, 2);
}

} // namespace
