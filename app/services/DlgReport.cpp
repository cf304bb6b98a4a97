/*
 * Shows a long text in a fixed-width, unwrapped, read-only view. ShowReport chooses the lifetime:
 * a modal dialog lives on its stack until ExecDialog returns, a modeless one on the heap until it
 * is closed.
 */
#include "app/services/DlgReport.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgReport::CDlgReport(const QString& text, const QString& caption, bool modeless, QWidget* parent)
    : QDialog(parent), m_modeless(modeless)
{
    setWindowTitle(caption.isEmpty() ? LoadResourceString(kDlgReportTitle) : caption);
    m_text = new QPlainTextEdit(this);
    m_text->setProperty("controlId", kReportTextControl);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QString shown = text;
    // Works on a copy, as the caller's text is const, and reduces line ends to the single newline.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_text->setPlainText(shown);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(LoadResourceString(kDlgReportClose), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    resize(720, 520);
    // Only the heap window may have this attribute; the modal dialog is a local variable and must
    // not be deleted by Qt. With it set, reject() through the Close button frees the window too.
    if (modeless) setAttribute(Qt::WA_DeleteOnClose);
}

CDlgReport* ShowReport(const QString& text, const QString& caption, bool modeless, QWidget* parent)
{
    if (!modeless) {
        CDlgReport dialog(text, caption, false, parent);
        GetUserInterface().ExecDialog(dialog);
        return nullptr;
    }
    auto* window = new CDlgReport(text, caption, true, parent);
    window->show();
    return window;
}
