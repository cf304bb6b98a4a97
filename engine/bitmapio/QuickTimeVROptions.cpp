/*
 * Keeps the numbers that shape a panorama movie within their limits and derives the height of its
 * source image from the pan angle, the tilt limits and the source width. A newly constructed block
 * takes the shared defaults under a lock and an ending block writes itself back, so the last one
 * to end decides them. Validate settles the angles first, because rounding the width recomputes
 * the height from the pan angle.
 */
#include "engine/bitmapio/QuickTimeVROptions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace Vantor {

// The block's layout is part of what the desktop and the save options copy around whole.
static_assert(sizeof(CQuickTimeVRFields) == 104);
static_assert(sizeof(CQuickTimeVROptions) == sizeof(CQuickTimeVRFields));

namespace {

constexpr double kDegreesToRadians = 0.01745329252;
constexpr double kRadiansToDegrees = 57.29577951289617;
constexpr double kMaxTilt = 80;

// The defaults live in static storage without a destructor, so a block that ends during the
// program's exit still has somewhere to go.
constinit std::mutex g_defaultsLock;
constinit CQuickTimeVRFields g_defaults{};

int32_t TruncateToInt32(double value)
{
    // Converting a double outside the range of int32_t is undefined in C++, so such values stop at
    // the ends of the range.
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// An angle of 0 stays "not given"; negative means a full turn; NaN counts as not given.
double ValidateAngle(double angle)
{
    if (std::isnan(angle) || angle == 0) return 0;
    if (angle < 0) return CQuickTimeVROptions::GetMaxPanAngle();
    return std::clamp(angle, CQuickTimeVROptions::GetMinPanAngle(), CQuickTimeVROptions::GetMaxPanAngle());
}

// 64k + 1 and 64k + 2 go down to 64k, 64k + 3 up to 64k + 4; other sides stay.
int32_t SorensonSide(int32_t side)
{
    const int32_t rest = side % 64;
    if (side < 64 || rest < 1 || rest > 3) return side;
    return rest == 3 ? side + 1 : side - rest;
}

} // namespace

CQuickTimeVROptions::CQuickTimeVROptions()
{
    LoadDefaults();
}

CQuickTimeVROptions::~CQuickTimeVROptions()
{
    std::lock_guard guard(g_defaultsLock);
    g_defaults = *this;
}

// Returned as plain fields, whose end, unlike that of a CQuickTimeVROptions, leaves the defaults
// alone.
CQuickTimeVRFields CQuickTimeVROptions::GetDefaults()
{
    std::lock_guard guard(g_defaultsLock);
    return g_defaults;
}

void CQuickTimeVROptions::RestoreBuiltInDefaults()
{
    std::lock_guard guard(g_defaultsLock);
    g_defaults = CQuickTimeVRFields{};
}

void CQuickTimeVROptions::LoadDefaults()
{
    const CQuickTimeVRFields defaults = GetDefaults();
    if (defaults.sourceWidth != 0) {
        CQuickTimeVRFields::operator=(defaults);
        imageExtent = 0;
    } else {
        CQuickTimeVRFields::operator=(CQuickTimeVRFields{});
    }
    pictureTilt = scaledTilt = movieTilt = CTiltLimits{-kMaxTilt, kMaxTilt};
}

void CQuickTimeVROptions::SetSourceWidth(int32_t width, bool recompute)
{
    // Adding 12 rounds to the nearest multiple: 30 gives 24 and 36 gives 48. The sum is 64-bit so
    // that a width near the top of the range cannot overflow.
    const int64_t multiples = (int64_t(width) + 12) / 24;
    sourceWidth = multiples <= 0 ? 24 : int32_t(multiples * 24);
    if (recompute) ComputeSourceHeight();
}

bool CQuickTimeVROptions::PanMatchesExtent() const
{
    return imageExtent != 0 && std::fabs(imageExtent - panAngle) < 1;
}

void CQuickTimeVROptions::ComputeSourceHeight()
{
    // An extent of 180 with a pan angle of 90 halves the tilt limits; within a degree they stay as
    // they are.
    const double scale = imageExtent == 0 || PanMatchesExtent() ? 1 : panAngle / imageExtent;
    scaledTilt = CTiltLimits{pictureTilt.lower * scale, pictureTilt.upper * scale};
    const double lo = std::max(scaledTilt.lower, -kMaxTilt);
    const double hi = std::min(scaledTilt.upper, kMaxTilt);
    const double pixelsPerDegree = panAngle != 0 && sourceWidth != 0 ? sourceWidth / panAngle : 0;

    double f;
    // With limits of -30 and 50, mode 1 gives 30, mode 2 gives 50 and mode 0 half the span, 40.
    // Mode 1 also takes half the span when 0 does not lie between the limits.
    if (verticalViewMode == 1 && hi > 0 && lo < 0)
        f = std::min(-lo, hi);
    else if (verticalViewMode == 2)
        f = std::max(std::fabs(lo), std::fabs(hi));
    else
        f = (hi - lo) / 2;
    movieTilt = CTiltLimits{-f, f};
    // At 1200 pixels over 360 degrees, f = 45 gives 2 * 57.2958 * 3.3333 + 0.5, cut to 382.
    // Without a pan angle the height is 0.
    sourceHeight = TruncateToInt32((std::tan(f * kDegreesToRadians) - std::tan(-f * kDegreesToRadians)) *
                                       kRadiansToDegrees * pixelsPerDegree +
                                   0.5);
}

void CQuickTimeVROptions::Validate()
{
    quality = quality == 0 ? 4 : std::clamp(quality, GetMinQuality(), GetMaxQuality());

    imageExtent = ValidateAngle(imageExtent);
    panAngle = ValidateAngle(panAngle);
    if (panAngle != 0) startAngle = std::isnan(startAngle) ? 0 : std::clamp(startAngle, 0.0, panAngle);

    viewWidth = std::min(viewWidth, GetMaxViewWidth());
    if (viewWidth < 1) viewWidth = 400;
    viewHeight = std::min(viewHeight, GetMaxViewHeight());
    if (viewHeight < 1) viewHeight = 300;

    // A width of 0 passes this test and gets 1200 below; 1000 becomes 1008.
    if (sourceWidth % 24 != 0) SetSourceWidth(sourceWidth, true);
    if (sourceWidth < 1) sourceWidth = 1200;
    if (sourceHeight < 1) sourceHeight = 300;
    if (codec == 0) {
        // A width of 1560 has a tile height of 65, moved to 64, so it becomes 1536 and stays a
        // multiple of 24.
        sourceWidth = SorensonSide(sourceWidth / 24) * 24;
        sourceHeight = SorensonSide(sourceHeight);
    }
}

} // namespace Vantor
