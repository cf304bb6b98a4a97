#include "platform/lapack/Lapack.h"

#include "platform/dynlib/DynamicLibrary.h"

#include <mutex>

namespace Platform {

namespace {

struct SLapackState {
    std::mutex lock;
    LibraryHandle handle = nullptr;
    bool lookedUp = false;
    DgesvRoutine* dgesv = nullptr;

    SLapackState() : handle(LoadSystemLibrary(kLapackSoname)) {}
    ~SLapackState() { FreeLibrary(handle); }
};

SLapackState& State()
{
    static SLapackState state;
    return state;
}

// Loads the library before main runs, as the solver's users expect it there from the start.
[[maybe_unused]] const bool g_loadedAtStart = (State(), true);

} // namespace

bool IsLapackLoaded()
{
    SLapackState& s = State();
    std::lock_guard guard(s.lock);
    return s.handle != nullptr;
}

DgesvRoutine* GetLapackDgesv()
{
    SLapackState& s = State();
    std::lock_guard guard(s.lock);
    if (!s.lookedUp) {
        s.dgesv = reinterpret_cast<DgesvRoutine*>(GetSymbol(s.handle, "dgesv_"));
        s.lookedUp = true;
    }
    return s.dgesv;
}

CLapackOverride::CLapackOverride(const char* soname)
{
    SLapackState& s = State();
    LibraryHandle replacement = soname ? LoadSystemLibrary(soname) : nullptr;
    std::lock_guard guard(s.lock);
    m_savedHandle = s.handle;
    m_savedLookedUp = s.lookedUp;
    m_savedDgesv = s.dgesv;
    s.handle = replacement;
    s.lookedUp = false;
    s.dgesv = nullptr;
}

CLapackOverride::~CLapackOverride()
{
    SLapackState& s = State();
    LibraryHandle replacement;
    {
        std::lock_guard guard(s.lock);
        replacement = s.handle;
        s.handle = m_savedHandle;
        s.lookedUp = m_savedLookedUp;
        s.dgesv = m_savedDgesv;
    }
    FreeLibrary(replacement);
}

} // namespace Platform
