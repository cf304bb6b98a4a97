// A queue-driven worker thread: runs queued tasks one after the other, first in first out.
//
// The owner constructs it, starts it with StartTaskThread and stops it with Stop, which waits for
// the running task and releases the queued ones unrun. Tasks run with no lock held, so a task may
// queue further tasks; those run after it, in the order added.
#pragma once

#include "engine/foundation/CriticalSection.h"
#include "engine/foundation/Task.h"

#include <condition_variable>
#include <deque>
#include <thread>

namespace Vantor {

class CWorkerThread : public CTask {
public:
    CWorkerThread();
    ~CWorkerThread() override;

    // Appends the task (the queue takes a reference) and wakes the loop.
    void AddTask(CTask* task);
    // Removes the first queued element holding this very task; false when it is not queued
    // (running, done, or never added).
    bool RemoveTask(CTask* task);
    // Stops the loop: waits until the running task has returned, then releases every queued task
    // unrun. Returns at once when stop was already requested or no thread was ever started. Called
    // by a task on the loop's own thread, it only asks: the loop ends when that task returns.
    void Stop();

    bool IsRunning();
    size_t QueuedCount();

protected:
    void DoRun() override;

private:
    void DropQueue();

    CCriticalSection m_lock; // guards the queue and both flags
    std::condition_variable_any m_wake;    // a task was queued or stop requested
    std::condition_variable_any m_stopped; // the loop has left
    std::deque<CSmartPtr<CTask>> m_queue;
    bool m_running = true;
    bool m_stopRequested = false;
    std::thread::id m_loopThread; // the thread running the loop, once it runs
};

} // namespace Vantor
