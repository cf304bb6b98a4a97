/*
 * Builds a message-box style confirmation from its template's texts and uses it as the first gate
 * on the way to storing a lens. KeepWizardLens runs the gates in order, and a false at one of them
 * returns before SaveNewLens is reached. The confirmation carries no data; its accept or reject is
 * what counts.
 */
#include "app/dialogs/DlgWizardResult.h"

#include "app/dialogs/DlgNewLens.h"
#include "app/services/UserInterface.h"
#include "app/widgets/DialogTemplate.h"
#include "engine/project/ProjectBase.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

CDlgWizardResult::CDlgWizardResult(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateWizardResult));
    setWindowTitle(DialogText(kTemplateWizardResult, 0));
    auto* layout = new QVBoxLayout(this);
    auto* message = new QHBoxLayout;
    auto* icon = new QLabel(this);
    // The size comes from the style, so the icon is as large as in the platform's own message
    // boxes.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    message->addWidget(icon);
    auto* text = new QLabel(DialogText(kTemplateWizardResult, 1), this);
    text->setWordWrap(true);
    // Stretch 1 gives the wrapped text the width that the icon leaves over.
    message->addWidget(text, 1);
    layout->addLayout(message);
    layout->addWidget(CreateOkCancelButtons(this));
    setMinimumWidth(380);
}

bool KeepWizardLens(Vantor::CProject& project, QWidget* parent)
{
    if (!project.GetEffectiveLens()) return false; // nothing was measured
    CDlgWizardResult result(parent);
    if (GetUserInterface().ExecDialog(result) != QDialog::Accepted) return false;
    CDlgNewLens dialog(project, parent);
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted) return false;
    return SaveNewLens(project, dialog.GetName(), dialog.GetDescription());
}
