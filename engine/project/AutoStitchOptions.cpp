/*
 * Keeps one set of stitching options (resolution, overlap limits, rotation) and moves it to and
 * from the configuration store. The project type picks both the default values and the store key,
 * so panorama and mosaic settings are kept apart. SetDefaults therefore has to run before Load or
 * Save when the project type changes; a new object starts with the panorama set. The setters move
 * values outside their range to the nearest limit.
 */
#include "engine/project/AutoStitchOptions.h"

#include "engine/foundation/Configuration.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

constexpr char kResolution[] = "resolution";
constexpr char kHorizontalFrom[] = "horizontal overlap from";
constexpr char kHorizontalTo[] = "horizontal overlap to";
constexpr char kVerticalFrom[] = "vertical overlap from";
constexpr char kVerticalTo[] = "vertical overlap to";
constexpr char kHorizontalPerpendicular[] = "horizontal perpendicular overlap";
constexpr char kVerticalPerpendicular[] = "vertical perpendicular overlap";
constexpr char kRotation[] = "rotation";

// Type 5 and any number outside 1 to 8 fall through to the mosaic key and defaults.
bool IsPanoramaOrLensType(int32_t type)
{
    return (type >= 1 && type <= 4) || (type >= 6 && type <= 8);
}

// Cuts off towards zero instead of rounding: 2.5 becomes 250 and 1.239 becomes 123. The rotation
// setter's limit of 15 degrees keeps the result at 1500 or less.
int32_t ToHundredths(double degrees)
{
    return int32_t(std::trunc(degrees * 100.0));
}

} // namespace

CAutoStitchOptions::CAutoStitchOptions()
{
    SetDefaults(6);
}

void CAutoStitchOptions::SetDefaults(int32_t projectType)
{
    // This one choice drives the key, the perpendicular overlaps (7 or 15) and the rotation (0 or
    // 6 degrees); the values after those are the same for both kinds.
    const bool panorama = IsPanoramaOrLensType(projectType);
    m_key = panorama ? kPanoramaOptionsKey : kMosaicOptionsKey;
    m_horizontalPerpendicularOverlap = m_verticalPerpendicularOverlap = panorama ? 7 : 15;
    m_rotationalSearch = panorama ? 0 : 6;
    m_resolution = 1;
    m_minimumHorizontalOverlap = m_minimumVerticalOverlap = 12;
    m_maximumHorizontalOverlap = m_maximumVerticalOverlap = 70;
}

void CAutoStitchOptions::SetResolution(int32_t level)
{
    m_resolution = std::clamp(level, 1, 5);
}

void CAutoStitchOptions::SetHorizontalOverlapFrom(int32_t percent)
{
    // An input of 5 becomes 10 and 99 becomes 95; the upper limit's setter below works the same
    // way with 15 to 100.
    m_minimumHorizontalOverlap = std::clamp(percent, 10, 95);
}

void CAutoStitchOptions::SetHorizontalOverlapTo(int32_t percent)
{
    m_maximumHorizontalOverlap = std::clamp(percent, 15, 100);
}

void CAutoStitchOptions::SetVerticalOverlapFrom(int32_t percent)
{
    m_minimumVerticalOverlap = std::clamp(percent, 10, 95);
}

void CAutoStitchOptions::SetVerticalOverlapTo(int32_t percent)
{
    m_maximumVerticalOverlap = std::clamp(percent, 15, 100);
}

void CAutoStitchOptions::SetHorizontalPerpendicularOverlap(int32_t percent)
{
    m_horizontalPerpendicularOverlap = std::clamp(percent, 0, 50);
}

void CAutoStitchOptions::SetVerticalPerpendicularOverlap(int32_t percent)
{
    m_verticalPerpendicularOverlap = std::clamp(percent, 0, 50);
}

void CAutoStitchOptions::SetRotation(double degrees)
{
    // NaN needs its own test, because std::clamp would hand it back unchanged and the later
    // conversion to an integer in ToHundredths would be undefined.
    m_rotationalSearch = std::isnan(degrees) ? 0.0 : std::clamp(degrees, 0.0, 15.0);
}

void CAutoStitchOptions::Save() const
{
    IConfiguration& store = GetConfiguration();
    const char* key = m_key.c_str();
    store.WriteInt(kConfigCurrentUser, key, kResolution, m_resolution);
    store.WriteInt(kConfigCurrentUser, key, kHorizontalFrom, m_minimumHorizontalOverlap);
    store.WriteInt(kConfigCurrentUser, key, kHorizontalTo, m_maximumHorizontalOverlap);
    store.WriteInt(kConfigCurrentUser, key, kVerticalFrom, m_minimumVerticalOverlap);
    store.WriteInt(kConfigCurrentUser, key, kVerticalTo, m_maximumVerticalOverlap);
    store.WriteInt(kConfigCurrentUser, key, kHorizontalPerpendicular, m_horizontalPerpendicularOverlap);
    store.WriteInt(kConfigCurrentUser, key, kVerticalPerpendicular, m_verticalPerpendicularOverlap);
    // The store takes integers here, so the angle is written in hundredths of a degree.
    store.WriteInt(kConfigCurrentUser, key, kRotation, ToHundredths(m_rotationalSearch));
}

void CAutoStitchOptions::Load()
{
    IConfiguration& store = GetConfiguration();
    const char* key = m_key.c_str();
    // The store answers with the bits of the signed value written.
    const auto read = [&](const char* name, int32_t current) {
        return int32_t(store.ReadInt(kConfigCurrentUser, key, name, current));
    };
    // The present value is the fallback, so a resolution missing from the store leaves the one
    // from SetDefaults in place.
    m_resolution = read(kResolution, m_resolution);
    m_minimumHorizontalOverlap = read(kHorizontalFrom, m_minimumHorizontalOverlap);
    m_maximumHorizontalOverlap = read(kHorizontalTo, m_maximumHorizontalOverlap);
    m_minimumVerticalOverlap = read(kVerticalFrom, m_minimumHorizontalOverlap);
    m_maximumVerticalOverlap = read(kVerticalTo, m_maximumHorizontalOverlap);
    m_horizontalPerpendicularOverlap = read(kHorizontalPerpendicular, m_horizontalPerpendicularOverlap);
    m_verticalPerpendicularOverlap = read(kVerticalPerpendicular, m_verticalPerpendicularOverlap);
    // The fallback is turned into hundredths as well, so the division fits both cases: a stored
    // 250 gives 2.5, and a missing value with 6 degrees set goes through 600 back to 6.
    m_rotationalSearch = read(kRotation, ToHundredths(m_rotationalSearch)) / 100.0;
}

} // namespace Vantor
