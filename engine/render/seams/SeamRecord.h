// CSeamRecord: the transition band of one seam of an added (warped) image, stored per pixel row
// or column, as the seam blend applies it to the image's alpha.
//
// Kinds name the edge of the added image along which the neighbour lies: 0 the first pixel rows
// (y = 0), 1 the last pixel rows, 2 the last column, 3 the first column (x = 0). Kinds 2 and 3
// hold a pair per pixel row, kinds 0 and 1 a pair per pixel column. Pairs are (lower, upper) for
// kinds 0 and 3 (the image fades in toward higher coordinates) and (upper, lower) for kind 1 (it
// fades out). Rectangles are inclusive pixel rectangles of the image.
#pragma once

#include "engine/foundation/geometry/DoubleRect.h"

#include <cstdint>
#include <vector>

namespace Vantor {

struct CSeamPair {
    int32_t first = 0;
    int32_t second = 0;
    bool operator==(const CSeamPair&) const = default;
};

class CSeamRecord {
public:
    enum : uint32_t { kFirstRows = 0, kLastRows = 1, kLastColumn = 2, kFirstColumn = 3 };

    // An empty band: every pair (0, 0), both rectangles the whole image. Applying it changes no
    // pixel.
    void Initialize(uint32_t kind, int32_t width, int32_t height);
    // Sets the band rectangle from the pairs and extends it to the neighbour's edge of the image.
    void Finish();

    // A pair per pixel row (kinds 2, 3) or per pixel column (kinds 0, 1).
    bool HasRowPairs() const { return kind == kLastColumn || kind == kFirstColumn; }

    uint32_t kind = kFirstRows;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t columnStart = 0;
    int32_t columnEnd = 0;
    int32_t rowStart = 0;
    int32_t rowEnd = 0;
    CDoubleRect bandRect;
    CDoubleRect affectedRect;
    std::vector<CSeamPair> pairs;
};

} // namespace Vantor
