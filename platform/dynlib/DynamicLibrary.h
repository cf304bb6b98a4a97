// Loading shared libraries: always by an absolute path (the program's folder or a system library
// folder), never by a bare name searched in the current folder.
#pragma once

#include <filesystem>
#include <string>

namespace Platform {

using LibraryHandle = void*;

// Loads the library at an absolute path; null (and the loader's text in error) when it fails or the
// path is relative.
LibraryHandle LoadLibraryByPath(const std::filesystem::path& path, std::string* error = nullptr);

// Loads a system library by its versioned soname (e.g. "liblapack.so.3") from the system library
// folders only; null when it is not installed.
LibraryHandle LoadSystemLibrary(const char* soname, std::string* error = nullptr);

bool FreeLibrary(LibraryHandle handle) noexcept;
void* GetSymbol(LibraryHandle handle, const char* name) noexcept;

} // namespace Platform
