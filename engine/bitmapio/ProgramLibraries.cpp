// The program's registry and its libraries.
#include "engine/bitmapio/BitmapIOLeadToolsLibrary.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/psd/PsdLibrary.h"
#include "engine/bitmapio/quicktime/QuickTimeLibrary.h"
#include "engine/bitmapio/template/TemplateLibrary.h"
#include "engine/bitmapio/tiff/TiffLibrary.h"

#include <mutex>

namespace Vantor::BitmapIOInternal {

namespace {

// The image file libraries of the program in their order of registration; each accessor makes its
// library's single instance on first call. The registry sorts them by priority.
LibraryList ProgramLibraries()
{
    return {GetPsdLibrary(), GetQuickTimeLibrary(), GetLeadToolsLibrary(), GetTiffLibrary(), GetTemplateLibrary()};
}

CBitmapIOLibraryRegistry& Registry()
{
    // Lives until the end of the process, holding a reference on every library.
    static CBitmapIOLibraryRegistry registry;
    return registry;
}

std::once_flag g_registered;

} // namespace

void RegisterLibraries()
{
    // Two threads that come first at once: one registers, the other waits until it is done.
    std::call_once(g_registered, [] {
        for (CSmartPtr<CBitmapIOLibrary>& library : ProgramLibraries()) Registry().AddLibrary(std::move(library));
    });
}

void RegisterLibrary(CSmartPtr<CBitmapIOLibrary> library)
{
    RegisterLibraries();
    Registry().AddLibrary(std::move(library));
}

void UnregisterLibrary(const CBitmapIOLibrary* library)
{
    Registry().RemoveLibrary(library);
}

const CBitmapIOLibraryRegistry& GetRegistry()
{
    RegisterLibraries();
    return Registry();
}

CSmartPtr<CBitmapIOLibrary> FindLibraryByName(std::string_view name)
{
    return GetRegistry().FindLibraryByName(name);
}

CSmartPtr<CBitmapIOLibrary> FindLibraryForSave(const CBitmapFileSaveArguments& arguments)
{
    return GetRegistry().FindLibraryForSave(arguments);
}

const CBitmapFileFormat* FindFormat(std::string_view name)
{
    return GetRegistry().FindFormat(name);
}

std::vector<const CBitmapFileFormat*> CollectFormats()
{
    return GetRegistry().CollectFormats();
}

std::string BuildSaveFilter(const CBitmapFileSaveArguments& arguments)
{
    return GetRegistry().BuildSaveFilter(arguments);
}

std::string BuildOpenFilter(bool allFiles, int32_t& count)
{
    return GetRegistry().BuildOpenFilter(allFiles, count);
}

} // namespace Vantor::BitmapIOInternal
