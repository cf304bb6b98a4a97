/*
 * Converts between focal length and field of view for a chosen film format, in two dialogs sharing
 * one layout. The base class is a view that computes the focal length from a given field of view;
 * the derived class takes the focal length as input, computes the field of view, checks limits and
 * stores the film format on OK. Handlers read the controls, change the state, then call
 * UpdateResult and, where the format changed, UpdateLimits. Format reads the film size from the
 * edits' texts, so those must be filled before anything is computed.
 */
#include "app/dialogs/DlgFocalLength.h"

#include "app/widgets/ControlId.h"
#include "app/widgets/DegreesText.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/DlgHint.h"
#include "app/widgets/FieldChecks.h"
#include "app/widgets/ReadOnlyEdit.h"
#include "app/widgets/UpDownCtrl.h"
#include "engine/foundation/Messages.h"
#include "engine/project/lens/FilmTypeSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using namespace FocalLengthControl;

constexpr SHintEntry kHints[] = {
    {kHintComboBox, kFilmFormat, 10291}, {kHintEdit, kFilmWidth, 10292},   {kHintEdit, kFilmHeight, 10293},
    {kHintEdit, kFocalLength, 10294},    {kHintEdit, kFieldOfView, 10296},
};

// Only the focal length is checked on OK; a missing film size is reported through it as well.
constexpr int kValidated[] = {kFocalLength};
// Usable for the custom format only.
constexpr int kFilmSizeSpins[] = {kFilmWidthSpin, kFilmHeightSpin};

// Items of the templates' texts.
constexpr int kItemFilmFormat = 1;
constexpr int kItemFilmWidth = 2;
constexpr int kItemFilmHeight = 3;
constexpr int kItemFocalLength = 4;
constexpr int kItemFieldOfView = 5;
constexpr int kItemFisheye = 6;
// The name of the format at combo box index n is item 20 + n, so index 2 shows item 22.
constexpr int kItemFirstFormatName = 20;

} // namespace

// The view is complete after the shared constructor, so InitDialog runs here. The derived dialog
// uses the shared constructor directly and calls InitDialog itself once its own controls exist.
CDlgFocalLengthFromMFOV::CDlgFocalLengthFromMFOV(int templateId, QWidget* parent)
    : CDlgFocalLengthFromMFOV(templateId, false, parent)
{
    InitDialog();
}

// Calls made from here reach the base versions of UpdateResult and the other overrides, since the
// derived part does not exist yet. The derived constructor therefore computes its results again.
CDlgFocalLengthFromMFOV::CDlgFocalLengthFromMFOV(int templateId, bool focalLengthInput, QWidget* parent)
    : CDialogWithValidation(parent), m_templateId(templateId)
{
    setObjectName(QStringLiteral("dialog%1").arg(templateId));
    setWindowTitle(Text(0));
    GetHint().SetEntries(kHints);
    BuildLayout(focalLengthInput);

    const int32_t stored = Vantor::FilmTypeSettings().GetFilmType(0);
    // A stored type that is not in the list falls back to type 0.
    m_filmType = FilmFormat::IsListedFilmType(stored) ? stored : 0;
    // The size texts come first, because UpdateResult computes from them through Format.
    ShowFilmSize();
    UpdateResult();
    {
        // Selecting the index would otherwise run OnFilmFormatChosen and repeat the work just
        // done.
        const QSignalBlocker quiet(m_filmFormat);
        m_filmFormat->setCurrentIndex(FilmFormat::IndexFromFilmType(m_filmType));
    }
    ApplyEnabledState();
    m_filmFormat->setFocus(Qt::OtherFocusReason);
}

QString CDlgFocalLengthFromMFOV::Text(int item) const
{
    return DialogText(m_templateId, item);
}

QLineEdit* CDlgFocalLengthFromMFOV::AddNumberEdit(int id)
{
    auto* edit = new QLineEdit(this);
    SetControlId(edit, id);
    edit->setMaxLength(kNumberFieldLength);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-00000.00")) + 16);
    return edit;
}

// The edit is bound into the step handler, so width and height share OnFilmSizeStep, and each
// arrow pair changes its own field.
CUpDownCtrl* CDlgFocalLengthFromMFOV::AddFilmSizeSpin(int id, QLineEdit* edit)
{
    auto* spin = new CUpDownCtrl(this);
    SetControlId(spin, id);
    spin->SetStepHandler([this, edit](int step) { OnFilmSizeStep(edit, step); });
    return spin;
}

void CDlgFocalLengthFromMFOV::BuildLayout(bool focalLengthInput)
{
    auto* layout = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    auto label = [this](int item, QWidget* buddy) {
        auto* text = new QLabel(Text(item), this);
        text->setBuddy(buddy);
        return text;
    };
    // Accepts a null spin for a field without arrows; the stretch keeps the edit at the left.
    auto withArrows = [](QLineEdit* edit, CUpDownCtrl* spin) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(edit);
        if (spin) row->addWidget(spin);
        row->addStretch(1);
        return row;
    };

    m_filmFormat = new QComboBox(this);
    SetControlId(m_filmFormat, kFilmFormat);
    for (int index = 0; index < FilmFormat::kFormatCount; ++index)
        m_filmFormat->addItem(Text(kItemFirstFormatName + index));
    // Connected after the items are added, because adding the first one already changes the
    // current index from -1 to 0.
    connect(m_filmFormat, &QComboBox::currentIndexChanged, this, [this](int index) { OnFilmFormatChosen(index); });
    m_grid->addWidget(label(kItemFilmFormat, m_filmFormat), 0, 0);
    m_grid->addWidget(m_filmFormat, 0, 1);

    m_filmWidth = AddNumberEdit(kFilmWidth);
    connect(m_filmWidth, &QLineEdit::editingFinished, this, [this] { OnFilmSizeEdited(); });
    m_grid->addWidget(label(kItemFilmWidth, m_filmWidth), 1, 0);
    m_grid->addLayout(withArrows(m_filmWidth, AddFilmSizeSpin(kFilmWidthSpin, m_filmWidth)), 1, 1);
    m_filmHeight = AddNumberEdit(kFilmHeight);
    connect(m_filmHeight, &QLineEdit::editingFinished, this, [this] { OnFilmSizeEdited(); });
    m_grid->addWidget(label(kItemFilmHeight, m_filmHeight), 2, 0);
    m_grid->addLayout(withArrows(m_filmHeight, AddFilmSizeSpin(kFilmHeightSpin, m_filmHeight)), 2, 1);

    m_focalLengthEdit = AddNumberEdit(kFocalLength);
    connect(m_focalLengthEdit, &QLineEdit::editingFinished, this, [this] { OnFocalLengthEdited(); });
    m_fieldOfViewEdit = AddNumberEdit(kFieldOfView);
    SetReadOnlyEdit(m_fieldOfViewEdit, true);
    CUpDownCtrl* focalSpin = nullptr;
    if (focalLengthInput) {
        focalSpin = new CUpDownCtrl(this);
        SetControlId(focalSpin, kFocalLengthSpin);
        focalSpin->SetStepHandler([this](int step) { OnFocalLengthStep(step); });
    } else {
        SetReadOnlyEdit(m_focalLengthEdit, true);
    }
    // The value given comes first, the one computed from it below (row 3 stays for the fisheye box).
    const int focalRow = focalLengthInput ? 4 : 5;
    m_grid->addWidget(label(kItemFocalLength, m_focalLengthEdit), focalRow, 0);
    m_grid->addLayout(withArrows(m_focalLengthEdit, focalSpin), focalRow, 1);
    const int fieldRow = focalLengthInput ? 5 : 4;
    m_grid->addWidget(label(kItemFieldOfView, m_fieldOfViewEdit), fieldRow, 0);
    m_grid->addLayout(withArrows(m_fieldOfViewEdit, nullptr), fieldRow, 1);
    m_grid->setColumnStretch(1, 1);
    layout->addLayout(m_grid);

    layout->addWidget(CreateHintPanel(this));
    if (focalLengthInput) {
        layout->addWidget(CreateOkCancelButtons(this));
    } else {
        // A view: its one button closes it.
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        SetControlId(buttons->button(QDialogButtonBox::Ok), kOk);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        layout->addWidget(buttons);
    }
    setMinimumWidth(360);
}

// Built afresh on each call, so it follows the fisheye flag, film type and size texts of that
// moment. Code that changes one of them must recompute the result afterwards.
CFilmFormat CDlgFocalLengthFromMFOV::Format() const
{
    return {m_fisheye, m_filmType, FilmFormat::LongSide(m_filmWidth->text(), m_filmHeight->text())};
}

// Listed formats show their fixed texts, the custom one its stored size. A stored width of 0
// decides for both fields, whatever the height. setText does not emit editingFinished, so callers
// update the result themselves.
void CDlgFocalLengthFromMFOV::ShowFilmSize()
{
    FilmFormat::SSizeTexts texts = FilmFormat::SizeTexts(m_filmType);
    if (m_filmType == FilmFormat::kCustomFilmType) {
        const Vantor::FilmTypeSettings settings;
        // Nothing stored: the texts stay empty rather than showing a size of 0.
        if (const double width = settings.GetCustomFilmWidth(); width != 0)
            texts = {FormatTwoDecimals(width), FormatTwoDecimals(settings.GetCustomFilmHeight())};
    }
    m_filmWidth->setText(texts.width);
    m_filmHeight->setText(texts.height);
}

// Only the custom format lets the user change the size; for the others both edits are read-only
// and their arrows disabled.
void CDlgFocalLengthFromMFOV::ApplyEnabledState()
{
    const bool custom = m_filmType == FilmFormat::kCustomFilmType;
    EnableControls(custom, kFilmSizeSpins);
    SetReadOnlyEdit(m_filmWidth, !custom);
    SetReadOnlyEdit(m_filmHeight, !custom);
}

void CDlgFocalLengthFromMFOV::Refresh()
{
    UpdateResult();
    UpdateLimits();
}

void CDlgFocalLengthFromMFOV::SetFisheye(bool fisheye)
{
    m_fisheye = fisheye;
    // The box must follow the flag, since the derived ReadControls takes the flag from the box and
    // would undo this setting at the next edit. setChecked does not emit clicked, so Refresh runs
    // once. The view has no such box, hence the test.
    if (auto* box = FindControlAs<QCheckBox>(this, kFisheye)) box->setChecked(fisheye);
    Refresh();
}

void CDlgFocalLengthFromMFOV::SetFieldOfView(double degrees)
{
    m_fieldOfView = degrees;
    // The focal length of the field of view first: the derived dialog computes its field of view
    // back from it.
    CDlgFocalLengthFromMFOV::UpdateResult();
    Refresh();
}

void CDlgFocalLengthFromMFOV::UpdateResult()
{
    const CFilmFormat format = Format();
    m_focalLength = format.FocalLength(m_fieldOfView);
    // Without a film size the focal length field stays blank, while the field of view is still
    // shown.
    m_focalLengthEdit->setText(format.HasFilmSize() ? FormatTwoDecimals(m_focalLength) : QString());
    m_fieldOfViewEdit->setText(FormatTwoDecimals(m_fieldOfView));
}

// The edit shows two decimals, so an exact 43.2666 reads back as 43.27. A difference within
// kTolerance is taken as that rounding and the exact value is kept; a larger one means the user
// typed something new.
void CDlgFocalLengthFromMFOV::TakeTypedFocalLength()
{
    const double typed = LeadingDouble(m_focalLengthEdit->text());
    if (std::abs(typed - m_focalLength) > CFilmFormat::kTolerance) m_focalLength = typed;
}

void CDlgFocalLengthFromMFOV::OnFocalLengthEdited()
{
    ReadControls();
    TakeTypedFocalLength();
    UpdateResult();
}

void CDlgFocalLengthFromMFOV::OnFocalLengthStep(int step)
{
    ReadControls();
    TakeTypedFocalLength(); // what was typed before the arrow counts
    m_focalLength = StepToWhole(m_focalLength, step);
    // Written here because the derived UpdateResult fills only the field of view edit.
    m_focalLengthEdit->setText(FormatTwoDecimals(m_focalLength));
    UpdateResult();
}

// The order matters: the new type selects the size texts, the result is computed from those texts,
// and the limits follow from the same format.
void CDlgFocalLengthFromMFOV::OnFilmFormatChosen(int index)
{
    ReadControls();
    m_filmType = FilmFormat::FilmTypeFromIndex(index);
    ShowFilmSize();
    UpdateResult();
    ApplyEnabledState();
    UpdateLimits();
}

void CDlgFocalLengthFromMFOV::OnFilmSizeEdited()
{
    ReadControls();
    // A new film size changes the permitted focal lengths as well as the result, so both are
    // renewed.
    UpdateResult();
    UpdateLimits();
}

void CDlgFocalLengthFromMFOV::OnFilmSizeStep(QLineEdit* edit, int step)
{
    // Setting the text from code does not emit editingFinished, so the result and limits are
    // updated explicitly below.
    edit->setText(FormatTwoDecimals(StepToWhole(LeadingDouble(edit->text()), step)));
    UpdateResult();
    UpdateLimits();
}

// Adds the fisheye box in the row the shared layout left free, spanning both columns. The box must
// exist before any handler runs, as ReadControls reads it without a null check.
CDlgMFOVFromFocalLength::CDlgMFOVFromFocalLength(QWidget* parent)
    : CDlgFocalLengthFromMFOV(kTemplateFieldOfViewFromFocalLength, true, parent)
{
    m_fisheyeBox = new QCheckBox(Text(kItemFisheye), this);
    SetControlId(m_fisheyeBox, kFisheye);
    connect(m_fisheyeBox, &QCheckBox::clicked, this, [this] { OnFisheyeClicked(); });
    Grid()->addWidget(m_fisheyeBox, 3, 0, 1, 2);
    SetValidatedControls(kValidated);

    // Replaces the base constructor's result: the focal length computed there is now the input,
    // and the field of view is derived from it.
    UpdateResult();
    UpdateLimits();
    m_focalLengthEdit->setFocus(Qt::OtherFocusReason);
    InitDialog();
}

void CDlgMFOVFromFocalLength::ReadControls()
{
    m_fisheye = m_fisheyeBox->isChecked();
}

void CDlgMFOVFromFocalLength::UpdateResult()
{
    const CFilmFormat format = Format();
    // Without a film size there is no field of view to show (and none to compute from 0 / 0).
    if (format.HasFilmSize()) m_fieldOfView = format.FieldOfView(m_focalLength);
    m_fieldOfViewEdit->setText(format.HasFilmSize() ? FormatTwoDecimals(m_fieldOfView) : QString());
}

void CDlgMFOVFromFocalLength::UpdateLimits()
{
    const CFilmFormat format = Format();
    m_lowerLimit = format.LowerFocalLimit();
    m_upperLimit = format.UpperFocalLimit();
    // Comes after both limits are stored, because ValidateControl checks the focal length against
    // them.
    HighlightInvalidControl(m_focalLengthEdit);
}

// The fisheye flag is part of the format, so it affects both the field of view and the focal
// length limits.
void CDlgMFOVFromFocalLength::OnFisheyeClicked()
{
    ReadControls();
    UpdateResult();
    UpdateLimits();
}

bool CDlgMFOVFromFocalLength::ValidateControl(int id, QWidget* control, QString* message)
{
    if (id != kFocalLength) return false;
    // Tested before the range, since limits derived from a format without a size say nothing
    // useful. The message pointer may be null when only the verdict is wanted.
    if (!Format().HasFilmSize()) {
        if (message) *message = QString::fromStdString(Vantor::CMessageText(kMessageNoFilmSize).GetString());
        return false;
    }
    return CheckDoubleRange(control, nullptr, m_lowerLimit, m_upperLimit, message);
}

void CDlgMFOVFromFocalLength::accept()
{
    // A value still being typed counts, as it does when the edit is left.
    OnFocalLengthEdited();
    UpdateLimits();
    // Nothing is stored until validation passes, so a refused OK leaves the settings untouched.
    if (!ValidateAll()) return;
    Vantor::FilmTypeSettings settings;
    settings.SetFilmType(m_filmType);
    // A listed format leaves the stored custom size alone, so it is still there when the custom
    // format is chosen again.
    if (m_filmType == FilmFormat::kCustomFilmType) {
        settings.SetCustomFilmWidth(LeadingDouble(m_filmWidth->text()));
        settings.SetCustomFilmHeight(LeadingDouble(m_filmHeight->text()));
    }
    // Keeps the result handed to the caller within 1 degree and the maximum for the lens kind: 0.6
    // becomes 1.0.
    m_fieldOfView = std::clamp(m_fieldOfView, 1.0, CFilmFormat::MaxFieldOfView(m_fisheye));
    // Calls QDialog directly, as ValidateAll has already run above.
    QDialog::accept();
}
