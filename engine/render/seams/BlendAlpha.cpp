// The seam blend's alpha operations on one stored pixel.
#include "engine/render/seams/BlendAlpha.h"

namespace Vantor {

namespace {

// Finds a stored pixel's alpha by kind and passes it by reference, as a byte or 16-bit word, to
// the header's typed operation; both public functions share this lookup.
template <class Operation>
void OnAlpha(uint8_t* pixel, PixelKind kind, Operation&& operation)
{
    const int32_t offset = GetAlphaOffset(kind);
    if (offset < 0) return;
    if (kind == kPixelGrey16 || kind == kPixelRGBA16)
        operation(*reinterpret_cast<uint16_t*>(pixel + offset));
    else
        operation(pixel[offset]);
}

} // namespace

void SetAlphaToMinimum(uint8_t* pixel, PixelKind kind)
{
    // The one-argument call picks the typed template, not this function.
    OnAlpha(pixel, kind, [](auto& alpha) { SetAlphaToMinimum(alpha); });
}

void ScaleAlpha(uint8_t* pixel, PixelKind kind, double t)
{
    OnAlpha(pixel, kind, [t](auto& alpha) { ScaleAlpha(alpha, t); });
}

} // namespace Vantor
