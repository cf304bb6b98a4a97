/*
 * Builds two small modal questions from radio groups whose texts come from dialog templates. Both
 * constructors stack their groups through one helper, which gives each button a control number
 * and, separately, an index within its group. The getters return that index from the button group,
 * so no choice is copied into a member and the dialog must still exist when it is asked.
 */
#include "app/dialogs/ProjectSubtypeDialogs.h"

#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A group box of radio buttons numbered from firstId, their texts the items from firstItem on;
// the button of index checked is checked.
QButtonGroup* AddRadioGroup(QDialog* dialog, QVBoxLayout* layout, int templateId, int titleItem, int firstItem,
                            int count, int firstId, int checked)
{
    // Box and button group are children of the dialog and the radio buttons children of the box,
    // so Qt deletes them with the dialog.
    auto* box = new QGroupBox(DialogText(templateId, titleItem), dialog);
    auto* boxLayout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(dialog);
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(DialogText(templateId, firstItem + i), box);
        // The control number and the group's id are independent: with firstId 1087 the second
        // button is control 1088 but has id 1, and checkedId gives the 1.
        SetControlId(button, firstId + i);
        group->addButton(button, i);
        boxLayout->addWidget(button);
    }
    // The index must lie in 0 to count - 1, since button returns null for an id the group does not
    // hold.
    group->button(checked)->setChecked(true);
    layout->addWidget(box);
    return group;
}

void AddButtons(QDialog* dialog, QVBoxLayout* layout)
{
    dialog->setMinimumWidth(300);
    layout->addWidget(CreateOkCancelButtons(dialog));
}

} // namespace

CDlgLensWizardSubtype::CDlgLensWizardSubtype(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateLensWizardSubtype));
    setWindowTitle(DialogText(kTemplateLensWizardSubtype, 0));
    auto* layout = new QVBoxLayout(this);
    // Template items run on: title 1 with buttons 2 and 3 here, then title 4 with buttons 5 and 6
    // for the image count.
    m_arrangement = AddRadioGroup(this, layout, kTemplateLensWizardSubtype, 1, 2, 2,
                                  ProjectSubtypeControl::kFirstArrangement, 0);
    m_imageCount = AddRadioGroup(this, layout, kTemplateLensWizardSubtype, 4, 5, 2,
                                 ProjectSubtypeControl::kFirstImageCount, 1);
    AddButtons(this, layout);
}

int CDlgLensWizardSubtype::GetArrangement() const
{
    return m_arrangement->checkedId();
}

int CDlgLensWizardSubtype::GetImageCountChoice() const
{
    return m_imageCount->checkedId();
}

CPanoramaSubtype::CPanoramaSubtype(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog%1").arg(kTemplatePanoramaSubtype));
    setWindowTitle(DialogText(kTemplatePanoramaSubtype, 0));
    auto* layout = new QVBoxLayout(this);
    // Three buttons take items 2 to 4 and the controls 1087 to 1089.
    m_subtype = AddRadioGroup(this, layout, kTemplatePanoramaSubtype, 1, 2, 3,
                              ProjectSubtypeControl::kFirstArrangement, 0);
    AddButtons(this, layout);
}

int CPanoramaSubtype::GetSubtype() const
{
    return m_subtype->checkedId();
}
