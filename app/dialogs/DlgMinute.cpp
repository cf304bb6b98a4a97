/*
 * Builds a small form for a date and time from one table and checks it against the same table.
 * Each table row ties an edit to its arrows, label and range, and its index is also the index of
 * the value in m_values, so the table and EField must keep the same order. SetValues fills the
 * values and the edits; accept brings the edits back into the values once they have passed the
 * check.
 */
#include "app/dialogs/DlgMinute.h"

#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/UpDownCtrl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using namespace MinuteControl;

// Text items of the template; they start at 1 because item 0 is the window title.
enum EItem { kItemPrompt = 1, kItemMonth, kItemDay, kItemHour, kItemMinute };

struct SField {
    int edit;
    int spin;
    int labelItem;
    int minimum;
    int maximum;
};

// By EField: in the order of the checks.
constexpr SField kFields[] = {
    {kMonth, kMonthSpin, kItemMonth, 1, 12},
    {kMinute, kMinuteSpin, kItemMinute, 0, 59},
    {kDay, kDaySpin, kItemDay, 1, 31},
    {kHour, kHourSpin, kItemHour, 0, 23},
};
// The control ids of kFields in the same order; an id added here needs a row there, or
// ValidateControl fails for it.
constexpr int kValidated[] = {kMonth, kMinute, kDay, kHour};
// The rows as shown, by index into kFields.
constexpr int kShownOrder[] = {0, 2, 3, 1};

const SField* FindField(int edit)
{
    for (const SField& field : kFields)
        if (field.edit == edit) return &field;
    return nullptr;
}

} // namespace

CMinute::CMinute(QWidget* parent) : CDialogWithValidation(parent)
{
    setObjectName(QStringLiteral("dialog%1").arg(kTemplateMinute));
    setWindowTitle(DialogText(kTemplateMinute, 0));
    SetValidatedControls(kValidated);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(DialogText(kTemplateMinute, kItemPrompt), this));
    auto* grid = new QGridLayout;
    int row = 0;
    // The rows on screen follow kShownOrder, not the table: the second row takes index 2, the day,
    // with the range 1 to 31.
    for (int index : kShownOrder) {
        const SField& field = kFields[index];
        auto* edit = Numbered(new QLineEdit(this), field.edit);
        edit->setMaxLength(2);
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        edit->setAlignment(Qt::AlignRight);
        auto* label = new QLabel(DialogText(kTemplateMinute, field.labelItem), this);
        label->setBuddy(edit);
        auto* spin = Numbered(new CUpDownCtrl(this), field.spin);
        spin->SetBuddy(edit);
        spin->SetRange(field.minimum, field.maximum);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(0);
        pair->addWidget(edit);
        pair->addWidget(spin);
        pair->addStretch(1);
        grid->addWidget(label, row, 0);
        grid->addLayout(pair, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(CreateOkCancelButtons(this));
    InitDialog();
}

// Nothing is clamped here: a month of 13 is shown as 13 and is refused on OK. The getters return
// these values even before OK.
void CMinute::SetValues(int month, int day, int hour, int minute)
{
    m_values[kMonthField] = month;
    m_values[kDayField] = day;
    m_values[kHourField] = hour;
    m_values[kMinuteField] = minute;
    for (int index = 0; index < kFieldCount; ++index)
        FindControlAs<QLineEdit>(this, kFields[index].edit)->setText(QString::number(m_values[index]));
}

bool CMinute::ValidateControl(int id, QWidget* control, QString* message)
{
    // An id without a table row gives null and counts as failed.
    const SField* field = FindField(id);
    return field && CheckIntRange(control, nullptr, field->minimum, field->maximum, message);
}

void CMinute::accept()
{
    // The checks run over all fields before the loop stores the first one, so a refused OK leaves
    // m_values unchanged. The second pass needs no message, as the ranges have already been met.
    if (!ValidateAll()) return;
    for (int index = 0; index < kFieldCount; ++index) {
        const SField& field = kFields[index];
        CheckIntRange(FindControl(this, field.edit), &m_values[index], field.minimum, field.maximum, nullptr);
    }
    QDialog::accept();
}
