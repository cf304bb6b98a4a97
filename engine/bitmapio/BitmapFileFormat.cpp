#include "engine/bitmapio/BitmapFileFormat.h"

#include "engine/bitmapio/BitmapIOText.h"
#include "engine/foundation/Messages.h"

namespace Vantor {

uint32_t CBitmapFileCompression::GetLayoutColourTypes(uint32_t layout) const
{
    const struct {
        uint32_t bits;
        uint32_t mask;
    } layouts[] = {
        {kLayout8Bits | kLayoutNoAlpha, colourTypes8},
        {kLayout8Bits | kLayoutAlpha, colourTypes8Alpha},
        {kLayout16Bits | kLayoutNoAlpha, colourTypes16},
        {kLayout16Bits | kLayoutAlpha, colourTypes16Alpha},
    };
    uint32_t result = 0;
    for (const auto& l : layouts)
        if ((l.bits & layout) == layout) result |= l.mask;
    return result;
}

bool CBitmapFileFormat::MatchesName(std::string_view text) const
{
    using BitmapIOInternal::EqualsNoCase;
    return (name && EqualsNoCase(name, text)) || (alias && EqualsNoCase(alias, text));
}

uint32_t CBitmapFileFormat::GetSupportedColourTypes() const
{
    uint32_t result = 0;
    for (const CBitmapFileCompression& c : GetCompressions())
        result |= c.colourTypes8 | c.colourTypes8Alpha | c.colourTypes16 | c.colourTypes16Alpha;
    return result;
}

std::string CBitmapFileFormat::GetDescription() const
{
    if (formatTemplate) return formatTemplate->GetDescription();
    std::string text;
    LoadMessage(text, int32_t(saveFilterId));
    return text;
}

} // namespace Vantor
