/*
 * Decodes the credits resource and scrolls it in a control laid over a fixed-size placeholder,
 * above a single OK button that closes the dialog.
 */
#include "app/dialogs/DlgCredits.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/CreditsCtrl.h"
#include "engine/foundation/ResourceModule.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

QString LoadCreditsText()
{
    const Vantor::CResourceData data = Vantor::FindResourceData(kCreditsTextResource, "TEXT");
    // The length is passed explicitly, so the resource needs no terminating zero.
    QString text = QString::fromUtf8(data.Text().data(), qsizetype(data.Text().size()));
    text.remove('\r');
    return text;
}

CDlgCredits::CDlgCredits(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LoadResourceString(kDlgCreditsTitle));
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QWidget(this);
    placeholder->setFixedSize(440, 320);
    // The id must be set before CreateFromControl below, which is told of the placeholder only by
    // this number.
    SetControlId(placeholder, kCreditsPlaceholder);
    layout->addWidget(placeholder);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(LoadResourceString(kDlgCreditsOk), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // Text, colour and timing are handed over first; the control is created over the placeholder
    // as the last step.
    m_credits = new CCreditsCtrl(this);
    m_credits->SetContent(LoadCreditsText());
    m_credits->SetBackgroundColor(palette().color(QPalette::Window));
    m_credits->SetInitialDelay(kCreditsInitialDelayMs);
    m_credits->SetScrollInterval(kCreditsScrollIntervalMs);
    m_credits->setFixedSize(placeholder->size());
    m_credits->CreateFromControl(this, kCreditsPlaceholder);
}
