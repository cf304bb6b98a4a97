// CDoubleRect: an axis-aligned rectangle of doubles (left, top, right, bottom; top is the smaller
// y). Nothing keeps left <= right or top <= bottom except Intersect, which never yields a
// negative width or height.
#pragma once

#include <algorithm>

namespace Vantor {

struct CDoubleRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    // The common part; disjoint rectangles give one of zero width or height at the far edge.
    CDoubleRect Intersect(const CDoubleRect& other) const
    {
        CDoubleRect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                      std::min(bottom, other.bottom)};
        if (r.right < r.left) r.right = r.left;
        if (r.bottom < r.top) r.bottom = r.top;
        return r;
    }

    // The smallest rectangle holding both.
    CDoubleRect Union(const CDoubleRect& other) const
    {
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }

    void Scale(double factor)
    {
        left *= factor;
        top *= factor;
        right *= factor;
        bottom *= factor;
    }

    bool operator==(const CDoubleRect&) const = default; // exact
};

} // namespace Vantor
