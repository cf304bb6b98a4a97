// The nine fixed zone layouts of the sample placement and their choice by relative position.
//
// A zone is a rectangle in fractions of the view's width (x) and height (y; rows count from the
// bottom, so "Top" zones have large y) with the side it faces: 1 left, 2 right, 4 top, 8 bottom,
// 0 an empty zone. The relative position type is the set of sides whose neighbours are placed:
// 2 "Sparse_Right", 4 "Sparse_Top", 5 "Sparse_TopLeft", 7 "Sparse_TopLeftRight", 8 "Sparse_Bottom",
// 9 "Sparse_BottomLeft", 11 "Sparse_BottomLeftRight"; any other "Sparse_Left" for a mosaic project
// and "Sparse_Panorama_Left" otherwise.
#pragma once

#include <array>
#include <cstdint>

namespace Vantor {

struct SSampleZone {
    double x0, y0, x1, y1;
    int32_t kind;
};

struct CZoneLayout {
    const char* name;
    std::array<SSampleZone, 7> zones;
};

const CZoneLayout& GetZoneLayout(int32_t relativePositionType, uint32_t projectType);

} // namespace Vantor
