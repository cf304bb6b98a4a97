// The hint panel on real widgets: the focused control's description, the default text only when
// no described control has the focus, one update for a burst of requests.
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogWithValidation.h"

#include "app/services/DlgOptOutMessage.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Message numbers that have texts in the language tables.
constexpr int kDefaultText = 10383, kEditAText = 10384, kEditBText = 10389, kButtonText = 10390;
// kPlain has no entry in either table below, so focusing it stands for leaving the described
// controls.
constexpr int kEditA = 2001, kEditB = 2002, kButton = 2003, kPlain = 2004;

QString Text(int id)
{
    // Reads the same resource as the panel should, so the tests hold in any language.
    return LoadResourceString(id);
}

class CHintDialog : public CDialogWithValidation {
public:
    // Numbers the controls before the table is set and InitDialog runs, because entries refer to
    // controls by number. Without a panel the rest is set up the same way, so that case differs in
    // one thing only.
    explicit CHintDialog(std::span<const SHintEntry> table, bool withPanel = true)
    {
        auto* layout = new QVBoxLayout(this);
        for (int id : {kEditA, kEditB, kPlain}) {
            auto* edit = new QLineEdit(this);
            SetControlId(edit, id);
            layout->addWidget(edit);
        }
        button = new QPushButton(QStringLiteral("Button"), this);
        button->setFocusPolicy(Qt::NoFocus); // a click alone must show its description
        SetControlId(button, kButton);
        layout->addWidget(button);
        if (withPanel) layout->addWidget(CreateHintPanel(this));
        GetHint().SetEntries(table);
        InitDialog();
    }
    QWidget* Control(int id) const { return FindControl(this, id); }
    QLabel* Panel() const { return FindControlAs<QLabel>(this, kHintTextControl); }
    // Empty both without a panel and with a hidden one. isVisibleTo asks about the panel relative
    // to the dialog, so it does not depend on the dialog being on screen.
    QString Shown() const { return Panel() && Panel()->isVisibleTo(this) ? Panel()->text() : QString(); }

    QPushButton* button;
};

constexpr SHintEntry kTable[] = {
    {kHintDefault, 0, kDefaultText},
    {kHintEdit, kEditA, kEditAText},
    {kHintEdit, kEditB, kEditBText},
    {kHintButton, kButton, kButtonText},
};
constexpr SHintEntry kTableWithoutDefault[] = {{kHintEdit, kEditA, kEditAText}};

// Focus events need an active window. A failed ASSERT leaves just this helper, and the calling
// test goes on.
void Activate(QWidget& dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

void Settle()
{
    // Several passes, so that a request posted while another event is handled is also carried out.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(DlgHintTest, TheFocusedControlIsDescribedAndMovingOnNeverShowsTheDefault)
{
    CHintDialog dialog(kTable);
    Activate(dialog);
    dialog.Control(kEditA)->setFocus();
    Settle();
    EXPECT_EQ(dialog.Shown(), Text(kEditAText));

    dialog.Control(kEditB)->setFocus();
    // Leaving the first field asks for the default through the queue, while entering the second
    // shows its text directly. The check after Settle proves that the queued default does not
    // overwrite it later.
    EXPECT_EQ(dialog.Shown(), Text(kEditBText)); // at once, not through the default
    Settle();
    EXPECT_EQ(dialog.Shown(), Text(kEditBText));
}

TEST(DlgHintTest, LeavingForAControlWithoutEntryShowsTheDefaultOnce)
{
    CHintDialog dialog(kTable);
    Activate(dialog);
    dialog.Control(kEditA)->setFocus();
    Settle();
    dialog.Control(kPlain)->setFocus();
    EXPECT_EQ(dialog.Shown(), Text(kEditAText)); // the default waits for the queue
    EXPECT_TRUE(dialog.GetHint().IsRequestPending());
    // FindEntry(0) is the default entry, which belongs to no control. Asking again while a request
    // is pending must not leave a second one behind.
    dialog.GetHint().ShowEntry(dialog.GetHint().FindEntry(0)); // a burst: still one request
    Settle();
    EXPECT_EQ(dialog.Shown(), Text(kDefaultText));
    EXPECT_FALSE(dialog.GetHint().IsRequestPending());
}

TEST(DlgHintTest, ATableWithoutDefaultHidesThePanel)
{
    CHintDialog dialog(kTableWithoutDefault);
    Activate(dialog);
    dialog.Control(kEditA)->setFocus();
    Settle();
    EXPECT_EQ(dialog.Shown(), Text(kEditAText));
    dialog.Control(kPlain)->setFocus();
    Settle();
    // With neither an entry for the control nor a default, there is no text to show, so the panel
    // goes away instead of keeping the old one.
    EXPECT_FALSE(dialog.Panel()->isVisibleTo(&dialog));
}

TEST(DlgHintTest, AClickedButtonIsDescribedEvenWithoutTheFocus)
{
    CHintDialog dialog(kTable);
    Activate(dialog);
    dialog.Control(kPlain)->setFocus();
    Settle();
    EXPECT_EQ(dialog.Shown(), Text(kDefaultText));
    // The button refuses the focus, so the description can come only from the click, and it
    // appears without waiting for the queue.
    QTest::mouseClick(dialog.button, Qt::LeftButton);
    EXPECT_EQ(dialog.Shown(), Text(kButtonText));
}

TEST(DlgHintTest, ADialogWithoutPanelShowsNothingAndDoesNotFail)
{
    CHintDialog dialog(kTable, false);
    Activate(dialog);
    dialog.Control(kEditA)->setFocus();
    dialog.Control(kPlain)->setFocus();
    Settle();
    EXPECT_EQ(dialog.Panel(), nullptr);
    // The current entry is tracked even though no label can show it.
    EXPECT_EQ(dialog.GetHint().GetCurrentEntry(), dialog.GetHint().FindEntry(0));
}

// The kind decides which notification counts: a button answers to a click, an edit field does not.
// Losing the focus leads to the default, and the default entry itself answers to nothing.
TEST(DlgHintTest, NotificationsOfEachKind)
{
    using E = EControlNotification;
    EXPECT_EQ(CDlgHint::NotificationAction(kHintButton, E::Clicked), CDlgHint::kShowEntry);
    EXPECT_EQ(CDlgHint::NotificationAction(kHintButton, E::KillFocus), CDlgHint::kShowDefault);
    EXPECT_EQ(CDlgHint::NotificationAction(kHintEdit, E::Clicked), CDlgHint::kNothing);
    EXPECT_EQ(CDlgHint::NotificationAction(kHintComboBox, E::SetFocus), CDlgHint::kShowEntry);
    EXPECT_EQ(CDlgHint::NotificationAction(kHintListBox, E::KillFocus), CDlgHint::kShowDefault);
    EXPECT_EQ(CDlgHint::NotificationAction(kHintDefault, E::SetFocus), CDlgHint::kNothing);
}

} // namespace
