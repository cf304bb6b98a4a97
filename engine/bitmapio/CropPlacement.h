// SCropPlacement: where the cropped image lies in a rendered result, as the crop step leaves it
// for layered saves.
#pragma once

#include "engine/foundation/geometry/Quadrilateral.h"

#include <cstdint>

namespace Vantor {

// Its corners in pixels of the bitmap the placement refers to, and its size.
struct SCropPlacement {
    bool valid = false;
    CQuadrilateral quadrilateral;
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace Vantor
