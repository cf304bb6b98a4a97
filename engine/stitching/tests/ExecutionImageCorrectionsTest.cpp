/*
 * Checks how an image finds the colour correction that matches it to a reference image. One test
 * follows the path of neighbours from an image to the reference; the others paint three mosaic
 * images of one scene at known gains, so that measured curves can be compared with a calculated
 * factor. Pairs that overlap are measured and kept in the correction maps of both images, and a
 * reference without overlap is reached by chaining through a neighbour. Build places the images
 * and stores their positions before a correction is asked for.
 */
#include "engine/foundation/Error.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/render/tests/ColorCorrectionTestContext.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionImageInfo.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

namespace Vantor::Execution {
namespace {

using namespace ::ProjectTesting;

// Lets a test pick the image info type. Both factories are overridden, so originals and clones are
// of the same kind.
template <class Info>
class CContextOf : public CContext {
public:
    using CContext::CContext;
    CSmartPtr<CImageInfo> CloneImageInfo(CImageInfo& source) override { return MakeCounted<Info>(source); }
    CSmartPtr<CImageInfo> CreateImageInfo(CImage& image, double roll, double tilt, IWarp& warp) override
    {
        return MakeCounted<Info>(image, roll, tilt, warp);
    }
};

// Grey value of image (row, column) at its pixel (x, y).
using Painter = std::function<uint32_t(const CImageNumber&, int32_t x, int32_t y)>;

class ExecutionImageCorrectionsTest : public ::testing::Test {
protected:
    void SetUp() override { RawLibrary(); }

    CSmartPtr<CTestProject> MakeProject(uint32_t type, const std::vector<CImageNumber>& numbers, bool wrapping,
                                        int32_t width = 40, int32_t height = 30, const Painter& paint = {})
    {
        auto made = MakeCounted<CTestProject>(type);
        made->outputProjection = type == PT_MOSAIC_STITCHING ? 2 : 1;
        made->SetUseCorrectionLens(false);
        std::vector<CImageListEntry> entries;
        for (const CImageNumber& number : numbers) {
            const std::string path = (temp.Path() / ("image" + std::to_string(files++) + ".qvr")).string();
            CSmartPtr<CMultiResolutionBitmap> bitmap;
            // An empty Painter counts as false; the path test leaves it out, since it looks at
            // image numbers and not at pixels.
            if (paint) {
                bitmap = CMultiResolutionBitmap::Create({width, height}, kPixelGrey8, 0, nullptr, errors);
                Testing::PaintBitmap(*bitmap, [&](int32_t x, int32_t y) {
                    return Testing::CPixelValues{{paint(number, x, y), 0, 0}, 255};
                });
            } else {
                bitmap = MakeGradient(width, height);
            }
            WriteRawFile(path, *bitmap);
            entries.emplace_back(path, number, kNoImageSerial);
            entries.back().originalWidth = width;
            entries.back().originalHeight = height;
        }
        CError report;
        EXPECT_TRUE(made->SetImages(entries, report));
        made->SetWrapping360(wrapping);
        return made;
    }

    CTestTileMemory memory;
    ::Testing::CTempFolder temp;
    CError errors;
    int files = 0;
};

using Path = std::vector<std::pair<uint32_t, uint32_t>>;

Path RowsAndColumns(const std::vector<CImageInfo*>& path)
{
    Path result;
    for (const CImageInfo* info : path)
        result.emplace_back(info->GetImageNumber().GetRowIndex(), info->GetImageNumber().GetColumnIndex());
    return result;
}

std::vector<CImageNumber> Grid(uint32_t rows, uint32_t columns)
{
    std::vector<CImageNumber> numbers;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) numbers.emplace_back(r, c);
    return numbers;
}

// A path includes both ends and is empty from an image to itself. With wrapping the shorter way
// round wins: from 1 to 6 of 8 takes 5 steps directly but 3 through 0 and 7. When a row leg and a
// column leg meet, the corner image appears twice, as the end of one and the start of the other,
// like (1, 0) on the way from (1, 2) to (0, 0).
TEST_F(ExecutionImageCorrectionsTest, PathRunsAlongTheRowThenAlongTheReferencesColumn)
{
    struct SCase {
        const char* name;
        uint32_t type;
        uint32_t rows, columns;
        bool wrapping;
        CImageNumber from, to;
        Path expected;
    } cases[] = {
        {"wrapping, the short way round", PT_PANORAMA_STITCHING_1_ROW, 1, 8, true, {0, 7}, {0, 0}, {{0, 7}, {0, 0}}},
        {"wrapping, down across the seam", PT_PANORAMA_STITCHING_1_ROW, 1, 8, true, {0, 1}, {0, 6},
         {{0, 1}, {0, 0}, {0, 7}, {0, 6}}},
        {"wrapping, direct when nearer", PT_PANORAMA_STITCHING_1_ROW, 1, 8, true, {0, 2}, {0, 5},
         {{0, 2}, {0, 3}, {0, 4}, {0, 5}}},
        {"no wrapping, downward", PT_PANORAMA_STITCHING_1_ROW, 1, 8, false, {0, 7}, {0, 4},
         {{0, 7}, {0, 6}, {0, 5}, {0, 4}}},
        {"row then column", PT_PANORAMA_STITCHING_N_ROWS, 2, 3, false, {1, 2}, {0, 0},
         {{1, 2}, {1, 1}, {1, 0}, {1, 0}, {0, 0}}},
        {"column only", PT_PANORAMA_STITCHING_N_ROWS, 3, 2, false, {0, 1}, {2, 1}, {{0, 1}, {1, 1}, {2, 1}}},
        {"itself", PT_PANORAMA_STITCHING_N_ROWS, 2, 2, false, {1, 1}, {1, 1}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = MakeProject(c.type, Grid(c.rows, c.columns), c.wrapping);
        auto context = MakeCounted<CContextOf<CPanoramaImageInfo>>(*project, errors, nullptr, false);
        context->Initialize();
        CImageInfo* from = context->FindImageInfo(c.from, false);
        ASSERT_NE(from, nullptr);
        EXPECT_EQ(RowsAndColumns(from->GetPathToImage(*context, c.to)), c.expected);
    }
}

// Three grey mosaic images of one scene, 160 x 100, placed side by side at the offsets: image k
// shows the scene at gain kGains[k], so image 2 corrected against image 0 gains 1.44.
constexpr double kGains[] = {1.44, 1.2, 1.0};
constexpr int32_t kWidth = 160, kHeight = 100;

// The bracket stays within 0.05 and 0.95, so the value lies between 26 and 134. At the highest
// gain, 1.44, that is at most 193 and still fits 8 bits, so no pixel is clipped and the gains stay
// measurable. The pattern repeats about every 51 pixels in x, less than the 80 pixels shared by
// images placed 80 apart.
double Scene(double x, double y)
{
    const double turn = 2 * std::numbers::pi / 360;
    return 20 + 120 * (0.5 + 0.45 * std::sin(7 * turn * x + 0.8 * std::sin(y / 6.1)) * std::cos(y / 9.3));
}

class MosaicCorrectionsTest : public ExecutionImageCorrectionsTest {
protected:
    // The offsets serve twice, as shift of the painted scene and as place of the image, so
    // overlapping pixels show the same scene point. With offsets 0 and 80, pixel 80 of image 0 and
    // pixel 0 of image 1 both show x = 80, at gains 1.44 and 1.2.
    void Build(const std::array<double, 3>& offsets, bool sixteenBits = false)
    {
        project = MakeProject(PT_MOSAIC_STITCHING, {{0, 0}, {0, 1}, {0, 2}}, false, kWidth, kHeight,
                              [offsets](const CImageNumber& n, int32_t x, int32_t y) {
                                  const size_t k = n.GetColumnIndex();
                                  return uint32_t(std::lround(kGains[k] * Scene(x + offsets[k], y)));
                              });
        project->SetWorkInternallyIn16Bits(sixteenBits);
        context = MakeCounted<CContextOf<CMosaicImageInfo>>(*project, errors, nullptr, false).Get();
        context->Initialize();
        for (size_t k = 0; k < 3; ++k) {
            infos[k] = context->FindImageInfo(CImageNumber(0, uint32_t(k)), false);
            ASSERT_NE(infos[k], nullptr);
            infos[k]->GetImagePosition().SetCorners(
                CQuadrilateral::FromRect(offsets[k], 0, offsets[k] + kWidth, kHeight));
        }
        // Comes after the corners, so that the positions stored are the ones just set and not
        // those left by Initialize.
        context->StorePositions();
    }

    CSmartPtr<CTestProject> project;
    // Declared after the project and so released before it. The raw pointers in infos own nothing
    // and hold only while the context keeps the infos alive.
    CSmartPtr<CContext> context;
    CImageInfo* infos[3] = {};
};

TEST_F(MosaicCorrectionsTest, CorrectionWithoutOverlapIsChainedThroughTheNeighbour)
{
    Build({0, 80, 160}); // 0 and 2 do not meet
    const CImageNumber first(0, 0), second(0, 1), third(0, 2);
    // Image 1 overlaps both, so the result is the product of two steps of 1.2: grey 50 becomes 60
    // and then 72. The curve is checked at 50, 80 and 110, which lie within the range of the
    // scene, with some room for measuring error.
    CSmartPtr<CColorCorrection> chained = infos[2]->ComputeColorCorrection(*context, first);
    ASSERT_NE(chained, nullptr);
    EXPECT_FALSE(chained->IsIdentity());
    EXPECT_EQ(chained->GetPixelKind(), kPixelGrey8);
    for (uint32_t v : {50u, 80u, 110u})
        EXPECT_NEAR(chained->GetCurve(kLuminanceCurve).table[v], 1.44 * v, 6) << v;

    // Every measured pair is kept on both sides, the chain under the reference.
    EXPECT_EQ(infos[2]->GetCorrectionMap().at(first), chained);
    EXPECT_EQ(infos[2]->GetCorrectionMap().count(second), 1u);
    EXPECT_EQ(infos[1]->GetCorrectionMap().count(third), 1u);
    EXPECT_EQ(infos[1]->GetCorrectionMap().count(first), 1u);
    EXPECT_EQ(infos[0]->GetCorrectionMap().count(second), 1u);
    // Asked again, the kept chain is returned.
    EXPECT_EQ(infos[2]->ComputeColorCorrection(*context, first), chained);
    EXPECT_FALSE(project->IsTerminated());
}

TEST_F(MosaicCorrectionsTest, ImageMeetingNeitherTheReferenceNorItsNeighbourGetsTheIdentity)
{
    // Worked in 16 bits: the identity is of the working kind, not of the 8-bit images.
    Build({0, 80, 400}, true);
    // Image 2 lies at 400 to 560 and image 1 ends at 240, so the chain lacks its first link. The
    // result is then an identity and not null, which is what a stopped run or an unknown reference
    // gives.
    CSmartPtr<CColorCorrection> correction = infos[2]->ComputeColorCorrection(*context, CImageNumber(0, 0));
    ASSERT_NE(correction, nullptr);
    EXPECT_TRUE(correction->IsIdentity());
    EXPECT_EQ(correction->GetPixelKind(), kPixelGrey16);
    // Failed pairs are not kept.
    EXPECT_EQ(infos[2]->GetCorrectionMap().count(CImageNumber(0, 1)), 0u);
}

TEST_F(MosaicCorrectionsTest, CloneSharesTheCorrectionsOfItsSource)
{
    Build({0, 80, 160});
    auto clone = MakeCounted<CMosaicImageInfo>(*infos[0]);
    bool success = false;
    CSmartPtr<CColorCorrection> viaClone = clone->GetPairColorCorrection(*infos[1], *context, success);
    ASSERT_NE(viaClone, nullptr);
    EXPECT_TRUE(success);
    EXPECT_FALSE(viaClone->IsIdentity());
    // Compares addresses: there is one map for both, so what is measured through the clone is
    // there for the source, and the same object comes back below.
    EXPECT_EQ(&clone->GetCorrectionMap(), &infos[0]->GetCorrectionMap());
    EXPECT_EQ(infos[0]->GetPairColorCorrection(*infos[1], *context, success), viaClone);
    EXPECT_TRUE(success);
    EXPECT_EQ(infos[1]->GetCorrectionMap().count(CImageNumber(0, 0)), 1u);

    // The same number: the identity of the working kind, measured against nothing.
    CSmartPtr<CColorCorrection> own = clone->GetPairColorCorrection(*infos[0], *context, success);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(success);
    EXPECT_TRUE(own->IsIdentity());
    // Seen through the colour correction's interface as well.
    IColorCorrectionImageInfo& seen = *infos[1];
    EXPECT_TRUE(seen.ComputeColorCorrection(*context, CImageNumber(0, 1))->IsIdentity());
    EXPECT_TRUE(seen.HasBitmap(*context));
}

TEST_F(MosaicCorrectionsTest, NothingOnceTheRunIsStoppedOrForAnUnknownReference)
{
    Build({0, 80, 160});
    // Asked while the run is still going, so the null is due to the unknown number and not to the
    // stop.
    EXPECT_EQ(infos[0]->ComputeColorCorrection(*context, CImageNumber(3, 3)), nullptr);
    project->Terminate(kTerminatedByUser);
    // Images 0 and 1 overlap, so without the stop this pair would have given a correction.
    EXPECT_EQ(infos[1]->ComputeColorCorrection(*context, CImageNumber(0, 0)), nullptr);
    bool success = true;
    EXPECT_EQ(infos[1]->GetPairColorCorrection(*infos[0], *context, success), nullptr);
    EXPECT_FALSE(success);
}

} // namespace
} // namespace Vantor::Execution
