#include "app/desktop/FrameMessenger.h"

#include "app/desktop/MainFrame.h"

CFrameMessenger& CFrameMessenger::Instance()
{
    static CFrameMessenger messenger;
    return messenger;
}

void CFrameMessenger::SetFrame(CMainFrame* frame)
{
    m_frame = frame;
}

CMainFrame* CFrameMessenger::LiveFrame() const
{
    CMainFrame* frame = m_frame.data();
    return frame && !frame->IsGone() ? frame : nullptr;
}

void CFrameMessenger::PostProgressTimer(bool on)
{
    QMetaObject::invokeMethod(this, [this, on] {
        if (CMainFrame* frame = LiveFrame()) frame->OnProgressTimerMessage(on);
    }, Qt::QueuedConnection);
}

void CFrameMessenger::PostRefreshImageList()
{
    if (m_refreshWaiting.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] {
        m_refreshWaiting = false;
        if (CMainFrame* frame = LiveFrame()) frame->OnRefreshImageList();
    }, Qt::QueuedConnection);
}

void CFrameMessenger::PostTileMemoryRequest()
{
    QMetaObject::invokeMethod(this, [this] {
        if (CMainFrame* frame = LiveFrame()) frame->OnTileMemoryRequest();
    }, Qt::QueuedConnection);
}

void CFrameMessenger::ScheduledTileMemoryCallback()
{
    Instance().PostTileMemoryRequest();
}
