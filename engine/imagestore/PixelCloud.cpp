// The plain pixel cloud and the neighbourhood pattern.
#include "engine/imagestore/PixelCloud.h"

#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

namespace Vantor {

namespace {

// Rings of growing radius, each walked quadrant by quadrant; the last 24 lie beyond 6 pixels.
const std::array<CIntPoint, kNeighbourhoodPatternSize> kPattern = {{
    {0, 0},   {1, 0},   {3, 0},   {5, 0},   {0, 1},   {1, 1},   {2, 1},   {4, 1},   {1, 2},
    {3, 2},   {5, 2},   {0, 3},   {2, 3},   {4, 3},   {1, 4},   {3, 4},   {0, 5},   {2, 5},
    {-1, 0},  {-3, 0},  {-5, 0},  {-1, 1},  {-2, 1},  {-4, 1},  {-1, 2},  {-3, 2},  {-5, 2},
    {-2, 3},  {-4, 3},  {-1, 4},  {-3, 4},  {-2, 5},  {0, -1},  {1, -1},  {2, -1},  {4, -1},
    {1, -2},  {3, -2},  {5, -2},  {0, -3},  {2, -3},  {4, -3},  {1, -4},  {3, -4},  {0, -5},
    {2, -5},  {-1, -1}, {-2, -1}, {-4, -1}, {-1, -2}, {-3, -2}, {-5, -2}, {-2, -3}, {-4, -3},
    {-1, -4}, {-3, -4}, {-2, -5}, {6, 1},   {6, 3},   {5, 4},   {4, 5},   {1, 6},   {3, 6},
    {-6, 1},  {-6, 3},  {-5, 4},  {-4, 5},  {-1, 6},  {-3, 6},  {6, -1},  {6, -3},  {5, -4},
    {4, -5},  {1, -6},  {3, -6},  {-6, -1}, {-6, -3}, {-5, -4}, {-4, -5}, {-1, -6}, {-3, -6},
}};

} // namespace

void CPixelCloud::Update(double) {}

// The order of Translate and Scale matters, because Scale multiplies about the current origin.
// With offset (10, 5) and factor 2, a point at (12, 7) ends at (4, 4) when translated first but at
// (14, 9) when scaled first.
void CPixelCloud::Translate(const CDoublePoint& offset)
{
    if (offset.x == 0 && offset.y == 0) return;
    for (CPixelCloudPoint& point : m_points) point.position = point.position - offset;
}

void CPixelCloud::Scale(double factor)
{
    if (factor == 1.0) return;
    for (CPixelCloudPoint& point : m_points) {
        point.position.x *= factor;
        point.position.y *= factor;
    }
}

const std::array<CIntPoint, kNeighbourhoodPatternSize>& GetNeighbourhoodPattern() { return kPattern; }

void SampleLuminanceAt(int32_t dx, int32_t dy, CPixelCloud& cloud, CMultiResolutionBitmapView& view,
                       const CDoublePoint& centre)
{
    // The centre's fraction carries over: centre (10.5, 20.25) with offset (-2, 5) gives (8.5,
    // 25.25), and the cloud keeps that unrounded position.
    const CDoublePoint position{centre.x + dx, centre.y + dy};
    const int32_t luminance = view.GetLuminanceAt(position);
    // A luminance of 0 is a real sample and stays; only -1 is dropped. A dropped point leaves no
    // gap, so an index into the cloud need not match the index into the pattern.
    if (luminance != -1) cloud.Add({0, luminance, position});
}

void SampleNeighbourhood(CMultiResolutionBitmapView& view, const CDoublePoint& centre, CPixelCloud& cloud)
{
    // Clearing a vector keeps its capacity, so refilling the same cloud normally needs no new
    // allocation.
    cloud.Clear();
    cloud.Reserve(kNeighbourhoodPatternSize);
    for (const CIntPoint& offset : kPattern) SampleLuminanceAt(offset.x, offset.y, cloud, view, centre);
}

} // namespace Vantor
