#include "engine/foundation/geometry/LineGeometry.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

void ProjectPointOnLine(const CDoublePoint& l1, const CDoublePoint& l2, const CDoublePoint& p, CDoublePoint& out)
{
    if (l1.x == l2.x) {
        out = {l1.x, p.y};
        return;
    }
    if (l1.y == l2.y) {
        out = {p.x, l1.y};
        return;
    }
    // The line is x = l1.x + k (y - l1.y).
    const double k = (l1.x - l2.x) / (l1.y - l2.y);
    const double x = (l1.x / k + k * p.x + p.y - l1.y) * k / (k * k + 1);
    out = {x, k * (p.x - x) + p.y};
}

namespace {

bool Accept(const CDoublePoint& point, CDoublePoint& out)
{
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
    out = point;
    return true;
}

// Lines of one and the same direction, neither horizontal. Coinciding lines give a point that
// lies on both segments when their y-ranges overlap.
bool IntersectParallelLines(const CDoublePoint& p1, const CDoublePoint& p2, const CDoublePoint& q1,
                            const CDoublePoint& q2, double kQ, CDoublePoint& out)
{
    const double dxQ = q2.x - q1.x;
    if (dxQ == 0 && p1.x != q1.x) return false; // two vertical lines apart
    if (q2.y == p1.y) {
        if (q2.x != p1.x) return false;
        out = p1;
        return true;
    }
    if (kQ != (q2.x - p1.x) / (q2.y - p1.y)) return false; // parallel, apart

    const double minP = std::min(p1.y, p2.y), maxP = std::max(p1.y, p2.y);
    const double minQ = std::min(q1.y, q2.y), maxQ = std::max(q1.y, q2.y);
    if (minQ <= minP && maxP <= maxQ) out = p1;
    else if (minP <= minQ && maxQ <= maxP) out = q1;
    else if (minP <= minQ && minQ <= maxP) out = q2.y < q1.y ? q2 : q1;
    else if (minQ <= minP && minP <= maxQ) out = p1.y < p2.y ? p1 : p2;
    else return false; // the same line, but the segments' y-ranges do not meet
    return true;
}

} // namespace

bool IntersectEdgeLines(const CDoublePoint& p1, const CDoublePoint& p2, const CDoublePoint& q1,
                        const CDoublePoint& q2, CDoublePoint& out)
{
    const double dxP = p2.x - p1.x, dyP = p2.y - p1.y;
    const double dxQ = q2.x - q1.x, dyQ = q2.y - q1.y;

    if (dyQ == 0 || dyP == 0) { // a horizontal line is involved
        if (dxQ != 0 && dxP != 0) {
            // Two horizontal lines never cross in one point; the slope difference is then 0.
            const double slopes = dyQ / dxQ - dyP / dxP;
            if (slopes == 0) return false;
            const double x = ((dyQ * q1.x) / dxQ - (dyP * p1.x) / dxP + p1.y - q1.y) / slopes;
            return Accept({x, dyP == 0 ? p1.y : q1.y}, out);
        }
        // The other line is vertical, or one of them is a single point.
        if (p1 == p2 || q1 == q2) return false;
        return Accept(dxQ == 0 ? CDoublePoint{q1.x, p1.y} : CDoublePoint{p1.x, q1.y}, out);
    }

    const double kP = dxP / dyP, kQ = dxQ / dyQ;
    if (kQ - kP == 0) return IntersectParallelLines(p1, p2, q1, q2, kQ, out);

    const double y = ((dxQ * q1.y) / dyQ - (dxP * p1.y) / dyP + p1.x - q1.x) / (kQ - kP);
    double x;
    if (dxP == 0) x = p1.x;
    else if (dxQ == 0) x = q2.x;
    else x = q1.x + dxQ * (y - q1.y) / dyQ;
    return Accept({x, y}, out);
}

} // namespace Vantor
