// The opt-out message box's dialog: a message, a check box that stops the message from being shown
// again (unticked at start), and OK and Cancel centred below. With an OK caption number the OK
// button shows that string; without one only the OK button is shown, centred where the pair was.
// Its own texts (check box, buttons) come from the language resources.
#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;

// Texts of the dialog in the language resources.
constexpr int32_t kDlgOptOutStopText = 121201;
constexpr int32_t kDlgOptOutOkText = 121202;
constexpr int32_t kDlgOptOutCancelText = 121203;

class CDlgOptOutMessage : public QDialog {
    Q_OBJECT

public:
    // okCaptionId 0: the single-button form.
    CDlgOptOutMessage(const QString& text, const QString& caption, int32_t okCaptionId, QWidget* parent = nullptr);

    bool IsStopChecked() const;

    QLabel* MessageLabel() const { return m_message; }
    QCheckBox* StopCheckBox() const { return m_stop; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    QLabel* m_message;
    QCheckBox* m_stop;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// A language resource string as a QString; empty when it is missing.
QString LoadResourceString(int32_t id);
