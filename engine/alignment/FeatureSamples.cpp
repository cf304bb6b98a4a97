// The high-contrast spot scan. Only bounded sorted lists of k spots are kept, so the memory does
// not grow with the rectangle; the pixel kind is chosen once per scan.
#include "engine/alignment/FeatureSamples.h"

#include "engine/alignment/PixelLuminance.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelCloud.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

namespace Vantor {

using namespace AlignmentInternal;

namespace {

// The centre and its diagonal neighbours first: those five become the spot's points.
const std::array<CIntPoint, 9> kSpotOffsets = {
    {{0, 0}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}}};

uint64_t PositionKey(CIntPoint p) { return uint64_t(uint32_t(p.x)) << 32 | uint32_t(p.y); }

struct SSpot {
    uint32_t score = 0;
    CIntPoint position;
    std::array<int32_t, 5> luminance{};
};

// At most `capacity` spots in ascending order of score; a new spot goes before the first one whose
// score is not lower, and when the list is full it must beat the lowest, which then leaves.
class CSpotList {
public:
    explicit CSpotList(size_t capacity) : m_capacity(capacity) { m_spots.reserve(capacity + 1); }

    void Insert(const SSpot& spot)
    {
        if (m_capacity == 0) return;
        if (m_spots.size() >= m_capacity) {
            if (!(spot.score > m_spots.front().score)) return;
            m_spots.erase(m_spots.begin());
        }
        const auto at = std::lower_bound(m_spots.begin(), m_spots.end(), spot.score,
                                         [](const SSpot& kept, uint32_t score) { return kept.score < score; });
        m_spots.insert(at, spot);
    }
    const std::vector<SSpot>& GetSpots() const { return m_spots; }

private:
    size_t m_capacity;
    std::vector<SSpot> m_spots;
};

template <PixelKind Kind>
bool ReadSpot(CMultiResolutionBitmapView& view, CIntPoint centre, SSpot& spot)
{
    int32_t values[9];
    uint32_t sum = 0;
    int32_t low = 65535, high = 0;
    for (size_t i = 0; i < kSpotOffsets.size(); ++i) {
        const uint8_t* pixel = view.GetPixelAddressFast(CIntPoint(centre.x + kSpotOffsets[i].x, centre.y + kSpotOffsets[i].y));
        if (!pixel || IsVoid<Kind>(pixel)) return false;
        const int32_t luminance = PixelLuminance16<Kind>(pixel);
        if (luminance == 65535) return false;
        values[i] = luminance;
        sum += uint32_t(luminance);
        low = std::min(low, luminance);
        high = std::max(high, luminance);
    }
    const uint32_t mean = sum / 9;
    const uint32_t above = uint32_t(high) - mean, below = mean - uint32_t(low);
    spot.score = std::max(above * above, below * below);
    spot.position = centre;
    std::copy_n(values, 5, spot.luminance.begin());
    return true;
}

template <PixelKind Kind>
int32_t AddSpots(CMultiResolutionBitmapView& view, const CDoubleRect& r, CPixelCloud& cloud, int32_t count)
{
    const size_t k = size_t(count + 4) / 5;
    const int32_t xa = std::max(1, int32_t(r.left + 0.5)), xb = std::min(int32_t(r.right + 0.5), view.GetWidth() - 1);
    const int32_t ya = std::max(1, int32_t(r.top + 0.5)), yb = std::min(int32_t(r.bottom + 0.5), view.GetHeight() - 1);
    const int32_t xMiddle = (xa + xb) / 2, yMiddle = (ya + yb) / 2;
    std::array<CSpotList, 4> quadrants = {CSpotList(k), CSpotList(k), CSpotList(k), CSpotList(k)};
    SSpot spot;
    for (int32_t y = ya; y < yb; y += 3)
        for (int32_t x = xa + (y % 4) / 2; x < xb; x += 3) {
            if (!ReadSpot<Kind>(view, CIntPoint(x, y), spot)) continue;
            quadrants[(y <= yMiddle ? 1 : 0) + (x <= xMiddle ? 2 : 0)].Insert(spot);
        }
    CSpotList merged(k);
    for (const CSpotList& quadrant : quadrants) {
        const std::vector<SSpot>& spots = quadrant.GetSpots();
        for (size_t i = spots.size() / 2; i < spots.size(); ++i) merged.Insert(spots[i]);
    }
    // Positions the cloud already holds (from a neighbouring zone or the random samples) are not
    // added again: a point twice in the cloud would weigh twice in the correlation.
    std::unordered_set<uint64_t> present;
    for (const CPixelCloudPoint& point : std::as_const(cloud).GetPoints()) {
        const CIntPoint p(point.position);
        if (point.position.x == p.x && point.position.y == p.y) present.insert(PositionKey(p));
    }
    int32_t added = 0;
    const std::vector<SSpot>& best = merged.GetSpots();
    for (auto it = best.rbegin(); it != best.rend() && added < count; ++it)
        for (size_t i = 0; i < 5; ++i) {
            const CIntPoint p(it->position.x + kSpotOffsets[i].x, it->position.y + kSpotOffsets[i].y);
            if (!present.insert(PositionKey(p)).second) continue;
            cloud.Add({1, it->luminance[i], CDoublePoint{double(p.x), double(p.y)}});
            ++added;
        }
    return added;
}

} // namespace

int32_t AddFeatureSamples(CMultiResolutionBitmapView& view, const CDoubleRect& rectangle, CPixelCloud& cloud,
                          int32_t count)
{
    if (count <= 0) return 0;
    switch (view.GetPixelKind()) {
    case kPixelGrey8: return AddSpots<kPixelGrey8>(view, rectangle, cloud, count);
    case kPixelRGBA8: return AddSpots<kPixelRGBA8>(view, rectangle, cloud, count);
    case kPixelGrey16: return AddSpots<kPixelGrey16>(view, rectangle, cloud, count);
    case kPixelRGBA16: return AddSpots<kPixelRGBA16>(view, rectangle, cloud, count);
    default: return 0;
    }
}

} // namespace Vantor
