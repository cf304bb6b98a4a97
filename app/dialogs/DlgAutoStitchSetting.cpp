/*
 * Edits the search settings of automatic positioning in m_options, a working copy, with the line
 * edits holding the same values as text. FillControls carries the copy into the edits and ReadBack
 * carries the edits into the copy; nothing keeps the two in step while the user types. Code that
 * needs the typed values must therefore call ReadBack first, and code that changes the copy must
 * call FillControls afterwards. On OK the order is validation, ReadBack, writing the project, then
 * the modified handler.
 */
#include "app/dialogs/DlgAutoStitchSetting.h"

#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/DlgHint.h"
#include "app/widgets/FieldChecks.h"
#include "engine/project/ProjectBase.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cfloat>

namespace {

using namespace AutoStitchSettingControl;

// Positions of the texts in the dialog template, starting at 1 because 0 is the window title. They
// must match the template: a value inserted in the middle shifts all the texts after it.
enum EItem {
    kItemOverlapGroup = 1,
    kItemFrom,
    kItemTo,
    kItemAcross,
    kItemSideBySide,
    kItemOneAboveTheOther,
    kItemSearchGroup,
    kItemRotation,
    kItemResolution,
    kItemSaveAsDefaults,
    kItemDefaults,
};

QString Text(int item)
{
    return DialogText(kTemplateAutoStitchSetting, item);
}

// Each row holds a kind, a control ID and a message number; the default row belongs to no control,
// hence the 0.
constexpr SHintEntry kHints[] = {
    {kHintDefault, 0, 10205},
    {kHintEdit, kHorizontalFrom, 10385},
    {kHintEdit, kHorizontalTo, 10564},
    {kHintEdit, kHorizontalAcross, 10386},
    {kHintEdit, kResolution, 10204},
    {kHintEdit, kRotation, 10206},
    {kHintEdit, kVerticalFrom, 10387},
    {kHintEdit, kVerticalTo, 10565},
    {kHintEdit, kVerticalAcross, 10388},
    {kHintButton, kSaveAsDefaults, 10363},
    {kHintButton, kDefaults, 10364},
};

// In the order they are told on OK.
constexpr int kValidated[] = {kHorizontalFrom, kHorizontalTo,   kHorizontalAcross, kVerticalFrom,
                              kVerticalTo,     kVerticalAcross, kRotation,         kResolution};

// These limits serve only ValidateControl. The setters of the options clamp by themselves, so a
// limit widened only here could let OK accept a number that ReadBack then changes.
constexpr int kOverlapFromMinimum = 10;
constexpr int kOverlapFromMaximum = 95;
constexpr int kOverlapToMinimum = 15;
constexpr int kOverlapToMaximum = 100;
constexpr int kAcrossMaximum = 50;
constexpr double kRotationMaximum = 15;
constexpr int kResolutionMaximum = 5;

double TypedDouble(const QLineEdit* edit)
{
    double value = 0;
    // The range is that of double itself, so the check serves purely to parse the text; limiting
    // the value is left to SetRotation.
    CheckDoubleText(edit->text(), -DBL_MAX, DBL_MAX, &value);
    return value;
}

} // namespace

QString FormatRotation(double degrees)
{
    // So 7 is shown as 7.0 and 12.3 as 12. The choice is made before rounding: 9.96 is still below
    // 10 and appears as 10.0.
    return QString::number(degrees, 'f', degrees < 10 ? 1 : 0);
}

CDlgAutoStitchSetting::CDlgAutoStitchSetting(Vantor::CProject& project, QWidget* parent,
                                             std::function<void()> onModified)
    : CDialogWithValidation(parent), m_project(&project), m_onModified(std::move(onModified))
{
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateAutoStitchSetting));
    setWindowTitle(Text(0));
    m_options.SetDefaults(int32_t(project.GetProjectType()));
    // The project's own options replace the defaults as a whole; a project without any leaves the
    // defaults of its type in place.
    if (const Vantor::CAutoStitchOptions* own = project.GetAutoStitchingOptions()) m_options = *own;
    GetHint().SetEntries(kHints);
    SetValidatedControls(kValidated);
    BuildLayout();
    // Filled before the connections below are made, so the initial texts do not set off the
    // re-check of the "to" fields.
    FillControls();
    // The range of a "to" field starts at its "from" field.
    connect(m_horizontalFrom, &QLineEdit::textChanged, this, [this] { HighlightInvalidControl(m_horizontalTo); });
    connect(m_verticalFrom, &QLineEdit::textChanged, this, [this] { HighlightInvalidControl(m_verticalTo); });
    InitDialog();
}

CDlgAutoStitchSetting::~CDlgAutoStitchSetting() = default;

QLineEdit* CDlgAutoStitchSetting::AddEdit(int id, const QString& widest)
{
    auto* edit = new QLineEdit(this);
    SetControlId(edit, id);
    edit->setMaxLength(kNumberFieldLength);
    edit->setAlignment(Qt::AlignRight);
    // The width follows the font: the sample text's advance plus 16 pixels.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(widest) + 16);
    return edit;
}

void CDlgAutoStitchSetting::BuildLayout()
{
    auto* layout = new QVBoxLayout(this);
    auto label = [this](int item, QWidget* buddy = nullptr) {
        auto* text = new QLabel(Text(item), this);
        // A buddy lets a mnemonic in the label move the focus to its edit. The column headings get
        // none, as each stands above two edits.
        if (buddy) text->setBuddy(buddy);
        return text;
    };
    const QString percent = QStringLiteral("0000");

    auto* overlap = new QGroupBox(Text(kItemOverlapGroup), this);
    auto* grid = new QGridLayout(overlap);
    // The edits are made before the labels that name them as buddies. Qt's default tab order
    // follows creation, so this sequence leads the keyboard through the first row and then the
    // second.
    m_horizontalFrom = AddEdit(kHorizontalFrom, percent);
    m_horizontalTo = AddEdit(kHorizontalTo, percent);
    m_horizontalAcross = AddEdit(kHorizontalAcross, percent);
    m_verticalFrom = AddEdit(kVerticalFrom, percent);
    m_verticalTo = AddEdit(kVerticalTo, percent);
    m_verticalAcross = AddEdit(kVerticalAcross, percent);
    int column = 1;
    for (int item : {kItemFrom, kItemTo, kItemAcross}) grid->addWidget(label(item), 0, column++, Qt::AlignLeft);
    grid->addWidget(label(kItemSideBySide, m_horizontalFrom), 1, 0);
    grid->addWidget(m_horizontalFrom, 1, 1);
    grid->addWidget(m_horizontalTo, 1, 2);
    grid->addWidget(m_horizontalAcross, 1, 3);
    grid->addWidget(label(kItemOneAboveTheOther, m_verticalFrom), 2, 0);
    grid->addWidget(m_verticalFrom, 2, 1);
    grid->addWidget(m_verticalTo, 2, 2);
    grid->addWidget(m_verticalAcross, 2, 3);
    // The empty fifth column takes the spare width, which keeps the fields together on the left.
    grid->setColumnStretch(4, 1);
    layout->addWidget(overlap);

    auto* search = new QGroupBox(Text(kItemSearchGroup), this);
    auto* searchGrid = new QGridLayout(search);
    m_rotation = AddEdit(kRotation, QStringLiteral("00.00"));
    m_resolution = AddEdit(kResolution, percent);
    searchGrid->addWidget(label(kItemRotation, m_rotation), 0, 0);
    searchGrid->addWidget(m_rotation, 0, 1);
    searchGrid->addWidget(label(kItemResolution, m_resolution), 1, 0);
    searchGrid->addWidget(m_resolution, 1, 1);
    searchGrid->setColumnStretch(2, 1);
    layout->addWidget(search);

    auto* buttons = new QHBoxLayout;
    for (auto [id, item] : {std::pair{kSaveAsDefaults, kItemSaveAsDefaults}, std::pair{kDefaults, kItemDefaults}}) {
        auto* button = new QPushButton(Text(item), this);
        SetControlId(button, id);
        button->setAutoDefault(false); // Enter stays OK's
        buttons->addWidget(button);
        // The init capture copies id, because C++17 does not let a lambda capture a structured
        // binding directly.
        connect(button, &QPushButton::clicked, this, [this, id = id] {
            if (id == kSaveAsDefaults) OnSaveAsDefaults();
            else OnDefaults();
        });
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    layout->addWidget(CreateHintPanel(this));
    layout->addWidget(CreateOkCancelButtons(this));
}

void CDlgAutoStitchSetting::FillControls()
{
    const auto number = [](int32_t value) { return QString::number(value); };
    m_horizontalFrom->setText(number(m_options.GetHorizontalOverlapFrom()));
    m_horizontalTo->setText(number(m_options.GetHorizontalOverlapTo()));
    m_horizontalAcross->setText(number(m_options.GetHorizontalPerpendicularOverlap()));
    m_verticalFrom->setText(number(m_options.GetVerticalOverlapFrom()));
    m_verticalTo->setText(number(m_options.GetVerticalOverlapTo()));
    m_verticalAcross->setText(number(m_options.GetVerticalPerpendicularOverlap()));
    m_resolution->setText(number(m_options.GetResolution()));
    m_rotation->setText(FormatRotation(m_options.GetRotation()));
}

void CDlgAutoStitchSetting::ReadBack()
{
    // The setters clamp; a "to" is clamped on its own, not against its "from".
    m_options.SetHorizontalOverlapFrom(LeadingInt(m_horizontalFrom->text()));
    m_options.SetHorizontalOverlapTo(LeadingInt(m_horizontalTo->text()));
    m_options.SetHorizontalPerpendicularOverlap(LeadingInt(m_horizontalAcross->text()));
    m_options.SetVerticalOverlapFrom(LeadingInt(m_verticalFrom->text()));
    m_options.SetVerticalOverlapTo(LeadingInt(m_verticalTo->text()));
    m_options.SetVerticalPerpendicularOverlap(LeadingInt(m_verticalAcross->text()));
    m_options.SetResolution(LeadingInt(m_resolution->text()));
    m_options.SetRotation(TypedDouble(m_rotation));
}

void CDlgAutoStitchSetting::OnSaveAsDefaults()
{
    // Without this the options would be saved as they were at the last fill or read, not as typed.
    // The project's own options are not touched.
    ReadBack();
    m_options.Save();
}

void CDlgAutoStitchSetting::OnDefaults()
{
    m_options.SetDefaults(int32_t(m_project->GetProjectType()));
    m_options.Save();
    // Needed because accept() reads the edits again: if they kept the old texts, OK would put
    // those back over the restored defaults.
    FillControls();
}

void CDlgAutoStitchSetting::accept()
{
    // Has to come before ReadBack, whose setters clamp silently: a "to" of 120 would become 100
    // without the user being told. On failure the dialog stays open.
    if (!ValidateAll()) return;
    ReadBack();
    // A project without such options gets nothing written and no handler call, but the dialog
    // still closes.
    if (Vantor::CAutoStitchOptions* options = m_project->GetAutoStitchingOptions()) {
        *options = m_options;
        // Called after the copy, so the handler already finds the new values in the project.
        if (m_onModified) m_onModified();
    }
    QDialog::accept();
}

bool CDlgAutoStitchSetting::ValidateControl(int id, QWidget* control, QString* message)
{
    switch (id) {
    case kHorizontalFrom:
    case kVerticalFrom: return CheckIntRange(control, nullptr, kOverlapFromMinimum, kOverlapFromMaximum, message);
    case kHorizontalTo:
    case kVerticalTo: {
        // Taken from the edit and not from m_options, which is out of date while the user types. A
        // "from" of 40 allows 40 to 100, a "from" of 10 allows 15 to 100, and the largest, 95,
        // still leaves 95 to 100.
        const QLineEdit* from = id == kHorizontalTo ? m_horizontalFrom : m_verticalFrom;
        const int minimum = std::max(kOverlapToMinimum, LeadingInt(from->text()));
        return CheckIntRange(control, nullptr, minimum, kOverlapToMaximum, message);
    }
    case kHorizontalAcross:
    case kVerticalAcross: return CheckIntRange(control, nullptr, 0, kAcrossMaximum, message);
    case kRotation: return CheckDoubleRange(control, nullptr, 0, kRotationMaximum, message);
    case kResolution: return CheckIntRange(control, nullptr, 1, kResolutionMaximum, message);
    // IDs that are not handled here are left to the base class.
    default: return CDialogWithValidation::ValidateControl(id, control, message);
    }
}
