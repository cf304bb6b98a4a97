/*
 * Finds the blocks in which the second image is badly predicted from the first by a gamma model.
 * Detect tabulates the model, MeasureBlock turns each block's pixel pairs into mean squared
 * errors, and RecordBlock stores them and adds them to running sums. ClassifyBlocks needs those
 * sums complete, because its thresholds come from all measured blocks together. Block records are
 * indexed by the grid's block index, which is also how users ask for the result.
 */
#include "engine/render/colour/DissimilarBlockDetector.h"

#include "engine/render/colour/ChannelCurve.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

CDissimilarBlockDetector::CDissimilarBlockDetector(const CBlockScanner& grid, CIntPoint originA, CIntPoint originB,
                                                   CMultiResolutionBitmapView* viewA,
                                                   CMultiResolutionBitmapView* viewB)
    : COverlapPixelPairs(grid, originA, originB, viewA, viewB), m_blocks(grid.GetBlockCount())
{
}

void CDissimilarBlockDetector::Clear()
{
    std::fill(m_blocks.begin(), m_blocks.end(), CBlock());
    m_detected = false;
    m_measured = 0;
    m_unusable = 0;
    std::fill(std::begin(m_sum), std::end(m_sum), 0.0);
    std::fill(std::begin(m_sumOfSquares), std::end(m_sumOfSquares), 0.0);
}

// Recording the same index twice would add to the sums twice, so a new round has to begin with
// Clear, as Detect does.
void CDissimilarBlockDetector::RecordBlock(uint32_t index, uint32_t count, const double (&errors)[kChannels])
{
    CBlock& record = m_blocks[index];
    record = CBlock();
    record.count = count;
    // An empty block is not counted as measured; its zero errors would otherwise pull the mean
    // down and make the thresholds stricter.
    if (count == 0) return;
    ++m_measured;
    for (int c = 0; c < kChannels; ++c) {
        record.error[c] = errors[c];
        m_sum[c] += errors[c];
        m_sumOfSquares[c] += errors[c] * errors[c];
    }
}

template <PixelKind Kind>
void CDissimilarBlockDetector::MeasureBlock(const CBlockScanner::CScannerState& block, const std::vector<double>& model)
{
    using Channel = typename SPixelTraits<Kind>::Channel;
    constexpr int channels = SPixelTraits<Kind>::kChannels;
    const double* predicted = model.data();
    double sums[kChannels] = {};
    uint32_t count = 0;
    ForEachPair<Kind>(block, [&](const Channel* a, const Channel* b) {
        // With gamma and gain 1, a pair of 100 and 110 adds 10² = 100.
        const double dl = double(Luminance<Kind>(b)) - predicted[Luminance<Kind>(a)];
        sums[0] += dl * dl;
        if constexpr (channels == 3) {
            // Stored blue, green, red; the errors are kept as red, green, blue.
            for (int c = 0; c < 3; ++c) {
                const double d = double(b[c]) - predicted[a[c]];
                sums[3 - c] += d * d;
            }
        }
        ++count;
    });
    // Without pairs the sums stay 0 instead of becoming 0 / 0. For grey kinds the three colour
    // slots are 0 in any case.
    if (count != 0)
        for (double& s : sums) s /= count;
    RecordBlock(m_grid.GetBlockIndex(block), count, sums);
}

void CDissimilarBlockDetector::Detect(double gamma, double gain)
{
    m_gamma = DefinedOrOne(gamma);
    m_gain = DefinedOrOne(gain);
    Clear();
    // gain × a^gamma for every value a, so that the pixel loop only looks up.
    std::vector<double> model(m_tableSize);
    for (uint32_t a = 0; a < m_tableSize; ++a) model[a] = m_gain * std::pow(double(a), m_gamma);
    m_grid.Scan([&](const CBlockScanner::CScannerState& block) {
        switch (m_kind) {
        case kPixelGrey8: MeasureBlock<kPixelGrey8>(block, model); break;
        case kPixelRGBA8: MeasureBlock<kPixelRGBA8>(block, model); break;
        case kPixelGrey16: MeasureBlock<kPixelGrey16>(block, model); break;
        case kPixelRGBA16: MeasureBlock<kPixelRGBA16>(block, model); break;
        default: break;
        }
    });
    m_detected = true;
    ClassifyBlocks();
}

void CDissimilarBlockDetector::ClassifyBlocks()
{
    // The fallback to 1 keeps the divisions defined when no block had a pair.
    const double n = m_measured != 0 ? double(m_measured) : 1.0;
    double threshold[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        // Nine blocks with error 10 and one with 200 give a mean of 29 and a root mean square of
        // about 64, so the threshold is near 93 and the last block exceeds it.
        threshold[c] = m_sum[c] / n + std::sqrt(m_sumOfSquares[c] / n);
        // The negated test also turns a NaN into 0.
        if (!(threshold[c] > 0)) threshold[c] = 0;
    }
    std::vector<double> scores;
    m_unusable = 0;
    for (CBlock& block : m_blocks) {
        int score = 0;
        // The score is the number of channels over their threshold, 0 to 4. The comparison is
        // strict, so a channel whose errors are all 0, as colour is for grey kinds, does not
        // count.
        for (int c = 0; c < kChannels; ++c)
            if (block.error[c] > threshold[c]) ++score;
        block.score = score;
        block.usable = score == 0;
        if (score != 0) {
            scores.push_back(score);
            ++m_unusable;
        }
    }
    const auto k = static_cast<size_t>(0.8 * n);
    if (scores.empty() || k >= scores.size()) return;
    std::sort(scores.begin(), scores.end());
    const double s = scores[k];
    for (CBlock& block : m_blocks) {
        if (!block.usable && block.score < s) {
            block.usable = true;
            --m_unusable;
        }
    }
}

} // namespace Vantor
