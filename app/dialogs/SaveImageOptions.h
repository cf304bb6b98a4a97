// The rules of the save-image-as dialog's options, apart from any widget: which colour types a
// format and compression offer for the channel layout, which one is chosen for the wanted one, the
// quality minimum, the states of the 16-bit and alpha checks and the compressions allowed.
//
// The source's own type is the colour type the image has (grey 8 for grey images, true colour 16
// otherwise): a compression "supports" a layout when its mask for that layout holds that type.
#pragma once

#include "engine/bitmapio/BitmapFileFormat.h"

#include <cstdint>
#include <string>
#include <vector>

// The channel layout of the flags: kLayoutAlpha or kLayoutNoAlpha joined with kLayout16Bits or
// kLayout8Bits.
uint32_t SaveChannelLayout(bool alpha, bool sixteenBits);

// The compression's mask for every layout that holds all bits of the layout has the type.
bool CompressionSupports(const Vantor::CBitmapFileCompression& compression, uint32_t layout, int32_t colourType);

// The colour types offered (a mask): a format whose colour type follows the image offers the
// source's type alone; otherwise the source's type alone when the compression supports it in the
// layout, else every type of the format's compressions.
uint32_t OfferedColourTypes(const Vantor::CBitmapFileFormat& format, const Vantor::CBitmapFileCompression& compression,
                            uint32_t layout, int32_t sourceType);

// The colour types in the order of the dialog's radio group: 16, 8, 4, 2, 1.
inline constexpr int32_t kColourTypeOrder[] = {16, 8, 4, 2, 1};

// The offered type for the wanted one: itself when offered, else the last offered one before it in
// the order, else the first offered one after it; 0 when nothing is offered (or the wanted type is
// none of the five).
int32_t ChooseColourType(uint32_t offered, int32_t wanted);

// The compression's quality minimum for the colour type (grey and black and white use one value,
// the others the other); -1 when the compression takes no quality.
int32_t QualityMinimum(const Vantor::CBitmapFileCompression& compression, int32_t colourType);

struct SCheckState {
    bool enabled = false;
    bool ticked = false;
    bool operator==(const SCheckState&) const = default;
};

// The 16-bit check: a choice when the compression supports the source's type (and the chosen type
// is that type) with 8 and with 16 bits; otherwise fixed to whether 16 bits are supported.
SCheckState SixteenBitsCheck(const Vantor::CBitmapFileCompression& compression, bool alpha, int32_t colourType,
                             int32_t sourceType, bool wanted);
// The alpha check: a choice when both with and without alpha are supported; otherwise fixed to
// whether alpha is supported.
SCheckState AlphaCheck(const Vantor::CBitmapFileCompression& compression, bool sixteenBits, int32_t colourType,
                       int32_t sourceType, bool wanted);

// The names of the format's compressions that support the source's type in the layout, in table
// order; none when the chosen type is not the source's.
std::vector<std::string> AllowedCompressions(const Vantor::CBitmapFileFormat& format, uint32_t layout,
                                             int32_t colourType, int32_t sourceType);
