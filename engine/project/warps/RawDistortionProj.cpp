/*
 * Decides when the two radial tables must be fetched anew. The setters compare first, store next
 * and call RebuildTables last, because it reads both the held coefficients and the radius.
 */
#include "engine/project/warps/RawDistortionProj.h"

#include <algorithm>

namespace Vantor {

namespace {

constexpr double kRadiusTolerance = 1e-9;

} // namespace

CRawDistortionProj::CRawDistortionProj()
{
    m_distortion.Reset();
}

CRawDistortionProj::CRawDistortionProj(const ILensDistortion& distortion, int32_t width, int32_t height)
    : m_referenceRadius(GetReferenceRadius(width, height))
{
    // Compares with default-constructed coefficients, so a distortion equal to those leaves both
    // tables null.
    UpdateDistortion(distortion);
}

double CRawDistortionProj::GetReferenceRadius(int32_t width, int32_t height)
{
    return std::max(width, height) * 0.5;
}

void CRawDistortionProj::UpdateDistortion(const ILensDistortion& distortion)
{
    if (m_distortion.IsEqual(distortion)) return;
    m_distortion.Assign(distortion);
    RebuildTables();
}

void CRawDistortionProj::SetDistortion(const ILensDistortion& distortion, int32_t width, int32_t height)
{
    const double radius = GetReferenceRadius(width, height);
    // One test covers both values, so changing them together fetches the tables once.
    if (std::fabs(radius - m_referenceRadius) < kRadiusTolerance && m_distortion.IsEqual(distortion)) return;
    m_distortion.Assign(distortion);
    m_referenceRadius = radius;
    RebuildTables();
}

void CRawDistortionProj::SetReferenceSize(int32_t width, int32_t height)
{
    const double radius = GetReferenceRadius(width, height);
    // A smaller difference is not stored, so tiny steps are measured from the radius in use and
    // cannot add up unnoticed.
    if (std::fabs(radius - m_referenceRadius) < kRadiusTolerance) return;
    m_referenceRadius = radius;
    RebuildTables();
}

void CRawDistortionProj::RebuildTables()
{
    m_direct = m_distortion.GetDirectInterpolation(m_referenceRadius);
    m_inverse = m_distortion.GetInverseInterpolation(m_referenceRadius);
}

} // namespace Vantor
