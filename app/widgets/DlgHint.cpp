/*
 * Turns focus changes and clicks into the text of a hint panel. A notification is looked up in the
 * entry table, mapped to an action by the entry's kind, and ends in ShowEntry, which records the
 * current entry and either fills the panel at once or queues OnHide. OnHide runs later from the
 * event loop and goes by the entry that is current then. The queued calls use m_queue as their
 * context, so they are dropped when it is destroyed.
 */
#include "app/widgets/DlgHint.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/ControlId.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>

CDlgHint::CDlgHint(QWidget* dialog) : m_dialog(dialog), m_queue(std::make_unique<QObject>()) {}

CDlgHint::~CDlgHint() = default;

const SHintEntry* CDlgHint::FindEntry(int controlId) const
{
    // The front of an empty span may not be read, so this test comes first.
    if (m_entries.empty()) return nullptr;
    if (controlId == 0) return m_entries.front().controlId == 0 ? &m_entries.front() : nullptr;
    for (const SHintEntry& entry : m_entries)
        if (entry.controlId == controlId) return &entry;
    return nullptr;
}

CDlgHint::EAction CDlgHint::NotificationAction(int kind, EControlNotification code)
{
    switch (kind) {
    case kHintButton:
        // A button shows its hint on a click as well as on focus; the other kinds ignore clicks.
        return code == EControlNotification::KillFocus ? kShowDefault : kShowEntry;
    case kHintEdit:
    case kHintListBox:
    case kHintComboBox:
        if (code == EControlNotification::SetFocus) return kShowEntry;
        return code == EControlNotification::KillFocus ? kShowDefault : kNothing;
    default:
        return kNothing;
    }
}

void CDlgHint::OnNotification(int controlId, EControlNotification code)
{
    // Id 0 stands for the default entry, so a notification that carries it is dropped instead of
    // matching that entry.
    const SHintEntry* entry = controlId != 0 ? FindEntry(controlId) : nullptr;
    if (!entry) return;
    switch (NotificationAction(entry->kind, code)) {
    case kShowEntry: ShowEntry(entry); break;
    case kShowDefault: ShowEntry(FindEntry(0)); break;
    case kNothing: break;
    }
}

void CDlgHint::ShowEntry(const SHintEntry* entry)
{
    // Recorded before the panel is looked for, so the current entry is right even without a text
    // control, and a hide already queued sees the newest entry.
    m_current = entry;
    if (!FindControl(m_dialog, kHintTextControl)) return;
    if (entry && entry->controlId != 0 && entry->stringId != 0) {
        const QString text = LoadResourceString(entry->stringId);
        SetPanel(&text);
    } else {
        RequestHide();
    }
}

void CDlgHint::ShowForFocus()
{
    const SHintEntry* entry = nullptr;
    if (m_dialog)
        if (QWidget* control = ControlContaining(m_dialog, QApplication::focusWidget()))
            entry = FindEntry(GetControlId(control));
    ShowEntry(entry ? entry : FindEntry(0));
}

void CDlgHint::RequestShowForFocus()
{
    // Unlike RequestHide, this does not merge calls: two calls run ShowForFocus twice.
    QTimer::singleShot(0, m_queue.get(), [this] { ShowForFocus(); });
}

void CDlgHint::RequestHide()
{
    if (m_hidePending) return;
    m_hidePending = true;
    QTimer::singleShot(0, m_queue.get(), [this] {
        // Cleared before OnHide runs, so that a request made from then on is queued again.
        m_hidePending = false;
        OnHide();
    });
}

void CDlgHint::OnHide()
{
    if (m_current && m_current->controlId != 0) return;
    if (m_current && m_current->stringId != 0) {
        const QString text = LoadResourceString(m_current->stringId);
        SetPanel(&text);
    } else {
        SetPanel(nullptr);
    }
}

void CDlgHint::SetPanel(const QString* text)
{
    auto* label = FindControlAs<QLabel>(m_dialog, kHintTextControl);
    QWidget* icon = FindControl(m_dialog, kHintIconControl);
    // A null text hides both controls but leaves the old text in the label.
    if (label && text) label->setText(*text);
    for (QWidget* control : {static_cast<QWidget*>(label), icon})
        if (control) control->setVisible(text != nullptr);
}

QWidget* CreateHintPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(panel);
    SetControlId(icon, kHintIconControl);
    const int side = panel->style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(panel->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(panel);
    SetControlId(text, kHintTextControl);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines of text are reserved, so a longer hint does not move the controls above.
    text->setMinimumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    // With its width hint ignored, a long text wraps to the width the layout gives instead of
    // widening the dialog.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    for (QWidget* control : {static_cast<QWidget*>(icon), static_cast<QWidget*>(text)}) {
        QSizePolicy policy = control->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        control->setSizePolicy(policy);
        control->hide();
    }
    layout->addWidget(icon);
    layout->addWidget(text, 1);
    return panel;
}
