// Intrusive reference counting for engine objects.
//
// CRefCount starts at 0; the first CSmartPtr (or AddRef) makes it 1 and the Release that brings it
// back to 0 deletes the object through its virtual destructor. Counts change only atomically, so an
// object may be taken on one thread and dropped on another. The count is never copied.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace Vantor {

inline int32_t AtomicIncrement(std::atomic<int32_t>& counter)
{
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

inline int32_t AtomicDecrement(std::atomic<int32_t>& counter)
{
    return counter.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

class CRefCount {
public:
    CRefCount() noexcept : m_count(0) {}
    CRefCount(const CRefCount&) noexcept : m_count(0) {}
    CRefCount& operator=(const CRefCount&) noexcept { return *this; } // keeps the target's own count
    virtual ~CRefCount() = default;

    void AddRef() const noexcept { AtomicIncrement(m_count); }

    // Returns the count after the decrement; the object is gone when it is 0.
    int32_t Release() const noexcept
    {
        int32_t left = AtomicDecrement(m_count);
        if (left == 0) delete this;
        return left;
    }

    int32_t GetRefCount() const noexcept { return m_count.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> m_count;
};

// Holds one reference to a CRefCount-derived object (or an interface deriving from it).
template <class T>
class CSmartPtr {
public:
    CSmartPtr() noexcept = default;
    CSmartPtr(std::nullptr_t) noexcept {}
    CSmartPtr(T* p) noexcept : m_p(p) { if (m_p) m_p->AddRef(); }
    CSmartPtr(const CSmartPtr& other) noexcept : CSmartPtr(other.m_p) {}
    CSmartPtr(CSmartPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U>
    CSmartPtr(const CSmartPtr<U>& other) noexcept : CSmartPtr(other.Get()) {}
    ~CSmartPtr() { if (m_p) m_p->Release(); }

    // The new object gains its reference before the old one loses its own, so "p = p->next" never
    // frees what it is about to take.
    CSmartPtr& operator=(T* p) noexcept
    {
        if (p == m_p) return *this;
        if (p) p->AddRef();
        T* old = std::exchange(m_p, p);
        if (old) old->Release();
        return *this;
    }
    CSmartPtr& operator=(const CSmartPtr& other) noexcept { return *this = other.m_p; }
    CSmartPtr& operator=(CSmartPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_p, std::exchange(other.m_p, nullptr));
            if (old) old->Release();
        }
        return *this;
    }

    void Reset() noexcept
    {
        if (T* old = std::exchange(m_p, nullptr)) old->Release();
    }

    bool operator!() const noexcept { return m_p == nullptr; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    T* Get() const noexcept { return m_p; }
    operator T*() const noexcept { return m_p; }

private:
    T* m_p = nullptr;
};

// Makes a new counted object and holds it.
template <class T, class... Args>
CSmartPtr<T> MakeCounted(Args&&... args)
{
    return CSmartPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace Vantor
