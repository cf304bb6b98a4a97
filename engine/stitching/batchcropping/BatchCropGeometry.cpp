// The crop rectangle of the batch cropping project and the default places of its corner flags.
#include "engine/foundation/geometry/LineGeometry.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"

#include <cmath>

namespace Vantor {

namespace {

constexpr double kShortestEdge = 0.001;

CDoublePoint Scaled(const CDoublePoint& v, double factor)
{
    return {v.x * factor, v.y * factor};
}

double Length(const CDoublePoint& v)
{
    return std::hypot(v.x, v.y);
}

// The whole number of pixels an edge of the length covers (lengths a hair above a whole number
// stay at it).
double WholePixels(double length)
{
    return std::trunc(length + 0.9999);
}

} // namespace

CQuadrilateral GetBatchCropRectangle(const CDoublePoint& p0, const CDoublePoint& p1, const CDoublePoint& p3)
{
    CDoublePoint foot;
    ProjectPointOnLine(p0, p1, p3, foot);

    // Bottom edge: from p0 through the foot, lengthened to n whole pixels; the top right follows.
    const CDoublePoint d = foot - p0;
    double length = Length(d);
    if (!(length >= kShortestEdge)) length = kShortestEdge;
    const double n = WholePixels(length);
    const CDoublePoint bottomRight = foot + Scaled(d, (n - length) / length);
    const CDoublePoint shiftedTop = p3 + (bottomRight - foot);

    // Right edge: from the bottom right up to m whole pixels.
    const CDoublePoint v = bottomRight - shiftedTop;
    double height = Length(v);
    if (!(height >= kShortestEdge)) height = kShortestEdge;
    const double m = WholePixels(height);
    const CDoublePoint topRight = shiftedTop - Scaled(v, (m - height) / height);

    const CDoublePoint topLeft = p0 + (topRight - bottomRight);
    return {topLeft, topRight, p0, bottomRight};
}

SBatchCrop GetBatchCrop(const CDoublePoint& p0, const CDoublePoint& p1, const CDoublePoint& p3)
{
    SBatchCrop crop;
    crop.rectangle = GetBatchCropRectangle(p0, p1, p3);
    crop.width = int32_t(std::trunc(crop.rectangle.GetMeanWidth() + 0.5));
    crop.height = int32_t(std::trunc(crop.rectangle.GetMeanHeight() + 0.5));
    return crop;
}

CDoublePoint GetDefaultCornerFlagPoint(uint32_t flagNumber, const CIntPoint& size)
{
    const double w = double(size.x), h = double(size.y);
    switch (flagNumber) {
    case 0: return {w * 0.125, h * 7 * 0.125};
    case 1: return {w * 7 * 0.125, h * 7 * 0.125};
    case 2: return {w * 0.125, h * 0.125};
    case 3: return {w * 7 * 0.125, h * 0.125};
    default: return {w, h};
    }
}

} // namespace Vantor
