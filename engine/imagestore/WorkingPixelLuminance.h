// The luminance of a working pixel (kinds 5 to 8) on the 16-bit scale: the grey, or
// Y = 0.299 R + 0.587 G + 0.114 B in single precision, clamped to the kind's range, 8-bit scales
// times 257, rounded half up. -1 for any other kind. Reads the pixel only.
#pragma once

#include "engine/imagestore/PixelKind.h"

#include <cstdint>

namespace Vantor {

int32_t GetWorkingPixelLuminance16(const float* pixel, PixelKind workingKind);

} // namespace Vantor
