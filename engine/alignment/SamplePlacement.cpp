// Sample placement by zone layouts and by bands.
#include "engine/alignment/SamplePlacement.h"

#include "engine/alignment/FeatureSamples.h"
#include "engine/alignment/FindPosition.h"
#include "engine/alignment/RandomSamples.h"
#include "engine/alignment/ZoneLayouts.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelCloud.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

// The weight depends only on the side a zone faces, not on its area, so zones facing the same side
// get equal numbers of samples. An empty zone (kind 0) weighs nothing.
double ZoneWeight(const SSampleZone& zone, double verticalShare)
{
    switch (zone.kind) {
    case 4:
    case 8: return verticalShare;
    case 1:
    case 2: return 1 - verticalShare;
    default: return 0;
    }
}

// Enough points for a search: the points are moved to the offset; else 10132 for the image and false.
bool FinishPlacement(CError& report, std::string_view imageText, CPixelCloud& cloud, int32_t count,
                     const CDoublePoint& offset)
{
    // The test counts all points in the cloud, including those it held before the placement began.
    // With count 100, 32 points fail and 34 pass; a count of 0 or less makes the limit 0 or
    // negative, so even an empty cloud passes.
    if (double(cloud.GetCount()) < double(count) * 0.33) {
        report.AddErrorFormatted(kMessagePositionNotDetermined, imageText);
        return false;
    }
    cloud.Translate(offset);
    return true;
}

} // namespace

SZoneShares ComputeZoneShares(int32_t relativePositionType, double verticalShare, int32_t count, uint32_t projectType)
{
    const CZoneLayout& layout = GetZoneLayout(relativePositionType, projectType);
    SZoneShares shares{};
    double sum = 0;
    // The sum includes zone 6, so the shares of zones 0 to 5 leave room for it. A layout facing
    // only top has sum 0 when verticalShare is 0.
    for (const SSampleZone& zone : layout.zones) sum += ZoneWeight(zone, verticalShare);
    // Written as !(sum > 0) so that NaN, for which every comparison is false, is caught before the
    // division below.
    if (!(sum > 0) || !std::isfinite(sum) || count <= 0) return shares; // nothing can be spread
    const int32_t spots = count / 2, random = count - spots;
    int32_t spotsLeft = spots, randomLeft = random;
    for (size_t i = 0; i < 6; ++i) {
        const double weight = ZoneWeight(layout.zones[i], verticalShare) / sum;
        // For type 4 with verticalShare 1 and count 100, each zone weighs 1/7: 50 / 7 + 0.5
        // truncates to 7, six zones take 42 and zone 6 gets the other 8.
        shares.spots[i] = int32_t(spots * weight + 0.5);
        shares.random[i] = int32_t(random * weight + 0.5);
        spotsLeft -= shares.spots[i];
        randomLeft -= shares.random[i];
    }
    // The rounded shares can overrun a small count by up to 3.
    shares.spots[6] = std::max(spotsLeft, 0);
    // With count 8 and seven equal zones, each half of 4 rounds to 1 in six zones, leaving -2
    // here. Raising it to 0 keeps the request valid, at the price of 12 requested samples instead
    // of 8.
    shares.random[6] = std::max(randomLeft, 0);
    return shares;
}

bool PlaceSamplesByZoneTemplate(CMultiResolutionBitmapView& view, int32_t relativePositionType, double verticalShare,
                                CError& report, std::string_view imageText, CPixelCloud& cloud, int32_t count,
                                const CDoublePoint& offset, uint32_t projectType)
{
    const CZoneLayout& layout = GetZoneLayout(relativePositionType, projectType);
    // The same type and project type must go to both calls, because shares and zones are matched
    // by index.
    const SZoneShares shares = ComputeZoneShares(relativePositionType, verticalShare, count, projectType);
    const double width = view.GetWidth(), height = view.GetHeight();
    for (size_t i = 0; i < layout.zones.size(); ++i) {
        const SSampleZone& zone = layout.zones[i];
        const CDoubleRect rectangle{zone.x0 * width, zone.y0 * height, zone.x1 * width, zone.y1 * height};
        // AddSamplesInRectangle overwrites its count argument with the number appended, so it gets
        // a copy rather than the share itself.
        int32_t random = shares.random[i];
        AddSamplesInRectangle(view, rectangle, cloud, random, kSampleRejectSaturated);
        AddFeatureSamples(view, rectangle, cloud, shares.spots[i]);
    }
    return FinishPlacement(report, imageText, cloud, count, offset);
}

void PlaceSamplesInZones(CMultiResolutionBitmapView& view, int32_t relativePositionType, CPixelCloud& cloud,
                         int32_t count, CDoubleRect& band)
{
    const int32_t w = view.GetWidth(), h = view.GetHeight();
    if (relativePositionType == 4 || relativePositionType == 8) {
        // The band is at most 200 pixels wide around the middle, and narrower on small images: w =
        // 3000 gives 1400 to 1600, w = 300 gives 99 to 198.
        band.left = std::max(int32_t(0.33 * w), w / 2 - 100);
        band.right = std::min(w / 2 + 100, int32_t(0.66 * w));
        if (relativePositionType == 4) {
            // Here top is the smaller row number and bottom the larger, although rows count
            // upwards. The band is the lesser of 200 rows and a tenth of the height: h = 4000
            // gives 3760 to 3960, h = 1000 gives 890 to 990.
            band.top = std::max(int32_t(0.89 * h), int32_t(0.99 * h - 200));
            band.bottom = 0.99 * h;
        } else {
            band.top = 0.01 * h;
            band.bottom = std::min(int32_t(0.01 * h + 200), int32_t(0.11 * h));
        }
    } else {
        band.left = 0.01 * w;
        band.right = std::min(int32_t(0.01 * w + 200), int32_t(0.11 * w));
        band.top = std::max(int32_t(0.33 * h), h / 2 - 100);
        band.bottom = std::min(h / 2 + 100, int32_t(0.66 * h));
    }
    // A negative count is treated as 0 before it is halved; an odd one gives its extra sample to
    // the random half.
    const int32_t spots = std::max(count, 0) / 2;
    int32_t random = std::max(count, 0) - spots;
    AddSamplesInRectangle(view, band, cloud, random, kSampleRejectSaturated);
    AddFeatureSamples(view, band, cloud, spots);
}

bool PlaceSamplesInOverlap(CMultiResolutionBitmapView& view, int32_t relativePositionType, double verticalShare,
                           CError& report, std::string_view imageText, CPixelCloud& cloud, int32_t count,
                           const CDoublePoint& offset)
{
    CDoubleRect band;
    if (relativePositionType == 5 || relativePositionType == 9) {
        // std::clamp would let NaN through, and converting NaN to an integer is undefined, so a
        // share that is not finite becomes 0 and all samples go to the left band.
        const double share = std::isfinite(verticalShare) ? std::clamp(verticalShare, 0.0, 1.0) : 0.0;
        const int32_t vertical = int32_t(share * std::max(count, 0) + 0.5);
        // Types 5 and 9 are 4 + 1 and 8 + 1, so subtracting 1 leaves the top or bottom band. With
        // share 0.3 and count 101, 30 samples go there and 71 to the left.
        PlaceSamplesInZones(view, relativePositionType - 1, cloud, vertical, band);
        PlaceSamplesInZones(view, 1, cloud, count - vertical, band);
    } else {
        PlaceSamplesInZones(view, relativePositionType, cloud, count, band);
    }
    // The limit applies to both bands together, so a rich band can make up for a poor one.
    return FinishPlacement(report, imageText, cloud, count, offset);
}

// The largest index is the size minus 1, hence the -1 terms. In a 4 x 3 image, (0, 0) goes to (2,
// 0) at 90, (3, 2) at 180 and (0, 3) at 270.
CDoublePoint RotateImagePoint(const CDoublePoint& point, int32_t width, int32_t height, int32_t angle)
{
    switch (angle) {
    case 90: return {height - 1 - point.y, point.x};
    case 180: return {width - 1 - point.x, height - 1 - point.y};
    case 270: return {point.y, width - 1 - point.x};
    default: return point;
    }
}

} // namespace Vantor
