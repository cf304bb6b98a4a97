/*
 * Measures how far two images disagree, in output coordinates, about the flags they share, and
 * shifts one image's centre to remove the disagreement. ComputeFlagOffset only reads positions and
 * averages the differences. IterateCentreCorrection adds that average to the moved image's centre
 * and measures again from there, leaving the reference image untouched.
 */
#include "engine/stitching/positioning/FlagCentreCorrection.h"

#include "engine/project/ImagePosition.h"
#include "engine/stitching/ExecutionImageInfo.h"

#include <algorithm>
#include <cmath>

namespace Vantor::Execution {

namespace {

constexpr int32_t kFlagKindJunction = 2;

// Into (-180, 180].
double WrapLongitude(double degrees)
{
    // fmod keeps the sign and stays within one turn, so a single correction is enough: 190 becomes
    // -170, and -540 gives -180 and then 180.
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped <= -180) wrapped += 360;
    if (wrapped > 180) wrapped -= 360;
    return wrapped;
}

} // namespace

CDoublePoint ComputeFlagOffset(CImageInfo& a, CImageInfo& b, const FlagLocationList& listA,
                               const FlagLocationList& listB, bool* far)
{
    if (far) *far = false;
    const CDoublePoint centreA = a.GetImagePosition().GetCentre();
    const CDoublePoint centreB = b.GetImagePosition().GetCentre();
    CDoublePoint sum{0, 0};
    int32_t counted = 0;
    const size_t count = std::min(listA.size(), listB.size());
    for (size_t i = 0; i < count; ++i) {
        const CFlagLocationRef& endA = listA[i];
        const CFlagLocationRef& endB = listB[i];
        if (!endA.location || !endB.location || !endA.flag) continue;
        const int32_t kind = endA.flag->GetKind();
        if (kind != kFlagKindJunction && kind != kFlagKindPositioning) continue;
        CDoublePoint outA;
        CDoublePoint outB;
        if (!a.MapImageToOutput(endA.location->GetPosition(), outA)) continue;
        if (!b.MapImageToOutput(endB.location->GetPosition(), outB)) continue;
        if (!std::isfinite(outA.x) || !std::isfinite(outA.y) || !std::isfinite(outB.x) || !std::isfinite(outB.y))
            continue;
        // With centres 170 and 175 and ends at 179 and -179, the relative longitudes are 9 and
        // -354; their difference 363 wraps to 3, so dx is 170 - 175 + 3 = -2, as for 179 against
        // 181.
        const double dx =
            centreA.x - centreB.x + WrapLongitude((outA.x - centreA.x) - (outB.x - centreB.x));
        const double dy = outA.y - outB.y;
        // dx may hold whole turns when the centres lie turns apart, so it is wrapped for this test
        // only; the sum keeps the turns.
        if (far && (std::fabs(WrapLongitude(dx)) > 5 || std::fabs(dy) > 5)) *far = true;
        sum.x += dx;
        sum.y += dy;
        ++counted;
    }
    // Avoids dividing by zero, and the zero offset ends the caller's loop on its first pass.
    if (counted == 0) return {0, 0};
    return {sum.x / counted, sum.y / counted};
}

void IterateCentreCorrection(CImageInfo& moved, CImageInfo& reference, const FlagLocationList& movedLocations,
                             const FlagLocationList& referenceLocations, bool horizontalOnly)
{
    for (int32_t pass = 0; pass < 3; ++pass) {
        // The reference goes in as A, so the offset is reference minus moved and adding it brings
        // the moved image closer; swapped arguments would push it away.
        const CDoublePoint offset = ComputeFlagOffset(reference, moved, referenceLocations, movedLocations);
        CImagePosition& position = moved.GetImagePosition();
        const CDoublePoint centre = position.GetCentre();
        position.SetCentre({centre.x + offset.x, horizontalOnly ? centre.y : centre.y + offset.y});
        if (std::hypot(offset.x, offset.y) < 1e-9) break;
    }
}

} // namespace Vantor::Execution
