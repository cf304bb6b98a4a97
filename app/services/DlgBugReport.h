// CDlgBugReport (dialog 215): the user completes a bug report and sends it.
//
// Controls by number (Control(id); each also carries its number as the "controlId" property):
// 1255 full name, 1256 e-mail address, 1263 problem type (a list; its items are the dialog's texts
// from 121520 on: item 0 the type of crash reports, item 1 the default), 1258 description (preset
// from the report), 1259 include system information, 1261 (ticked and disabled: the program's
// sections always go), 1265 remember name and e-mail address, 1268 separator, 1257 preview, 1 send,
// 2 cancel. A report with a dump fixes the type to item 0 and the system information on.
//
// The remembered name and address are the string list "UserInfo" of the user's settings in the
// store's protected form. Send asks the opt-out question 10329 ("SendBugReport"): Cancel keeps the
// dialog open with the input; otherwise the report is sent, its messages shown, and the dialog
// ends accepted on success, rejected on failure. The dialog never owns the report.
#pragma once

#include <QDialog>

#include <cstdint>
#include <map>

class CBugReport;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

constexpr int32_t kDlgBugReportFirstText = 121500;
constexpr int32_t kDlgBugReportFirstProblemType = 121520;
constexpr int32_t kMessageBugReportCrashed = 10282;
constexpr int32_t kMessageSendButton = 10196;
constexpr int32_t kMessagePreviewCaption = 10278;
constexpr int32_t kMessageSendQuestion = 10329;
constexpr int32_t kMessageSendQuestionCaption = 10330;
inline constexpr char kUserInfoSection[] = "UserInfo";

namespace BugReportControl {
constexpr int kFullName = 1255;
constexpr int kEmail = 1256;
constexpr int kProblemType = 1263;
constexpr int kDescription = 1258;
constexpr int kSystemInformation = 1259;
constexpr int kProgramSections = 1261;
constexpr int kRemember = 1265;
constexpr int kSeparator = 1268;
constexpr int kPreview = 1257;
constexpr int kSend = 1;
constexpr int kCancel = 2;
} // namespace BugReportControl

class CDlgBugReport : public QDialog {
    Q_OBJECT

public:
    CDlgBugReport(CBugReport& report, QWidget* parent = nullptr);

    // The control of that number; null when there is none.
    QWidget* Control(int id) const;

    void accept() override; // Send

private:
    void OnPreview();
    // The controls' values into the report.
    void UpdateReport();
    void Register(int id, QWidget* control);

    CBugReport& m_report;
    std::map<int, QWidget*> m_controls;
    QLineEdit* m_fullName;
    QLineEdit* m_email;
    QComboBox* m_problemType;
    QPlainTextEdit* m_description;
    QCheckBox* m_systemInformation;
    QCheckBox* m_remember;
};
