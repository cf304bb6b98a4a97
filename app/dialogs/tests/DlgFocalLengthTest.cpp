// The focal length dialogs offscreen: the format list and its sizes, focal length and field of view
// both ways, the limits and the tolerance, what OK keeps, the custom format without a size, and the
// lens dialog's focal length button.
#include "app/dialogs/DlgFocalLength.h"
#include "app/dialogs/DlgLensAdd.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/UpDownCtrl.h"

#include "DialogTesting.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Messages.h"
#include "engine/project/lens/FilmTypeSettings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace FocalLengthControl;

// Radians in one degree: multiply by it before sin or tan, divide by it after atan or asin.
constexpr double kDegrees = std::numbers::pi / 180;

// Builds the expected text from the same message table the dialog uses, so a change of wording
// does not break the tests.
QString Message(int32_t id, double minimum, double maximum)
{
    std::string text;
    Vantor::FormatMessageText(text, id, minimum, maximum);
    return QString::fromStdString(text);
}

QString Text(QWidget& dialog, int id)
{
    return GetControlText(FindControl(&dialog, id));
}

QLineEdit* Edit(QWidget& dialog, int id)
{
    return FindControlAs<QLineEdit>(&dialog, id);
}

void ClickOk(QWidget& dialog)
{
    FindControlAs<QAbstractButton>(&dialog, kOk)->click();
}

// Clicks the arrow button itself, so a step takes the same path as the user's. The assertion
// leaves only this helper, not the test that called it.
void Arrow(QWidget& dialog, int spin, bool up)
{
    auto* arrows = FindControlAs<CUpDownCtrl>(&dialog, spin);
    ASSERT_NE(arrows, nullptr) << spin;
    (up ? arrows->UpButton() : arrows->DownButton())->click();
}

// Rectilinear: half the side over the tangent of half the angle.
double RectilinearFocalLength(double side, double degrees)
{
    // For example, a side of 36 at 90 degrees gives 36 / 2 / tan 45 = 18.
    return side / 2 / std::tan(degrees / 2 * kDegrees);
}

// The film format and the custom size live in the user's configuration, which the dialogs read and
// OK writes. The fixture therefore deletes them before and after each test, and a test that needs
// a certain start calls Store before it creates a dialog. Messages go to the recorder in ui
// instead of the screen.
class DlgFocalLengthTest : public ::testing::Test {
protected:
    DlgFocalLengthTest() : m_scope(ui) { ClearSettings(); }
    ~DlgFocalLengthTest() override { ClearSettings(); }

    static void ClearSettings()
    {
        for (const char* name : {"film type", "custom film width", "custom film height"})
            Vantor::GetConfiguration().DeleteValue(Vantor::kConfigCurrentUser, Vantor::FilmTypeSettings::kKey, name);
    }
    // All three values are written each time, so Store with a type alone also sets the custom size
    // to 0 x 0.
    static void Store(int32_t filmType, double width = 0, double height = 0)
    {
        Vantor::FilmTypeSettings settings;
        settings.SetFilmType(filmType);
        settings.SetCustomFilmWidth(width);
        settings.SetCustomFilmHeight(height);
    }

    // The dialog shown and active, so that leaving an edit finishes it as the user's Tab does.
    static void Show(QDialog& dialog)
    {
        dialog.show();
        // Qt delivers focus changes only within the active window; without activation, leaving an
        // edit would not emit editingFinished.
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    // Types the text into the edit and leaves it for the format list.
    static void TypeAndLeave(QDialog& dialog, int id, const QString& text)
    {
        QLineEdit* edit = Edit(dialog, id);
        edit->setFocus();
        // The typed keys replace the old text only because all of it is selected first.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Moving the focus away is what finishes the edit. The format list is a target that exists
        // in each dialog used here and is not itself an edit.
        FindControl(&dialog, kFilmFormat)->setFocus();
    }
    static void Choose(QDialog& dialog, int32_t filmType)
    {
        // The list is not in the order of the film types, so the type has to be turned into its
        // index first.
        FindControlAs<QComboBox>(&dialog, kFilmFormat)->setCurrentIndex(FilmFormat::IndexFromFilmType(filmType));
    }

    CRecordingUserInterface ui;

private:
    // Declared after ui so that it is destroyed first, while the recorder still exists.
    CUserInterfaceScope m_scope;
};

TEST_F(DlgFocalLengthTest, TheListShowsType9SecondAndEachTypeWithItsSize)
{
    // Type 9 sits at index 1 and pushes types 1 to 8 one place down: type 4 is at index 5.
    const struct {
        int index;
        int32_t filmType;
        const char* width;
        const char* height;
    } cases[] = {
        {0, 0, "36.00", "24.00"}, {1, 9, "34.40", "25.80"}, {2, 1, "28.80", "16.20"}, {3, 2, "28.80", "19.20"},
        {4, 3, "57.60", "19.20"}, {5, 4, "42.00", "56.00"}, // the one format shown upright
        {6, 5, "56.00", "56.00"}, {7, 6, "65.33", "56.00"}, {8, 7, "84.00", "56.00"}, {9, 8, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilmFormat::FilmTypeFromIndex(c.index), c.filmType) << c.index;
        EXPECT_EQ(FilmFormat::IndexFromFilmType(c.filmType), c.index) << c.filmType;
        Store(c.filmType);
        CDlgMFOVFromFocalLength dialog;
        EXPECT_EQ(FindControlAs<QComboBox>(&dialog, kFilmFormat)->currentIndex(), c.index) << c.filmType;
        EXPECT_EQ(Text(dialog, kFilmWidth), c.width) << c.filmType;
        EXPECT_EQ(Text(dialog, kFilmHeight), c.height) << c.filmType;
        // Only the custom size is typed or stepped.
        const bool custom = c.filmType == FilmFormat::kCustomFilmType;
        EXPECT_EQ(Edit(dialog, kFilmWidth)->isReadOnly(), !custom) << c.filmType;
        EXPECT_EQ(Edit(dialog, kFilmHeight)->isReadOnly(), !custom) << c.filmType;
        EXPECT_EQ(FindControl(&dialog, kFilmWidthSpin)->isEnabled(), custom) << c.filmType;
        EXPECT_EQ(FindControl(&dialog, kFilmHeightSpin)->isEnabled(), custom) << c.filmType;
    }
    Store(42); // a type the list does not hold
    CDlgMFOVFromFocalLength unknown;
    // An unknown stored type falls back to the first entry, and the dialog then reports type 0
    // rather than 42.
    EXPECT_EQ(FindControlAs<QComboBox>(&unknown, kFilmFormat)->currentIndex(), 0);
    EXPECT_EQ(unknown.GetFilmType(), 0);
}

TEST_F(DlgFocalLengthTest, TheViewShowsTheFocalLengthOfTheFieldOfView)
{
    const struct {
        int32_t filmType;
        // Left at 0 for the stock formats, whose sizes do not come from the settings.
        double width, height; // stored custom size
        bool fisheye;
        double degrees;
        const char* focalLength;
    } cases[] = {
        {0, 0, 0, false, 53.13, "36.00"},
        {0, 0, 0, true, 180, "12.73"},     // 36 / (4 sin 45)
        {4, 0, 0, false, 53.13, "56.00"},  // the long side counts, whichever way it is shown
        {8, 50, 40, false, 90, "25.00"},   // the custom size stored
        {0, 0, 0, false, 150, "10.39"},    // as wide as a rectilinear lens goes: 120
    };
    for (const auto& c : cases) {
        Store(c.filmType, c.width, c.height);
        CDlgFocalLengthFromMFOV view;
        view.SetFisheye(c.fisheye);
        view.SetFieldOfView(c.degrees);
        EXPECT_EQ(Text(view, kFocalLength), c.focalLength) << c.degrees;
        // Only the computation is limited to 120 degrees. The field of view given is shown as it
        // is, so 150.00 stands beside a focal length of 10.39.
        EXPECT_EQ(Text(view, kFieldOfView), QString::number(c.degrees, 'f', 2)) << c.degrees;
        EXPECT_TRUE(Edit(view, kFocalLength)->isReadOnly());
        // Confirming the view keeps nothing.
        ClickOk(view);
        EXPECT_EQ(view.result(), QDialog::Accepted);
        // The argument is the default for a missing value. Reading back the stored type shows that
        // OK in the view did not overwrite it.
        EXPECT_EQ(Vantor::FilmTypeSettings().GetFilmType(-1), c.filmType);
    }
}

TEST_F(DlgFocalLengthTest, ATypedFocalLengthShowsItsFieldOfViewAndAnotherFormatRecomputesIt)
{
    CDlgMFOVFromFocalLength dialog;
    Show(dialog);
    TypeAndLeave(dialog, kFocalLength, "36");
    // Half of the 36 mm side over 36 mm is 0.5, and twice its arc tangent is 53.13 degrees.
    EXPECT_EQ(Text(dialog, kFieldOfView), "53.13");
    EXPECT_EQ(Text(dialog, kFocalLength), "36") << "what was typed stays as typed";

    Choose(dialog, 4); // 56 mm the long side
    EXPECT_EQ(Text(dialog, kFilmWidth), "42.00");
    // The focal length stays 36 and only the side changes to 56, so the ratio is 56 / (2 * 36) and
    // the angle grows to about 76 degrees.
    EXPECT_EQ(Text(dialog, kFieldOfView), QString::number(2 * std::atan(56.0 / 72) / kDegrees, 'f', 2));

    FindControlAs<QCheckBox>(&dialog, kFisheye)->click();
    // The fisheye angle is four times the arc sine of side / (4 * focal length), here 56 / 144,
    // which gives about 92 degrees.
    EXPECT_EQ(Text(dialog, kFieldOfView), QString::number(4 * std::asin(56.0 / 144) / kDegrees, 'f', 2));
}

TEST_F(DlgFocalLengthTest, ArrowsStepTheFocalLengthAndTheCustomSizeToWholeMillimetres)
{
    // A step adds or subtracts 1 and then rounds to the nearest whole number. So 23.6 down gives
    // 22.6 and then 23, not 22.
    const struct {
        int32_t filmType;
        int edit, spin;
        const char* start;
        bool up;
        const char* expected;
    } cases[] = {
        {0, kFocalLength, kFocalLengthSpin, "36", true, "37.00"},
        {0, kFocalLength, kFocalLengthSpin, "36.4", false, "35.00"}, // floor(36.4 - 1 + 0.5)
        {8, kFilmWidth, kFilmWidthSpin, "50", true, "51.00"},
        {8, kFilmHeight, kFilmHeightSpin, "23.6", false, "23.00"},
    };
    for (const auto& c : cases) {
        Store(c.filmType, 50, 40);
        CDlgMFOVFromFocalLength dialog;
        // setText does not finish the edit, so the arrow has to start from the text as it stands.
        Edit(dialog, c.edit)->setText(c.start);
        Arrow(dialog, c.spin, c.up);
        EXPECT_EQ(Text(dialog, c.edit), c.expected) << c.start;
    }
    // A stepped focal length is shown with its field of view.
    Store(0);
    CDlgMFOVFromFocalLength dialog;
    Edit(dialog, kFocalLength)->setText("35");
    Arrow(dialog, kFocalLengthSpin, true);
    // 35 steps up to 36, whose field of view is known from the 36 mm side.
    EXPECT_EQ(Text(dialog, kFieldOfView), "53.13");
}

TEST_F(DlgFocalLengthTest, AFocalLengthOutsideTheRangeIsRedAndRefusedWithTheLimits)
{
    const struct {
        bool fisheye;
        // The limits are the focal lengths at the widest and the narrowest angle, 120 and 1
        // degrees for rectilinear, 180 and 1 for fisheye (four times 45 and 0.25). Each is moved
        // outwards by the tolerance of 0.01, so the rectilinear lower limit is 10.392 - 0.01 =
        // 10.382.
        double lower, upper;
    } cases[] = {
        {false, RectilinearFocalLength(36, 120) - 0.01, RectilinearFocalLength(36, 1) + 0.01},
        {true, 36 / (4 * std::sin(45 * kDegrees)) - 0.01, 36 / (4 * std::sin(0.25 * kDegrees)) + 0.01},
    };
    for (const auto& c : cases) {
        ui.records.clear();
        CDlgMFOVFromFocalLength dialog;
        dialog.SetFisheye(c.fisheye);
        // 60 degrees gives about 31 mm, or 35 mm for fisheye. Both are in range, so the edit must
        // not start out red.
        dialog.SetFieldOfView(60);
        EXPECT_NEAR(dialog.GetLowerFocalLimit(), c.lower, 1e-6);
        EXPECT_NEAR(dialog.GetUpperFocalLimit(), c.upper, 1e-6);
        EXPECT_FALSE(CDlgValidation::IsShownInvalid(Edit(dialog, kFocalLength)));
        // 5 mm lies below both lower limits, and the mark has to appear as soon as the text
        // changes, without leaving the edit.
        Edit(dialog, kFocalLength)->setText("5");
        EXPECT_TRUE(CDlgValidation::IsShownInvalid(Edit(dialog, kFocalLength)));
        ClickOk(dialog);
        ASSERT_EQ(ui.records.size(), 1u);
        EXPECT_EQ(ui.records[0].box.text,
                  Message(kMessageDoubleRange, dialog.GetLowerFocalLimit(), dialog.GetUpperFocalLimit()));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // The fixture cleared the settings, so the default -1 comes back unless the refused OK
        // wrote something.
        EXPECT_EQ(Vantor::FilmTypeSettings().GetFilmType(-1), -1) << "nothing kept";
    }
}

TEST_F(DlgFocalLengthTest, ATypedValueWithinAHundredthOfTheFocalLengthIsIgnored)
{
    const double degrees = 53.13;
    const double exact = RectilinearFocalLength(36, degrees); // about 36.0012
    const struct {
        const char* typed;
        // 36.009 and 35.992 differ from the exact length by less than 0.01, so the original angle
        // is kept; 36.02 and 35.98 are about 0.02 away and count as typed. Without this tolerance,
        // confirming the rounded "36.00" would shift the field of view slightly.
        double focalLength; // the one the field of view comes from
    } cases[] = {{"36.00", exact}, {"36.009", exact}, {"35.992", exact}, {"36.02", 36.02}, {"35.98", 35.98}};
    for (const auto& c : cases) {
        CDlgMFOVFromFocalLength dialog;
        dialog.SetFieldOfView(degrees);
        Edit(dialog, kFocalLength)->setText(c.typed);
        ClickOk(dialog);
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
        // 18 is half the 36 mm side of format 0, which the dialog uses because nothing is stored.
        EXPECT_NEAR(dialog.GetFieldOfView(), 2 * std::atan(18 / c.focalLength) / kDegrees, 1e-7) << c.typed;
    }
}

TEST_F(DlgFocalLengthTest, OkKeepsTheFormatAndTheCustomSizeAndGivesTheFieldOfView)
{
    Store(0, 12, 10);
    CDlgMFOVFromFocalLength dialog;
    Show(dialog);
    Choose(dialog, FilmFormat::kCustomFilmType);
    EXPECT_EQ(Text(dialog, kFilmWidth), "12.00") << "the stored size comes back";
    TypeAndLeave(dialog, kFilmWidth, "50");
    TypeAndLeave(dialog, kFilmHeight, "40.5");
    TypeAndLeave(dialog, kFocalLength, "25");
    // 50 mm is the long side, so half of it over 25 mm is 1, and twice 45 degrees is 90. The
    // height of 40.5 plays no part.
    EXPECT_EQ(Text(dialog, kFieldOfView), "90.00");
    ClickOk(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_NEAR(dialog.GetFieldOfView(), 90, 1e-7);
    // Reads the configuration at each call, which is why the same object shows the new type after
    // the second dialog's OK.
    const Vantor::FilmTypeSettings settings;
    EXPECT_EQ(settings.GetFilmType(-1), FilmFormat::kCustomFilmType);
    EXPECT_DOUBLE_EQ(settings.GetCustomFilmWidth(), 50);
    EXPECT_DOUBLE_EQ(settings.GetCustomFilmHeight(), 40.5);

    // A stock format is kept without touching the custom size; the field of view is clamped.
    CDlgMFOVFromFocalLength stock;
    Choose(stock, 0);
    // It passes the lower limit of 10.382, but 18 / 10.385 would give slightly more than 120
    // degrees, so the result has to be clamped.
    Edit(stock, kFocalLength)->setText("10.385"); // 10.392 at 120 degrees: within only by the tolerance
    ClickOk(stock);
    ASSERT_EQ(stock.result(), QDialog::Accepted);
    EXPECT_EQ(settings.GetFilmType(-1), 0);
    EXPECT_DOUBLE_EQ(settings.GetCustomFilmWidth(), 50);
    EXPECT_DOUBLE_EQ(stock.GetFieldOfView(), 120);
}

TEST_F(DlgFocalLengthTest, TheCustomFormatWithoutASizeComputesNothingAndRefusesEveryFocalLength)
{
    Store(FilmFormat::kCustomFilmType); // nothing stored
    const struct {
        bool fisheye;
        // Zero, a plausible length and no text at all must each be refused for the missing size,
        // not for a range that cannot be computed.
        const char* focalLength;
    } cases[] = {{false, "0"}, {true, "0"}, {false, "20"}, {true, ""}};
    for (const auto& c : cases) {
        ui.records.clear();
        CDlgMFOVFromFocalLength dialog;
        dialog.SetFisheye(c.fisheye);
        dialog.SetFieldOfView(100);
        // A stored size of 0 is shown as an empty edit, not as "0.00".
        EXPECT_EQ(Text(dialog, kFilmWidth), "");
        EXPECT_EQ(Text(dialog, kFocalLength), "");
        EXPECT_EQ(Text(dialog, kFieldOfView), "");
        Edit(dialog, kFocalLength)->setText(c.focalLength);
        ClickOk(dialog);
        ASSERT_EQ(ui.records.size(), 1u) << c.focalLength;
        EXPECT_EQ(ui.records[0].box.text, QString::fromStdString(Vantor::CMessageText(kMessageNoFilmSize).GetString()));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Text(dialog, kFieldOfView), "") << c.focalLength;
        // The refused OK leaves the angle set above, although the dialog shows none.
        EXPECT_DOUBLE_EQ(dialog.GetFieldOfView(), 100) << c.focalLength;
    }
    CDlgFocalLengthFromMFOV view;
    view.SetFisheye(true);
    view.SetFieldOfView(100);
    EXPECT_EQ(Text(view, kFocalLength), "");
    // Here the field of view is the input, so it is shown even when no focal length can be
    // computed from it.
    EXPECT_EQ(Text(view, kFieldOfView), "100.00");
}

TEST_F(DlgFocalLengthTest, TheLensDialogTakesTheFieldOfViewAndTheFisheyeChoiceOnOkOnly)
{
    Vantor::CApplication& app = Vantor::CApplication::GetInstance();
    Vantor::CLens lens;
    lens.SetFieldOfView(45.5);
    const struct {
        bool accept;
        // 24 mm on the 36 mm side gives 2 * atan(18 / 24) = 73.74 degrees. An empty string means
        // that the fisheye value is computed below.
        const char* fieldOfView;
        bool fisheye;
    } cases[] = {{false, "45.50", false}, {true, "73.74", false}, {true, "", true}};
    for (const auto& c : cases) {
        CDlgLensAdd dialog(lens, app, nullptr);
        QString shown;
        // Assigned rather than appended, so each pass starts with exactly one answer, holding
        // references to that pass's locals.
        ui.dialogAnswers = {[&](QDialog& d) {
            auto* converter = dynamic_cast<CDlgMFOVFromFocalLength*>(&d);
            // If another dialog opens, shown stays empty and the check after the click fails.
            if (!converter) return int(QDialog::Rejected);
            shown = Text(d, kFieldOfView);
            if (c.fisheye) FindControlAs<QCheckBox>(&d, kFisheye)->click();
            // The edit is not finished here, so OK itself has to take the 24 from the text.
            Edit(d, kFocalLength)->setText("24");
            if (c.accept) ClickOk(d);
            return c.accept ? d.result() : int(QDialog::Rejected);
        }};
        FindControlAs<QAbstractButton>(&dialog, LensAddControl::kFocalLength)->click();
        // The converter must open with the lens's own angle, in the rejected pass as well.
        EXPECT_EQ(shown, "45.50");
        // For fisheye the expected angle is 4 * asin(36 / (4 * 24)), about 88 degrees.
        const QString expected = c.fieldOfView[0] ? QString(c.fieldOfView)
                                                  : QString::number(4 * std::asin(36.0 / 96) / kDegrees, 'f', 2);
        EXPECT_EQ(Text(dialog, LensAddControl::kFieldOfView), expected);
        EXPECT_EQ(FindControlAs<QCheckBox>(&dialog, LensAddControl::kFisheye)->isChecked(), c.fisheye);
    }
}

} // namespace
