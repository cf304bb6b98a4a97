/*
 * Shows a copy of a project's effective lens, collects a name and a description for it and, in a
 * separate function, puts these on the project's lens and saves it. The dialog reads the lens
 * once, in its constructor, and has no path back to the project. SaveNewLens does not depend on
 * the dialog: the caller passes the two texts on after the dialog was accepted. An empty name is
 * caught while the dialog is open, whereas the check for a usable file name comes only with the
 * save.
 */
#include "app/dialogs/DlgNewLens.h"

#include "app/dialogs/DlgFocalLength.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/ShowError.h"
#include "app/services/UserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DegreesText.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/DlgHint.h"
#include "app/widgets/FieldChecks.h"
#include "app/widgets/ReadOnlyEdit.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/lens/StockLensName.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using namespace NewLensControl;

constexpr int32_t kMessageLensNameMissing = 10006;
constexpr int32_t kMessageDistortionLine = 10183;

// Ties controls to the message ids of their hints. A control given a new id must be changed here
// as well, or its hint no longer belongs to it.
constexpr SHintEntry kHints[] = {
    {kHintEdit, kFieldOfView, 10296},
    {kHintButton, kFocalLength, 10369},
    {kHintButton, kFisheye, 10295},
    {kHintEdit, kHorizontalMisalignment, 10298},
    {kHintEdit, kVerticalMisalignment, 10299},
    {kHintEdit, kTilt, 10307},
    {kHintEdit, kRoll, 10308},
    {kHintEdit, kName, 10297},
    {kHintEdit, kDescription, 10300},
    {kHintButton, kOk, 10357},
};

QString Text(int item)
{
    return DialogText(kTemplateNewLens, item);
}

} // namespace

CDlgNewLens::CDlgNewLens(const Vantor::CProject& project, QWidget* parent) : CDialogWithValidation(parent)
{
    // The copy must be made before BuildLayout, which fills the controls from m_lens while it
    // creates them. Without an effective lens m_lens stays as default-constructed, and its values
    // are shown. Changes to the project's lens after this point do not reach the dialog.
    if (const Vantor::CLens* lens = project.GetEffectiveLens()) m_lens = *lens;
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateNewLens));
    setWindowTitle(Text(0));
    GetHint().SetEntries(kHints);
    BuildLayout();
    m_nameEdit->setFocus(Qt::OtherFocusReason);
    InitDialog();
}

void CDlgNewLens::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    // The buddy lets a shortcut in the label's text move the focus to the field beside it.
    auto label = [this](int item, QWidget* buddy) {
        auto* text = new QLabel(Text(item), this);
        text->setBuddy(buddy);
        return text;
    };
    // A value of the lens: shown, never edited.
    auto value = [this](int id, const QString& text) {
        // The edit is created as a child of the dialog; adding it to a group box's grid makes Qt
        // move it under that box.
        auto* edit = new QLineEdit(text, this);
        SetControlId(edit, id);
        SetReadOnlyEdit(edit, true);
        // Wide enough for a sign, four digits, a point and two decimals, plus 16 pixels for the
        // frame and margins.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000.00")) + 16);
        return edit;
    };

    auto* names = new QGridLayout;
    m_nameEdit = new QLineEdit(this);
    SetControlId(m_nameEdit, kName);
    // Qt cuts typed and pasted text at this length, so accept does not have to check it.
    m_nameEdit->setMaxLength(kNewLensNameLength);
    names->addWidget(label(1, m_nameEdit), 0, 0);
    names->addWidget(m_nameEdit, 0, 1);
    m_descriptionEdit = new QLineEdit(this);
    SetControlId(m_descriptionEdit, kDescription);
    m_descriptionEdit->setMaxLength(kNewLensDescriptionLength);
    names->addWidget(label(2, m_descriptionEdit), 1, 0);
    names->addWidget(m_descriptionEdit, 1, 1);
    layout->addLayout(names);

    auto* lensBox = new QGroupBox(Text(3), this);
    auto* lensGrid = new QGridLayout(lensBox);
    m_fisheyeBox = new QCheckBox(Text(4), lensBox);
    SetControlId(m_fisheyeBox, kFisheye);
    // Any type other than rectilinear ticks the box, so it does not tell one fisheye type from
    // another.
    m_fisheyeBox->setChecked(m_lens.GetType() != Vantor::ELensType::Rectilinear);
    m_fisheyeBox->setEnabled(false);
    lensGrid->addWidget(m_fisheyeBox, 0, 0, 1, 3);
    m_fieldOfViewEdit = value(kFieldOfView, FormatDegrees(m_lens.GetFieldOfView()));
    lensGrid->addWidget(label(5, m_fieldOfViewEdit), 1, 0);
    lensGrid->addWidget(m_fieldOfViewEdit, 1, 1);
    auto* focalLength = new QPushButton(Text(6), lensBox);
    SetControlId(focalLength, kFocalLength);
    connect(focalLength, &QPushButton::clicked, this, [this] { OnFocalLength(); });
    lensGrid->addWidget(focalLength, 1, 2);
    const Vantor::CLensDistortion& distortion = m_lens.GetDistortion();
    // The three coefficients are put into one message text, in the order K1, K2, K3. The label is
    // filled once, since nothing in the dialog can change the lens.
    auto* distortionLine = new QLabel(
        QString::fromStdString(Vantor::CMessageText(kMessageDistortionLine, distortion.GetK1(), distortion.GetK2(),
                                                    distortion.GetK3())
                                   .GetString()),
        lensBox);
    SetControlId(distortionLine, kDistortionLine);
    lensGrid->addWidget(distortionLine, 2, 0, 1, 3);
    lensGrid->setColumnStretch(1, 1);
    layout->addWidget(lensBox);

    auto* orientation = new QGroupBox(Text(7), this);
    auto* orientationGrid = new QGridLayout(orientation);
    // Tilt and roll are needed only to fill their edits, so unlike the field of view they get no
    // member.
    QLineEdit* tilt = value(kTilt, FormatDegrees(m_lens.GetTilt().Get()));
    orientationGrid->addWidget(label(8, tilt), 0, 0);
    orientationGrid->addWidget(tilt, 0, 1, Qt::AlignLeft);
    QLineEdit* roll = value(kRoll, FormatDegrees(m_lens.GetRoll().Get()));
    orientationGrid->addWidget(label(9, roll), 1, 0);
    orientationGrid->addWidget(roll, 1, 1, Qt::AlignLeft);
    orientationGrid->setColumnStretch(1, 1);
    layout->addWidget(orientation);

    auto* misalignment = new QGroupBox(Text(10), this);
    auto* misalignmentGrid = new QGridLayout(misalignment);
    QLineEdit* horizontal = value(kHorizontalMisalignment, QString::number(m_lens.GetMisalignment().GetHorizontal()));
    misalignmentGrid->addWidget(label(11, horizontal), 0, 0);
    misalignmentGrid->addWidget(horizontal, 0, 1, Qt::AlignLeft);
    QLineEdit* vertical = value(kVerticalMisalignment, QString::number(m_lens.GetMisalignment().GetVertical()));
    misalignmentGrid->addWidget(label(12, vertical), 1, 0);
    misalignmentGrid->addWidget(vertical, 1, 1, Qt::AlignLeft);
    misalignmentGrid->setColumnStretch(1, 1);
    layout->addWidget(misalignment);

    layout->addWidget(CreateHintPanel(this));
    layout->addWidget(CreateOkCancelButtons(this));
    setMinimumWidth(380);
}

QString CDlgNewLens::GetName() const
{
    return m_nameEdit->text();
}

QString CDlgNewLens::GetDescription() const
{
    return m_descriptionEdit->text();
}

// The view gets its input from the controls, not from m_lens, so it works with the field of view
// as it is displayed. How the view was closed does not matter: no value is taken back from it.
void CDlgNewLens::OnFocalLength()
{
    CDlgFocalLengthFromMFOV view(kTemplateFocalLengthFromFieldOfView, this);
    view.SetFisheye(m_fisheyeBox->isChecked());
    view.SetFieldOfView(LeadingDouble(m_fieldOfViewEdit->text()));
    GetUserInterface().ExecDialog(view);
}

void CDlgNewLens::accept()
{
    // The text is not trimmed, so a single blank passes. Whether the name can serve as a file name
    // is not checked here; SaveNewLens does that after the dialog has closed.
    if (m_nameEdit->text().isEmpty()) {
        MessageBoxById(kMessageLensNameMissing, 0, EBoxIcon::Warning);
        m_nameEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Goes straight to QDialog: the numbers shown are read-only, so there is no range to check.
    QDialog::accept();
}

bool SaveNewLens(Vantor::CProject& project, const QString& name, const QString& description)
{
    // This is the project's own lens, not a copy, so the setters below change the project
    // directly.
    Vantor::CLens* lens = project.GetEffectiveLens();
    // A project without an effective lens ends here without a message; the caller learns of it
    // through the return value alone.
    if (!lens) return false;
    const std::string lensName = name.toStdString();
    Vantor::CError report;
    // The name becomes the stock lens file's name: one plain name only.
    if (!Vantor::IsPlainStockLensName(lensName)) {
        // The refusal comes before the setters, so the lens keeps its old name and description.
        report.AddError(Vantor::kMessageInvalidLensName);
        ShowError(&report, false);
        return false;
    }
    // The name and description must be on the lens before the save, because SaveStockLens is given
    // the lens and no separate name.
    lens->SetName(lensName);
    lens->SetDescription(description.toStdString());
    const bool saved = project.GetApplication().SaveStockLens(*lens, &project, report);
    // Called whether or not the save succeeded, so that a problem reported by a successful save is
    // shown too.
    ShowError(&report, false);
    return saved;
}
