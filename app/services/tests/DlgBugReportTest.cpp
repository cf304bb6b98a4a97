/*
 * Drives the bug report dialog through its own controls, looked up by numeric id, while a
 * recording user interface answers the questions and collects the messages that would otherwise
 * wait for a user. A test builds a report, opens the dialog on it, types or clicks, and then
 * checks the dialog, the report and the recorded boxes. Tests that click Send queue the answer to
 * the send question first. Remembered names go through the shared configuration, which the fixture
 * cleans up afterwards. The last test covers the report window by itself, modeless and modal.
 */
#include "BugReportFixture.h"

#include "app/services/DlgBugReport.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/DlgReport.h"
#include "app/services/ImportService.h"
#include "app/services/RecordingUserInterface.h"
#include "engine/foundation/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class DlgBugReport : public CBugReportFixture {
protected:
    // The section outlives the test in the configuration, so a name remembered here would refill
    // the dialog of the next test and break its expectation of empty fields.
    ~DlgBugReport() override { Vantor::GetConfiguration().DeleteKey(Vantor::kConfigCurrentUser, kUserInfoSection); }

    template <class T>
    static T* Get(const CDlgBugReport& dialog, int id)
    {
        // qobject_cast gives null for a control of another class as well as for a missing one, so
        // the lookup checks the widget's type too. The id in the failure message tells which
        // control it was.
        T* control = qobject_cast<T*>(dialog.Control(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    static void Type(const CDlgBugReport& dialog, const char* name, const char* email)
    {
        Get<QLineEdit>(dialog, BugReportControl::kFullName)->setText(name);
        Get<QLineEdit>(dialog, BugReportControl::kEmail)->setText(email);
    }

    static void ClickSend(const CDlgBugReport& dialog) { Get<QPushButton>(dialog, BugReportControl::kSend)->click(); }

    // The send question's answer.
    void AnswerQuestion(bool ok)
    {
        // The lambda runs later, when the dialog under test asks its question, so it captures ok
        // by value. The class name check makes sure that this answer went to the send question and
        // not to some other dialog.
        m_ui.dialogAnswers.push_back([ok](QDialog& dialog) {
            EXPECT_STREQ(dialog.metaObject()->className(), "CDlgOptOutMessage");
            return ok ? QDialog::Accepted : QDialog::Rejected;
        });
    }

    CRecordingUserInterface m_ui;
    // Declared after m_ui, so it is built after the recorder it refers to and destroyed before it.
    CUserInterfaceScope m_scope{m_ui};
};

} // namespace

TEST_F(DlgBugReport, ReportFromTheMenuTakesTheDefaultType)
{
    CBugReport report(FixedSections());
    report.description = "Preset";
    CDlgBugReport dialog(report);
    auto* types = Get<QComboBox>(dialog, BugReportControl::kProblemType);
    // An ASSERT, because the checks below rely on the entries at 0 and 1.
    ASSERT_GE(types->count(), 3);
    EXPECT_EQ(types->itemText(0), "Bug");
    // The preselected type is the second entry. The first one, "Bug", is what a crash report is
    // fixed to in the next test.
    EXPECT_EQ(types->currentIndex(), 1);
    EXPECT_TRUE(types->isEnabled());
    EXPECT_FALSE(types->isEditable());
    EXPECT_TRUE(Get<QCheckBox>(dialog, BugReportControl::kSystemInformation)->isChecked());
    EXPECT_TRUE(Get<QCheckBox>(dialog, BugReportControl::kSystemInformation)->isEnabled());
    EXPECT_TRUE(Get<QCheckBox>(dialog, BugReportControl::kProgramSections)->isChecked());
    // Checked but disabled: the user sees that the sections are included and cannot leave them
    // out, whereas the system information stays a free choice for a report from the menu.
    EXPECT_FALSE(Get<QCheckBox>(dialog, BugReportControl::kProgramSections)->isEnabled());
    EXPECT_EQ(Get<QPlainTextEdit>(dialog, BugReportControl::kDescription)->toPlainText(), "Preset");
    // The id used for the lookup must also be stored on the widget as its controlId property, so
    // the two numberings cannot drift apart.
    for (int id : {1255, 1256, 1263, 1258, 1259, 1261, 1265, 1268, 1257, 1, 2})
        EXPECT_EQ(dialog.Control(id)->property("controlId").toInt(), id);
}

TEST_F(DlgBugReport, CrashReportFixesTheFirstTypeAndTheSystemInformation)
{
    CBugReport report(FixedSections());
    // The crash data alone makes the difference to the test above: the same fixed sections now
    // give type 0 instead of 1, and both the type and the system information are locked.
    report.SetCrashData("Test", MakeRecord().string(), "UNKNOWN", nullptr);
    CDlgBugReport dialog(report);
    auto* types = Get<QComboBox>(dialog, BugReportControl::kProblemType);
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_FALSE(types->isEnabled());
    auto* system = Get<QCheckBox>(dialog, BugReportControl::kSystemInformation);
    EXPECT_TRUE(system->isChecked());
    EXPECT_FALSE(system->isEnabled());
}

TEST_F(DlgBugReport, CancelAtTheSendQuestionKeepsTheDialogAndTheInput)
{
    CBugReport report(FixedSections());
    CDlgBugReport dialog(report);
    dialog.show();
    Type(dialog, "Ann Example", "ann@example.org");
    Get<QPlainTextEdit>(dialog, BugReportControl::kDescription)->setPlainText("It hangs.");
    // Must be queued before the click, since the question is asked and answered inside click().
    AnswerQuestion(false);
    ClickSend(dialog);
    ASSERT_EQ(m_ui.records.size(), 1u) << "only the question";
    EXPECT_EQ(m_ui.records[0].box.caption, LoadResourceString(kMessageSendQuestionCaption));
    // Visibility is what proves that the dialog is still open. The result of 0 below is also the
    // value of QDialog::Rejected, so it could not tell a waiting dialog from a closed one.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(Get<QLineEdit>(dialog, BugReportControl::kFullName)->text(), "Ann Example");
    EXPECT_EQ(Get<QPlainTextEdit>(dialog, BugReportControl::kDescription)->toPlainText(), "It hangs.");
    // The input reaches the report even though the question was cancelled, so the fields are
    // copied before anything is sent.
    EXPECT_EQ(report.fullName, "Ann Example");
}

TEST_F(DlgBugReport, SendingShowsTheTransportsMessagesAndEndsRejectedOnFailure)
{
    CBugReport report(FixedSections());
    CDlgBugReport dialog(report);
    dialog.show();
    AnswerQuestion(true);
    ClickSend(dialog);
    // Record 0 is the question, record 1 the message that follows the failed sending. The test
    // sets no service address, so the transport stops with the message that there is no import
    // service.
    ASSERT_EQ(m_ui.records.size(), 2u);
    EXPECT_FALSE(m_ui.records[1].dialog);
    EXPECT_EQ(m_ui.records[1].box.text,
              QString::fromUtf8(Vantor::CMessageText(Vantor::kMessageNoImportService).c_str()));
    // In contrast to a cancelled question, a failed sending closes the dialog. Again the
    // visibility separates the two cases, as the result is 0 in both.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(DlgBugReport, RememberWritesForgetsAndRefillsTheUserInfo)
{
    auto& configuration = Vantor::GetConfiguration();
    {
        // The inner blocks destroy one dialog before the next is built, so whatever the next one
        // shows must have come from the configuration.
        CBugReport report(FixedSections());
        CDlgBugReport dialog(report);
        EXPECT_FALSE(Get<QCheckBox>(dialog, BugReportControl::kRemember)->isChecked());
        Type(dialog, "Ann Example", "ann@example.org");
        Get<QCheckBox>(dialog, BugReportControl::kRemember)->setChecked(true);
        // Refusing the question is enough here: the user info is stored on the click on Send,
        // whether or not the report goes out.
        AnswerQuestion(false);
        ClickSend(dialog);
    }
    std::vector<std::string> stored;
    ASSERT_TRUE(configuration.ReadStringList(Vantor::kConfigCurrentUser, kUserInfoSection, "", Vantor::kConfigProtected,
                                             stored));
    // The order is part of the stored format: full name first, then the address.
    EXPECT_EQ(stored, (std::vector<std::string>{"Ann Example", "ann@example.org"}));
    std::vector<std::string> plain;
    // Reading in the plain form may fail or may deliver something else. The test fails just when
    // it succeeds and yields the same two strings, which would mean they were stored readable.
    EXPECT_FALSE(configuration.ReadStringList(Vantor::kConfigCurrentUser, kUserInfoSection, "", Vantor::kConfigPlain,
                                              plain) &&
                 plain == stored)
        << "kept in the protected form";
    {
        CBugReport report(FixedSections());
        CDlgBugReport dialog(report);
        EXPECT_EQ(Get<QLineEdit>(dialog, BugReportControl::kFullName)->text(), "Ann Example");
        EXPECT_EQ(Get<QLineEdit>(dialog, BugReportControl::kEmail)->text(), "ann@example.org");
        EXPECT_TRUE(Get<QCheckBox>(dialog, BugReportControl::kRemember)->isChecked());
        // Clearing the box and clicking Send deletes the stored entry, although both fields are
        // still filled in. The protected read below must therefore fail.
        Get<QCheckBox>(dialog, BugReportControl::kRemember)->setChecked(false);
        AnswerQuestion(false);
        ClickSend(dialog);
    }
    EXPECT_FALSE(configuration.ReadStringList(Vantor::kConfigCurrentUser, kUserInfoSection, "",
                                              Vantor::kConfigProtected, stored));
    CBugReport report(FixedSections());
    CDlgBugReport dialog(report);
    EXPECT_TRUE(Get<QLineEdit>(dialog, BugReportControl::kFullName)->text().isEmpty());
    EXPECT_FALSE(Get<QCheckBox>(dialog, BugReportControl::kRemember)->isChecked());
}

TEST_F(DlgBugReport, PreviewShowsTheWholeReportInAWindowOfItsOwn)
{
    CBugReport report(FixedSections());
    CDlgBugReport dialog(report);
    dialog.show();
    Type(dialog, "Ann Example", "");
    Get<QPushButton>(dialog, BugReportControl::kPreview)->click();
    // The preview is found as a child of the dialog, which ties its lifetime to the dialog's.
    auto* preview = dialog.findChild<CDlgReport*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(preview->IsModeless());
    EXPECT_EQ(preview->windowTitle(), LoadResourceString(kMessagePreviewCaption));
    EXPECT_TRUE(preview->TextControl()->isReadOnly());
    QString expected = QString::fromStdString(report.GetText(false));
    // The report text has CR LF line ends while toPlainText() returns bare line feeds, so the
    // expected text is converted before the comparison.
    expected.replace("\r\n", "\n");
    EXPECT_EQ(preview->TextControl()->toPlainText(), expected);
    // Guards against comparing two texts that both lack the input: the typed name must have been
    // copied into the report by the click on Preview.
    EXPECT_TRUE(expected.contains("Ann Example"));
    EXPECT_TRUE(m_ui.records.empty());
}

TEST(ShowReport, ModelessWindowFreesItselfAndModalReturnsNull)
{
    // A QPointer turns null when its object is deleted, which makes the window's self-deletion
    // visible without touching freed memory.
    QPointer<CDlgReport> window = ShowReport("one\r\ntwo", "", true);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), LoadResourceString(kDlgReportTitle)) << "an empty caption keeps the title";
    EXPECT_EQ(window->TextControl()->toPlainText(), "one\ntwo");
    window->reject();
    // No event loop runs in this test, so the deferred deletion that reject() leads to has to be
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    // A modal window is already finished when the call returns, so there is no window to hand out.
    // The recorder answers in place of a user.
    EXPECT_EQ(ShowReport("text", "Caption", false), nullptr);
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].dialogClass, "CDlgReport");
    EXPECT_EQ(ui.records[0].box.caption, "Caption");
}
