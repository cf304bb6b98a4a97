// Lines through two points: the foot of a perpendicular and the crossing point of two edge lines.
// Both work on the infinite lines, not on the segments between the points.
#pragma once

#include "engine/foundation/geometry/GeometryPoint.h"

namespace Vantor {

// The foot of the perpendicular from p onto the line through l1 and l2. When l1 and l2 share
// their x (a vertical line, or one point) the result is (l1.x, p.y).
void ProjectPointOnLine(const CDoublePoint& l1, const CDoublePoint& l2, const CDoublePoint& p, CDoublePoint& out);

// The crossing point of the line through p1 and p2 with the line through q1 and q2; it need not
// lie between the points. False (out untouched) when the lines do not cross in one point: parallel
// lines, two horizontal lines, a line given by one point, or a result that is not finite.
// Coinciding lines that are not horizontal give a point common to both segments when their
// y-ranges overlap, and false when they do not.
bool IntersectEdgeLines(const CDoublePoint& p1, const CDoublePoint& p2, const CDoublePoint& q1,
                        const CDoublePoint& q2, CDoublePoint& out);

} // namespace Vantor
