// The 16-bit luminance of stored pixels as the alignment and the seam search read it.
//
// GetPixelLuminance16: kind 1 grey times 257; kind 2 (G 9886695 + R 5035983 + B 1920074 + 32767)
// >> 16; kind 3 the grey; kind 4 (R 19595 + G 38470 + B 7471 + 32767) >> 16, all in unsigned 32-bit
// arithmetic; 0 for any other kind.
// GetSmoothedLuminance16: the 1 2 1 / 2 4 2 / 1 2 1 average over the 3 x 3 neighbourhood of a pixel,
// rounded half up; -1 when the pixel is outside the level or void; a neighbour outside or void
// counts as the centre. Reads through the view's most recently used tile first.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/PixelKind.h"

#include <cstdint>
#include <cstring>

namespace Vantor {

class CMultiResolutionBitmapView;

int32_t GetPixelLuminance16(const uint8_t* pixel, PixelKind kind);
int32_t GetSmoothedLuminance16(CMultiResolutionBitmapView& view, CIntPoint point);

namespace AlignmentInternal {

template <PixelKind Kind>
inline uint16_t ReadChannel(const uint8_t* pixel, int32_t channel)
{
    if constexpr (Kind == kPixelGrey8 || Kind == kPixelRGBA8) return pixel[channel];
    else {
        uint16_t value;
        std::memcpy(&value, pixel + 2 * channel, 2);
        return value;
    }
}

// Luminance of a stored pixel of a kind known at compile time.
template <PixelKind Kind>
inline int32_t PixelLuminance16(const uint8_t* pixel)
{
    if constexpr (Kind == kPixelGrey8) return int32_t(pixel[0]) * 257;
    else if constexpr (Kind == kPixelGrey16) return ReadChannel<Kind>(pixel, 0);
    else if constexpr (Kind == kPixelRGBA8) {
        const uint32_t b = pixel[0], g = pixel[1], r = pixel[2];
        return int32_t((g * 9886695u + r * 5035983u + b * 1920074u + 32767u) >> 16);
    } else {
        const uint32_t b = ReadChannel<Kind>(pixel, 0), g = ReadChannel<Kind>(pixel, 1), r = ReadChannel<Kind>(pixel, 2);
        return int32_t((r * 19595u + g * 38470u + b * 7471u + 32767u) >> 16);
    }
}

template <PixelKind Kind>
inline bool IsVoid(const uint8_t* pixel)
{
    return ReadChannel<Kind>(pixel, IsGrayPixelKind(Kind) ? 1 : 3) == 0;
}

} // namespace AlignmentInternal

} // namespace Vantor
