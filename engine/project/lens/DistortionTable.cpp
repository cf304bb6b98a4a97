/*
 * Samples a lens polynomial into a direct and an inverse lookup table and shares the results
 * through a small cache. A request with a usable radius holds the cache lock while it looks for an
 * equal entry and, if there is none, builds one. The caller gets a copy of the entry that refers
 * to the same tables, so a later eviction leaves it intact.
 */
#include "engine/project/lens/DistortionTable.h"

#include "engine/foundation/CriticalSection.h"

#include <cmath>
#include <deque>

namespace Vantor {

namespace {

bool IsUsableRadius(double radius)
{
    return radius > 0 && std::isfinite(radius);
}

struct CDistortionCache {
    CCriticalSection lock;
    std::deque<CDistortionTable> entries; // oldest first
};

CDistortionCache& Cache()
{
    static CDistortionCache cache;
    return cache;
}

} // namespace

CDistortionTable::CDistortionTable(int32_t k1, int32_t k2, int32_t k3, double referenceRadius)
    : m_k1(k1), m_k2(k2), m_k3(k3), m_referenceRadius(referenceRadius)
{
}

bool CDistortionTable::Matches(int32_t k1, int32_t k2, int32_t k3, double referenceRadius) const
{
    // The radius is compared exactly, so even a tiny difference in it makes a separate entry.
    return m_k1 == k1 && m_k2 == k2 && m_k3 == k3 && m_referenceRadius == referenceRadius;
}

bool CDistortionTable::Build(int32_t sampleCount)
{
    // Fresh tables every time: tables already handed out stay as they are.
    m_direct.Reset();
    m_inverse.Reset();
    const double r = m_referenceRadius;
    if (sampleCount < 2 || !IsUsableRadius(r)) return false;
    const int32_t last = sampleCount - 1;

    // Work on local tables, so an early return leaves both members null rather than one of them
    // set.
    CSmartPtr<CInterpolDirectLin> direct = MakeCounted<CInterpolDirectLin>();
    CSmartPtr<CInterpolInverseLin> inverse = MakeCounted<CInterpolInverseLin>();
    if (!direct->SetCount(sampleCount)) return false;

    const double k = 1.1 * std::sqrt(2.0);
    const double c = k * r;
    if (!direct->SetConstraints(0.1, c, 0, 2 * c, true)) return false;

    const double a1 = m_k1 / 200.0 / (0.525 * r);
    const double a2 = m_k2 / 200.0 / (0.7875 * 1.05 * r * r);
    const double a3 = m_k3 / 200.0 / (1.89 * 1.05 * 1.05 * r * r * r);
    // This slope makes the curve pass through (r, r): with K1 = 50 and K2 = K3 = 0 it is 1 - 0.25
    // / 0.525 = 0.524, and x = r / 2 gives y = 0.381 r.
    const double slopeAtZero = 1 - a1 * r - a2 * r * r - a3 * r * r * r;
    for (int32_t i = 0; i < sampleCount; ++i) {
        const double x = k * c * i / last;
        const double y = x * slopeAtZero + a1 * x * x + a2 * x * x * x + a3 * x * x * x * x;
        if (!direct->SetPoint(x, y, i)) return false;
    }
    if (!direct->Prepare()) return false;

    const CInterpolBounds bounds = direct->GetBounds();
    if (!inverse->SetCount(sampleCount)) return false;
    for (int32_t i = 0; i < sampleCount; ++i) {
        const double x = (bounds.xMax - bounds.xMin) * i / last;
        // Taken from the direct table, not the polynomial, so the inverse undoes the limited slope
        // as well.
        if (!inverse->SetPoint(x, direct->Interpolate(x), i)) return false;
    }
    if (!inverse->IsMonotonic() || !inverse->Prepare()) return false;

    m_direct = direct;
    m_inverse = inverse;
    return true;
}

CDistortionTable GetDistortionTable(int32_t k1, int32_t k2, int32_t k3, double referenceRadius)
{
    if (!IsUsableRadius(referenceRadius)) return CDistortionTable(k1, k2, k3, referenceRadius);

    CDistortionCache& cache = Cache();
    CCriticalSectionGuard guard(cache.lock);
    for (const CDistortionTable& entry : cache.entries) {
        if (entry.Matches(k1, k2, k3, referenceRadius)) return entry;
    }
    // A hit does not move an entry, so the one dropped is the oldest built, not the least recently
    // used.
    if (cache.entries.size() >= static_cast<size_t>(kDistortionCacheSize)) cache.entries.pop_front();
    CDistortionTable& entry = cache.entries.emplace_back(k1, k2, k3, referenceRadius);
    entry.Build(kDistortionTableSamples); // a failed build is kept too: its tables are null
    return entry;
}

} // namespace Vantor
