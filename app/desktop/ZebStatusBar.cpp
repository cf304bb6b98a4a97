/*
 * Manages a fixed table of six slots, each tying a permanent frame to an optional progress control
 * or label. AllocatePane marks a slot as taken, EnsurePaneCreated makes its widget once the call
 * comes from the bar's own thread, and the setters store values in the slot and pass them to the
 * widget. ReleasePane returns the slot to its initial state but keeps the frame. The table is
 * guarded by m_lock, because reservations may come from worker threads.
 */
#include "app/desktop/ZebStatusBar.h"

#include "app/widgets/TextProgressCtrl.h"

#include "engine/foundation/Messages.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QThread>

#include <algorithm>
#include <string>

namespace {

constexpr int kDefaultWidthMessage = 10110;

} // namespace

CZebStatusBar::CZebStatusBar(QWidget* parent) : QStatusBar(parent)
{
    for (int pane = 1; pane <= kPaneCount; ++pane) {
        SSlot& slot = m_slots[pane - 1];
        slot.frame = new QFrame(this);
        // Pane 1 gets the id 59144 and pane 6 gets 59149, both in the object name and in the
        // property.
        slot.frame->setObjectName(QString("pane%1").arg(kFirstPaneId - 1 + pane));
        slot.frame->setProperty("paneId", kFirstPaneId - 1 + pane);
        auto* layout = new QHBoxLayout(slot.frame);
        layout->setContentsMargins(0, 0, 0, 0);
        addPermanentWidget(slot.frame);
        HidePane(slot);
    }
    SetIndicatorList();
}

CZebStatusBar::~CZebStatusBar() = default; // the frames own the controls

void CZebStatusBar::SetIndicatorList()
{
    std::string text;
    Vantor::LoadMessage(text, kDefaultWidthMessage);
    // The message serves only as a measuring sample, and the result is at least 10 pixels. Panes
    // that already have their default width keep it.
    m_defaultPaneWidth = std::max(10, QFontMetrics(font()).horizontalAdvance(QString::fromStdString(text)));
}

bool CZebStatusBar::IsOwnThread() const { return QThread::currentThread() == thread(); }

int CZebStatusBar::AllocatePane(int kind)
{
    std::lock_guard lock(m_lock);
    // Searches from the right: with all panes free the first reservation gets 6 and the next one
    // 5.
    for (int pane = kPaneCount; pane >= 1; --pane) {
        SSlot& slot = m_slots[pane - 1];
        if (slot.kind == kFree) {
            slot.kind = kind;
            // On a worker thread this makes nothing; the slot is only reserved, and the widget
            // follows with the first SetPaneText or SetPaneProgress on the bar's thread.
            EnsurePaneCreated(slot);
            return pane;
        }
    }
    return 0;
}

void CZebStatusBar::EnsurePaneCreated(SSlot& slot)
{
    // Qt widgets must be created on the thread of their parent, so a call from elsewhere leaves
    // created false and a later call tries again.
    if (slot.created || !IsOwnThread()) return;
    if (slot.kind == kProgressPane) {
        slot.control = new CTextProgressCtrl(slot.frame);
        slot.control->setFont(font());
        slot.control->SetText(slot.text);
        slot.control->SetPos(slot.fraction);
        slot.frame->layout()->addWidget(slot.control);
    } else {
        slot.label = new QLabel(slot.text, slot.frame);
        slot.frame->layout()->addWidget(slot.label);
    }
    slot.created = true;
}

void CZebStatusBar::ShowPane(SSlot& slot, int width)
{
    slot.frame->setFrameStyle(slot.kind == kTextPane ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    slot.frame->setFixedWidth(width);
    slot.frame->show();
}

void CZebStatusBar::HidePane(SSlot& slot)
{
    slot.frame->setFrameStyle(QFrame::NoFrame);
    slot.frame->setFixedWidth(0);
    slot.frame->setEnabled(false);
    slot.frame->hide();
}

void CZebStatusBar::SetPaneText(int pane, const QString& text, bool fitToText)
{
    if (!IsPane(pane)) return;
    std::lock_guard lock(m_lock);
    SSlot& slot = m_slots[pane - 1];
    EnsurePaneCreated(slot);
    int width = 0;
    if (fitToText) {
        // Only a text pane has a sunken border, so only its width needs room for the frame and 3
        // pixels on each side.
        const int margins = slot.kind == kTextPane ? 2 * (slot.frame->frameWidth() + 3) : 0;
        width = QFontMetrics(font()).horizontalAdvance(text) + margins;
    } else if (slot.width == 0) {
        // The default width is remembered in the slot, so later calls without fitting leave width
        // at 0 and skip the resizing below. A fitted width is not remembered.
        width = slot.width = m_defaultPaneWidth;
    }
    if (width != 0) {
        slot.frame->setEnabled(true);
        ShowPane(slot, width);
    }
    slot.text = text;
    if (slot.control) slot.control->SetText(text);
    if (slot.label) slot.label->setText(text);
}

void CZebStatusBar::SetPaneProgress(int pane, double fraction)
{
    if (!IsPane(pane)) return;
    std::lock_guard lock(m_lock);
    SSlot& slot = m_slots[pane - 1];
    EnsurePaneCreated(slot);
    slot.fraction = fraction;
    if (slot.control) slot.control->SetPos(fraction);
}

void CZebStatusBar::ReleasePane(int pane)
{
    if (!IsPane(pane)) return;
    std::lock_guard lock(m_lock);
    SSlot& slot = m_slots[pane - 1];
    // The widgets go before the slot is reset, as the reset clears the only pointers to them kept
    // here. Deleting a null pointer does nothing, so a pane reserved but never given a widget can
    // be released too.
    delete slot.control;
    delete slot.label;
    // The frame is made once in the constructor and stays in the bar's layout, so its pointer must
    // survive the reset for the next reservation.
    QFrame* frame = slot.frame;
    slot = SSlot();
    slot.frame = frame;
    HidePane(slot);
}

int CZebStatusBar::GetPaneKind(int pane)
{
    if (!IsPane(pane)) return kFree;
    std::lock_guard lock(m_lock);
    return m_slots[pane - 1].kind;
}

CTextProgressCtrl* CZebStatusBar::GetPaneControl(int pane)
{
    if (!IsPane(pane)) return nullptr;
    std::lock_guard lock(m_lock);
    return m_slots[pane - 1].control;
}

QLabel* CZebStatusBar::GetPaneLabel(int pane)
{
    if (!IsPane(pane)) return nullptr;
    std::lock_guard lock(m_lock);
    return m_slots[pane - 1].label;
}

QFrame* CZebStatusBar::GetPaneFrame(int pane)
{
    return IsPane(pane) ? m_slots[pane - 1].frame : nullptr;
}
