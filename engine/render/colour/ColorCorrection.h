// CColorCorrection: how the pixel values of one image change so that its colours agree with a
// neighbour. Four channel curves (luminance, red, green, blue) over the values of a stored pixel
// kind 1 to 4, and a gamma model gain × x^gamma fitted to the luminance curve (NaN until fitted,
// counting as 1 wherever it is used). Grey kinds have void red, green and blue curves.
//
// The tables live inside the object. The identity correction of each kind is one shared instance
// that nobody may change: combining and preparing hand it back untouched. Corrections are made,
// combined and prepared on the engine worker thread; a failed allocation throws std::bad_alloc.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/render/colour/ChannelCurve.h"

#include <cstdint>

namespace Vantor {

inline constexpr uint32_t kLuminanceCurve = 0;
inline constexpr uint32_t kRedCurve = 1;
inline constexpr uint32_t kGreenCurve = 2;
inline constexpr uint32_t kBlueCurve = 3;
inline constexpr uint32_t kColorCurveCount = 4;

// Bits of the flag word.
inline constexpr uint32_t kColorCorrectionIdentity = 0x1;         // the whole word: the identity correction
inline constexpr uint32_t kColorCorrectionSkipSaturated = 0x4;    // histograms leave out pairs with a saturated channel
inline constexpr uint32_t kColorCorrectionFindTailJump = 0x800;   // finishing ends each colour curve at a jump in its tail
inline constexpr uint32_t kColorCorrectionBandLimit = 0x200000;   // preparation keeps every curve near the gamma model
inline constexpr uint32_t kColorCorrectionPullLuminance = 0x2000000; // finishing pulls the colours onto the luminance curve
inline constexpr uint32_t kMeasuredColorCorrectionFlags = 0x06200804;

// The colour band value: preparation keeps curves within count × 85 / 256 of the gamma model.
inline constexpr uint32_t kColorBandValue = 85;

class CColorCorrection : public CRefCount {
public:
    ~CColorCorrection() override = default;
    CColorCorrection(const CColorCorrection&) = delete;
    CColorCorrection& operator=(const CColorCorrection&) = delete;

    // A new object of the same kind with this one's flags, state, curves and model.
    virtual CSmartPtr<CColorCorrection> Clone() const = 0;

    // Flags 1, prepared, depth 0, every curve the identity, gamma and gain 1.
    void SetIdentity();
    // Shapes the luminance curve towards the gamma model.
    void ShapeLuminanceToGamma();
    // For a colour kind: the red, green and blue curves follow the luminance curve beyond their
    // reliable ends and the power curve below their first indices; with kColorCorrectionPullLuminance
    // their luminance is pulled onto the luminance curve above its median and their slopes limited.
    void FinishColorCurves();
    // Pulls the luminance of the colour curves within slopes of factor a around the gamma model's
    // slope above the luminance median; with b not 0 each colour curve is limited to factor b too.
    // The colour curves are non-decreasing afterwards.
    void LimitColorSlopes(double a, double b);
    // What the applier gets: the identity itself, otherwise a band-limited (with
    // kColorCorrectionBandLimit) and clamped copy marked prepared.
    CSmartPtr<CColorCorrection> PrepareForApplication();

    bool IsIdentity() const { return m_flags == kColorCorrectionIdentity; }
    bool IsPrepared() const { return m_prepared; }
    uint32_t GetFlags() const { return m_flags; }
    PixelKind GetPixelKind() const { return m_pixelKind; }
    uint32_t GetTableSize() const { return m_tableSize; }
    int32_t GetDepth() const { return m_depth; }
    void SetDepth(int32_t depth) { m_depth = depth; }
    double GetGamma() const { return m_gamma; }
    double GetGain() const { return m_gain; }
    void SetGammaModel(double gamma, double gain)
    {
        m_gamma = gamma;
        m_gain = gain;
    }

    CChannelCurve& GetCurve(uint32_t channel) { return m_curves[channel]; }
    const CChannelCurve& GetCurve(uint32_t channel) const { return m_curves[channel]; }

protected:
    // Every curve void and unbound; the concrete kind attaches its tables and resets them.
    CColorCorrection(uint32_t flags, PixelKind kind, uint32_t tableSize);
    // Copies everything but the reference count into this object of the same kind.
    void CopyFrom(const CColorCorrection& source);

private:
    bool m_prepared = false;
    int32_t m_depth = 0;
    uint32_t m_flags;
    PixelKind m_pixelKind;
    CChannelCurve m_curves[kColorCurveCount];
    uint32_t m_tableSize;
    double m_gamma;
    double m_gain;
};

// The shared identity of a pixel kind 1 to 4, made on first request; null for other kinds.
CSmartPtr<CColorCorrection> CreateColorCorrection(PixelKind kind);
// A new correction with every curve reset, gamma and gain NaN, depth 0; null for kinds outside 1 to 4.
CSmartPtr<CColorCorrection> CreateColorCorrectionLike(uint32_t flags, PixelKind kind);
// The correction that applies first and then second. An identity (or null) side gives the other
// side itself; otherwise a new correction composed curve by curve, its model the two models in
// turn, its luminance shaped and, for colour kinds, its colour curves finished. Null when both are
// corrections of different pixel kinds.
CSmartPtr<CColorCorrection> CombineColorCorrections(CColorCorrection* first, CColorCorrection* second);

} // namespace Vantor
