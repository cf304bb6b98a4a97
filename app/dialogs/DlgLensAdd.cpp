/*
 * Edits a lens in a dialog and, on OK, saves it as a stock lens and hands a copy to the project if
 * there is one. The numbers live in plain members between the lens and the controls: the
 * constructor loads them from m_lens, UpdateControls shows them, ReadEdits takes typed text back,
 * and SaveToLens writes them into m_lens. Typed text reaches the members only through ReadEdits or
 * a spin step, so the handlers that open another dialog read the fields first. The mode setters
 * need a constructed dialog, as they act on existing controls.
 */
#include "app/dialogs/DlgLensAdd.h"

#include "app/dialogs/DlgDistortion.h"
#include "app/dialogs/DlgFocalLength.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/ShowError.h"
#include "app/services/UserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DegreesText.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/DlgHint.h"
#include "app/widgets/FieldChecks.h"
#include "app/widgets/UpDownCtrl.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/StockLensName.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

using namespace LensAddControl;

QString Text(int item)
{
    return DialogText(kTemplateLensAdd, item);
}

constexpr SHintEntry kHints[] = {
    {kHintEdit, kFieldOfView, 10296},
    {kHintButton, kFocalLength, 10370},
    {kHintButton, kDistortion, 10371},
    {kHintButton, kFisheye, 10295},
    {kHintEdit, kHorizontalMisalignment, 10298},
    {kHintEdit, kVerticalMisalignment, 10299},
    {kHintEdit, kTilt, 10307},
    {kHintEdit, kRoll, 10308},
    {kHintEdit, kName, 10297},
    {kHintEdit, kDescription, 10300},
    {kHintButton, kOk, 10357},
};

// Each id here needs a case in ValidateControl, whose default answers false.
constexpr int kValidated[] = {kFieldOfView, kHorizontalMisalignment, kVerticalMisalignment, kTilt, kRoll};
// Hidden in the reduced mode.
constexpr int kOrientationControls[] = {kOrientationGroup, kTiltLabel, kRollLabel, kTilt, kTiltSpin, kRoll, kRollSpin};
// Enabled by the fisheye box in the gated mode.
constexpr int kGatedControls[] = {kFieldOfViewLabel, kFieldOfViewSpin, kFieldOfView, kFocalLength};

constexpr double kMinimumFieldOfView = 1;
constexpr double kRectilinearMaximum = 120;
constexpr double kFisheyeMaximum = 180;
constexpr double kTiltLimit = Vantor::CLensTilt::kLimit;
constexpr double kRollLimit = Vantor::CLensRoll::kLimit;

// The sum is formed in 64 bits because overflowing an int is undefined: 2147483647 stepped by 1
// stays 2147483647. The limits of the field itself are not applied here but in ValidateControl.
int StepInt(int value, int step)
{
    const int64_t moved = int64_t(value) + step;
    return int(std::clamp<int64_t>(moved, INT_MIN, INT_MAX)); // only keeps it an int
}

// Text that does not parse leaves the value as it was, so the last readable number survives a
// half-typed field. The wide bounds accept out-of-range numbers, which ValidateControl judges
// later.
void ReadDouble(const QLineEdit* edit, double& value)
{
    double parsed = 0;
    if (CheckDoubleText(edit->text(), -DBL_MAX, DBL_MAX, &parsed)) value = parsed;
}

void ReadInt(const QLineEdit* edit, int& value)
{
    int parsed = 0;
    if (CheckIntText(edit->text(), INT_MIN, INT_MAX, &parsed)) value = parsed;
}

} // namespace

CDlgLensAdd::CDlgLensAdd(const Vantor::CLens& lens, Vantor::CApplication& application, Vantor::CProject* project,
                         QWidget* parent)
    : CDialogWithValidation(parent), m_application(application), m_project(project)
{
    m_lens = lens;
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateLensAdd));
    setWindowTitle(Text(0));
    GetHint().SetEntries(kHints);
    SetValidatedControls(kValidated);
    // The layout comes before the values: the spins only store references to the members, whereas
    // UpdateControls below writes into the edits and needs them to exist.
    BuildLayout();

    m_fieldOfView = m_lens.GetFieldOfView();
    // Any type other than rectilinear ticks the fisheye box.
    m_fisheye = m_lens.GetType() != Vantor::ELensType::Rectilinear;
    m_horizontalMisalignment = m_lens.GetMisalignment().GetHorizontal();
    m_verticalMisalignment = m_lens.GetMisalignment().GetVertical();
    m_tilt = m_lens.GetTilt().Get();
    m_roll = m_lens.GetRoll().Get();
    UpdateControls();
    // A mosaic project locks the box in the state the lens brought along.
    // OnFieldOfViewFromFocalLength passes the lock on to the converter, so the lens kind cannot be
    // changed there either.
    if (m_project && m_project->GetProjectType() == Vantor::PT_MOSAIC_STITCHING) m_fisheyeBox->setEnabled(false);
    InitDialog();
}

CDlgLensAdd::~CDlgLensAdd() = default;

QLineEdit* CDlgLensAdd::AddNumberEdit(int id)
{
    auto* edit = new QLineEdit(this);
    SetControlId(edit, id);
    edit->setMaxLength(kNumberFieldLength);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000.00")) + 16);
    return edit;
}

// The handler keeps the edit pointer and a reference to the value for as long as the spin lives.
// The edit must therefore be created first, and the value must be a member of the dialog; a local
// variable would dangle.
CUpDownCtrl* CDlgLensAdd::AddSpin(int id, QLineEdit* edit, double& value)
{
    auto* spin = new CUpDownCtrl(this);
    SetControlId(spin, id);
    spin->SetStepHandler([edit, &value](int step) {
        // Reading the field first makes a step start from what the user has just typed rather than
        // from the last stored number; unreadable text falls back to the stored one.
        ReadDouble(edit, value);
        value = StepDegrees(value, step);
        edit->setText(FormatDegrees(value));
    });
    return spin;
}

// The type of the member passed picks the overload, so the whole-number misalignment fields step
// and print without decimals.
CUpDownCtrl* CDlgLensAdd::AddSpin(int id, QLineEdit* edit, int& value)
{
    auto* spin = new CUpDownCtrl(this);
    SetControlId(spin, id);
    spin->SetStepHandler([edit, &value](int step) {
        ReadInt(edit, value);
        value = StepInt(value, step);
        edit->setText(QString::number(value));
    });
    return spin;
}

void CDlgLensAdd::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    // An id of 0 means the label gets none; only labels that are hidden or disabled through the id
    // lists need one.
    auto label = [this](int item, QWidget* buddy, int id = 0) {
        auto* text = new QLabel(Text(item), this);
        text->setBuddy(buddy);
        if (id != 0) SetControlId(text, id);
        return text;
    };
    auto edited = [](QLineEdit* edit, CUpDownCtrl* spin) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(edit);
        row->addWidget(spin);
        row->addStretch(1);
        return row;
    };

    auto* names = new QGridLayout;
    m_nameEdit = new QLineEdit(this);
    SetControlId(m_nameEdit, kName);
    m_nameEdit->setMaxLength(kLensNameLength);
    names->addWidget(label(1, m_nameEdit), 0, 0);
    names->addWidget(m_nameEdit, 0, 1);
    m_descriptionEdit = new QLineEdit(this);
    SetControlId(m_descriptionEdit, kDescription);
    m_descriptionEdit->setMaxLength(kLensDescriptionLength);
    names->addWidget(label(2, m_descriptionEdit), 1, 0);
    names->addWidget(m_descriptionEdit, 1, 1);
    layout->addLayout(names);

    auto* lensBox = new QGroupBox(Text(3), this);
    auto* lensGrid = new QGridLayout(lensBox);
    m_fisheyeBox = new QCheckBox(Text(4), lensBox);
    SetControlId(m_fisheyeBox, kFisheye);
    // The clicked signal comes from the user alone, so setChecked in UpdateControls and after the
    // converter does not run the handler.
    connect(m_fisheyeBox, &QCheckBox::clicked, this, [this] { OnFisheyeClicked(); });
    lensGrid->addWidget(m_fisheyeBox, 0, 0, 1, 3);
    m_fieldOfViewEdit = AddNumberEdit(kFieldOfView);
    lensGrid->addWidget(label(5, m_fieldOfViewEdit, kFieldOfViewLabel), 1, 0);
    lensGrid->addLayout(edited(m_fieldOfViewEdit, AddSpin(kFieldOfViewSpin, m_fieldOfViewEdit, m_fieldOfView)), 1, 1);
    auto* focalLength = new QPushButton(Text(6), lensBox);
    SetControlId(focalLength, kFocalLength);
    connect(focalLength, &QPushButton::clicked, this, [this] { OnFieldOfViewFromFocalLength(); });
    lensGrid->addWidget(focalLength, 1, 2);
    m_distortionLine = new QLabel(lensBox);
    SetControlId(m_distortionLine, kDistortionLine);
    lensGrid->addWidget(m_distortionLine, 2, 0, 1, 2);
    auto* distortion = new QPushButton(Text(7), lensBox);
    SetControlId(distortion, kDistortion);
    distortion->setEnabled(m_project != nullptr); // the preview needs the project's images
    connect(distortion, &QPushButton::clicked, this, [this] { OnDistortion(); });
    lensGrid->addWidget(distortion, 2, 2);
    lensGrid->setColumnStretch(1, 1);
    layout->addWidget(lensBox);

    auto* orientation = new QGroupBox(Text(8), this);
    SetControlId(orientation, kOrientationGroup);
    auto* orientationGrid = new QGridLayout(orientation);
    m_tiltEdit = AddNumberEdit(kTilt);
    orientationGrid->addWidget(label(9, m_tiltEdit, kTiltLabel), 0, 0);
    orientationGrid->addLayout(edited(m_tiltEdit, AddSpin(kTiltSpin, m_tiltEdit, m_tilt)), 0, 1);
    m_rollEdit = AddNumberEdit(kRoll);
    orientationGrid->addWidget(label(10, m_rollEdit, kRollLabel), 1, 0);
    orientationGrid->addLayout(edited(m_rollEdit, AddSpin(kRollSpin, m_rollEdit, m_roll)), 1, 1);
    orientationGrid->setColumnStretch(1, 1);
    layout->addWidget(orientation);

    auto* misalignment = new QGroupBox(Text(11), this);
    auto* misalignmentGrid = new QGridLayout(misalignment);
    m_horizontalEdit = AddNumberEdit(kHorizontalMisalignment);
    misalignmentGrid->addWidget(label(12, m_horizontalEdit), 0, 0);
    misalignmentGrid->addLayout(
        edited(m_horizontalEdit, AddSpin(kHorizontalMisalignmentSpin, m_horizontalEdit, m_horizontalMisalignment)),
        0, 1);
    m_verticalEdit = AddNumberEdit(kVerticalMisalignment);
    misalignmentGrid->addWidget(label(13, m_verticalEdit), 1, 0);
    misalignmentGrid->addLayout(
        edited(m_verticalEdit, AddSpin(kVerticalMisalignmentSpin, m_verticalEdit, m_verticalMisalignment)), 1, 1);
    misalignmentGrid->setColumnStretch(1, 1);
    layout->addWidget(misalignment);

    layout->addWidget(CreateHintPanel(this));
    layout->addWidget(CreateOkCancelButtons(this));
}

// Locks the name, which SaveToLens still reads from the disabled field, and makes accept skip the
// check for a plain name. If the caption resource is empty, the title from the constructor stays.
void CDlgLensAdd::SetEditMode()
{
    m_editMode = true;
    const QString caption = LoadResourceString(kMessageEditLensCaption);
    if (!caption.isEmpty()) setWindowTitle(caption);
    m_nameEdit->setEnabled(false);
}

// Hiding does not clear anything: the tilt and roll fields keep their text, and ReadEdits and
// SaveToLens carry those values through to the saved lens.
void CDlgLensAdd::SetReducedMode()
{
    ShowControls(false, kOrientationControls);
}

void CDlgLensAdd::SetCheckBoxGatesValues()
{
    // The flag has to be set first, because ShowFieldOfView and ApplyGate, both run by
    // UpdateControls, decide by it.
    m_gatedMode = true;
    UpdateControls();
}

// Overwrites the controls from the members and m_lens without reading them first, so text typed
// since the last read would be lost. OnDistortion calls SaveToLens beforehand for this reason.
void CDlgLensAdd::UpdateControls()
{
    m_nameEdit->setText(GetName());
    m_descriptionEdit->setText(GetDescription());
    m_fisheyeBox->setChecked(m_fisheye);
    ShowFieldOfView();
    m_tiltEdit->setText(FormatDegrees(m_tilt));
    m_rollEdit->setText(FormatDegrees(m_roll));
    const Vantor::CLensDistortion& distortion = m_lens.GetDistortion();
    m_distortionLine->setText(QString::fromStdString(
        Vantor::CMessageText(kMessageDistortionLine, distortion.GetK1(), distortion.GetK2(), distortion.GetK3())
            .GetString()));
    m_horizontalEdit->setText(QString::number(m_horizontalMisalignment));
    m_verticalEdit->setText(QString::number(m_verticalMisalignment));
    ApplyGate();
}

void CDlgLensAdd::ShowFieldOfView()
{
    // In the gated mode an unticked box blanks the field, but m_fieldOfView keeps its number,
    // which appears again once the box is ticked.
    m_fieldOfViewEdit->setText(m_gatedMode && !m_fisheye ? QString() : FormatDegrees(m_fieldOfView));
}

void CDlgLensAdd::ApplyGate()
{
    if (!m_gatedMode) return;
    EnableControls(m_fisheye, kGatedControls);
    ShowFieldOfView();
}

// The typed values are read first so that the converter opens with the field of view on screen. If
// it is cancelled, the lens kind and the field of view stay as they were read.
void CDlgLensAdd::OnFieldOfViewFromFocalLength()
{
    ReadEdits();
    CDlgMFOVFromFocalLength converter(this);
    converter.SetFisheye(m_fisheye);
    // Where the lens cannot be a fisheye, the converter offers no other choice.
    FindControl(&converter, FocalLengthControl::kFisheye)->setEnabled(m_fisheyeBox->isEnabled());
    converter.SetFieldOfView(m_fieldOfView);
    if (GetUserInterface().ExecDialog(converter) != QDialog::Accepted) return;
    m_fisheye = converter.IsFisheye();
    m_fieldOfView = converter.GetFieldOfView();
    m_fisheyeBox->setChecked(m_fisheye);
    // Needed besides ApplyGate, which returns at once outside the gated mode and would leave the
    // old number on screen. In the gated mode ApplyGate also enables or disables the controls,
    // since setChecked above does not run OnFisheyeClicked.
    ShowFieldOfView();
    ApplyGate();
}

void CDlgLensAdd::OnFisheyeClicked()
{
    m_fisheye = m_fisheyeBox->isChecked();
    ApplyGate();
}

void CDlgLensAdd::OnDistortion()
{
    // Everything typed goes into m_lens first, because the distortion dialog is built from m_lens
    // and UpdateControls afterwards redraws all fields from the stored state. Only the distortion
    // is taken back from that dialog; its other results are ignored.
    SaveToLens();
    if (!m_project) return;
    CDlgDistortion dialog(m_lens, m_application, *m_project, this);
    if (GetUserInterface().ExecDialog(dialog) == QDialog::Rejected) return;
    m_lens.GetDistortion() = dialog.GetDistortion();
    UpdateControls();
}

void CDlgLensAdd::ReadEdits()
{
    // A field disabled by the gate is blank, and its text says nothing about the lens, so the
    // stored number is kept. The other fields are read whether or not they are shown.
    if (m_fieldOfViewEdit->isEnabled()) ReadDouble(m_fieldOfViewEdit, m_fieldOfView);
    ReadDouble(m_tiltEdit, m_tilt);
    ReadDouble(m_rollEdit, m_roll);
    ReadInt(m_horizontalEdit, m_horizontalMisalignment);
    ReadInt(m_verticalEdit, m_verticalMisalignment);
}

// Changes only the dialog's own lens and checks no ranges. In accept it runs before the checks, so
// a refused OK leaves m_lens updated while neither the stock nor the project has received it.
void CDlgLensAdd::SaveToLens()
{
    ReadEdits();
    m_lens.SetName(m_nameEdit->text().toStdString());
    m_lens.SetDescription(m_descriptionEdit->text().toStdString());
    // The box knows just two kinds, so a ticked one is stored as a full-frame fisheye.
    m_lens.SetType(m_fisheye ? Vantor::ELensType::FullFrameFisheye : Vantor::ELensType::Rectilinear);
    m_lens.SetFieldOfView(m_fieldOfView);
    m_lens.SetTilt(m_tilt);
    m_lens.SetRoll(m_roll);
    m_lens.GetMisalignment().SetHorizontal(m_horizontalMisalignment);
    m_lens.GetMisalignment().SetVertical(m_verticalMisalignment);
}

// After the message, the field gets the focus with its text selected, so the next key typed
// replaces the refused entry.
void CDlgLensAdd::Refuse(int32_t messageId, QWidget* control)
{
    MessageBoxById(messageId, 0, EBoxIcon::Warning);
    control->setFocus(Qt::OtherFocusReason);
    SelectAllText(control);
}

// Runs from the cheap checks to the lasting effects: name, ranges, stock lens, project. Each
// failure returns before the base class is called, so the dialog stays open with the user's
// entries intact.
void CDlgLensAdd::accept()
{
    SaveToLens();
    if (m_lens.GetName().empty()) return Refuse(kMessageLensNameMissing, m_nameEdit);
    // A typed name becomes a file name only when it is a plain one; a locked name is the stock
    // lens's own and already has its file.
    if (!m_editMode && !Vantor::IsPlainStockLensName(m_lens.GetName()))
        return Refuse(Vantor::kMessageInvalidLensName, m_nameEdit);
    if (!ValidateAll()) return;

    Vantor::CError report;
    const bool saved = m_application.SaveStockLens(m_lens, m_project.Get(), report);
    // A false result counts as a failure even when the report holds no error. Warnings alone are
    // shown, and the work goes on.
    if (report.HasErrors() || !saved) {
        ShowError(&report, false);
        return;
    }
    if (report.HasWarnings()) ShowError(&report, false);
    // The project receives a separate heap copy, since m_lens belongs to this dialog. The
    // temporary smart pointer lives until the end of the full expression, so the copy exists
    // throughout the SetLens call. This step follows the save, so a failed save never gets here.
    if (m_project) m_project->SetLens(Vantor::CSmartPtr<Vantor::CLens>(new Vantor::CLens(m_lens)).Get());
    CDialogWithValidation::accept();
}

bool CDlgLensAdd::ValidateControl(int id, QWidget* control, QString* message)
{
    switch (id) {
    case kFieldOfView: {
        // The upper limit follows the box as it stands now: 150 degrees passes with the box
        // ticked, where the limit is 180, and is refused without it, where the limit is 120.
        const bool fisheye = m_fisheyeBox->isChecked();
        const double maximum = fisheye ? kFisheyeMaximum : kRectilinearMaximum;
        // No message is requested from the range check, because the text is built below and
        // differs by lens kind.
        if (CheckDoubleRange(control, nullptr, kMinimumFieldOfView, maximum, nullptr)) return true;
        // A caller that passes no message wants only the answer, and the text below would be
        // written through a null pointer.
        if (!message) return false;
        std::string text;
        if (fisheye) Vantor::FormatMessageText(text, kMessageFisheyeFieldOfView, kMinimumFieldOfView, maximum);
        else Vantor::FormatMessageText(text, kMessageRectilinearFieldOfView, kMinimumFieldOfView, maximum);
        *message = QString::fromStdString(text);
        return false;
    }
    case kTilt: return CheckDoubleRange(control, nullptr, -kTiltLimit, kTiltLimit, message);
    case kRoll: return CheckDoubleRange(control, nullptr, -kRollLimit, kRollLimit, message);
    case kHorizontalMisalignment:
    case kVerticalMisalignment:
        return CheckIntRange(control, nullptr, -Vantor::kMisalignmentLimit, Vantor::kMisalignmentLimit, message);
    default: return false;
    }
}
