// Moving the crop's corners: straightening along the starting row, limiting to its centres, the
// maps between the rendered result and an output cut from it, and the preview size.
#include "engine/render/crop/CropResultingImage.h"

#include "engine/foundation/Error.h"
#include "engine/foundation/geometry/LineGeometry.h"
#include "engine/foundation/geometry/LinearFunction.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/Project.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vantor {

namespace {

// Compared with the height difference between the two centres over their whole distance, not with
// a slope per pixel.
constexpr double kLevelTolerance = 0.005; // result pixels
constexpr double kPoleLatitude = 89.5;

double Length(const CDoublePoint& a, const CDoublePoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Rounds halves up, so 2.5 gives 3. The negated test sends NaN as well as negative lengths to 0,
// and the cap comes before the cast because converting a double beyond int32_t is undefined.
int32_t RoundToSize(double v)
{
    if (!(v >= 0)) return 0;
    return int32_t(std::min(std::floor(v + 0.5), double(std::numeric_limits<int32_t>::max())));
}

// The mean lengths of opposite edges as whole pixels.
void MeasureQuadrilateral(const CQuadrilateral& q, int32_t& width, int32_t& height)
{
    // Averaging gives one size for a quadrilateral whose opposite edges differ: a top edge of 100
    // and a bottom edge of 104 give a width of 102.
    width = RoundToSize((Length(q.topLeft, q.topRight) + Length(q.bottomLeft, q.bottomRight)) / 2);
    height = RoundToSize((Length(q.topLeft, q.bottomLeft) + Length(q.topRight, q.bottomRight)) / 2);
}

// Takes the new corners when they span at least a pixel each way.
void AcceptQuadrilateral(const CQuadrilateral& candidate, CQuadrilateral& quadrilateral, int32_t& width,
                         int32_t& height)
{
    int32_t w, h;
    MeasureQuadrilateral(candidate, w, h);
    // A rejected candidate leaves corners, width and height as they were, so the three stay
    // consistent with each other.
    if (w < 1 || h < 1) return;
    quadrilateral = candidate;
    width = w;
    height = h;
}

// The placement centres of the first and last images of the starting row, in output-frame units.
bool GetStartRowCentres(const ICropContext& context, CDoublePoint& first, CDoublePoint& last)
{
    // Relies on the row's images being stored in order, since it takes the front and back entries.
    // With a single image both centres are the same point, and the callers must cope with that.
    const int32_t row = context.GetStartRow();
    if (row < 0 || row >= context.GetRowCount()) return false;
    const std::span<const SCropImage> images = context.GetRow(row);
    if (images.empty()) return false;
    first = images.front().centre;
    last = images.back().centre;
    return true;
}

// A point of the output frame in pixels of the rendered result.
CDoublePoint ToResultPixels(const CPlacedBitmap& result, const CDoublePoint& point)
{
    // The result's bounding box gives the origin and its scale the pixels per unit: with left -10
    // and scale 4, x = 5 becomes (5 + 10) * 4 = 60.
    const CDoubleRect box = result.GetQuadrilateral().GetBoundingBox();
    const double scale = result.GetScale();
    return {(point.x - box.left) * scale, (point.y - box.top) * scale};
}

} // namespace

CDoublePoint GetPlacementCentre(const CImagePosition& position)
{
    // A planar placement is described by its corners, so the centre is their mean; other kinds
    // supply a centre directly.
    if (position.GetPlacementKind() != EPlacementKind::Planar) return position.GetCentre();
    const CQuadrilateral& c = position.GetCorners();
    return {(c.topLeft.x + c.topRight.x + c.bottomLeft.x + c.bottomRight.x) / 4,
            (c.topLeft.y + c.topRight.y + c.bottomLeft.y + c.bottomRight.y) / 4};
}

bool CoversBothPoles(const ICropContext& context)
{
    const int32_t rows = context.GetRowCount();
    if (rows <= 0) return false;
    // With a single row, first and last are the same images, and that row has to reach both poles.
    // An empty row fails, because any_of finds nothing in it.
    const auto first = context.GetRow(0), last = context.GetRow(rows - 1);
    return std::any_of(first.begin(), first.end(), [](const SCropImage& i) { return i.extentTop >= kPoleLatitude; }) &&
           std::any_of(last.begin(), last.end(), [](const SCropImage& i) { return i.extentBottom <= -kPoleLatitude; });
}

void CCropResultingImage::AlignToStartRow(ICropContext& context, CQuadrilateral& quadrilateral, int32_t& width,
                                          int32_t& height)
{
    CDoublePoint first, last;
    if (!GetStartRowCentres(context, first, last)) return;
    const CPlacedBitmap& result = context.GetResultPlacement();
    const CDoublePoint c1 = ToResultPixels(result, first), c2 = ToResultPixels(result, last);
    const double dx = c2.x - c1.x, dy = c2.y - c1.y;
    // Past this test dy and dx are both nonzero, which the divisions dy / dx and -1 / u below
    // depend on. A row with one image has dy = 0 and stops here; the negated comparison also stops
    // a NaN.
    if (!(std::fabs(dy) > kLevelTolerance) || dx == 0) return;
    const double u = dy / dx;

    // A reference, not a copy: the new corners must be gathered in turned and stored at the end,
    // or later intersections would use corners already moved.
    const CQuadrilateral& old = quadrilateral;
    // Picks which old corner each new edge passes through, so that the turned rectangle encloses
    // the old upright one. For u > 0 the left edge passes through the top-left corner, the right
    // through the bottom-right, the top through the top-right and the bottom through the
    // bottom-left. A 100 by 50 box with u = 0.1 grows to about 104.5 by 59.7, stored as 104 by 60.
    const bool rising = u > 0;
    const CDoublePoint q = rising ? old.topLeft : old.bottomLeft, s = rising ? old.bottomRight : old.topRight;
    const CDoublePoint p = rising ? old.bottomLeft : old.bottomRight, r = rising ? old.topRight : old.topLeft;
    // The two directions are perpendicular: 1 * 1 + u * (-1 / u) = 0.
    const CDoublePoint across{1, -1 / u}, along{1, u};
    CQuadrilateral turned;
    if (!IntersectEdgeLines(q, q + across, r, r + along, turned.topLeft) ||
        !IntersectEdgeLines(s, s + across, r, r + along, turned.topRight) ||
        !IntersectEdgeLines(q, q + across, p, p + along, turned.bottomLeft) ||
        !IntersectEdgeLines(s, s + across, p, p + along, turned.bottomRight))
        return;
    AcceptQuadrilateral(turned, quadrilateral, width, height);
}

void CCropResultingImage::LimitToRowCentres(ICropContext& context, CQuadrilateral& quadrilateral, int32_t& width,
                                            int32_t& height)
{
    CDoublePoint first, last;
    if (!GetStartRowCentres(context, first, last)) return;
    const CPlacedBitmap& result = context.GetResultPlacement();
    const CDoublePoint c1 = ToResultPixels(result, first), c2 = ToResultPixels(result, last);
    const CQuadrilateral& old = quadrilateral;
    CQuadrilateral limited;
    // The first centre sets both left corners and the last centre both right ones, so the new
    // sides follow the edges' tilt. On a level top edge from x = 0 to 1000, centres at x = 120 and
    // 880 leave a width of 760. If both centres coincide, the width is 0 and AcceptQuadrilateral
    // keeps the old corners.
    ProjectPointOnLine(old.topLeft, old.topRight, c1, limited.topLeft);
    ProjectPointOnLine(old.topLeft, old.topRight, c2, limited.topRight);
    ProjectPointOnLine(old.bottomLeft, old.bottomRight, c1, limited.bottomLeft);
    ProjectPointOnLine(old.bottomLeft, old.bottomRight, c2, limited.bottomRight);
    AcceptQuadrilateral(limited, quadrilateral, width, height);
}

bool CCropResultingImage::MapRowCentres(ICropContext& context, const CQuadrilateral& placement,
                                        int32_t outputWidth, int32_t outputHeight, CDoublePoint& a, CDoublePoint& b)
{
    const double w = outputWidth, h = outputHeight;
    CLinearFunction map;
    // Three corner pairs fix the affine map and bottomRight takes no part, so the map suits a
    // parallelogram such as the rectangles made by the steps above. Source and target corners must
    // be listed in the same order.
    if (!map.FitAffine(context.GetErrorReport(), placement.topLeft, placement.bottomLeft, placement.topRight, {0, 0},
                       {0, h}, {w, 0}))
        return false;
    CDoublePoint first, last;
    if (!GetStartRowCentres(context, first, last)) {
        a = b = {w / 2, h / 2};
        return true;
    }
    const CPlacedBitmap& result = context.GetResultPlacement();
    // The mapped centres may lie outside the output; nothing limits them here, and
    // FindCoveredRectangle clamps them to its bounds.
    a = map.Map(ToResultPixels(result, first));
    b = map.Map(ToResultPixels(result, last));
    return true;
}

bool CCropResultingImage::MapToResult(CError& report, const CQuadrilateral& placement, int32_t outputWidth,
                                      int32_t outputHeight, const CQuadrilateral& rectangle, CQuadrilateral& mapped)
{
    const double w = outputWidth, h = outputHeight;
    CLinearFunction map;
    // The inverse of the fit in MapRowCentres, from output pixels back to the rendered result. If
    // an 800 by 400 output was cut from (100, 50) to (900, 450), its point (10, 20) maps to (110,
    // 70).
    if (!map.FitAffine(report, {0, 0}, {0, h}, {w, 0}, placement.topLeft, placement.bottomLeft, placement.topRight))
        return false;
    for (size_t i = 0; i < 4; ++i) mapped.Corner(i) = map.Map(rectangle.Corner(i));
    return true;
}

void CCropResultingImage::ApplyPreviewSize(ICropContext& context, int32_t& width, int32_t& height)
{
    const SCropSettings& settings = context.GetSettings();
    // Limits the unsigned setting before the cast, so a huge value cannot turn negative and be
    // mistaken for "no fixed size".
    const int32_t fixed = int32_t(std::min<uint32_t>(settings.previewWidthOrHeight, std::numeric_limits<int32_t>::max()));
    bool fixedWidth = false;
    if (context.IsPreview() && width > 0 && height > 0 && fixed > 0) {
        if (settings.previewSize == kPreviewFixedWidth) {
            // The height must be computed before width is overwritten, as the ratio needs the old
            // width: 4000 by 1000 with a fixed width of 800 gives a height of 200. At least one
            // pixel remains for very flat images.
            height = std::max(RoundToSize(double(height) * fixed / width), 1);
            width = fixed;
            fixedWidth = true;
        } else if (settings.previewSize == kPreviewFixedHeight) {
            width = std::max(RoundToSize(double(width) * fixed / height), 1);
            height = fixed;
        }
    }
    if (settings.wrapping360 && CoversBothPoles(context)) {
        if (fixedWidth) {
            // Drops an odd pixel so that the half is exact: 801 becomes 800 by 400, and a width of
            // 1 is raised to 2 by 1.
            width = std::max(width - width % 2, 2);
            height = width / 2;
        } else {
            // Without a fixed width the height is kept and the width follows, also outside a
            // preview. The product is formed in 64 bits because doubling could overflow int32_t.
            width = int32_t(std::min<int64_t>(int64_t(height) * 2, std::numeric_limits<int32_t>::max()));
        }
    }
}

} // namespace Vantor
