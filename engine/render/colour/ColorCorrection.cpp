/*
 * Builds, copies, composes and prepares corrections whose curve records point into table storage
 * held by the same object. The factory picks a concrete class by pixel kind, its constructor binds
 * and resets the curves, and the rest works through the base class. Combining composes the curves
 * first, then the gamma model, then shapes luminance, and finishes the colour curves last, since
 * each step reads the one before. Preparation works on a clone, so a correction can be combined
 * further after it was applied.
 */
#include "engine/render/colour/ColorCorrection.h"

#include <cmath>
#include <limits>

namespace Vantor {

namespace {

// A correction of one pixel kind with its tables inside the object: the first `Tables` curves have
// a table of Count entries, the others are void.
template <PixelKind Kind, uint32_t Count, uint32_t Tables>
class CColorCorrectionWithTables final : public CColorCorrection {
public:
    // The base constructor leaves the records unbound and m_tables starts uninitialised, so Attach
    // must come before Reset, which then fills the bound entries with NaN. For grey kinds c = 1 to
    // 3 get no storage and stay void.
    explicit CColorCorrectionWithTables(uint32_t flags) : CColorCorrection(flags, Kind, Count)
    {
        for (uint32_t c = 0; c < kColorCurveCount; ++c) {
            GetCurve(c).Attach(c < Tables ? m_tables[c] : nullptr, Count);
            GetCurve(c).Reset();
        }
    }

    CSmartPtr<CColorCorrection> Clone() const override
    {
        CSmartPtr<CColorCorrection> copy = MakeCounted<CColorCorrectionWithTables>(GetFlags());
        // CopyFrom is protected in the base, so it can be called here only through the derived
        // type. The new object's curves are already bound to its own tables, which
        // CChannelCurve::CopyFrom requires.
        static_cast<CColorCorrectionWithTables&>(*copy).CopyFrom(*this);
        return copy;
    }

private:
    // For the 16-bit colour kind this is 4 × 65536 floats, 1 MiB, inside the object. The curves
    // hold raw pointers into it, so the tables live exactly as long as the correction.
    alignas(16) float m_tables[Tables][Count];
};

using CColorCorrectionGray8 = CColorCorrectionWithTables<kPixelGrey8, 256, 1>;
using CColorCorrectionRGB8 = CColorCorrectionWithTables<kPixelRGBA8, 256, kColorCurveCount>;
using CColorCorrectionGray16 = CColorCorrectionWithTables<kPixelGrey16, 65536, 1>;
using CColorCorrectionRGB16 = CColorCorrectionWithTables<kPixelRGBA16, 65536, kColorCurveCount>;

CSmartPtr<CColorCorrection> MakeIdentity(PixelKind kind)
{
    CSmartPtr<CColorCorrection> identity = CreateColorCorrectionLike(kColorCorrectionIdentity, kind);
    identity->SetIdentity();
    return identity;
}

template <PixelKind Kind>
CSmartPtr<CColorCorrection> SharedIdentity()
{
    // One static per kind, initialised once on first call. It keeps its own reference, so the
    // identity survives when callers drop theirs.
    static const CSmartPtr<CColorCorrection> identity = MakeIdentity(Kind);
    return identity;
}

} // namespace

CColorCorrection::CColorCorrection(uint32_t flags, PixelKind kind, uint32_t tableSize)
    : m_flags(flags),
      m_pixelKind(kind),
      m_tableSize(tableSize),
      m_gamma(std::numeric_limits<double>::quiet_NaN()),
      m_gain(std::numeric_limits<double>::quiet_NaN())
{
}

void CColorCorrection::CopyFrom(const CColorCorrection& source)
{
    m_prepared = source.m_prepared;
    m_depth = source.m_depth;
    m_flags = source.m_flags;
    m_pixelKind = source.m_pixelKind;
    for (uint32_t c = 0; c < kColorCurveCount; ++c) m_curves[c].CopyFrom(source.m_curves[c]);
    m_tableSize = source.m_tableSize;
    m_gamma = source.m_gamma;
    m_gain = source.m_gain;
}

void CColorCorrection::SetIdentity()
{
    // The whole word is replaced, not one bit set, because IsIdentity compares the full flag word.
    m_flags = kColorCorrectionIdentity;
    m_prepared = true;
    m_depth = 0;
    for (CChannelCurve& curve : m_curves) curve.SetIdentity();
    m_gamma = 1.0;
    m_gain = 1.0;
}

void CColorCorrection::ShapeLuminanceToGamma()
{
    m_curves[kLuminanceCurve].ShapeToGamma(m_gamma, m_gain);
}

// An identity returns this object itself, not a copy, so a caller must clone before changing the
// result.
CSmartPtr<CColorCorrection> CColorCorrection::PrepareForApplication()
{
    if (IsIdentity()) return this;
    CSmartPtr<CColorCorrection> prepared = Clone();
    prepared->m_depth = m_depth;
    for (CChannelCurve& curve : prepared->m_curves) {
        if (m_flags & kColorCorrectionBandLimit) {
            // Multiplying before dividing keeps the fraction: 256 entries give a half width of 85,
            // 65536 entries give 21760. Entries still NaN move to the band's top here; without the
            // flag they survive Clamp and reach the applier undefined.
            curve.LimitToGammaBand(m_gamma, m_gain, curve.count * kColorBandValue / 256);
        }
        curve.Clamp();
    }
    prepared->m_prepared = true;
    return prepared;
}

CSmartPtr<CColorCorrection> CreateColorCorrection(PixelKind kind)
{
    switch (kind) {
    case kPixelGrey8: return SharedIdentity<kPixelGrey8>();
    case kPixelRGBA8: return SharedIdentity<kPixelRGBA8>();
    case kPixelGrey16: return SharedIdentity<kPixelGrey16>();
    case kPixelRGBA16: return SharedIdentity<kPixelRGBA16>();
    default: return nullptr;
    }
}

// The flags are stored as given. An object made with the identity flag already reports IsIdentity
// while its curves are still NaN, so MakeIdentity calls SetIdentity straight away.
CSmartPtr<CColorCorrection> CreateColorCorrectionLike(uint32_t flags, PixelKind kind)
{
    switch (kind) {
    case kPixelGrey8: return MakeCounted<CColorCorrectionGray8>(flags);
    case kPixelRGBA8: return MakeCounted<CColorCorrectionRGB8>(flags);
    case kPixelGrey16: return MakeCounted<CColorCorrectionGray16>(flags);
    case kPixelRGBA16: return MakeCounted<CColorCorrectionRGB16>(flags);
    default: return nullptr;
    }
}

CSmartPtr<CColorCorrection> CombineColorCorrections(CColorCorrection* first, CColorCorrection* second)
{
    // These shortcuts come before the kind check, so an identity of another kind still yields the
    // other side. They also leave the depth as it was.
    if (!second || second->IsIdentity()) return first;
    if (!first || first->IsIdentity()) return second;
    if (first->GetPixelKind() != second->GetPixelKind()) return nullptr;

    // The flags come from first alone, so they decide how the result is finished and whether
    // preparation limits it. The depth counts compositions: two corrections of depth 0 give 1.
    CSmartPtr<CColorCorrection> result = CreateColorCorrectionLike(first->GetFlags(), first->GetPixelKind());
    result->SetDepth(second->GetDepth() + first->GetDepth() + 1);
    for (uint32_t c = 0; c < kColorCurveCount; ++c) result->GetCurve(c).Compose(first->GetCurve(c), second->GetCurve(c));

    const double gamma1 = first->GetGamma();
    const double gain1 = first->GetGain();
    const double gamma2 = second->GetGamma();
    const double gain2 = second->GetGain();
    if (!std::isnan(gamma1) && !std::isnan(gain1) && !std::isnan(gamma2) && !std::isnan(gain2)) {
        // The model of second after the model of first.
        result->SetGammaModel(gamma2 * gamma1, std::pow(gain1, gamma2) * gain2);
    }
    result->ShapeLuminanceToGamma();
    if (!IsGrayPixelKind(result->GetPixelKind())) result->FinishColorCurves();
    return result;
}

} // namespace Vantor
