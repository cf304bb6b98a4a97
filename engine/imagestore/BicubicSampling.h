// Per-kind pixel work of the bicubic sampler: the tabulated cubic convolution weights (Keys,
// a = -0.75, 256 phases), the 4 x 4 kernel routines of the stored kinds, and the small copy and
// blend of pixels that the sampler's edge case uses.
//
// A kernel routine reads a 4 x 4 block of stored pixels (top-left address, row stride in bytes),
// takes every void pixel of it as the centre pixel (column 1, row 1), and writes the weighted sum
// of each colour channel, clamped to the kind's range and not rounded, into a working pixel; the
// working pixel's alpha is left as it was. The tables are filled once (InitBicubicTables) before
// any sampling; afterwards everything here is read-only and safe on any thread.
#pragma once

#include "engine/imagestore/PixelKind.h"

#include <cstddef>
#include <cstdint>

namespace Vantor {

// Phase x and y (0..255), output working pixel, top-left pixel of the block, row stride in bytes.
using BicubicKernel = void (*)(int32_t phaseX, int32_t phaseY, float* output, const uint8_t* block,
                               ptrdiff_t stride);

// Fills the weight tables; later calls do nothing. Called by the first view constructed.
void InitBicubicTables();
// The four weights of offsets -1, 0, +1, +2 for the phase (0..255).
const float* GetBicubicWeights(int32_t phase);
// w(-1) + w(0) of the phase: the weight of the integer position when the kernel folds onto two taps.
float GetBicubicNearWeight(int32_t phase);

// The 4 x 4 routine of a stored kind (1..4); null for every other kind.
BicubicKernel GetBicubicKernel(PixelKind kind);

// Copies the 2, 4, 4 or 8 bytes of a pixel of kind 1..4.
void CopyPixel(void* destination, PixelKind kind, const void* source);
// Colour channels of working pixels: destination = t * a + (1 - t) * b (grey for kinds 5 and 7;
// blue, green, red for 6 and 8); the destination's alpha is left as it was.
void LerpColourChannels(PixelKind workingKind, float t, float* destination, const float* a, const float* b);

} // namespace Vantor
