// The validation of dialogs and pages on real widgets: registration order, skipped controls, the
// red text, the failure told once with the focus on the control, and a page brought forward.
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogWithValidation.h"
#include "app/widgets/PropertyPageWithValidation.h"

#include "app/services/RecordingUserInterface.h"
#include "engine/foundation/Messages.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

constexpr int kFirst = 1001, kSecond = 1002, kMail = 1003;

// Builds the expected text with the program's own formatter, so the comparison does not depend on
// the language.
QString Message(int id, int minimum, int maximum)
{
    std::string text;
    Vantor::FormatMessageText(text, id, minimum, maximum);
    return QString::fromStdString(text);
}

// The parent must already have a layout, which is used unchecked here; the parent owns the new
// field.
QLineEdit* AddEdit(QWidget& parent, int id, const QString& text)
{
    auto* edit = new QLineEdit(text, &parent);
    SetControlId(edit, id);
    parent.layout()->addWidget(edit);
    return edit;
}

// Two whole numbers 0..10 and an e-mail address.
template <class Base>
class CCheckedFields : public Base {
public:
    // The layout comes first because AddEdit needs it, and InitDialog last, when the fields and
    // their numbers are in place. The order of ids is the order in which fields are checked.
    CCheckedFields()
    {
        new QVBoxLayout(this);
        first = AddEdit(*this, kFirst, QStringLiteral("1"));
        second = AddEdit(*this, kSecond, QStringLiteral("2"));
        mail = AddEdit(*this, kMail, QStringLiteral("a@b"));
        const int ids[] = {kFirst, kSecond, kMail};
        // The base depends on the template parameter, so its members are found only through this.
        this->SetValidatedControls(ids);
        this->InitDialog();
    }
    // Fields that are not the address share one rule, 0 to 10 with both ends allowed.
    bool ValidateControl(int id, QWidget* control, QString* message) override
    {
        if (id == kMail) return CDlgValidation::CheckEmailAddress(control, nullptr, message);
        return CDlgValidation::CheckIntRange(control, nullptr, 0, 10, message);
    }

    QLineEdit* first;
    QLineEdit* second;
    QLineEdit* mail;
};
using CCheckedDialog = CCheckedFields<CDialogWithValidation>;
using CCheckedPage = CCheckedFields<CPropertyPageWithValidation>;

class DlgValidationTest : public ::testing::Test {
protected:
    DlgValidationTest() : m_scope(ui) {}
    CRecordingUserInterface ui;

private:
    // Declared after ui, so it is set up after the recorder and ends before it; the scope never
    // refers to a dead object.
    CUserInterfaceScope m_scope;
};

TEST_F(DlgValidationTest, ControlsAreFoundByTheirNumber)
{
    CCheckedDialog dialog;
    EXPECT_EQ(FindControl(&dialog, kSecond), dialog.second);
    EXPECT_EQ(GetControlId(dialog.mail), kMail);
    EXPECT_EQ(FindControl(&dialog, 4711), nullptr);
    // 0 stands for no number, so it finds nothing, just like an unknown number or a null parent.
    EXPECT_EQ(FindControl(&dialog, 0), nullptr);
    EXPECT_EQ(FindControl(nullptr, kFirst), nullptr);
}

TEST_F(DlgValidationTest, OnlyTheFirstFailureInRegistrationOrderIsToldAndGetsTheFocus)
{
    CCheckedDialog dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.first->setText(QStringLiteral("11"));
    dialog.second->setText(QStringLiteral("x"));

    EXPECT_FALSE(dialog.ValidateAll());
    // Both fields are wrong, but the check stops at the first, so there is a single message.
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, Message(kMessageIntRange, 0, 10));
    EXPECT_TRUE(dialog.first->hasFocus());
    // The whole text is selected, so the user can type over it at once.
    EXPECT_EQ(dialog.first->selectedText(), QStringLiteral("11"));

    dialog.first->setText(QStringLiteral("10"));
    EXPECT_FALSE(dialog.ValidateAll());
    ASSERT_EQ(ui.records.size(), 2u);
    EXPECT_TRUE(dialog.second->hasFocus());

    dialog.second->setText(QStringLiteral("0"));
    dialog.mail->setText(QStringLiteral("a@b@c"));
    EXPECT_FALSE(dialog.ValidateAll());
    EXPECT_EQ(ui.records.back().box.text, Message(kMessageEmailAddress, 0, 0));
    // The rule turns on the sign itself: a second one fails, while text around it is not demanded.
    dialog.mail->setText(QStringLiteral("@"));
    EXPECT_TRUE(dialog.ValidateAll());
    // A successful check adds no message, so the three failures remain.
    EXPECT_EQ(ui.records.size(), 3u);
}

TEST_F(DlgValidationTest, OkClosesTheDialogOnlyWhenEveryFieldPasses)
{
    CCheckedDialog dialog;
    dialog.second->setText(QStringLiteral("12"));
    dialog.accept();
    // Rejected is also the result before any closing, so this shows that accept did not go
    // through.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(ui.records.size(), 1u);
    // Leading spaces do not make a number invalid.
    dialog.second->setText(QStringLiteral("  7"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DlgValidationTest, ADisabledFieldIsSkippedButStillShownRed)
{
    CCheckedDialog dialog;
    dialog.first->setEnabled(false);
    dialog.first->setText(QStringLiteral("99"));
    // Colouring follows the text even while the field is disabled; ValidateAll leaves such a field
    // out.
    EXPECT_TRUE(CDlgValidation::IsShownInvalid(dialog.first));
    EXPECT_TRUE(dialog.ValidateAll());
    EXPECT_TRUE(ui.records.empty());
}

TEST_F(DlgValidationTest, TheTextTurnsRedWhileInvalidAndBackWhenValid)
{
    CCheckedDialog dialog;
    EXPECT_FALSE(CDlgValidation::IsShownInvalid(dialog.first));
    // Remembered before typing, so the test can ask for the palette's own colour and not a fixed
    // black.
    const QColor usual = dialog.first->palette().color(QPalette::Text);
    // setText leaves the cursor at the end, so the 5 is appended and 15 exceeds the limit of 10.
    QTest::keyClicks(dialog.first, QStringLiteral("5")); // "15"
    EXPECT_TRUE(CDlgValidation::IsShownInvalid(dialog.first));
    EXPECT_EQ(dialog.first->palette().color(QPalette::Text), QColor(255, 0, 0));
    QTest::keyClick(dialog.first, Qt::Key_Backspace);    // "1"
    EXPECT_FALSE(CDlgValidation::IsShownInvalid(dialog.first));
    EXPECT_EQ(dialog.first->palette().color(QPalette::Text), usual);
}

TEST_F(DlgValidationTest, ADialogWithoutItsOwnCheckAcceptsEverythingAndSkipsMissingControls)
{
    CDialogWithValidation dialog;
    new QVBoxLayout(&dialog);
    AddEdit(dialog, kFirst, QStringLiteral("anything"));
    // 4711 belongs to no widget. It stays registered, and validating, enabling and showing must
    // pass over it.
    const int ids[] = {kFirst, 4711};
    dialog.SetValidatedControls(ids);
    EXPECT_TRUE(dialog.IsValidatedControl(4711));
    EXPECT_TRUE(dialog.ValidateAll());
    dialog.EnableControls(false, ids);
    dialog.ShowControls(false, ids);
    EXPECT_FALSE(FindControl(&dialog, kFirst)->isEnabled());
}

TEST_F(DlgValidationTest, AFailingPageComesToTheFrontOfItsSheetInARestoredWindow)
{
    QMdiArea area;
    auto* sheet = new QTabWidget;
    auto* other = new QWidget;
    auto* page = new CCheckedPage;
    sheet->addTab(other, QStringLiteral("Other"));
    sheet->addTab(page, QStringLiteral("Checked"));
    QMdiSubWindow* window = area.addSubWindow(sheet);
    area.show();
    // The failing page is hidden twice, behind the other tab and in a minimised window; the user
    // must be able to see the field that the message is about.
    window->showMinimized();
    page->second->setText(QStringLiteral("-1"));

    EXPECT_FALSE(page->ValidateAll());
    EXPECT_EQ(sheet->currentWidget(), page);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(ui.records.size(), 1u);
}

} // namespace
