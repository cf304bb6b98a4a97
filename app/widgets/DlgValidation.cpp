/*
 * Checks the controls of a dialog, marks invalid input in red as it changes and feeds the hint
 * panel. SetValidatedControls sets which ids are checked and in what order; InitDialog then
 * connects the focus, click and text signals, all with m_hooks as their context. The live marking
 * and ValidateAll both rely on the virtual ValidateControl, but only ValidateAll passes it a
 * message to fill. Controls need to exist and carry their ids before InitDialog runs, as it hooks
 * only those it finds.
 */
#include "app/widgets/DlgValidation.h"

#include "app/services/UserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/FieldChecks.h"
#include "app/widgets/RedText.h"
#include "engine/foundation/Messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace {

void SetMessage(QString* message, const std::string& text)
{
    // Callers that want only the verdict pass null.
    if (message) *message = QString::fromStdString(text);
}

} // namespace

CDlgValidation::CDlgValidation(QWidget* dialog)
    : m_dialog(dialog), m_hint(dialog), m_hooks(std::make_unique<QObject>())
{
}

CDlgValidation::~CDlgValidation() = default;

void CDlgValidation::SetValidatedControls(std::span<const int> ids)
{
    // A set loses the given sequence, so the vector keeps it for ValidateAll, where it decides
    // which failure is reported first.
    m_validated = std::set<int>(ids.begin(), ids.end());
    m_order.assign(ids.begin(), ids.end());
}

bool CDlgValidation::ValidateAll()
{
    QString message;
    for (int id : m_order) {
        QWidget* control = FindControl(m_dialog, id);
        // A disabled control is skipped, so its content cannot keep the dialog open.
        if (!control || !control->isEnabled()) continue;
        if (ValidateControl(id, control, &message)) continue;
        OnValidationFailed();
        SMessageBox box;
        box.text = message;
        box.icon = EBoxIcon::Warning;
        GetUserInterface().MessageBox(box);
        control->setFocus(Qt::OtherFocusReason);
        SelectAllText(control);
        return false;
    }
    return true;
}

bool CDlgValidation::ValidateControl(int, QWidget*, QString*)
{
    // Without an override, every control passes.
    return true;
}

void CDlgValidation::HighlightInvalidControl(QWidget* control)
{
    if (!control) return;
    const int id = GetControlId(control);
    // The message pointer is null here, so an override must accept null. It also runs at each text
    // change and should show nothing itself.
    const bool invalid = IsValidatedControl(id) && !ValidateControl(id, control, nullptr);
    ShowRedText(control, invalid, {QPalette::Text});
}

bool CDlgValidation::IsShownInvalid(const QWidget* control)
{
    return ShowsRedText(control, QPalette::Text);
}

void CDlgValidation::EnableControls(bool enable, std::span<const int> ids)
{
    for (int id : ids)
        if (QWidget* control = FindControl(m_dialog, id)) control->setEnabled(enable);
}

void CDlgValidation::ShowControls(bool show, std::span<const int> ids)
{
    for (int id : ids)
        if (QWidget* control = FindControl(m_dialog, id)) control->setVisible(show);
}

void CDlgValidation::InitDialog()
{
    if (!m_dialog) return;
    // Destroying the old context object drops its connections; otherwise a second call would
    // deliver each notification twice.
    m_hooks = std::make_unique<QObject>(); // a second call hooks afresh
    QObject::connect(qApp, &QApplication::focusChanged, m_hooks.get(), [this](QWidget* old, QWidget* now) {
        // The signal covers the whole application, so both widgets are first mapped to controls of
        // this dialog.
        QWidget* left = ControlContaining(m_dialog, old);
        QWidget* entered = ControlContaining(m_dialog, now);
        // Focus that moves within one control changes no hint.
        if (left == entered) return;
        // The loss must be reported before the gain: it makes the default entry current, and the
        // entered control's entry then replaces it. The other way round, the new hint would be
        // lost.
        if (left) m_hint.OnNotification(GetControlId(left), EControlNotification::KillFocus);
        if (entered) m_hint.OnNotification(GetControlId(entered), EControlNotification::SetFocus);
    });
    // Controls created after this loop get no click or text hook until InitDialog is called again.
    for (QWidget* control : m_dialog->findChildren<QWidget*>())
        if (GetControlId(control) != 0) HookControl(control);
    // Queued because the dialog may not be shown yet, and so may have no focused control.
    m_hint.RequestShowForFocus();
}

void CDlgValidation::HookControl(QWidget* control)
{
    const int id = GetControlId(control);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QObject::connect(button, &QAbstractButton::clicked, m_hooks.get(),
                         [this, id] { m_hint.OnNotification(id, EControlNotification::Clicked); });
    // The id is read and tested at each change, not captured when the hook is made.
    auto repaint = [this, control] {
        if (IsValidatedControl(GetControlId(control))) HighlightInvalidControl(control);
    };
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        QObject::connect(edit, &QLineEdit::textChanged, m_hooks.get(), repaint);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        QObject::connect(combo, &QComboBox::editTextChanged, m_hooks.get(), repaint);
    // Marks content that is already invalid before the first edit.
    if (IsValidatedControl(id)) HighlightInvalidControl(control);
}

bool CDlgValidation::CheckNotEmpty(const QWidget* control, QString* text, QString* message, int messageId)
{
    // Only the first kTextFieldLength characters are checked and returned; anything beyond is
    // ignored.
    const QString content = GetControlText(control).left(kTextFieldLength);
    // Stored before the check, so the caller gets the text even when it fails.
    if (text) *text = content;
    if (CheckNotEmptyText(content)) return true;
    std::string failure;
    // Formatting is skipped when no message is wanted; a messageId of 0 selects the default text.
    if (message) Vantor::FormatMessageText(failure, messageId != 0 ? messageId : kMessageNotEmpty);
    SetMessage(message, failure);
    return false;
}

bool CDlgValidation::CheckDoubleRange(const QWidget* control, double* value, double minimum, double maximum,
                                      QString* message, int messageId)
{
    if (CheckDoubleText(GetControlText(control), minimum, maximum, value)) return true;
    std::string failure;
    // A caller's own message also receives the limits, minimum first, so its placeholders must
    // suit two doubles.
    if (message) Vantor::FormatMessageText(failure, messageId != 0 ? messageId : kMessageDoubleRange, minimum, maximum);
    SetMessage(message, failure);
    return false;
}

bool CDlgValidation::CheckIntRange(const QWidget* control, int* value, int minimum, int maximum, QString* message,
                                   int messageId)
{
    if (CheckIntText(GetControlText(control), minimum, maximum, value)) return true;
    std::string failure;
    // Here the two arguments are integers, so a message written for CheckDoubleRange may not fit.
    if (message) Vantor::FormatMessageText(failure, messageId != 0 ? messageId : kMessageIntRange, minimum, maximum);
    SetMessage(message, failure);
    return false;
}

bool CDlgValidation::CheckEmailAddress(const QWidget* control, QString* text, QString* message, int messageId)
{
    // Cut to the same length as in CheckNotEmpty, so an address is judged by what the caller
    // receives.
    const QString content = GetControlText(control).left(kTextFieldLength);
    if (text) *text = content;
    if (CheckEmailText(content)) return true;
    std::string failure;
    if (message) Vantor::FormatMessageText(failure, messageId != 0 ? messageId : kMessageEmailAddress);
    SetMessage(message, failure);
    return false;
}
