// Luminance samples of a view at positions of a fixed pseudo-random sequence inside a rectangle.
//
// The sequence restarts at every call, so every call tries the same positions relative to its
// rectangle: state s = 1; per try s = s * 0x56AF2467 + 0x0568329C (mod 2^32) twice, the low 16 bits
// of the first giving v and of the second u; the position is (trunc(u / 65536 * (x1 - x0) + x0),
// trunc(v / 65536 * (y1 - y0) + y0)).
//
// Flags: kSampleRejectSaturated refuses luminance 65535 and allows the top-up passes of
// AddSamplesInRectangle; kSampleSmoothed reads GetSmoothedLuminance16 instead of the pixel's own
// luminance; kSamplePlain neither. A try counts when its pixel exists and is not void (and, with
// kSampleRejectSaturated, not saturated); it appends a point with tag 0 at the integer position.
#pragma once

#include "engine/foundation/geometry/DoubleRect.h"

#include <cstdint>

namespace Vantor {

class CMultiResolutionBitmapView;
class CPixelCloud;

inline constexpr int32_t kSamplePlain = 1;
inline constexpr int32_t kSampleRejectSaturated = 2;
inline constexpr int32_t kSampleSmoothed = 4;

// Appends the accepted points of `tries` tries; returns how many were appended.
int32_t AddRandomSamples(CMultiResolutionBitmapView& view, const CDoubleRect& rectangle, CPixelCloud& cloud,
                         int32_t tries, int32_t flags);

// Asks for `count` points: one pass of count tries; then, when it found more than 3 but fewer than
// count and the flags reject saturated samples, a pass of (count - got) * count / got more tries
// with the same flags and, if still short, one of the missing number of tries with kSamplePlain.
// The top-up passes go on along the sequence past the positions the earlier passes tried, and no
// pass adds a position the cloud already holds, so the cloud never weights a position twice.
// count receives the number of points appended.
void AddSamplesInRectangle(CMultiResolutionBitmapView& view, const CDoubleRect& rectangle, CPixelCloud& cloud,
                           int32_t& count, int32_t flags);

} // namespace Vantor
