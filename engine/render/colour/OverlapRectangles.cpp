// The common rectangle of two warped images and the turn of a wrapping row.
#include "engine/project/ProjectType.h"
#include "engine/render/colour/ColorCorrectionMeasurement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vantor {

namespace {

// Halves go up on both sides of zero, so 2.5 gives 3 and -2.5 gives -2.
double Round(double v)
{
    return std::floor(v + 0.5);
}

double Distance(const CDoublePoint& a, const CDoublePoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The image's own point: its number and clone state, not a shifted copy.
const CColorPlacementPoint* FindOwnPoint(std::span<const CColorPlacementPoint> points, const CImageNumber& number,
                                         bool clone)
{
    for (const CColorPlacementPoint& p : points)
        if (!p.shiftedCopy && p.info && p.info->IsClone() == clone && p.info->GetImageNumber() == number) return &p;
    return nullptr;
}

} // namespace

// Pulls the rectangle's edges to within ±80, but each step keeps at least 0.8 of the height it
// starts from. A range of 50 to 90 ends at 82, not 80, because 50 + 0.8 × 40 = 82. The top is
// worked out from the new bottom, so the order matters.
CDoubleRect KeepAwayFromPoles(const CDoubleRect& overlap)
{
    CDoubleRect o = overlap;
    const double bottom = std::max(o.top + 0.8 * (o.bottom - o.top), std::min(o.bottom, 80.0));
    const double top = std::min(bottom - 0.8 * (bottom - o.top), std::max(o.top, -80.0));
    o.top = top;
    o.bottom = bottom;
    return o;
}

// Moves the neighbour's rectangle by one full turn when another copy of it lies nearer to the
// image. It comes back unmoved when the row does not wrap, the run is stopped, a needed point is
// missing or the scale is 0.
CQuadrilateral ShiftForWrappedRow(IColorCorrectionContext& context, IColorCorrectionImageInfo& image,
                                  IColorCorrectionImageInfo& neighbour, const CDoubleRect& neighbourRect)
{
    CQuadrilateral q = CQuadrilateral::FromRect(neighbourRect);
    if (!context.IsWrapping360() || context.IsTerminated()) return q;

    const std::span<const CColorPlacementPoint> points = context.GetPlacementPoints();
    const CImageNumber b = neighbour.GetImageNumber();
    const CImageNumber first(EImageNumberKind::RowColumn, b.GetRowIndex(), 0);
    const CColorPlacementPoint* firstPoint = FindOwnPoint(points, first, false);
    const CColorPlacementPoint* clonePoint = FindOwnPoint(points, first, true);
    const CColorPlacementPoint* pA = FindOwnPoint(points, image.GetImageNumber(), image.IsClone());
    const double scale = neighbour.GetEffectiveScale(context.GetScale());
    if (!firstPoint || !clonePoint || !pA || !(scale != 0)) return q;
    // The turn runs from the row's first image to its clone, divided by the scale to match the
    // units of the rectangle.
    const CDoublePoint turn{(clonePoint->point.x - firstPoint->point.x) / scale,
                            (clonePoint->point.y - firstPoint->point.y) / scale};
    const CDoublePoint back{-turn.x, -turn.y};

    if (!(b == first)) {
        const CColorPlacementPoint* pB = FindOwnPoint(points, b, neighbour.IsClone());
        if (!pB) return q;
        // The nearest copy on each side of B's own point; a missing side never counts as nearer.
        constexpr double kNone = std::numeric_limits<double>::infinity();
        double left = kNone, right = kNone;
        for (const CColorPlacementPoint& p : points) {
            if (!p.shiftedCopy || !p.info || p.info->IsClone() != neighbour.IsClone() || !(p.info->GetImageNumber() == b))
                continue;
            const double d = Distance(pA->point, p.point);
            double& side = p.point.x < pB->point.x ? left : right;
            side = std::min(side, d);
        }
        const double own = Distance(pA->point, pB->point);
        // Own point at 175, image at -175 and a copy at -185: left is 10 against 350, so a turn of
        // 360 is taken back and the rectangle lands on the copy. The comparisons are strict, so a
        // copy no nearer than the own point moves nothing.
        if (left < own && left < right)
            q.Translate(back);
        else if (right < own)
            q.Translate(turn);
        return q;
    }

    // The neighbour is the row's first image or its clone, so the two points are each other's
    // copies. It moves only when the other one is strictly nearer.
    const double toFirst = Distance(pA->point, firstPoint->point);
    const double toClone = Distance(pA->point, clonePoint->point);
    if (toFirst < toClone && neighbour.IsClone())
        q.Translate(back);
    else if (toFirst > toClone && !neighbour.IsClone())
        q.Translate(turn);
    return q;
}

// Intersects the two bounding boxes in placed units, then expresses the result in each bitmap's
// own pixels. Returns false with both outputs untouched when the run is stopped.
bool ComputeOverlapRectangles(IColorCorrectionContext& context, IColorCorrectionImageInfo& image,
                              IColorCorrectionImageInfo& neighbour, const CPlacedBitmap& warpedImage,
                              const CPlacedBitmap& warpedNeighbour, CDoubleRect& outImage, CDoubleRect& outNeighbour)
{
    const CDoubleRect rA = warpedImage.GetQuadrilateral().GetBoundingBox();
    CDoubleRect rB = warpedNeighbour.GetQuadrilateral().GetBoundingBox();
    rB = ShiftForWrappedRow(context, image, neighbour, rB).GetBoundingBox();
    // Tested after the shift, which returns an unmoved rectangle once the run is stopped.
    if (context.IsTerminated()) return false;

    CDoubleRect o = rA.Intersect(rB);
    if (GetProjectFamily(context.GetProjectType()) == kFamilyPanorama) o = KeepAwayFromPoles(o);

    // Edges and origin are rounded separately, so the result stays on the whole-pixel grid on
    // which the bitmap's origin is rounded. At scale 2, a left edge of 15.2 in an image placed at
    // 10.3 gives 30 - 21 = 9, whereas rounding the difference would give 10.
    const auto inPixels = [&o](const CDoubleRect& placed, double scale) {
        CDoubleRect r = o;
        r.Scale(scale);
        const double left = Round(placed.left * scale);
        const double top = Round(placed.top * scale);
        return CDoubleRect{Round(r.left) - left, Round(r.top) - top, Round(r.right) - left, Round(r.bottom) - top};
    };
    outImage = inPixels(rA, warpedImage.GetScale());
    // rB must be the shifted rectangle, as the overlap was taken in that position; the turn then
    // cancels out of the offset.
    outNeighbour = inPixels(rB, warpedNeighbour.GetScale());
    return true;
}

} // namespace Vantor
