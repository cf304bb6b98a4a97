// The web view library of the HTML preview: loaded on the first control asked for, by its absolute
// path in the program's folder (tests name another), and kept loaded for the rest of the run (the
// web engine cannot be unloaded). Main thread only.
#pragma once

#include "app/desktop/HtmlBrowser.h"

#include <filesystem>

// The library's path: the program's folder + kHtmlBrowserLibraryName, unless a test set another.
std::filesystem::path GetHtmlBrowserLibraryPath();
// For tests: the library to load instead (an empty path restores the program's).
void SetHtmlBrowserLibraryPath(const std::filesystem::path& path);

// Makes controls through the library. When the library or its export is missing, or it refuses
// the interface version, the factory makes none (the reason goes once to standard error).
HtmlBrowserFactory LibraryHtmlBrowserFactory();
