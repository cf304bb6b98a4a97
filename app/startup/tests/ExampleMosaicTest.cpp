// Runs the program on the mosaic example (four tiles cut flat out of one photograph, placed
// automatically) and checks the picture it made against the photograph: the result lies in the
// first tile's frame, so once the crop's offset is found, every pixel has a known place in the
// photograph through the first tile's truth map.
#include "app/startup/ExitStatus.h"
#include "app/startup/tests/ProgramRunner.h"
#include "engine/alignment/tests/PositionSearchTesting.h"
#include "testing/Samples.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace ProgramRunner;
using PositionSearchTesting::SPicture;

namespace {

// Mean absolute difference (0..255) allowed between 4 x 4 blocks of the result and the photograph,
// over the whole result and in each quarter (reached: about 2; a tile 5 pixels off gives more).
constexpr double kPhotoBound = 4.0;

struct SMap {
    std::array<double, 6> m{};
    // Tile pixels (y down) to photograph pixels.
    void Map(double x, double y, double& px, double& py) const
    {
        px = m[0] * x + m[1] * y + m[2];
        py = m[3] * x + m[4] * y + m[5];
    }
};

double Grey(const double (&rgb)[3]) { return (rgb[0] + rgb[1] + rgb[2]) / 3; }

bool ResultGrey(const SPicture& picture, int32_t x, int32_t y, double& grey)
{
    const uint8_t* p = &picture.rgb[(size_t(y) * picture.width + x) * 3];
    if (p[0] == 255 && p[1] == 255 && p[2] == 255) return false; // void is written white
    grey = (p[0] + p[1] + p[2]) / 3.0;
    return true;
}

// Mean absolute grey difference at the points when the result's pixel (x, y) is the first tile's
// (x + dx, y + dy).
double Difference(const SPicture& result, const SPicture& photo, const SMap& first,
                  const std::vector<std::pair<int32_t, int32_t>>& points, double dx, double dy)
{
    double sum = 0;
    int32_t count = 0;
    for (const auto& [x, y] : points) {
        double grey = 0, rgb[3], px, py;
        if (!ResultGrey(result, x, y, grey)) continue;
        first.Map(x + 0.5 + dx, y + 0.5 + dy, px, py);
        if (!photo.Sample(px - 0.5, py - 0.5, rgb)) continue;
        sum += std::abs(grey - Grey(rgb));
        ++count;
    }
    return size_t(count) > points.size() / 2 ? sum / count : 1e9;
}

} // namespace

TEST(ExampleProjects, FlatTilesAreStitchedIntoThePhotographTheyWereCutFrom)
{
    Testing::CTempFolder temp;
    const fs::path folder = Testing::SourceFolder() / "examples/path-mosaic";
    const fs::path output = temp / "path-mosaic.png";
    const SResult run = RunProgram({(folder / "path-mosaic.xqv").string(), output.string()});
    ASSERT_EQ(run.status, kExitSuccess) << run.errors;
    EXPECT_EQ(run.errors, "");

    SPicture result, photo;
    ASSERT_TRUE(PositionSearchTesting::LoadPicture(output, result));
    const fs::path samples = PositionSearchTesting::SamplesFolder();
    if (!PositionSearchTesting::LoadPicture(samples / "path-source.jpg", photo))
        QUILVANT_SAMPLES_MISSING("no source photograph");
    // Two tiles of 900 x 700 overlapping by about 280 and 190 pixels, less the turned edges.
    EXPECT_GT(result.width, 1450);
    EXPECT_LT(result.width, 1560);
    EXPECT_GT(result.height, 1120);
    EXPECT_LT(result.height, 1250);

    SMap first;
    const std::string json = PositionSearchTesting::ReadText(folder / "truth.json");
    const std::vector<double> m = PositionSearchTesting::TruthNumbers(json, "tile11.jpg", "to_source", 6);
    ASSERT_EQ(m.size(), 6u);
    std::copy(m.begin(), m.end(), first.m.begin());

    // The crop's offset: coarse to fine over a sparse grid of the result.
    std::vector<std::pair<int32_t, int32_t>> sparse;
    for (int32_t y = 20; y < result.height - 20; y += result.height / 40)
        for (int32_t x = 20; x < result.width - 20; x += result.width / 40) sparse.push_back({x, y});
    double bestX = 0, bestY = 0, best = 1e9;
    for (double step : {4.0, 1.0, 0.25}) {
        const double cx = bestX, cy = bestY, reach = step == 4.0 ? 160 : 4 * step;
        for (double dy = cy - reach; dy <= cy + reach; dy += step)
            for (double dx = cx - reach; dx <= cx + reach; dx += step) {
                const double d = Difference(result, photo, first, sparse, dx, dy);
                if (d < best) best = d, bestX = dx, bestY = dy;
            }
    }

    // 4 x 4 blocks over the whole result, and per quarter.
    std::array<double, 4> sums{};
    std::array<int32_t, 4> counts{};
    for (int32_t by = 0; by + 4 <= result.height; by += 4)
        for (int32_t bx = 0; bx + 4 <= result.width; bx += 4) {
            double rendered = 0, expected = 0;
            int32_t pixels = 0;
            for (int32_t y = by; y < by + 4; ++y)
                for (int32_t x = bx; x < bx + 4; ++x) {
                    double grey = 0, rgb[3], px, py;
                    if (!ResultGrey(result, x, y, grey)) continue;
                    first.Map(x + 0.5 + bestX, y + 0.5 + bestY, px, py);
                    if (!photo.Sample(px - 0.5, py - 0.5, rgb)) continue;
                    rendered += grey;
                    expected += Grey(rgb);
                    ++pixels;
                }
            if (pixels < 16) continue;
            const size_t quarter = (bx * 2 >= result.width ? 1 : 0) + (by * 2 >= result.height ? 2 : 0);
            sums[quarter] += std::abs(rendered - expected) / 16;
            ++counts[quarter];
        }
    double total = 0;
    int32_t blocks = 0;
    for (size_t q = 0; q < 4; ++q) {
        ASSERT_GT(counts[q], 10000) << q;
        const double mean = sums[q] / counts[q];
        std::cout << "quarter " << q << ": mean difference " << mean << "\n";
        EXPECT_LT(mean, kPhotoBound) << q;
        total += sums[q];
        blocks += counts[q];
    }
    std::cout << "offset " << bestX << ", " << bestY << "; mean difference " << total / blocks << "\n";
    EXPECT_LT(total / blocks, kPhotoBound);
}
