// CFrameMessenger: the frame's posted messages as queued calls through an object that outlives
// every frame, so any thread may post at any time: a call that arrives when the frame is gone (or
// no frame is there) does nothing.
//   - progress timer on or off (from any thread);
//   - refresh of the image list: at most one waits at a time, further posts meanwhile are dropped;
//   - tile memory request, posted by TileSaveNotification on the tile saving thread.
#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>

class CMainFrame;

class CFrameMessenger : public QObject {
public:
    // The process's one, made on the user-interface thread by the first frame.
    static CFrameMessenger& Instance();

    void SetFrame(CMainFrame* frame);

    void PostProgressTimer(bool on);
    void PostRefreshImageList();
    void PostTileMemoryRequest();
    // The function the frame hands to the tile memory manager's notification.
    static void ScheduledTileMemoryCallback();

private:
    CFrameMessenger() = default;
    // The frame when it may still take messages; null otherwise. User-interface thread.
    CMainFrame* LiveFrame() const;

    QPointer<CMainFrame> m_frame;
    std::atomic<bool> m_refreshWaiting{false};
};
