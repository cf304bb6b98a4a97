// A gate for tests that hold a worker thread: Wait blocks until Open is called (at once after it).
// Header-only; any thread may call either.
#pragma once

#include <condition_variable>
#include <mutex>

namespace Testing {

class CGate {
public:
    void Open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

} // namespace Testing
