// CIntRect: an axis-aligned rectangle of signed 32-bit integers (left, top, right, bottom; right and
// bottom exclusive). A plain value; empty when it has no width or no height. Intersect never
// yields a negative width or height.
#pragma once

#include <algorithm>
#include <cstdint>

namespace Vantor {

struct CIntRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }

    // The common part; disjoint rectangles give an empty one.
    CIntRect Intersect(const CIntRect& other) const
    {
        CIntRect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                   std::min(bottom, other.bottom)};
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
        return r;
    }

    bool operator==(const CIntRect&) const = default;
};

} // namespace Vantor
