// CDissimilarBlockDetector: finds the blocks of an overlap whose two images disagree more than a
// colour difference explains (moving objects, parallax). Detect compares every pixel pair of a
// block through the gamma model b = gain × a^gamma, per channel (luminance, and red, green, blue
// for colour kinds), and keeps the mean squared error; ClassifyBlocks then marks a block unusable
// when one of its errors exceeds that channel's mean plus root mean square over the measured
// blocks, but lets the lowest-scoring of them back in so that at most about a fifth of the
// measured blocks stays out.
#pragma once

#include "engine/render/colour/OverlapPixelPairs.h"

#include <cstdint>
#include <vector>

namespace Vantor {

class CDissimilarBlockDetector : public COverlapPixelPairs {
public:
    static constexpr int kChannels = 4; // luminance, red, green, blue

    struct CBlock {
        bool usable = true;
        uint32_t count = 0;
        double error[kChannels] = {};
        double score = 0;
    };

    CDissimilarBlockDetector(const CBlockScanner& grid, CIntPoint originA, CIntPoint originB,
                             CMultiResolutionBitmapView* viewA, CMultiResolutionBitmapView* viewB);

    // Measures every block with the model (NaN terms count as 1), then classifies them.
    void Detect(double gamma, double gain);
    // Clears the statistics; every block usable and unmeasured.
    void Clear();
    // Stores a block's mean errors over count pairs and adds them to the statistics; a block
    // without pairs stays usable and unmeasured.
    void RecordBlock(uint32_t index, uint32_t count, const double (&errors)[kChannels]);
    void ClassifyBlocks();

    bool IsDetected() const { return m_detected; }
    bool IsUsable(uint32_t index) const { return m_blocks[index].usable; }
    const CBlock& GetBlock(uint32_t index) const { return m_blocks[index]; }
    uint32_t GetMeasuredBlockCount() const { return m_measured; }
    uint32_t GetUnusableBlockCount() const { return m_unusable; }

private:
    template <PixelKind Kind>
    void MeasureBlock(const CBlockScanner::CScannerState& block, const std::vector<double>& model);

    std::vector<CBlock> m_blocks;
    bool m_detected = false;
    double m_gamma = 1;
    double m_gain = 1;
    uint32_t m_measured = 0;
    double m_sum[kChannels] = {};
    double m_sumOfSquares[kChannels] = {};
    uint32_t m_unusable = 0;
};

} // namespace Vantor
