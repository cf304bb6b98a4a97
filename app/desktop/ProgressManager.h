// CProgressManager: six progress channels between the threads that report progress and the status
// bar. Reports are queued on any thread (consecutive fractions coalesce); Poll, on the user-interface
// thread, delivers at most one event per channel, animates each bar towards its reported fraction,
// runs a bar to the end before a new text or the end of a task is shown, and hands task ends to the
// helper. The helper is reached only through IProgressManagerHelper.
//
// Locks: the helper lock (helper pointer, timer flag) is taken before the queue lock, never after.
// Calls into the helper from the user-interface thread (delivery, message pumping) are made with no
// lock held, so a worker reporting progress never waits for a modal box; worker-side calls (pane
// reservation, timer, thread question) hold the helper lock, so Shutdown cannot pass them.
// After Shutdown nothing is queued, delivered or called.
#pragma once

#include "app/desktop/ProgressEvent.h"
#include "app/desktop/ProgressManagerHelper.h"

#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/RefCount.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Milliseconds of a monotonic clock. The default counts from the first use in the process.
using ProgressClock = std::function<int64_t()>;
int64_t ProgressClockNow();

class CProgressManager : public Vantor::CRefCount {
public:
    static constexpr int kChannelCount = 6;

    struct CChannel {
        bool inUse = false;
        int pane = 0;
        int paneToRelease = 0;
        std::vector<CProgressEvent> queue;
        double shown = -1.0;
        double historyA = 0;
        double historyB = 0;
        int64_t lastStep = 0;
        int64_t nearFullSince = 0;

        // Queue lock held. The pane to deliver to and at most one event; false when the queue is empty.
        bool TakeNext(int64_t now, int& pane, CProgressEvent& event);
        // One animation step from the shown value towards e's target; out becomes that step.
        void Advance(int64_t now, CProgressEvent& out, CProgressEvent& e);
        void ResetBar();
    };

    explicit CProgressManager(IProgressManagerHelper* helper, ProgressClock clock = ProgressClockNow);
    ~CProgressManager() override;

    // A handler without a channel; it takes one on its first report.
    Vantor::CSmartPtr<Vantor::IProgressHandler> CreateProgressHandler();

    // The lowest free channel with an empty queue, marked in use; 0 when all six are busy.
    int AllocateChannel();
    void FreeChannel(int channel);
    // Reserves a status pane for a channel that has none.
    void AssignStatusPane(int channel);
    // The channel's pane is released once the events queued before have been delivered.
    void GiveUpStatusPane(int channel);

    void PostText(int channel, const char* text);
    void PostProgress(int channel, double fraction);
    // A cancelled project run (or a null task) drops what the channel still has queued.
    void PostEnd(int channel, Vantor::CTask* task);

    // User-interface thread: delivers; true when at least one event was delivered. False at once
    // when called from inside a poll.
    bool Poll();
    int CountQueuedEvents();
    void Shutdown();

private:
    void PostEvent(int channel, CProgressEvent event);
    void ClearChannel(int channel);
    void SetTimerRunning(bool run);
    void Dispatch(int pane, const CProgressEvent& event);
    IProgressManagerHelper* GetHelper();
    static bool IsChannel(int channel) { return channel >= 1 && channel <= kChannelCount; }

    std::recursive_mutex m_helperLock;
    IProgressManagerHelper* m_helper; // guarded by m_helperLock
    bool m_timerRunning = false;      // guarded by m_helperLock
    std::recursive_mutex m_queueLock;
    std::array<CChannel, kChannelCount> m_channels; // guarded by m_queueLock
    bool m_polling = false;           // user-interface thread only
    int64_t m_nextDirectPoll = 0;     // user-interface thread only
    std::atomic<bool> m_closed{false}; // written under both locks
    ProgressClock m_clock;
};
