// The rendering of a panorama's result: three views of the sample row placed where they were
// taken, compared with the photograph they were cut from; the transfer's compositing and growth.
#include "engine/render/tests/BlendTesting.h"

#include "engine/alignment/tests/PositionSearchTesting.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/project/warps/Warp.h"
#include "engine/render/TransferWarpedImageByTile.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/Samples.h"
#include "testing/TempFolder.h"

#include "engine/stitching/tests/PanoramaTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace Vantor::Execution {
namespace {

using namespace ::BlendTesting;
using PositionSearchTesting::SPicture;

// Tile memory of the given number of 1 MiB slots for new bitmaps while it lives.
class CTileMemory {
public:
    explicit CTileMemory(uint32_t slots) : m_previous(GetDefaultTileMemoryManager())
    {
        m_manager = MakeCounted<CTileMemoryManager>(slots);
        SetDefaultTileMemoryManager(m_manager);
    }
    ~CTileMemory() { SetDefaultTileMemoryManager(m_previous); }
    CTileMemoryManager& Get() { return *m_manager; }

private:
    CSmartPtr<CTileMemoryManager> m_previous;
    CSmartPtr<CTileMemoryManager> m_manager;
};

// Mean absolute difference (0..255) allowed between the result and the photograph.
constexpr double kPhotoBound = 11.0;

struct SView {
    double yaw, pitch, roll;
};

// The views of path-row: rectilinear, 40 degrees across, all taken from one point out of the
// photograph path-source.jpg seen as a rectilinear picture 126 degrees across.
class PanoramaRenderingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        samples = PositionSearchTesting::SamplesFolder();
        if (!std::filesystem::exists(samples / "path-row" / "truth.json") ||
            !PositionSearchTesting::LoadPicture(samples / "path-source.jpg", photo))
            QUILVANT_SAMPLES_MISSING("no sample photographs");
        const std::string json = PositionSearchTesting::ReadText(samples / "path-row" / "truth.json");
        const double sourceFieldOfView = PositionSearchTesting::TruthNumbers(json, "source", "src_hfov", 1).at(0);
        photoFocal = photo.width / 2.0 / std::tan(sourceFieldOfView / 2 * M_PI / 180);
        for (int i = 1; i <= 3; ++i) {
            const std::string file = "view0" + std::to_string(i) + ".jpg";
            views.push_back({PositionSearchTesting::TruthNumbers(json, file, "yaw", 1).at(0),
                             PositionSearchTesting::TruthNumbers(json, file, "pitch", 1).at(0),
                             PositionSearchTesting::TruthNumbers(json, file, "roll", 1).at(0)});
            SPicture picture;
            ASSERT_TRUE(PositionSearchTesting::LoadPicture(samples / "path-row" / file, picture));
            CError errors;
            auto bitmap = CMultiResolutionBitmap::Create({picture.width, picture.height}, kPixelRGBA8, 0, nullptr, errors);
            ASSERT_TRUE(bitmap);
            BitmapTesting::Paint(*bitmap, [&](int32_t x, int32_t y, uint8_t* out) {
                const uint8_t* rgb = &picture.rgb[(size_t(y) * picture.width + x) * 3];
                out[0] = rgb[2], out[1] = rgb[1], out[2] = rgb[0], out[3] = 255;
            });
            files.push_back(ProjectTesting::WriteRawFile((temp.Path() / (file + ".qvr")).string(), *bitmap));
            width = picture.width;
            height = picture.height;
        }
        ProjectTesting::RawLibrary();
    }

    // A one-row panorama of the three views at their true places, its context initialised.
    void Build(bool sixteenBits, double resultScale)
    {
        project = MakeCounted<CProjectPanoramaStitching>(PT_PANORAMA_STITCHING_1_ROW);
        CLens& lens = *project->GetLens();
        lens.SetType(ELensType::Rectilinear);
        lens.SetFieldOfView(40);
        lens.SetImageWidth(uint32_t(width));
        project->SetWorkInternallyIn16Bits(sixteenBits);
        project->SetAdjustColors(true);
        project->SetNumberOfFlagsToUse(1);
        std::vector<CImageListEntry> entries;
        for (size_t i = 0; i < files.size(); ++i) {
            entries.emplace_back(files[i], CImageNumber(0, uint32_t(i)), kNoImageSerial);
            entries.back().originalWidth = width;
            entries.back().originalHeight = height;
        }
        CError report;
        ASSERT_TRUE(project->SetImages(entries, report));
        context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
        context->Initialize();
        context->SetResultScale(resultScale);
        const auto& row = context->GetRows().at(0)->entries;
        ASSERT_EQ(row.size(), views.size());
        for (size_t i = 0; i < views.size(); ++i) {
            CImagePosition& position = row[i]->GetImagePosition();
            position.SetCentre({views[i].yaw, views[i].pitch});
            position.SetTilt(views[i].pitch);
            position.SetRoll(-views[i].roll);
        }
    }

    // The mean absolute difference (0..255) between the grey of the result and of the photograph
    // seen in the same direction (sampled `shift` photograph pixels to the right), over blocks of
    // 4 x 4 pixels at result scale 1 (more at larger scales), so that the noise of the views averages out; only blocks wholly covered
    // and within one of the longitude bands count. Result rows grow southward. The views carry
    // exposure gains, vignetting and noise of their own, which the callers' bound allows for.
    double CompareWithPhoto(const std::vector<std::pair<double, double>>& bands, double shift = 0,
                            int64_t* counted = nullptr)
    {
        const int32_t kBlock = 4 * std::max(1, int32_t(std::lround(context->GetResultScale())));
        const CPlacedBitmap& result = context->GetPlacedResult();
        CMultiResolutionBitmap& bitmap = *result.GetBitmap();
        const PixelKind kind = bitmap.GetPixelKind();
        const double unit = IsWide(kind) ? 257.0 : 1.0;
        auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        std::vector<std::pair<double, double>> blocks; // rendered, expected
        for (int32_t by = 0; by + kBlock <= bitmap.GetHeight(); by += kBlock)
            for (int32_t bx = 0; bx + kBlock <= bitmap.GetWidth(); bx += kBlock) {
                double rendered = 0, expected = 0;
                int32_t pixels = 0;
                for (int32_t y = by; y < by + kBlock; ++y)
                    for (int32_t x = bx; x < bx + kBlock; ++x) {
                        const CDoublePoint output = result.MapPixelToOutput(CDoublePoint(x, y));
                        bool inBand = false;
                        for (const auto& [from, to] : bands) inBand |= output.x >= from && output.x <= to;
                        const uint8_t* pixel = view->GetPixelAddressFast({x, y});
                        if (!inBand || IsVoidPixel(pixel, kind)) continue;
                        const double lon = output.x * M_PI / 180, lat = -output.y * M_PI / 180;
                        const double w[3] = {std::cos(lat) * std::sin(lon), -std::sin(lat),
                                             std::cos(lat) * std::cos(lon)};
                        double rgb[3];
                        if (!photo.Sample((photo.width - 1) / 2.0 + photoFocal * w[0] / w[2] + shift,
                                          (photo.height - 1) / 2.0 + photoFocal * w[1] / w[2], rgb))
                            continue;
                        for (int c = 0; c < 3; ++c) {
                            rendered += GetChannel(pixel, kind, c) / unit;
                            expected += rgb[2 - c];
                        }
                        ++pixels;
                    }
                if (pixels < kBlock * kBlock) continue;
                blocks.push_back({rendered / (3 * pixels), expected / (3 * pixels)});
            }
        if (counted) *counted = int64_t(blocks.size());
        if (blocks.empty()) return 1e9;
        double sum = 0;
        for (const auto& [r, e] : blocks) sum += std::abs(r - e);
        return sum / double(blocks.size());
    }

    // The longitudes where neighbouring views overlap (each view reaches 20 degrees either side).
    std::vector<std::pair<double, double>> Overlaps() const
    {
        std::vector<std::pair<double, double>> bands;
        for (size_t i = 1; i < views.size(); ++i) bands.push_back({views[i].yaw - 20, views[i - 1].yaw + 20});
        return bands;
    }

    ProjectTesting::CTestTileMemory memory;
    Testing::CTempFolder temp;
    std::filesystem::path samples;
    SPicture photo;
    double photoFocal = 0;
    std::vector<SView> views;
    std::vector<std::string> files;
    int32_t width = 0, height = 0;
    CError errors;
    CSmartPtr<CProjectPanoramaStitching> project;
    CSmartPtr<CTestContext> context;
};

TEST_F(PanoramaRenderingTest, ThreeViewsAtTheirTruePlacesMatchThePhotographAcrossTheSeams)
{
    for (bool sixteenBits : {false, true}) {
        SCOPED_TRACE(sixteenBits ? "16 bits" : "8 bits");
        Build(sixteenBits, 1.0);
        ASSERT_TRUE(project->RenderResult(*context, 0)) << errors.GetErrorCount();
        EXPECT_FALSE(errors.HasErrors());
        const CPlacedBitmap& result = context->GetPlacedResult();
        ASSERT_NE(result.GetBitmap(), nullptr);
        EXPECT_EQ(result.GetBitmap()->GetPixelKind(), sixteenBits ? kPixelRGBA16 : kPixelRGBA8);
        // The result spans the views, from the first one's left edge to the last one's right edge.
        const CDoubleRect box = result.GetQuadrilateral().GetBoundingBox();
        EXPECT_NEAR(box.left, views.front().yaw - 20, 1);
        EXPECT_NEAR(box.right, views.back().yaw + 20, 1);
        EXPECT_EQ(result.GetScale(), context->GetRows()[0]->entries[0]->GetWarpedImage(*context, nullptr).GetScale());

        int64_t compared = 0;
        const double seams = CompareWithPhoto(Overlaps(), 0, &compared);
        const double everywhere = CompareWithPhoto({{-180, 180}});
        // The same comparison with the photograph 20 of its pixels (about 2 degrees) off.
        const double misplaced = CompareWithPhoto(Overlaps(), 20);
        // Measured: 9.2 in the overlaps, 9.4 everywhere, 13.2 misplaced (8 and 16 bits alike).
        EXPECT_GT(compared, 5000);
        EXPECT_LT(seams, kPhotoBound);
        EXPECT_LT(everywhere, kPhotoBound);
        EXPECT_GT(misplaced, kPhotoBound);
    }
}

// A result several times larger than the tile memory renders through it, tiles going out to
// scratch files and coming back, and still matches the photograph.
TEST_F(PanoramaRenderingTest, AResultLargerThanTheTileBudgetRendersThroughIt)
{
    constexpr uint32_t kSlots = 16;
    CTileMemory small(kSlots);
    ASSERT_EQ(small.Get().GetBudget(), kSlots);
    Build(false, 3.0);
    ASSERT_TRUE(project->RenderResult(*context, 0));
    EXPECT_FALSE(errors.HasErrors());
    CMultiResolutionBitmap& result = *context->GetPlacedResult().GetBitmap();
    const double resultBytes = double(result.GetWidth()) * result.GetHeight() * GetBytesPerPixel(result.GetPixelKind());
    EXPECT_GT(resultBytes, 1.0 * kSlots * CTileMemoryManager::kSlotBytes);
    EXPECT_LT(CompareWithPhoto(Overlaps()), kPhotoBound);
}

// Memory does not grow with the number of images: once an image is composited, its source and its
// warped image (kept for the result's layers) leave the tile memory for the scratch files.
TEST_F(PanoramaRenderingTest, ImagesCompositedIntoTheResultHoldNoTileMemory)
{
    Build(false, 1.0);
    ASSERT_TRUE(project->RenderResult(*context, 0)) << errors.GetErrorCount();
    for (const auto& entry : context->GetRows()[0]->entries) {
        SCOPED_TRACE(entry->GetImageNumber().GetText());
        CMultiResolutionBitmap* warped = entry->GetRenderCache().placed.GetBitmap();
        ASSERT_NE(warped, nullptr);
        EXPECT_EQ(warped->GetTileStore().GetHeldCount(), 0u);
        CError ignored;
        const CSmartPtr<CMultiResolutionBitmap> source = entry->GetImage().GetBitmap(nullptr, ignored);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->GetTileStore().GetHeldCount(), 0u);
    }
    EXPECT_LT(CompareWithPhoto(Overlaps()), kPhotoBound);
}

// The result reaches down to the horizon (and to longitude 0) even when every image lies above it
// and to the right of the output origin.
TEST_F(PanoramaRenderingTest, TheOutputOriginIsAlwaysInsideTheBounds)
{
    Build(false, 1.0);
    for (const auto& entry : context->GetRows()[0]->entries) {
        CImagePosition& position = entry->GetImagePosition();
        position.SetCentre(position.GetCentre() + CDoublePoint(80, 40));
    }
    context->GetWarp()->SetScale(1.0);
    const double scale = context->GetWarp()->GetScale();
    const CDoubleRect bounds = project->ComputeOutputBounds(*context);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.top, 0);
    const CDoubleRect last = context->GetRows()[0]->entries.back()->GetExtent();
    EXPECT_NEAR(bounds.right, last.right, 0.5 / scale);
    EXPECT_NEAR(bounds.bottom, last.bottom, 0.5 / scale);
    EXPECT_NEAR(bounds.right * scale, std::round(bounds.right * scale), 1e-9);
}

// A row whose images span 97 % of the side limit (its cropped result is narrower still): the
// search margins (3 % a side) narrow to fit and the result is rendered, not refused.
TEST_F(PanoramaRenderingTest, TheSearchMarginsNeverTakeAFittingResultPastTheSideLimit)
{
    Build(false, 1.0);
    context->GetWarp()->SetScale(1.0);
    const CDoubleRect content = project->ComputeOutputBounds(*context); // one flag: no margins
    const double scale = context->GetWarp()->GetScale(); // pixels a unit of the bounds
    const double width = (content.right - content.left) * scale, height = (content.bottom - content.top) * scale;
    const SBitmapSizeLimits saved = GetBitmapSizeLimits();
    SetBitmapSizeLimits({saved.maximumPixelCount, uint32_t(std::lround(width / 0.97)),
                         uint32_t(std::lround(height / 0.97))});
    project->SetNumberOfFlagsToUse(0);
    const CDoubleRect bounds = project->ComputeOutputBounds(*context);
    const bool rendered = project->RenderResult(*context, 0);
    SetBitmapSizeLimits(saved);
    EXPECT_LE(bounds.left, content.left);
    EXPECT_GE(bounds.right, content.right);
    EXPECT_LE((bounds.right - bounds.left) * scale, width / 0.97);
    EXPECT_GT((bounds.right - bounds.left) * scale, width) << "some margin is left";
    EXPECT_TRUE(rendered);
    EXPECT_EQ(errors.GetErrorCount(), 0u);
}

} // namespace
} // namespace Vantor::Execution
