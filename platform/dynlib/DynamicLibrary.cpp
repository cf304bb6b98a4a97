#include "platform/dynlib/DynamicLibrary.h"

#include "platform/sysinfo/Sanitizers.h"

#include <dlfcn.h>

namespace Platform {

namespace {
// Under AddressSanitizer a library stays mapped when it is freed: the leak check runs at exit and
// cannot follow pointers held by a library that is gone (a codec's static tables read as leaks).
#if QUILVANT_ASAN
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif

LibraryHandle Open(const char* path, std::string* error)
{
    LibraryHandle h = ::dlopen(path, RTLD_NOW | RTLD_LOCAL | kKeepMapped);
    if (!h && error) {
        const char* text = ::dlerror();
        *error = text ? text : "cannot load library";
    }
    return h;
}
} // namespace

LibraryHandle LoadLibraryByPath(const std::filesystem::path& path, std::string* error)
{
    if (!path.is_absolute()) {
        if (error) *error = "library path is not absolute: " + path.string();
        return nullptr;
    }
    return Open(path.c_str(), error);
}

LibraryHandle LoadSystemLibrary(const char* soname, std::string* error)
{
    // A bare soname without a slash is looked up by the dynamic loader in the system folders
    // (ld.so.cache and the default paths), not in the current folder.
    const std::string name = soname;
    if (name.find('/') != std::string::npos) return LoadLibraryByPath(name, error);
    return Open(soname, error);
}

bool FreeLibrary(LibraryHandle handle) noexcept
{
    return handle && ::dlclose(handle) == 0;
}

void* GetSymbol(LibraryHandle handle, const char* name) noexcept
{
    return handle ? ::dlsym(handle, name) : nullptr;
}

} // namespace Platform
