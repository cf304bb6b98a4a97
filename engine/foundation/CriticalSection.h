// The engine's one lock type: a re-entrant mutex (its holder may lock it again) and its scoped guard.
// Not copyable; a class holding one that is copied gives the copy a new lock.
#pragma once

#include <mutex>

namespace Vantor {

class CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }

    // For std::condition_variable_any and std::unique_lock.
    std::recursive_mutex& Native() { return m_mutex; }

private:
    std::recursive_mutex m_mutex;
};

class CCriticalSectionGuard {
public:
    explicit CCriticalSectionGuard(CCriticalSection& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CCriticalSectionGuard() { m_lock.Unlock(); }
    CCriticalSectionGuard(const CCriticalSectionGuard&) = delete;
    CCriticalSectionGuard& operator=(const CCriticalSectionGuard&) = delete;

private:
    CCriticalSection& m_lock;
};

} // namespace Vantor
