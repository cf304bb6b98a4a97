/*
 * Counts how often each value occurs among the pixel pairs of an overlap. Both public scans clear
 * the counters they are about to fill and hand over to Scan, which walks the grid, drops the
 * blocks a detector rejects and picks the ScanBlock instance for the pixel kind. After a scan the
 * pair count equals the sum of either luminance histogram.
 */
#include "engine/render/colour/ColorDistributionScanner.h"

#include "engine/render/colour/ColorCorrection.h"
#include "engine/render/colour/DissimilarBlockDetector.h"

#include <algorithm>

namespace Vantor {

CColorDistributionScanner::CColorDistributionScanner(const CBlockScanner& grid, CIntPoint originA, CIntPoint originB,
                                                     CMultiResolutionBitmapView* viewA,
                                                     CMultiResolutionBitmapView* viewB)
    : COverlapPixelPairs(grid, originA, originB, viewA, viewB), m_histograms(size_t(HistogramCount) * m_tableSize)
{
}

void CColorDistributionScanner::ScanLuminance(uint32_t flags, const CDissimilarBlockDetector* detector)
{
    // The two luminance histograms come first in the enumeration, so clearing the first two tables
    // is enough. Channel histograms keep what an earlier ScanAll left in them.
    std::fill_n(m_histograms.begin(), 2 * size_t(m_tableSize), 0u);
    Scan(flags, detector, false);
}

void CColorDistributionScanner::ScanAll(uint32_t flags, const CDissimilarBlockDetector* detector)
{
    std::fill(m_histograms.begin(), m_histograms.end(), 0u);
    Scan(flags, detector, true);
}

// Kind and Channels are template arguments so that the choice of histograms is made at compile
// time and not for each pixel.
template <PixelKind Kind, bool Channels>
void CColorDistributionScanner::ScanBlock(const CBlockScanner::CScannerState& block, bool skipSaturated)
{
    using Channel = typename SPixelTraits<Kind>::Channel;
    uint32_t* const h = m_histograms.data();
    const size_t size = m_tableSize;
    uint32_t count = 0;
    ForEachPair<Kind>(block, [&](const Channel* a, const Channel* b) {
        // Leaves before anything is counted, so a skipped pair is missing from the count and from
        // all histograms alike.
        if (skipSaturated && (IsSaturated<Kind>(a) || IsSaturated<Kind>(b))) return;
        ++count;
        ++h[LuminanceA * size + Luminance<Kind>(a)];
        // With 256 entries per table, value 200 of the second image lands at 1 × 256 + 200 = 456.
        ++h[LuminanceB * size + Luminance<Kind>(b)];
        if constexpr (Channels && SPixelTraits<Kind>::kChannels == 3) {
            // Stored blue, green, red.
            ++h[RedA * size + a[2]];
            ++h[GreenA * size + a[1]];
            ++h[BlueA * size + a[0]];
            ++h[RedB * size + b[2]];
            ++h[GreenB * size + b[1]];
            ++h[BlueB * size + b[0]];
        }
    });
    m_count += count;
}

void CColorDistributionScanner::Scan(uint32_t flags, const CDissimilarBlockDetector* detector, bool channels)
{
    m_count = 0;
    const bool skipSaturated = (flags & kColorCorrectionSkipSaturated) != 0;
    m_grid.Scan([&](const CBlockScanner::CScannerState& block) {
        // The index comes from this scanner's grid, so the detector must have been built on an
        // equal one. Without a detector all blocks are read.
        if (detector && !detector->IsUsable(m_grid.GetBlockIndex(block))) return;
        switch (m_kind) {
        case kPixelGrey8: ScanBlock<kPixelGrey8, false>(block, skipSaturated); break;
        case kPixelGrey16: ScanBlock<kPixelGrey16, false>(block, skipSaturated); break;
        case kPixelRGBA8:
            channels ? ScanBlock<kPixelRGBA8, true>(block, skipSaturated)
                     : ScanBlock<kPixelRGBA8, false>(block, skipSaturated);
            break;
        case kPixelRGBA16:
            channels ? ScanBlock<kPixelRGBA16, true>(block, skipSaturated)
                     : ScanBlock<kPixelRGBA16, false>(block, skipSaturated);
            break;
        default: break;
        }
    });
}

} // namespace Vantor
