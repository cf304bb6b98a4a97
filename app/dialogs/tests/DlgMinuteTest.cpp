// The date-and-time dialog offscreen: the arrows stop at the ranges, OK checks the fields in the
// order month, minute, day, hour and keeps the dialog open on the first bad one, and the values
// come back after OK.
#include "app/dialogs/DlgMinute.h"
#include "app/services/RecordingUserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DlgValidation.h"
#include "app/widgets/UpDownCtrl.h"
#include "engine/foundation/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace MinuteControl;

QLineEdit* Edit(QWidget& dialog, int id)
{
    return FindControlAs<QLineEdit>(&dialog, id);
}

void ClickOk(QWidget& dialog)
{
    FindControlAs<QAbstractButton>(&dialog, 1)->click();
}

// Fills the shared range message with the limits, so month 13 is expected to give the text for 1
// and 12.
QString RangeMessage(int minimum, int maximum)
{
    std::string text;
    Vantor::FormatMessageText(text, kMessageIntRange, minimum, maximum);
    return QString::fromStdString(text);
}

class DlgMinuteTest : public ::testing::Test {
protected:
    DlgMinuteTest() : m_scope(ui) {}

    CRecordingUserInterface ui;

private:
    // Built after ui and destroyed before it, because members follow their order of declaration;
    // the scope refers to ui.
    CUserInterfaceScope m_scope;
};

TEST_F(DlgMinuteTest, TheArrowsStopAtTheRanges)
{
    const struct {
        int edit, spin;
        const char* start;
        bool up;
        const char* expected;
    } cases[] = {
        {kMonth, kMonthSpin, "12", true, "12"},   {kMonth, kMonthSpin, "1", false, "1"},
        {kMonth, kMonthSpin, "5", true, "6"},     {kDay, kDaySpin, "31", true, "31"},
        {kDay, kDaySpin, "1", false, "1"},        {kHour, kHourSpin, "23", true, "23"},
        {kHour, kHourSpin, "0", false, "0"},      {kMinute, kMinuteSpin, "59", true, "59"},
        {kMinute, kMinuteSpin, "0", false, "0"},  {kMinute, kMinuteSpin, "30", false, "29"},
    };
    for (const auto& c : cases) {
        // A new dialog for each row, so no row starts from a value the row before has left.
        CMinute dialog;
        Edit(dialog, c.edit)->setText(QString::fromLatin1(c.start));
        auto* spin = FindControlAs<CUpDownCtrl>(&dialog, c.spin);
        ASSERT_NE(spin, nullptr) << c.spin;
        (c.up ? spin->UpButton() : spin->DownButton())->click();
        EXPECT_EQ(Edit(dialog, c.edit)->text(), QString::fromLatin1(c.expected)) << c.edit << " from " << c.start;
    }
}

TEST_F(DlgMinuteTest, OkReportsTheFirstBadFieldInTheOrderMonthMinuteDayHour)
{
    const struct {
        const char* name;
        // The texts stand in the order month, day, hour, minute, which differs from the order of
        // checking. With day 32 and minute 60 both bad, the minute is the one reported. Text that
        // is no number gets the range message of its field. 31 February is accepted, since the
        // fields are checked one by one and not as a date.
        const char *month, *day, *hour, *minute;
        int reported; // 0: accepted
        int minimum, maximum;
    } cases[] = {
        {"month 13", "13", "1", "0", "0", kMonth, 1, 12},
        {"month 0", "0", "1", "0", "0", kMonth, 1, 12},
        {"month and minute", "13", "1", "0", "60", kMonth, 1, 12},
        {"minute before day", "5", "32", "0", "60", kMinute, 0, 59},
        {"day and hour", "5", "32", "24", "0", kDay, 1, 31},
        {"hour", "5", "1", "24", "0", kHour, 0, 23},
        {"no number", "5", "x", "0", "0", kDay, 1, 31},
        {"31 February", "2", "31", "23", "59", 0, 0, 0},
    };
    for (const auto& c : cases) {
        ui.records.clear();
        CMinute dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // A widget has the keyboard focus only while its window is active, so without this wait
        // the focus check further down could fail for reasons unrelated to the dialog.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog)) << c.name;
        Edit(dialog, kMonth)->setText(QString::fromLatin1(c.month));
        Edit(dialog, kDay)->setText(QString::fromLatin1(c.day));
        Edit(dialog, kHour)->setText(QString::fromLatin1(c.hour));
        Edit(dialog, kMinute)->setText(QString::fromLatin1(c.minute));
        ClickOk(dialog);
        if (c.reported == 0) {
            EXPECT_TRUE(ui.records.empty()) << c.name;
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
            continue;
        }
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.name;
        // Exactly one box, even where two fields are bad: the check stops at the first and neither
        // collects nor repeats messages.
        ASSERT_EQ(ui.records.size(), 1u) << c.name;
        EXPECT_EQ(ui.records[0].box.text, RangeMessage(c.minimum, c.maximum)) << c.name;
        EXPECT_TRUE(Edit(dialog, c.reported)->hasFocus()) << c.name;
        EXPECT_TRUE(CDlgValidation::IsShownInvalid(Edit(dialog, c.reported))) << c.name;
    }
}

TEST_F(DlgMinuteTest, TheValuesGoIntoTheFieldsAndComeBackAfterOk)
{
    CMinute dialog;
    dialog.SetValues(12, 20, 9, 5);
    EXPECT_EQ(Edit(dialog, kMonth)->text(), "12");
    EXPECT_EQ(Edit(dialog, kDay)->text(), "20");
    EXPECT_EQ(Edit(dialog, kHour)->text(), "9");
    EXPECT_EQ(Edit(dialog, kMinute)->text(), "5");
    // The leading blank must not matter when the number is read, so this has to come back as 1.
    // Day and hour are left alone to show that untouched fields return what SetValues put in.
    Edit(dialog, kMonth)->setText(" 1");
    Edit(dialog, kMinute)->setText("45");
    ClickOk(dialog);
    // The getters are compared after an accepted OK, so the test ends here if the dialog refused
    // the values.
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetMonth(), 1);
    EXPECT_EQ(dialog.GetDay(), 20);
    EXPECT_EQ(dialog.GetHour(), 9);
    EXPECT_EQ(dialog.GetMinute(), 45);
}

} // namespace
