// Owner of a loaded shared library handle (null when loading failed); frees it when destroyed.
#pragma once

#include "platform/dynlib/DynamicLibrary.h"

#include <utility>

namespace Vantor {

class CLoadedLibrary {
public:
    explicit CLoadedLibrary(Platform::LibraryHandle handle = nullptr) noexcept : m_handle(handle) {}
    CLoadedLibrary(CLoadedLibrary&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    CLoadedLibrary& operator=(CLoadedLibrary&& other) noexcept
    {
        if (this != &other) { Free(); m_handle = std::exchange(other.m_handle, nullptr); }
        return *this;
    }
    CLoadedLibrary(const CLoadedLibrary&) = delete;
    CLoadedLibrary& operator=(const CLoadedLibrary&) = delete;
    ~CLoadedLibrary() { Free(); }

    // Frees the handle; true when there was one and it was freed.
    bool Free() noexcept
    {
        if (!m_handle) return false;
        return Platform::FreeLibrary(std::exchange(m_handle, nullptr));
    }

    Platform::LibraryHandle Get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != nullptr; }

    void* Symbol(const char* name) const noexcept { return m_handle ? Platform::GetSymbol(m_handle, name) : nullptr; }

private:
    Platform::LibraryHandle m_handle;
};

} // namespace Vantor
