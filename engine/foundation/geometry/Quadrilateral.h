// CQuadrilateral: four corners in the fixed order top-left, top-right, bottom-left, bottom-right,
// naming each corner's role in a placement (where an image lies in an output frame, an extent in
// degrees, a crop). After a turn a "left" corner may lie right of a "right" one; operations go by
// role, not by position. Corner(i) walks the corners in that order.
#pragma once

#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/foundation/geometry/GeometryPoint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace Vantor {

struct CQuadrilateral {
    CDoublePoint topLeft;
    CDoublePoint topRight;
    CDoublePoint bottomLeft;
    CDoublePoint bottomRight;

    static CQuadrilateral FromRect(double left, double top, double right, double bottom)
    {
        return {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    }
    static CQuadrilateral FromRect(const CDoubleRect& r) { return FromRect(r.left, r.top, r.right, r.bottom); }

    // i in 0..3: top-left, top-right, bottom-left, bottom-right (std::out_of_range beyond).
    CDoublePoint& Corner(size_t i) { return this->*kCorners.at(i); }
    const CDoublePoint& Corner(size_t i) const { return this->*kCorners.at(i); }

    // Left from the left corners, right from the right corners, top and bottom from all four.
    CDoubleRect GetBoundingBox() const
    {
        return {std::min(topLeft.x, bottomLeft.x),
                std::min({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y}),
                std::max(topRight.x, bottomRight.x),
                std::max({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y})};
    }

    // Mean length of the top and bottom edges.
    double GetMeanWidth() const { return (Distance(topLeft, topRight) + Distance(bottomLeft, bottomRight)) / 2; }
    // Mean length of the left and right edges.
    double GetMeanHeight() const { return (Distance(topLeft, bottomLeft) + Distance(topRight, bottomRight)) / 2; }

    // Means of the two top corners and of the two bottom corners.
    CDoublePoint GetTopMidpoint() const { return {(topLeft.x + topRight.x) / 2, (topLeft.y + topRight.y) / 2}; }
    CDoublePoint GetBottomMidpoint() const
    {
        return {(bottomLeft.x + bottomRight.x) / 2, (bottomLeft.y + bottomRight.y) / 2};
    }

    void Scale(double factor)
    {
        for (auto corner : kCorners) {
            (this->*corner).x *= factor;
            (this->*corner).y *= factor;
        }
    }

    void Translate(const CDoublePoint& offset)
    {
        for (auto corner : kCorners) this->*corner = this->*corner + offset;
    }

    // Each corner equal to its counterpart within the point tolerance.
    bool operator==(const CQuadrilateral& other) const
    {
        return topLeft == other.topLeft && topRight == other.topRight && bottomLeft == other.bottomLeft &&
               bottomRight == other.bottomRight;
    }

private:
    static constexpr std::array<CDoublePoint CQuadrilateral::*, 4> kCorners = {
        &CQuadrilateral::topLeft, &CQuadrilateral::topRight, &CQuadrilateral::bottomLeft,
        &CQuadrilateral::bottomRight};

    static double Distance(const CDoublePoint& a, const CDoublePoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }
};

static_assert(sizeof(CQuadrilateral) == 8 * sizeof(double), "four corners of two doubles, nothing else");

} // namespace Vantor
