#include "engine/foundation/WorkerThread.h"

#include <algorithm>
#include <mutex>

namespace Vantor {

CWorkerThread::CWorkerThread() : CTask("WorkerThread") {}

CWorkerThread::~CWorkerThread()
{
    Stop();
}

void CWorkerThread::AddTask(CTask* task)
{
    {
        CCriticalSectionGuard guard(m_lock);
        m_queue.emplace_back(task);
    }
    m_wake.notify_one();
}

bool CWorkerThread::RemoveTask(CTask* task)
{
    CSmartPtr<CTask> removed; // released after the lock is left
    CCriticalSectionGuard guard(m_lock);
    auto it = std::find_if(m_queue.begin(), m_queue.end(), [task](const CSmartPtr<CTask>& t) { return t.Get() == task; });
    if (it == m_queue.end()) return false;
    removed = std::move(*it);
    m_queue.erase(it);
    return true;
}

bool CWorkerThread::IsRunning()
{
    CCriticalSectionGuard guard(m_lock);
    return m_running;
}

size_t CWorkerThread::QueuedCount()
{
    CCriticalSectionGuard guard(m_lock);
    return m_queue.size();
}

void CWorkerThread::DropQueue()
{
    std::deque<CSmartPtr<CTask>> dropped;
    {
        CCriticalSectionGuard guard(m_lock);
        dropped.swap(m_queue);
    }
    // Released here, outside the lock: a task's destructor may do anything.
}

void CWorkerThread::DoRun()
{
    struct SLeave { // clears the running flag however the loop leaves
        CWorkerThread& self;
        ~SLeave()
        {
            self.DropQueue();
            {
                CCriticalSectionGuard guard(self.m_lock);
                self.m_running = false;
            }
            self.m_stopped.notify_all();
        }
    } leave{*this};

    {
        CCriticalSectionGuard guard(m_lock);
        m_loopThread = std::this_thread::get_id();
    }
    for (;;) {
        CSmartPtr<CTask> current;
        {
            std::unique_lock<std::recursive_mutex> lock(m_lock.Native());
            m_wake.wait(lock, [this] { return m_stopRequested || !m_queue.empty(); });
            if (m_stopRequested) return;
            current = std::move(m_queue.front());
            m_queue.pop_front();
        }
        current->Run();
    }
}

void CWorkerThread::Stop()
{
    {
        CCriticalSectionGuard guard(m_lock);
        if (m_stopRequested) return;
        m_stopRequested = true;
        if (!m_threadStarted) m_running = false; // no loop will ever clear it
    }
    m_wake.notify_all();
    {
        CCriticalSectionGuard guard(m_lock);
        if (m_loopThread == std::this_thread::get_id()) return; // waiting here would wait for ourselves
    }
    {
        std::unique_lock<std::recursive_mutex> lock(m_lock.Native());
        m_stopped.wait(lock, [this] { return !m_running; });
    }
    DropQueue(); // also what was added meanwhile
}

} // namespace Vantor
