/*
 * Builds the opt-out message box and loads its strings. The constructor creates both buttons in
 * either form and hides Cancel in the single-button form; the caller reads the dialog's result for
 * the button and IsStopChecked for the tick. LoadResourceString also serves other dialogs.
 */
#include "app/services/DlgOptOutMessage.h"

#include "engine/foundation/Messages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

QString LoadResourceString(int32_t id)
{
    std::string text;
    // The result of the load is not looked at; a string that was not filled simply comes back
    // empty.
    Vantor::LoadMessage(text, id);
    return QString::fromStdString(text);
}

CDlgOptOutMessage::CDlgOptOutMessage(const QString& text, const QString& caption, int32_t okCaptionId, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);

    m_message = new QLabel(text, this);
    m_message->setTextFormat(Qt::PlainText); // message arguments may hold anything
    m_message->setWordWrap(true);
    m_stop = new QCheckBox(LoadResourceString(kDlgOptOutStopText), this);
    m_ok = new QPushButton(LoadResourceString(okCaptionId ? okCaptionId : kDlgOptOutOkText), this);
    m_cancel = new QPushButton(LoadResourceString(kDlgOptOutCancelText), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Buttons of one width, so that the single OK button lands half-way between the two.
    const int width = std::max(m_ok->sizeHint().width(), m_cancel->sizeHint().width());
    m_ok->setFixedWidth(width);
    m_cancel->setFixedWidth(width);
    // Cancel is hidden, not left out, so CancelButton() is valid in both forms. Escape still
    // rejects the dialog when only OK is visible.
    if (!okCaptionId) m_cancel->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_stop);
    layout->addLayout(buttons);
    // Ties the window to the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool CDlgOptOutMessage::IsStopChecked() const
{
    return m_stop->isChecked();
}
