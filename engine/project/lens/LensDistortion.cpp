/*
 * Keeps three clamped coefficients and hands out the two radius tables that belong to them. Both
 * getters go through UpdateTables, which asks the shared cache only when the valid flag is down or
 * the reference radius differs from the last one. Whatever alters a coefficient has to lower that
 * flag, or the getters would go on returning tables for the old values.
 */
#include "engine/project/lens/LensDistortion.h"

#include "engine/project/lens/DistortionTable.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

int32_t ClampCoefficient(int32_t value)
{
    return std::clamp(value, -kDistortionCoefficientLimit, kDistortionCoefficientLimit);
}

} // namespace

CLensDistortion& CLensDistortion::operator=(const CLensDistortion& other)
{
    if (this == &other) return *this;
    SetK1(other.m_k1);
    SetK2(other.m_k2);
    SetK3(other.m_k3);
    // Has to follow the setters, which lower the flag for each changed coefficient; tables fetched
    // by a listener in between are replaced here as well.
    m_tablesValid = other.m_tablesValid;
    m_scale = other.m_scale;
    m_direct = other.m_direct;
    m_inverse = other.m_inverse;
    return *this;
}

void CLensDistortion::Reset()
{
    m_k1 = m_k2 = m_k3 = 0;
    m_tablesValid = false;
    m_direct.Reset();
    m_inverse.Reset();
}

void CLensDistortion::SetCoefficient(int32_t& coefficient, int32_t value)
{
    if (value == coefficient) return;
    m_tablesValid = false;
    coefficient = ClampCoefficient(value);
    Notify(ELensNotification::Distortion);
}

bool CLensDistortion::IsEqual(const ILensDistortion& other) const
{
    constexpr double tolerance = 1e-8;
    // The differences are whole numbers, so the tolerance amounts to exact equality; subtracting
    // as double cannot overflow.
    auto same = [](int32_t a, int32_t b) { return std::fabs(double(a) - double(b)) <= tolerance; };
    return same(m_k1, other.GetK1()) && same(m_k2, other.GetK2()) && same(m_k3, other.GetK3());
}

CSmartPtr<const CInterpolBase> CLensDistortion::GetDirectInterpolation(double scale)
{
    UpdateTables(scale);
    return m_direct;
}

CSmartPtr<const CInterpolBase> CLensDistortion::GetInverseInterpolation(double scale)
{
    UpdateTables(scale);
    return m_inverse;
}

void CLensDistortion::Assign(const ILensDistortion& other)
{
    m_k1 = ClampCoefficient(other.GetK1());
    m_k2 = ClampCoefficient(other.GetK2());
    m_k3 = ClampCoefficient(other.GetK3());
    m_tablesValid = false;
}

void CLensDistortion::UpdateTables(double scale)
{
    if (m_tablesValid && scale == m_scale) return;
    m_scale = scale;
    if (IsNull()) {
        m_direct.Reset();
        m_inverse.Reset();
    } else {
        const CDistortionTable entry = GetDistortionTable(m_k1, m_k2, m_k3, scale);
        m_direct = entry.GetDirect().Get();
        m_inverse = entry.GetInverse().Get();
    }
    m_tablesValid = true;
}

} // namespace Vantor
