// The two alpha operations of the seam blend, on one alpha value (typed, for the tile loops) and
// on one stored pixel (by kind). A void pixel (alpha 0) is never changed, and a pixel that is not
// void never becomes void: its alpha stays at least 1, so the transfer into the result still
// fills holes of the result with it while keeping the result wherever that has content.
//
// The alpha is byte 1 of kind 1, byte 3 of kind 2, the 16-bit word at byte 2 of kind 3 and at
// byte 6 of kind 4. Scaling works in double, so 16-bit alphas cannot overflow.
#pragma once

#include "engine/imagestore/PixelKind.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Vantor {

template <class T>
inline void SetAlphaToMinimum(T& alpha)
{
    if (alpha != 0) alpha = 1;
}

// alpha becomes truncate(alpha * t + 0.5), at least 1; t lies in [0, 1].
template <class T>
inline void ScaleAlpha(T& alpha, double t)
{
    if (alpha == 0) return;
    const double scaled = std::min(double(alpha) * t + 0.5, double(std::numeric_limits<T>::max()));
    alpha = scaled >= 1 ? T(scaled) : T(1);
}

// The byte offset of the alpha in a stored pixel of the kind; -1 for kinds without one.
inline int32_t GetAlphaOffset(PixelKind kind)
{
    switch (kind) {
    case kPixelGrey8: return 1;
    case kPixelRGBA8: return 3;
    case kPixelGrey16: return 2;
    case kPixelRGBA16: return 6;
    default: return -1;
    }
}

// Other kinds are left alone.
void SetAlphaToMinimum(uint8_t* pixel, PixelKind kind);
void ScaleAlpha(uint8_t* pixel, PixelKind kind, double t);

} // namespace Vantor
