// CColorDistributionScanner: the histograms of the pixel pairs of an overlap. Eight flat counter
// arrays of the table size (256 or 65536): luminance of the first and of the second image, then
// red, green, blue of the first and red, green, blue of the second. A pair whose either pixel is
// void is never counted; with kColorCorrectionSkipSaturated in the flag word neither is a pair
// with a channel at its maximum in either pixel; with a detector its unusable blocks are skipped.
#pragma once

#include "engine/render/colour/OverlapPixelPairs.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Vantor {

class CDissimilarBlockDetector;

class CColorDistributionScanner : public COverlapPixelPairs {
public:
    enum EHistogram : uint32_t { LuminanceA, LuminanceB, RedA, GreenA, BlueA, RedB, GreenB, BlueB, HistogramCount };

    CColorDistributionScanner(const CBlockScanner& grid, CIntPoint originA, CIntPoint originB,
                              CMultiResolutionBitmapView* viewA, CMultiResolutionBitmapView* viewB);

    // Clears the count and the two luminance histograms and fills them.
    void ScanLuminance(uint32_t flags, const CDissimilarBlockDetector* detector);
    // Clears the count and all eight histograms and fills them (the channel ones for colour kinds).
    void ScanAll(uint32_t flags, const CDissimilarBlockDetector* detector);

    uint32_t GetCount() const { return m_count; }
    std::span<const uint32_t> GetHistogram(EHistogram which) const
    {
        return {m_histograms.data() + size_t(which) * m_tableSize, m_tableSize};
    }

private:
    void Scan(uint32_t flags, const CDissimilarBlockDetector* detector, bool channels);
    template <PixelKind Kind, bool Channels>
    void ScanBlock(const CBlockScanner::CScannerState& block, bool skipSaturated);

    uint32_t m_count = 0;
    std::vector<uint32_t> m_histograms;
};

} // namespace Vantor
