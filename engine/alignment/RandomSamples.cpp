// The random sample passes. The pixel kind is chosen once per pass; the loop over the tries reads
// through the view's most recently used tile and makes no virtual call and no allocation beyond
// the cloud's own growth.
#include "engine/alignment/RandomSamples.h"

#include "engine/alignment/PixelLuminance.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelCloud.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace Vantor {

using namespace AlignmentInternal;

namespace {

class CSampleSequence {
public:
    explicit CSampleSequence(const CDoubleRect& rectangle) : m_rectangle(rectangle) {}

    CIntPoint Next()
    {
        const uint32_t v = Step() & 0xFFFFu;
        const uint32_t u = Step() & 0xFFFFu;
        return CIntPoint(CDoublePoint{u / 65536.0 * (m_rectangle.right - m_rectangle.left) + m_rectangle.left,
                                      v / 65536.0 * (m_rectangle.bottom - m_rectangle.top) + m_rectangle.top});
    }
    void Skip(int64_t tries)
    {
        for (int64_t i = 0; i < tries; ++i) Step(), Step();
    }

private:
    uint32_t Step() { return m_state = m_state * 0x56AF2467u + 0x0568329Cu; }

    CDoubleRect m_rectangle;
    uint32_t m_state = 1;
};

uint64_t PositionKey(CIntPoint p) { return uint64_t(uint32_t(p.x)) << 32 | uint32_t(p.y); }

// Positions already in the cloud; only points at whole pixels can meet a try.
using CPositionSet = std::unordered_set<uint64_t>;

template <PixelKind Kind>
int32_t Luminance(CMultiResolutionBitmapView& view, CIntPoint p, bool smoothed)
{
    if (smoothed) return GetSmoothedLuminance16(view, p);
    const uint8_t* pixel = view.GetPixelAddressFast(p);
    return pixel && !IsVoid<Kind>(pixel) ? PixelLuminance16<Kind>(pixel) : -1;
}

// `skip` tries of the restarted sequence are passed over; with `present`, tries at a position it
// holds are not added and added positions join it.
template <PixelKind Kind>
int32_t RunPass(CMultiResolutionBitmapView& view, const CDoubleRect& rectangle, CPixelCloud& cloud, int64_t skip,
                int64_t tries, int32_t flags, CPositionSet* present)
{
    CSampleSequence sequence(rectangle);
    sequence.Skip(skip);
    const bool smoothed = (flags & kSampleSmoothed) != 0;
    const bool rejectSaturated = (flags & kSampleRejectSaturated) != 0;
    int32_t added = 0;
    for (int64_t i = 0; i < tries; ++i) {
        const CIntPoint p = sequence.Next();
        if (present && present->count(PositionKey(p))) continue;
        const int32_t luminance = Luminance<Kind>(view, p, smoothed);
        if (luminance == -1 || (rejectSaturated && luminance == 65535)) continue;
        cloud.Add({0, luminance, CDoublePoint{double(p.x), double(p.y)}});
        if (present) present->insert(PositionKey(p));
        ++added;
    }
    return added;
}

int32_t Pass(CMultiResolutionBitmapView& view, const CDoubleRect& rectangle, CPixelCloud& cloud, int64_t skip,
             int64_t tries, int32_t flags, CPositionSet* present)
{
    if (tries <= 0) return 0;
    switch (view.GetPixelKind()) {
    case kPixelGrey8: return RunPass<kPixelGrey8>(view, rectangle, cloud, skip, tries, flags, present);
    case kPixelRGBA8: return RunPass<kPixelRGBA8>(view, rectangle, cloud, skip, tries, flags, present);
    case kPixelGrey16: return RunPass<kPixelGrey16>(view, rectangle, cloud, skip, tries, flags, present);
    case kPixelRGBA16: return RunPass<kPixelRGBA16>(view, rectangle, cloud, skip, tries, flags, present);
    default: return 0;
    }
}

} // namespace

int32_t AddRandomSamples(CMultiResolutionBitmapView& view, const CDoubleRect& rectangle, CPixelCloud& cloud,
                         int32_t tries, int32_t flags)
{
    return Pass(view, rectangle, cloud, 0, tries, flags, nullptr);
}

void AddSamplesInRectangle(CMultiResolutionBitmapView& view, const CDoubleRect& rectangle, CPixelCloud& cloud,
                           int32_t& count, int32_t flags)
{
    const int64_t wanted = std::max(count, 0);
    CPositionSet present;
    present.reserve(cloud.GetCount() + size_t(wanted));
    for (const CPixelCloudPoint& point : cloud.GetPoints()) {
        const CIntPoint p(point.position);
        if (point.position.x == p.x && point.position.y == p.y) present.insert(PositionKey(p));
    }
    int64_t got = Pass(view, rectangle, cloud, 0, wanted, flags, &present);
    if (got > 3 && got < wanted && (flags & kSampleRejectSaturated)) {
        // The tries still needed at the first pass's rate, as unsigned 32-bit arithmetic gives them.
        const int64_t more = std::min<int64_t>((wanted - got) * wanted / got, std::numeric_limits<uint32_t>::max());
        got += Pass(view, rectangle, cloud, wanted, more, flags, &present);
        if (got < wanted) got += Pass(view, rectangle, cloud, wanted + more, wanted - got, kSamplePlain, &present);
    }
    count = int32_t(got);
}

} // namespace Vantor
