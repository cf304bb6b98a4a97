// The seam record's initial state and the rectangles derived from its pairs.
#include "engine/render/seams/SeamRecord.h"

#include <algorithm>

namespace Vantor {

// Initialize makes the record cover the whole image with one default pair per row or column; once
// the pairs are filled in, Finish derives both rectangles from them.
void CSeamRecord::Initialize(uint32_t recordKind, int32_t width, int32_t height)
{
    kind = recordKind;
    imageWidth = width;
    imageHeight = height;
    columnStart = 0;
    columnEnd = width;
    rowStart = 0;
    rowEnd = height;
    bandRect = {0, 0, double(width) - 1, double(height) - 1};
    affectedRect = bandRect;
    // The floor of 0 keeps a negative size from becoming a huge size_t.
    pairs.assign(size_t(std::max(HasRowPairs() ? height : width, 0)), CSeamPair{});
}

void CSeamRecord::Finish()
{
    int32_t lo = 134217727;
    int32_t hi = -1;
    for (const CSeamPair& pair : pairs) {
        lo = std::min({lo, pair.first, pair.second});
        hi = std::max({hi, pair.first, pair.second});
    }
    if (HasRowPairs()) {
        bandRect.left = lo;
        // The largest pair value is exclusive: pairs (10, 40) and (12, 35) give left 10 and right
        // 39.
        bandRect.right = double(hi) - 1;
    } else {
        bandRect.top = lo;
        bandRect.bottom = double(hi) - 1;
    }
    affectedRect = bandRect;
    // Stretches the band to one image edge; the band itself stays unchanged.
    switch (kind) {
    case kFirstRows: affectedRect.top = 0; break;
    case kLastRows: affectedRect.bottom = double(imageHeight) - 1; break;
    case kLastColumn: affectedRect.right = double(imageWidth) - 1; break;
    case kFirstColumn: affectedRect.left = 0; break;
    default: break;
    }
}

} // namespace Vantor
