// CDlgReport (dialog 214): a longer text shown read-only (edit 1264) with a Close button, modal or
// as a modeless window that deletes itself when closed. ShowReport is the one way to show it.
#pragma once

#include <QDialog>

#include <cstdint>

class QPlainTextEdit;

constexpr int32_t kDlgReportTitle = 121400;
constexpr int32_t kDlgReportClose = 121401;
constexpr int kReportTextControl = 1264;

class CDlgReport : public QDialog {
    Q_OBJECT

public:
    // An empty caption keeps the dialog's own title.
    CDlgReport(const QString& text, const QString& caption, bool modeless, QWidget* parent = nullptr);

    QPlainTextEdit* TextControl() const { return m_text; }
    bool IsModeless() const { return m_modeless; }

private:
    QPlainTextEdit* m_text;
    bool m_modeless;
};

// Modeless: the window is shown and returned (it frees itself when closed; use the pointer only at
// once). Modal: runs through the user-interface service and returns null. A parent keeps the
// window usable beside a modal dialog that owns it.
CDlgReport* ShowReport(const QString& text, const QString& caption, bool modeless, QWidget* parent = nullptr);
