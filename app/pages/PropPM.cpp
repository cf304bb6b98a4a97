/*
 * Gives the project pages their common controls and the traffic between these and the project. A
 * derived constructor creates the controls it wants with the Create helpers and then calls
 * InitPage, which finds them by id, connects those that exist and loads them through the virtual
 * ReloadFromProject. An edit goes from the control into the project and then to MarkModified; when
 * a number field loses the focus, the project's value is written back into it. Code that writes
 * into the number fields blocks their signals, so that loading is not mistaken for an edit.
 */
#include "app/pages/PropPM.h"

#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectChildFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ProjectView.h"
#include "app/pages/PageDialogs.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DegreesText.h"
#include "app/widgets/DlgHint.h"
#include "app/widgets/FieldChecks.h"
#include "app/widgets/UpDownCtrl.h"
#include "engine/project/lens/LensAngles.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Calls its handler when the watched widget loses the focus; it goes with the widget.
class CFocusLossFilter : public QObject {
public:
    CFocusLossFilter(QWidget* control, std::function<void()> handler)
        : QObject(control), m_handler(std::move(handler))
    {
        control->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) m_handler();
        // The event is only observed; returning true would keep the control from handling its own
        // loss of focus.
        return false;
    }

private:
    std::function<void()> m_handler;
};

double AngleLimit(bool tilt)
{
    return tilt ? Vantor::CLensTilt::kLimit : Vantor::CLensRoll::kLimit;
}

} // namespace

// Returns the change to add, not the new position. Steps are tens, but near the ends they stop at
// the end: from 5 down gives -5 and so 0, from 95 up gives 5 and so 100. Elsewhere 50 up gives 10,
// and 95 down gives -10 and so 85.
int BlendingStep(int position, int step)
{
    if (step < 0 && position >= 1 && position <= 9) return -position;
    if (step > 0 && position >= 91 && position <= 99) return 100 - position;
    return 10 * step;
}

// Creates no controls and loads nothing; that is left to the derived constructor and InitPage.
CPropPM::CPropPM(Vantor::CProject& project, CMainFrame* frame, int templateId, int captionId)
    : m_project(&project), m_frame(frame), m_templateId(templateId), m_captionId(captionId)
{
    setObjectName(QStringLiteral("page%1").arg(templateId));
}

// A control that went earlier took its filter along, and its QPointer is then null, so no filter
// is deleted twice.
CPropPM::~CPropPM()
{
    // The controls go after this part of the page: their focus loss must not reach it then.
    for (const QPointer<QObject>& filter : m_focusFilters) delete filter.data();
}

QString CPropPM::GetCaption() const
{
    // A caption id of 0 means that the page has no string of its own and uses text 0 of its
    // template.
    return m_captionId != 0 ? LoadResourceString(m_captionId) : DialogText(m_templateId, 0);
}

// Null both when no frame was given or it was destroyed and while it is closing, so callers have
// to test the result.
CMainFrame* CPropPM::GetFrame() const
{
    return m_frame && !m_frame->IsGone() ? m_frame.data() : nullptr;
}

void CPropPM::MarkModified()
{
    MarkActiveProjectModified(GetFrame());
}

// To be called from the derived constructor once its controls exist. The virtual calls made here
// reach the class whose constructor is running, so its ReloadFromProject has to cope with a page
// that is not finished.
void CPropPM::InitPage()
{
    WireSharedControls();
    // Set after the wiring, because OnBlendingEdited drops whatever arrives before it.
    m_initialised = true;
    InitDialog();
}

bool CPropPM::ValidateControl(int id, QWidget* control, QString* message)
{
    if (id == kControlBlending) return CheckIntRange(control, nullptr, 0, 100, message);
    for (const EAngle angle : {EAngle::Tilt, EAngle::Roll})
        if (id != 0 && id == m_angleEdits[int(angle)]) {
            const double limit = AngleLimit(angle == EAngle::Tilt);
            return CheckDoubleRange(control, nullptr, -limit, limit, message);
        }
    return CPropertyPageWithValidation::ValidateControl(id, control, message);
}

// The filter belongs to the control; the list kept here only lets the destructor remove it
// earlier. A null control is ignored.
void CPropPM::OnFocusLost(QWidget* control, std::function<void()> handler)
{
    if (control) m_focusFilters.emplace_back(new CFocusLossFilter(control, std::move(handler)));
}

// Walks up the parents to the nearest project window; a page shown outside one remembers nothing.
void CPropPM::RememberRadioFocus(QWidget* button)
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* child = dynamic_cast<CProjectChildFrame*>(w)) {
            child->RememberFocus(button);
            return;
        }
}

void CPropPM::contextMenuEvent(QContextMenuEvent* event)
{
    ShowProjectContextMenu(GetFrame(), this, event->globalPos());
}

// Only builds the row. WireSharedControls connects it later through the two ids, so a page that
// uses it must call InitPage afterwards.
QWidget* CPropPM::CreateBlendingControls(int labelItem)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(Text(labelItem), row);
    auto* edit = new QLineEdit(row);
    SetControlId(edit, kControlBlending);
    // Room for five digits and the border, more than the largest value of 100 needs.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    label->setBuddy(edit);
    auto* upDown = new CUpDownCtrl(row);
    SetControlId(upDown, kControlBlendingUpDown);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(upDown);
    layout->addStretch(1);
    return row;
}

QPushButton* CPropPM::CreateButton(int id, int item)
{
    auto* button = new QPushButton(Text(item), this);
    SetControlId(button, id);
    return button;
}

void CPropPM::AddDefaultsAndHintPanel(QVBoxLayout* layout, int keepItem, int restoreItem)
{
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CreateButton(kControlKeepDefaults, keepItem));
    buttons->addWidget(CreateButton(kControlRestoreDefaults, restoreItem));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Takes the spare height, so the hint panel stays at the bottom of the page.
    layout->addStretch(1);
    layout->addWidget(CreateHintPanel(this));
}

QCheckBox* CPropPM::CreateCheckBox(int id, int item)
{
    auto* box = new QCheckBox(Text(item), this);
    SetControlId(box, id);
    return box;
}

// Unlike the blending row this one connects itself. The field stays empty until WriteAngles runs,
// as the base ReloadFromProject does not touch the angles.
QWidget* CPropPM::CreateAngleRow(const SAngleRow& spec)
{
    // Registering the id is what makes ValidateControl check the field and WriteAngles fill it.
    m_angleEdits[int(spec.angle)] = spec.editId;
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(Text(spec.labelItem), row);
    SetControlId(label, spec.labelId);
    auto* edit = new QLineEdit(row);
    SetControlId(edit, spec.editId);
    if (spec.maxLength > 0) edit->setMaxLength(spec.maxLength);
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-00.000")) + 12);
    label->setBuddy(edit);
    auto* upDown = new CUpDownCtrl(row);
    SetControlId(upDown, spec.upDownId);
    layout->addWidget(label, spec.stretchLabel ? 1 : 0);
    layout->addWidget(edit);
    layout->addWidget(upDown);
    if (spec.trailingSpace > 0) layout->addSpacing(spec.trailingSpace);
    // A copy for the handlers, which outlive the reference to spec.
    const EAngle angle = spec.angle;
    connect(edit, &QLineEdit::textEdited, this, [this, angle] { OnAngleEdited(angle); });
    // Typing leaves the text as entered; on leaving the field it is replaced by the project's
    // value in the standard format.
    OnFocusLost(edit, [this] { WriteAngles(); });
    connect(upDown->UpButton(), &QToolButton::clicked, this, [this, angle] { OnAngleStep(angle, +1); });
    connect(upDown->DownButton(), &QToolButton::clicked, this, [this, angle] { OnAngleStep(angle, -1); });
    return row;
}

void CPropPM::WriteAngles()
{
    for (const EAngle angle : {EAngle::Tilt, EAngle::Roll}) {
        // A page may have one angle, both or neither.
        if (m_angleEdits[int(angle)] == 0) continue;
        auto* edit = FindControlAs<QLineEdit>(this, m_angleEdits[int(angle)]);
        if (!edit) continue;
        const QSignalBlocker quiet(edit);
        edit->setText(FormatDegrees(angle == EAngle::Tilt ? m_project->GetProjectTilt() : m_project->GetProjectRoll()));
        // The blocked signals would otherwise leave a red mark from the old text in place.
        HighlightInvalidControl(edit);
    }
}

// Does not rewrite the field, which would disturb the user in the middle of a number.
void CPropPM::OnAngleEdited(EAngle angle)
{
    const double value = LeadingDouble(FindControlAs<QLineEdit>(this, m_angleEdits[int(angle)])->text());
    if (angle == EAngle::Tilt)
        m_project->SetProjectTilt(value);
    else
        m_project->SetProjectRoll(value);
    // Called after the project has the new angle, so an override can read it from there.
    OnAnglesChanged();
    MarkModified();
}

// Steps from the project's value, not from the text, and keeps within the angle's limit. The field
// is rewritten here because a button was used, not the keyboard.
void CPropPM::OnAngleStep(EAngle angle, int step)
{
    Vantor::CProject& project = *m_project;
    if (angle == EAngle::Tilt)
        project.SetProjectTilt(StepDegrees(project.GetProjectTilt(), step, AngleLimit(true)));
    else
        project.SetProjectRoll(StepDegrees(project.GetProjectRoll(), step, AngleLimit(false)));
    WriteAngles();
    OnAnglesChanged();
    MarkModified();
}

// Connects whichever shared controls the page has; a missing one is skipped, so each page can
// choose its own set.
void CPropPM::WireSharedControls()
{
    if (auto* edit = FindControlAs<QLineEdit>(this, kControlBlending)) {
        // Written before the signals are connected, so the first value is not taken for an edit.
        WriteBlendingText();
        connect(edit, &QLineEdit::textEdited, this, [this] { OnBlendingEdited(); });
        OnFocusLost(edit, [this] { WriteBlendingText(); });
        if (auto* upDown = FindControlAs<CUpDownCtrl>(this, kControlBlendingUpDown)) {
            upDown->SetBuddy(edit);
            upDown->SetRange(0, 100);
            upDown->SetStepRule(BlendingStep);
            // A step rewrites the text: that is an edit of the value too.
            connect(edit, &QLineEdit::textChanged, this, [this, edit] {
                // Typing sets the modified flag and is handled through textEdited, while setText
                // clears it. An unset flag therefore means a step of the arrows, and each change
                // is handled once.
                if (!edit->isModified()) OnBlendingEdited();
            });
        }
    }
    if (auto* button = FindControlAs<QPushButton>(this, kControlKeepDefaults))
        connect(button, &QPushButton::clicked, this, [this] { OnKeepDefaults(); });
    if (auto* button = FindControlAs<QPushButton>(this, kControlRestoreDefaults))
        connect(button, &QPushButton::clicked, this, [this] { OnRestoreDefaults(); });
    if (auto* button = FindControlAs<QPushButton>(this, kControlAutoStitchSettings))
        connect(button, &QPushButton::clicked, this, [this] { OnAutoStitchSettings(); });
    // Pairs a box with the project setter it drives. The handler copies the setter, because the
    // list entry is gone after the loop.
    struct SFlag {
        int id;
        void (Vantor::IProject::*set)(bool);
    };
    for (const SFlag flag : {SFlag{kControlAntiAliasing, &Vantor::IProject::SetAntiAliasing},
                             SFlag{kControlAutoCrop, &Vantor::IProject::SetAutoCrop},
                             SFlag{kControlAdjustColors, &Vantor::IProject::SetAdjustColors}})
        if (auto* box = FindControlAs<QCheckBox>(this, flag.id))
            connect(box, &QCheckBox::clicked, this, [this, set = flag.set](bool on) {
                (m_project.Get()->*set)(on);
                MarkModified();
            });
    // Last, and virtual: a derived page loads its own controls in the same pass.
    ReloadFromProject();
}

// setChecked does not emit clicked, so loading the boxes neither writes to the project nor marks
// the document.
void CPropPM::ReloadFromProject()
{
    const Vantor::CProject& project = *m_project;
    if (auto* box = FindControlAs<QCheckBox>(this, kControlAntiAliasing)) box->setChecked(project.GetAntiAliasing());
    if (auto* box = FindControlAs<QCheckBox>(this, kControlAutoCrop)) box->setChecked(project.GetAutoCrop());
    if (auto* box = FindControlAs<QCheckBox>(this, kControlAdjustColors)) box->setChecked(project.GetAdjustColors());
    WriteBlendingText();
}

void CPropPM::WriteBlendingText()
{
    auto* edit = FindControlAs<QLineEdit>(this, kControlBlending);
    if (!edit) return;
    const QSignalBlocker quiet(edit);
    // The project holds a fraction and the field a percentage: 0.5 shows as 50 and 0.755 as 75.
    edit->setText(QString::number(int(m_project->GetImageBlending() * 100))); // truncated
    HighlightInvalidControl(edit);
}

void CPropPM::OnBlendingEdited()
{
    if (!m_initialised) return;
    auto* edit = FindControlAs<QLineEdit>(this, kControlBlending);
    if (!edit) return;
    // The reverse of WriteBlendingText: 35 is stored as 0.35.
    m_project->SetImageBlending(LeadingInt(edit->text()) / 100.0);
    MarkModified();
}

// Saves the current options as the defaults; the document is not marked modified.
void CPropPM::OnKeepDefaults()
{
    m_project->SaveOptions();
}

void CPropPM::OnRestoreDefaults()
{
    // Must come before the two calls below, which save and show whatever the project holds.
    m_project->SetDefaults();
    m_project->SaveOptions(); // the built-in defaults become the stored ones too
    ReloadFromProject();
    MarkModified();
}

void CPropPM::OnAutoStitchSettings()
{
    const auto& make = GetPageDialogs().autoStitchSettings;
    // The dialog is optional: without its maker, or when the maker returns null, the click does
    // nothing.
    if (!make) return;
    if (std::unique_ptr<QDialog> dialog = make(*m_project, this)) GetUserInterface().ExecDialog(*dialog);
}
