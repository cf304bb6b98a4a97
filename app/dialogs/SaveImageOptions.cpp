/*
 * Answers each question about the save options with mask tests on the format's and compression's
 * tables; nothing is stored between calls. A caller joins the two channel flags into a layout,
 * asks which colour types are offered, chooses one, and passes that type to the check and
 * compression rules. Those rules give way to a fixed or empty answer once the chosen type differs
 * from the source's.
 */
#include "app/dialogs/SaveImageOptions.h"

using Vantor::CBitmapFileCompression;
using Vantor::CBitmapFileFormat;

uint32_t SaveChannelLayout(bool alpha, bool sixteenBits)
{
    return (alpha ? Vantor::kLayoutAlpha : Vantor::kLayoutNoAlpha) |
           (sixteenBits ? Vantor::kLayout16Bits : Vantor::kLayout8Bits);
}

bool CompressionSupports(const CBitmapFileCompression& compression, uint32_t layout, int32_t colourType)
{
    return (compression.GetLayoutColourTypes(layout) & uint32_t(colourType)) != 0;
}

uint32_t OfferedColourTypes(const CBitmapFileFormat& format, const CBitmapFileCompression& compression,
                            uint32_t layout, int32_t sourceType)
{
    if ((format.flags & Vantor::kFormatColourFromFirstLayer) || CompressionSupports(compression, layout, sourceType))
        return uint32_t(sourceType);
    return format.GetSupportedColourTypes();
}

// With 16 and 2 offered and 4 wanted, the walk records 16 as before and 2 as after, and 16 is
// returned. With only 2 and 1 offered, before stays 0 and the result is 2.
int32_t ChooseColourType(uint32_t offered, int32_t wanted)
{
    if (offered & uint32_t(wanted)) return wanted;
    int32_t before = 0;
    int32_t after = 0;
    bool passed = false;
    for (int32_t type : kColourTypeOrder) {
        // The wanted type marks its place in the order even when it is not offered, so this test
        // must come before the one that skips types.
        if (type == wanted) passed = true;
        else if (!(offered & uint32_t(type))) continue;
        else if (!passed) before = type;
        else if (after == 0) after = type;
    }
    if (!passed) return 0;
    return before != 0 ? before : after;
}

int32_t QualityMinimum(const CBitmapFileCompression& compression, int32_t colourType)
{
    const bool greyValue = colourType == Vantor::kColourTypeGrey || colourType == Vantor::kColourTypeBlackWhite;
    return greyValue ? compression.minimumQualityGrey : compression.minimumQualityColour;
}

namespace {

// A channel check: a choice when the layouts with its bit off and on both take the source's type;
// otherwise fixed to whether the layout with the bit on takes it.
SCheckState ChannelCheck(const CBitmapFileCompression& compression, uint32_t layoutOff, uint32_t layoutOn,
                         int32_t colourType, int32_t sourceType, bool wanted)
{
    const bool source = colourType == sourceType;
    const bool off = source && CompressionSupports(compression, layoutOff, sourceType);
    const bool on = source && CompressionSupports(compression, layoutOn, sourceType);
    // With one layout supported the tick shows which one; with neither, as for a type other than
    // the source's, the check is disabled and unticked. The user's wish counts only when both are
    // possible.
    return off && on ? SCheckState{true, wanted} : SCheckState{false, on};
}

} // namespace

SCheckState SixteenBitsCheck(const CBitmapFileCompression& compression, bool alpha, int32_t colourType,
                             int32_t sourceType, bool wanted)
{
    return ChannelCheck(compression, SaveChannelLayout(alpha, false), SaveChannelLayout(alpha, true), colourType,
                        sourceType, wanted);
}

SCheckState AlphaCheck(const CBitmapFileCompression& compression, bool sixteenBits, int32_t colourType,
                       int32_t sourceType, bool wanted)
{
    return ChannelCheck(compression, SaveChannelLayout(false, sixteenBits), SaveChannelLayout(true, sixteenBits),
                        colourType, sourceType, wanted);
}

std::vector<std::string> AllowedCompressions(const CBitmapFileFormat& format, uint32_t layout, int32_t colourType,
                                             int32_t sourceType)
{
    std::vector<std::string> names;
    if (colourType != sourceType) return names;
    for (const CBitmapFileCompression& compression : format.GetCompressions())
        if (CompressionSupports(compression, layout, sourceType)) names.emplace_back(compression.name);
    return names;
}
