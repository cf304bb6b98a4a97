/*
 * Both mappings rewrite the given point in place, and the distortion step leaves its direction
 * from the centre unchanged while the unprojection turns it into angles. The distortion's table is
 * fetched at construction and on a change of coefficients, so applying it to a point costs one
 * interpolation and one square root.
 */
#include "engine/alignment/DistortionFitProjections.h"

#include <algorithm>
#include <cmath>

namespace Vantor::AlignmentInternal {

namespace {

constexpr double kDegreesPerRadian = 57.29577951289617;

} // namespace

CDirectDistortion::CDirectDistortion(const CLensDistortion& distortion, int32_t width, int32_t height)
    : m_referenceRadius(std::max(width, height) * 0.5)
{
    m_distortion.Assign(distortion);
    m_direct = m_distortion.GetDirectInterpolation(m_referenceRadius);
}

void CDirectDistortion::UpdateDistortion(const CLensDistortion& distortion)
{
    if (m_distortion.IsEqual(distortion)) return;
    m_distortion.Assign(distortion);
    m_direct = m_distortion.GetDirectInterpolation(m_referenceRadius);
}

void CDirectDistortion::ApplyDirect(CDoublePoint& point) const
{
    if (!m_direct) return;
    const double r = std::sqrt(point.x * point.x + point.y * point.y);
    if (r < 1e-9) {
        point = {0, 0};
        return;
    }
    const double scale = m_direct->Interpolate(r) / r;
    point = {point.x * scale, point.y * scale};
}

void CEquisolidUnprojection::Unproject(CDoublePoint& point) const
{
    const double u = point.x;
    const double v = point.y;
    const double r2 = u * u + v * v;
    const double f2 = m_focal * m_focal;
    const double q = 2 * f2;
    // With a focal length of 100, the point (100, 0) has r2 = 10000 and q = 20000, giving latitude
    // 0 and longitude acos(0.5) = 60 degrees.
    const double w = 4 * f2 - r2 < 0 ? 0.0 : std::sqrt(4 * f2 - r2);
    const double latitude = std::asin(std::clamp(w * v / q, -1.0, 1.0));
    double longitude = 0;
    const double cosLatitude = std::cos(latitude);
    // At the poles the division would break down, so longitude stays 0 there.
    if (std::fabs(cosLatitude) >= 1e-9) {
        longitude = std::acos(std::clamp((1 - r2 / q) / cosLatitude, -1.0, 1.0));
        if (u < 0) longitude = -longitude;
    }
    point = {longitude * kDegreesPerRadian, latitude * kDegreesPerRadian};
}

} // namespace Vantor::AlignmentInternal
