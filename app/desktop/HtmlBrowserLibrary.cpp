#include "app/desktop/HtmlBrowserLibrary.h"

#include "engine/foundation/files/PathName.h"
#include "platform/dynlib/DynamicLibrary.h"

#include <cstdio>
#include <string>

namespace {

std::filesystem::path& PathOverride()
{
    static std::filesystem::path path;
    return path;
}

// The export of the library, loaded on the first call; null when it cannot be had.
HtmlBrowserExport LoadedExport()
{
    static bool tried = false;
    static HtmlBrowserExport made = nullptr;
    if (tried) return made;
    tried = true;
    const std::filesystem::path path = GetHtmlBrowserLibraryPath();
    std::string error;
    // Never freed: the web engine's threads and handlers live until the process ends.
    Platform::LibraryHandle library = Platform::LoadLibraryByPath(path, &error);
    if (library) made = reinterpret_cast<HtmlBrowserExport>(Platform::GetSymbol(library, kHtmlBrowserExportName));
    if (!made)
        std::fprintf(stderr, "HTML preview: %s: %s\n", path.c_str(),
                     library ? "the library has no browser control" : error.c_str());
    return made;
}

} // namespace

std::filesystem::path GetHtmlBrowserLibraryPath()
{
    if (!PathOverride().empty()) return PathOverride();
    return std::filesystem::path(Vantor::GetExecutablePath()).parent_path() / kHtmlBrowserLibraryName;
}

void SetHtmlBrowserLibraryPath(const std::filesystem::path& path)
{
    PathOverride() = path;
}

HtmlBrowserFactory LibraryHtmlBrowserFactory()
{
    return [](QWidget* parent, HtmlLinkHandler followLink) -> IHtmlBrowser* {
        const HtmlBrowserExport make = LoadedExport();
        return make ? make(kHtmlBrowserInterfaceVersion, parent, &followLink) : nullptr;
    };
}
