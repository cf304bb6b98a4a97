// A sample picture written as a raw picture file for the stitching tests: its rows bottom-up (row 0
// of a bitmap is the lowest row of the picture, so image coordinates run with y upward as the
// engine's do) and its RGB as opaque BGRA.
#pragma once

#include "engine/alignment/tests/PositionSearchTesting.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "engine/project/tests/ProjectTestSupport.h"

#include <cstdint>
#include <string>

namespace StitchingTesting {

// False when the bitmap could not be made (nothing written).
inline bool WritePictureAsRawFile(const PositionSearchTesting::SPicture& picture, const std::string& path)
{
    Vantor::CError errors;
    auto bitmap = Vantor::CMultiResolutionBitmap::Create({picture.width, picture.height}, Vantor::kPixelRGBA8, 0,
                                                         nullptr, errors);
    if (!bitmap) return false;
    BitmapTesting::Paint(*bitmap, [&](int32_t x, int32_t y, uint8_t* p) {
        const uint8_t* rgb = &picture.rgb[(size_t(picture.height - 1 - y) * picture.width + x) * 3];
        p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0], p[3] = 255;
    });
    ProjectTesting::WriteRawFile(path, *bitmap);
    return true;
}

} // namespace StitchingTesting
