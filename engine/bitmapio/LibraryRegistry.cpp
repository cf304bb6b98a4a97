/*
 * Keeps the libraries sorted at insertion, so that every look-up is a plain scan from the front in
 * which the first match wins.
 */
#include "engine/bitmapio/LibraryRegistry.h"

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapIOText.h"

#include <algorithm>

namespace Vantor::BitmapIOInternal {

void CBitmapIOLibraryRegistry::AddLibrary(CSmartPtr<CBitmapIOLibrary> library)
{
    if (!library) return;
    // The priority is read once, before the pointer is moved into the list; a library that changed
    // it later would keep its place.
    const int32_t priority = library->GetPriority();
    const auto position = std::find_if(m_libraries.begin(), m_libraries.end(),
                                       [&](const auto& registered) { return registered->GetPriority() > priority; });
    // With priorities 10, 20 and 30 registered, another 20 goes in before the 30. When no greater
    // priority exists, the position is the end.
    m_libraries.insert(position, std::move(library));
}

void CBitmapIOLibraryRegistry::RemoveLibrary(const CBitmapIOLibrary* library)
{
    // Compares identity, not names. A null argument removes nothing, since null libraries are not
    // added.
    std::erase_if(m_libraries, [&](const auto& registered) { return registered.Get() == library; });
}

CSmartPtr<CBitmapIOLibrary> CBitmapIOLibraryRegistry::FindLibraryByName(std::string_view name) const
{
    for (const auto& library : m_libraries)
        if (EqualsNoCase(library->GetName(), name)) return library;
    return nullptr;
}

CSmartPtr<CBitmapIOLibrary> CBitmapIOLibraryRegistry::FindLibraryForSave(const CBitmapFileSaveArguments& arguments) const
{
    for (const auto& library : m_libraries)
        if (library->AcceptsSaveArguments(arguments)) return library;
    return nullptr;
}

const CBitmapFileFormat* CBitmapIOLibraryRegistry::FindFormat(std::string_view name) const
{
    for (const auto& library : m_libraries)
        if (const CBitmapFileFormat* format = library->FindOwnFormat(name)) return format;
    return nullptr;
}

std::vector<const CBitmapFileFormat*> CBitmapIOLibraryRegistry::CollectFormats() const
{
    std::vector<const CBitmapFileFormat*> formats;
    // Null table entries are skipped; a format announced by two libraries appears twice.
    for (const auto& library : m_libraries)
        for (const CBitmapFileFormat* format : library->GetFormats())
            if (format) formats.push_back(format);
    return formats;
}

} // namespace Vantor::BitmapIOInternal
