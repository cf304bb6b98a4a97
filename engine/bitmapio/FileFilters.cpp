// The filter texts of the open and save dialogs, built from the registry's formats.
#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/LeadToolsFormats.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/foundation/Messages.h"

#include <algorithm>

namespace Vantor::BitmapIOInternal {

namespace {

// Nothing is put between the entries, so each must bring its own separators. The tail is added
// after sorting and so stays last whatever its text; with no entries and no tail the result is a
// lone "|".
std::string JoinSorted(std::vector<std::string> entries, const std::string& tail)
{
    std::sort(entries.begin(), entries.end()); // as byte strings
    std::string text;
    for (const std::string& entry : entries) text += entry;
    return text + tail + "|";
}

// The raster writer has a save entry for the format (template formats borrow an inner name).
bool RasterWriterWrites(const CBitmapFileFormat& format)
{
    if (format.formatTemplate || (format.flags & kFormatWritesHtml)) return false;
    const auto entries = GetLeadToolsSaveFormats();
    return std::any_of(entries.begin(), entries.end(),
                       [&format](const SLeadToolsSaveFormat& entry) { return format.MatchesName(entry.format); });
}

} // namespace

bool IsColourTypeSupported(uint32_t supportedTypes, int32_t colourType)
{
    // One shared bit is enough. A format whose mask is 0x10 alone passes for true colour (0x10 &
    // 0x1F is 0x10) but fails for the other colour types (0x10 & 0x0F is 0).
    const uint32_t needed = colourType == kColourTypeTrueColour ? 0x1F : 0x0F;
    return (supportedTypes & needed) != 0;
}

std::string CBitmapIOLibraryRegistry::BuildSaveFilter(const CBitmapFileSaveArguments& arguments) const
{
    // Layered formats are offered only from two layers on; a missing layer set counts as none.
    const bool severalLayers = arguments.layers && arguments.layers->layers.size() > 1;
    std::vector<std::string> entries;
    for (const CBitmapFileFormat* format : CollectFormats()) {
        if (format->saveFilterId == 0) continue;
        if (!IsColourTypeSupported(format->GetSupportedColourTypes(), arguments.colourType)) continue;
        if ((format->flags & kFormatLayered) && !severalLayers) continue;
        // One usage bit in common is enough; a usage of 0 leaves every format out, and the filter
        // is then just "|".
        if ((format->usageMask & arguments.usage) == 0) continue;
        if ((arguments.dialogOptions & kSaveDialogRasterFormatsOnly) && !RasterWriterWrites(*format)) continue;
        entries.push_back(format->GetDescription());
    }
    return JoinSorted(std::move(entries), std::string());
}

std::string CBitmapIOLibraryRegistry::BuildOpenFilter(bool allFiles, int32_t& count) const
{
    std::vector<std::string> entries;
    for (const CBitmapFileFormat* format : CollectFormats()) {
        if ((format->flags & kFormatNotInOpenFilter) || format->openFilterId == 0) continue;
        std::string text;
        if (LoadMessage(text, int32_t(format->openFilterId))) entries.push_back(std::move(text));
    }
    // Taken before the all-files entry is joined, so the count covers only the formats whose text
    // was loaded.
    count = int32_t(entries.size());
    std::string allFilesEntry;
    if (allFiles) LoadMessage(allFilesEntry, kMessageAllFilesFilter);
    return JoinSorted(std::move(entries), allFilesEntry);
}

} // namespace Vantor::BitmapIOInternal
