/*
 * Lets the user complete a CBugReport and send it. The constructor fills the controls from the
 * report and then from the remembered user data; UpdateReport copies them back before a preview or
 * a send, so the report is the only thing those two steps read. accept does the sending: it stores
 * or deletes the remembered data, asks the opt-out question, sends, shows the messages and closes.
 * The report is held by reference and must outlive the dialog.
 */
#include "app/services/DlgBugReport.h"

#include "app/services/BugReport.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/DlgReport.h"
#include "app/services/OptOutMessageBox.h"
#include "app/services/ShowError.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/Configuration.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

// Upper bound for the problem type strings: ids 121520 to 121539 are tried, and the first empty
// one ends the list, so the ids must have no gap.
constexpr int kMaxProblemTypes = 20;

// item is an offset from the dialog's first string: Text(9), the preview button's caption, is
// string 121509.
QString Text(int item)
{
    return LoadResourceString(kDlgBugReportFirstText + item);
}

std::string ToStd(const QString& text)
{
    return text.toStdString();
}

// The dialog as the main window while it sends, when the program has none (the reporter process),
// so that the messages of the send can be shown.
class CMainWindowWhileSending {
public:
    // m_set records whether this object installed the dialog, so the destructor clears only its
    // own setting and leaves an existing main window alone.
    explicit CMainWindowWhileSending(QWidget* dialog) : m_set(!GetUserInterface().GetMainWindow())
    {
        if (m_set) GetUserInterface().SetMainWindow(dialog);
    }
    ~CMainWindowWhileSending()
    {
        if (m_set) GetUserInterface().SetMainWindow(nullptr);
    }
    CMainWindowWhileSending(const CMainWindowWhileSending&) = delete;
    CMainWindowWhileSending& operator=(const CMainWindowWhileSending&) = delete;

private:
    bool m_set;
};

} // namespace

CDlgBugReport::CDlgBugReport(CBugReport& report, QWidget* parent) : QDialog(parent), m_report(report)
{
    using namespace BugReportControl;
    setWindowTitle(Text(0));
    setWindowModality(Qt::ApplicationModal);

    auto* intro = new QLabel(Text(1), this);
    intro->setWordWrap(true);
    m_fullName = new QLineEdit(QString::fromStdString(report.fullName), this);
    m_email = new QLineEdit(QString::fromStdString(report.email), this);
    m_problemType = new QComboBox(this);
    m_problemType->setEditable(false); // a drop-down list
    for (int i = 0; i < kMaxProblemTypes; ++i) {
        const QString item = LoadResourceString(kDlgBugReportFirstProblemType + i);
        if (item.isEmpty()) break;
        m_problemType->addItem(item);
    }
    m_description = new QPlainTextEdit(QString::fromStdString(report.description), this);
    m_description->setTabChangesFocus(true);
    m_systemInformation = new QCheckBox(Text(6), this);
    auto* programSections = new QCheckBox(Text(7), this);
    m_remember = new QCheckBox(Text(8), this);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* preview = new QPushButton(Text(9), this);
    auto* send = new QPushButton(Text(10), this);
    auto* cancel = new QPushButton(Text(11), this);
    send->setDefault(true);
    // Push buttons in a QDialog are auto-default and would take over the Enter key while focused.
    // Turning that off here keeps Enter on Send when the focus is on the preview button.
    preview->setAutoDefault(false);
    connect(preview, &QPushButton::clicked, this, &CDlgBugReport::OnPreview);
    connect(send, &QPushButton::clicked, this, &CDlgBugReport::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgBugReport::reject);

    // Controls are entered under their numbers here; one that is left out cannot be found through
    // Control.
    Register(kFullName, m_fullName);
    Register(kEmail, m_email);
    Register(kProblemType, m_problemType);
    Register(kDescription, m_description);
    Register(kSystemInformation, m_systemInformation);
    Register(kProgramSections, programSections);
    Register(kRemember, m_remember);
    Register(kSeparator, separator);
    Register(kPreview, preview);
    Register(kSend, send);
    Register(kCancel, cancel);

    auto* fields = new QFormLayout;
    fields->addRow(Text(2), m_fullName);
    fields->addRow(Text(3), m_email);
    fields->addRow(Text(4), m_problemType);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preview);
    buttons->addStretch(1);
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(fields);
    auto* descriptionLabel = new QLabel(Text(5), this);
    descriptionLabel->setBuddy(m_description);
    layout->addWidget(descriptionLabel);
    layout->addWidget(m_description, 1);
    layout->addWidget(m_systemInformation);
    layout->addWidget(programSections);
    layout->addWidget(m_remember);
    layout->addWidget(separator);
    layout->addLayout(buttons);
    resize(560, 520);

    // Initial state.
    m_systemInformation->setChecked(true);
    if (!report.GetDumpPath().empty()) {
        // The locked controls still hold their values, and UpdateReport reads them like the
        // enabled ones.
        m_problemType->setCurrentIndex(0);
        m_problemType->setEnabled(false);
        m_systemInformation->setEnabled(false);
    } else {
        // Index 1 is the default only if a second type was loaded; a shorter list falls back to
        // index 0.
        m_problemType->setCurrentIndex(m_problemType->count() > 1 ? 1 : 0);
    }
    programSections->setChecked(true);
    programSections->setEnabled(false);
    std::vector<std::string> userInfo;
    // Remembered data replaces the name and address taken from the report above. The order is the
    // one accept writes, name then address; with a single entry the report's address stays. As the
    // name is then already filled in, the focus starts at the problem type instead.
    if (Vantor::GetConfiguration().ReadStringList(Vantor::kConfigCurrentUser, kUserInfoSection, "",
                                                  Vantor::kConfigProtected, userInfo) &&
        !userInfo.empty()) {
        m_fullName->setText(QString::fromStdString(userInfo[0]));
        if (userInfo.size() > 1) m_email->setText(QString::fromStdString(userInfo[1]));
        m_remember->setChecked(true);
        m_problemType->setFocus();
    } else {
        m_fullName->setFocus();
    }
}

QWidget* CDlgBugReport::Control(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

// The map does not own the control; it is freed by its Qt parent, the dialog.
void CDlgBugReport::Register(int id, QWidget* control)
{
    control->setProperty("controlId", id);
    m_controls[id] = control;
}

// Only the preview and the send call this, so cancelling without a preview leaves the report as it
// was passed in.
void CDlgBugReport::UpdateReport()
{
    m_report.fullName = ToStd(m_fullName->text());
    m_report.email = ToStd(m_email->text());
    m_report.problemType = ToStd(m_problemType->currentText());
    m_report.description = ToStd(m_description->toPlainText());
    m_report.includeSystemInformation = m_systemInformation->isChecked();
}

void CDlgBugReport::OnPreview()
{
    UpdateReport();
    // The text is a snapshot: input changed while the preview window is open shows up only after
    // another press of the button.
    ShowReport(QString::fromStdString(m_report.GetText(false)), LoadResourceString(kMessagePreviewCaption), true, this);
}

void CDlgBugReport::accept()
{
    UpdateReport();
    Vantor::IConfiguration& configuration = Vantor::GetConfiguration();
    // This happens before the question below, so the choice is kept even if the user cancels
    // there. Without the tick the whole section is deleted, which also removes data remembered
    // earlier.
    if (m_remember->isChecked())
        configuration.WriteStringList(Vantor::kConfigCurrentUser, kUserInfoSection, "", Vantor::kConfigProtected,
                                      {m_report.fullName, m_report.email});
    else
        configuration.DeleteKey(Vantor::kConfigCurrentUser, kUserInfoSection);
    // Returning without done() is what keeps the dialog open with its input.
    if (OptOutMessageBox(kMessageSendQuestion, kMessageSendQuestionCaption, kMessageSendButton, kSendBugReportName,
                         false, this, EOptOutKind::Question) == kOptOutCancel)
        return;

    Vantor::CError error;
    // Qt keeps override cursors on a stack, so each set needs its restore. It comes before
    // ShowError so that the messages do not appear under a wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool failed = !m_report.Send(error);
    QApplication::restoreOverrideCursor();
    {
        // The inner scope takes the dialog out of the main window role before done() ends it.
        // ShowError runs after a successful send as well, with whatever messages error collected.
        CMainWindowWhileSending owner(this);
        ShowError(&error, false);
    }
    // Closes through done() because accept() is this very function and would start the send again.
    done(failed ? QDialog::Rejected : QDialog::Accepted);
}
