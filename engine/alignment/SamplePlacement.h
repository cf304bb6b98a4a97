// Where the luminance samples of an image go before a correlation search: into the part of the
// image expected to overlap its placed neighbours, half at high-contrast spots (AddFeatureSamples)
// and half at positions of the fixed random sequence (AddSamplesInRectangle, rejecting saturated
// pixels).
//
// PlaceSamplesByZoneTemplate spreads count samples over the seven zones of the layout that the
// relative position type selects (ZoneLayouts.h): zones facing top or bottom weigh verticalShare,
// zones facing left or right 1 − verticalShare; the spot half (count / 2) and the random half go
// to zones 0 to 5 by weight, rounded half up, and zone 6 takes what is left of each (never less
// than 0). PlaceSamplesInZones puts count samples into one band (top middle for type 4, bottom
// middle for type 8, left middle otherwise; rows count from the bottom) and returns the band.
// PlaceSamplesInOverlap places them by that band; for type 5 (9) a rounded verticalShare of them
// goes to the top (bottom) band and the rest to the left band.
//
// Both placements fail, with error 10132 naming the image (imageText), when the cloud holds fewer than 0.33 × count points;
// the points stay where they were placed. On success every point is moved so that the offset
// point becomes the origin (CPixelCloud::Translate).
#pragma once

#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/foundation/geometry/GeometryPoint.h"

#include <cstdint>
#include <string_view>

namespace Vantor {

class CError;
class CMultiResolutionBitmapView;
class CPixelCloud;

// The spot and random shares of the seven zones for a count.
struct SZoneShares {
    int32_t spots[7];
    int32_t random[7];
};
SZoneShares ComputeZoneShares(int32_t relativePositionType, double verticalShare, int32_t count, uint32_t projectType);

bool PlaceSamplesByZoneTemplate(CMultiResolutionBitmapView& view, int32_t relativePositionType, double verticalShare,
                                CError& report, std::string_view imageText, CPixelCloud& cloud, int32_t count,
                                const CDoublePoint& offset, uint32_t projectType);

void PlaceSamplesInZones(CMultiResolutionBitmapView& view, int32_t relativePositionType, CPixelCloud& cloud,
                         int32_t count, CDoubleRect& band);

bool PlaceSamplesInOverlap(CMultiResolutionBitmapView& view, int32_t relativePositionType, double verticalShare,
                           CError& report, std::string_view imageText, CPixelCloud& cloud, int32_t count,
                           const CDoublePoint& offset);

// The position of an image pixel after the image is turned by 90, 180 or 270 degrees; any other
// angle leaves it: 90 gives (h − 1 − y, x), 180 (w − 1 − x, h − 1 − y), 270 (y, w − 1 − x).
CDoublePoint RotateImagePoint(const CDoublePoint& point, int32_t width, int32_t height, int32_t angle);

} // namespace Vantor
