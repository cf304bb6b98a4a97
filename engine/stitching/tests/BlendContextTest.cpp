// The seam blend over a real run: images of a panorama warped by the context, the earlier ones
// composed into the context's result, the seams of a later one searched against it.
#include "engine/render/tests/BlendTesting.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/render/seams/SeamPlacement.h"
#include "engine/stitching/BlendSeams.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"
#include "testing/TempFolder.h"

#include "engine/stitching/tests/PanoramaTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Vantor::Execution {
namespace {

using namespace ::ProjectTesting;
using namespace ::BlendTesting;

struct SPlacedImage {
    CImageNumber number;
    CDoublePoint centre; // longitude, latitude
};

class BlendContextTest : public ::testing::Test {
protected:
    // A panorama of 200 x 150 gradient images seen through a 60 degree rectilinear lens, each
    // image at its centre; the context is initialised and the result is empty.
    void Build(uint32_t type, const std::vector<SPlacedImage>& images, bool sixteenBits = false)
    {
        RawLibrary();
        project = MakeCounted<CTestProject>(type);
        project->outputProjection = 1;
        project->SetWorkInternallyIn16Bits(sixteenBits);
        CLens& lens = *project->GetLens();
        lens.SetType(ELensType::Rectilinear);
        lens.SetFieldOfView(60);
        lens.SetImageWidth(200);
        std::vector<CImageListEntry> entries;
        for (const SPlacedImage& image : images) {
            const std::string path = (temp.Path() / ("image" + std::to_string(entries.size()) + ".qvr")).string();
            WriteRawFile(path, *MakeGradient(200, 150));
            entries.emplace_back(path, image.number, kNoImageSerial);
            entries.back().originalWidth = 200;
            entries.back().originalHeight = 150;
        }
        CError report;
        ASSERT_TRUE(project->SetImages(entries, report));
        context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
        context->Initialize();
        for (const SPlacedImage& image : images) Info(image.number).GetImagePosition().SetCentre(image.centre);
    }

    CImageInfo& Info(const CImageNumber& number)
    {
        CImageInfo* info = context->FindImageInfo(number);
        EXPECT_NE(info, nullptr);
        return *info;
    }

    // A result bitmap over every image at the scale of the warped images, its origin on a whole
    // pixel, with the images of the numbers composed into it (an opaque pixel replaces the result's).
    void ComposeResult(const std::vector<CImageNumber>& composed)
    {
        CDoubleRect all = Info(composed.front()).GetExtent();
        for (const auto& row : context->GetRows())
            for (const auto& info : row->entries) all = all.Union(info->GetExtent());
        scale = Info(composed.front()).GetWarpedImage(*context, nullptr).GetScale();
        ASSERT_GT(scale, 0);
        const double left = std::floor(all.left * scale - 2), top = std::floor(all.top * scale - 2);
        const double right = std::ceil(all.right * scale + 2), bottom = std::ceil(all.bottom * scale + 2);
        auto bitmap = CMultiResolutionBitmap::Create({int32_t(right - left), int32_t(bottom - top)},
                                                     context->GetWorkingPixelKind(), 0, nullptr, errors);
        ASSERT_TRUE(bitmap);
        for (const CImageNumber& number : composed) {
            const CPlacedBitmap warped = Info(number).GetWarpedImage(*context, nullptr);
            ASSERT_NE(warped.GetBitmap(), nullptr);
            const CDoubleRect box = warped.GetQuadrilateral().GetBoundingBox();
            Compose(*bitmap, *warped.GetBitmap(), int32_t(std::lround(box.left * scale - left)),
                    int32_t(std::lround(box.top * scale - top)));
        }
        context->GetPlacedResult() =
            CPlacedBitmap(CQuadrilateral::FromRect(left / scale, top / scale, right / scale, bottom / scale),
                          bitmap.Get(), scale);
        origin = GetResultPixelOrigin(context->GetPlacedResult());
        ASSERT_NEAR(origin.x, left, 1e-6);
    }

    static void Compose(CMultiResolutionBitmap& result, CMultiResolutionBitmap& image, int32_t dx, int32_t dy)
    {
        const PixelKind kind = result.GetPixelKind();
        ASSERT_EQ(image.GetPixelKind(), kind);
        auto source = image.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        const CBitmapLevel& level = result.GetLevel(0);
        CTileAccess tile;
        for (int32_t index = level.firstTile; index < level.endTile; ++index) {
            result.LockTile(index, tile, true);
            for (int32_t y = tile.top; y < tile.bottom; ++y)
                for (int32_t x = tile.left; x < tile.right; ++x) {
                    const CIntPoint at(x - dx, y - dy);
                    if (at.x < 0 || at.y < 0 || at.x >= image.GetWidth() || at.y >= image.GetHeight()) continue;
                    const uint8_t* pixel = source->GetPixelAddressFast(at);
                    if (pixel && !IsVoidPixel(pixel, kind))
                        std::memcpy(tile.GetPixelAddressUnchecked(CIntPoint(x, y)), pixel, GetBytesPerPixel(kind));
                }
            tile.MarkDirty();
        }
    }

    // The image's place in result pixels.
    CDoubleRect PixelRect(const CImageNumber& number)
    {
        return GetResultPixelRectangle(Info(number).GetExtent(), scale, origin);
    }

    CTestTileMemory memory;
    Testing::CTempFolder temp;
    CError errors;
    CSmartPtr<CTestProject> project;
    CSmartPtr<CTestContext> context;
    double scale = 0;
    CDoublePoint origin;
};

// The seam, the middle of the band, lies in the overlap [start, end] across the seam; the band
// reaches past the overlap only by what the narrowest band (12 pixels around the seam) needs.
::testing::AssertionResult SeamInOverlap(int32_t lower, int32_t upper, double start, double end)
{
    const double middle = (lower + upper) / 2.0;
    if (lower < upper && middle >= start && middle <= end && lower >= start - 6 && upper <= end + 6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "band " << lower << ".." << upper << " overlap " << start << ".." << end;
}

// Images 40 degrees apart: 20 degrees of overlap between neighbours.
const std::vector<SPlacedImage> kOneRow = {
    {CImageNumber(0, 0), {0, 0}}, {CImageNumber(0, 1), {40, 0}}, {CImageNumber(0, 2), {80, 0}}};

TEST_F(BlendContextTest, TheLeftSeamLiesInTheOverlapAndTheImageFadesInAcrossIt)
{
    for (bool sixteenBits : {false, true}) {
        SCOPED_TRACE(sixteenBits ? "16 bits" : "8 bits");
        Build(PT_PANORAMA_STITCHING_1_ROW, kOneRow, sixteenBits);
        ComposeResult({CImageNumber(0, 0), CImageNumber(0, 1)});
        CImageInfo& added = Info(CImageNumber(0, 2));
        const CPlacedBitmap warped = added.GetWarpedImage(*context, nullptr);
        ASSERT_NE(warped.GetBitmap(), nullptr);
        CMultiResolutionBitmap& bitmap = *warped.GetBitmap();

        CBlend blend;
        EXPECT_TRUE(Execution::ComputeBlendSeams(*context, blend, warped, CBlend::kColumnBefore, added));
        ASSERT_EQ(blend.GetRecords().size(), 1u);
        const CSeamRecord& record = blend.GetRecords()[0];
        EXPECT_EQ(record.kind, CSeamRecord::kFirstColumn);
        ASSERT_EQ(record.pairs.size(), size_t(bitmap.GetHeight()));

        // The overlap with the previous image, in the added image's pixels.
        const CDoubleRect image = PixelRect(CImageNumber(0, 2));
        const CDoubleRect neighbour = PixelRect(CImageNumber(0, 1));
        const double overlapEnd = neighbour.right - image.left;
        ASSERT_GT(overlapEnd, 40);
        for (const CSeamPair& pair : record.pairs) ASSERT_TRUE(SeamInOverlap(pair.first, pair.second, 0, overlapEnd));
        EXPECT_TRUE(!errors.HasErrors());

        const std::vector<uint32_t> before = ReadAlphas(bitmap);
        ASSERT_EQ(blend.GetActiveProcessor(), &blend);
        BlendAllTiles(blend, bitmap);
        const std::vector<uint32_t> after = ReadAlphas(bitmap);
        const PixelKind kind = bitmap.GetPixelKind();
        int64_t wrong = 0, faded = 0;
        for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
            const CSeamPair pair = record.pairs[size_t(y)];
            for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
                const size_t i = size_t(y) * size_t(bitmap.GetWidth()) + size_t(x);
                if (before[i] == 0 || x >= pair.second) {
                    wrong += after[i] != before[i];
                } else if (x <= pair.first) {
                    wrong += after[i] != 1;
                } else {
                    wrong += after[i] < 1 || after[i] > FullAlpha(kind);
                    ++faded;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(faded, 0);
    }
}

// A 2 x 2 panorama, row 0 above row 1; the last image has its left neighbour and the row above in
// the result. The row below does not exist: its record stays empty.
TEST_F(BlendContextTest, EachSeamOfTheMaskIsSearchedAgainstItsNeighbourInOrder)
{
    Build(PT_PANORAMA_STITCHING_N_ROWS, {{CImageNumber(0, 0), {0, 15}},
                                        {CImageNumber(0, 1), {40, 15}},
                                        {CImageNumber(1, 0), {0, -15}},
                                        {CImageNumber(1, 1), {40, -15}}});
    ComposeResult({CImageNumber(0, 0), CImageNumber(0, 1), CImageNumber(1, 0)});
    CImageInfo& added = Info(CImageNumber(1, 1));
    const CPlacedBitmap warped = added.GetWarpedImage(*context, nullptr);
    ASSERT_NE(warped.GetBitmap(), nullptr);
    const int32_t width = warped.GetBitmap()->GetWidth(), height = warped.GetBitmap()->GetHeight();

    CBlend blend;
    Execution::ComputeBlendSeams(*context, blend, warped,
                                 CBlend::kColumnBefore | CBlend::kRowBefore | CBlend::kRowAfter, added);
    const std::vector<CSeamRecord>& records = blend.GetRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, CSeamRecord::kFirstColumn);
    EXPECT_EQ(records[1].kind, CSeamRecord::kFirstRows);
    EXPECT_EQ(records[2].kind, CSeamRecord::kLastRows);

    const CDoubleRect image = PixelRect(CImageNumber(1, 1));
    const double leftOverlapEnd = PixelRect(CImageNumber(1, 0)).right - image.left;
    for (const CSeamPair& pair : records[0].pairs) ASSERT_TRUE(SeamInOverlap(pair.first, pair.second, 0, leftOverlapEnd));
    // No image below: nothing searched, no message, the whole image in the record.
    for (const CSeamPair& pair : records[1].pairs) ASSERT_EQ(pair, CSeamPair{});
    EXPECT_EQ(records[1].affectedRect, (CDoubleRect{0, 0, double(width - 1), double(height - 1)}));
    // The row above lies along the last pixel rows; its pairs fade out toward them.
    const double aboveOverlapStart = PixelRect(CImageNumber(0, 1)).top - image.top;
    ASSERT_GT(aboveOverlapStart, 0);
    ASSERT_LT(aboveOverlapStart, height - 30);
    for (const CSeamPair& pair : records[2].pairs)
        ASSERT_TRUE(SeamInOverlap(pair.second, pair.first, aboveOverlapStart, height - 1));
    EXPECT_EQ(records[2].affectedRect.bottom, height - 1);
    EXPECT_TRUE(!errors.HasErrors());
}

// Images 58 degrees apart overlap by a few pixels only: no band, and the report names both images
// unless the run works at a reduced scale for the first levels.
TEST_F(BlendContextTest, AnOverlapTooSmallForASearchIsReportedUnlessQuiet)
{
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "reported");
        errors.Clear();
        Build(PT_PANORAMA_STITCHING_1_ROW, {{CImageNumber(0, 0), {0, 0}}, {CImageNumber(0, 1), {58, 0}}});
        if (quiet) context->SetReducedScale(2);
        ComposeResult({CImageNumber(0, 0)});
        CImageInfo& added = Info(CImageNumber(0, 1));
        const CPlacedBitmap warped = added.GetWarpedImage(*context, nullptr);
        ASSERT_NE(warped.GetBitmap(), nullptr);
        const CDoubleRect image = PixelRect(CImageNumber(0, 1));
        ASSERT_GT(PixelRect(CImageNumber(0, 0)).right, image.left);

        CBlend blend;
        Execution::ComputeBlendSeams(*context, blend, warped, CBlend::kColumnBefore, added);
        ASSERT_EQ(blend.GetRecords().size(), 1u);
        for (const CSeamPair& pair : blend.GetRecords()[0].pairs) ASSERT_EQ(pair, CSeamPair{});
        if (quiet) {
            EXPECT_TRUE(!errors.HasErrors());
        } else {
            ASSERT_EQ(errors.GetErrorCount(), 1u);
            EXPECT_EQ(errors.GetErrorIdAt(0), 10226);
            const std::string text = errors.GetErrorText(0);
            EXPECT_NE(text.find("\"A2\""), std::string::npos) << text;
            EXPECT_NE(text.find("\"A1\""), std::string::npos) << text;
        }
    }
}

// Without a result there is nothing to search against; without a warped bitmap nothing to blend.
TEST_F(BlendContextTest, NoResultOrNoWarpedBitmapBlendsNothing)
{
    Build(PT_PANORAMA_STITCHING_1_ROW, kOneRow);
    CImageInfo& added = Info(CImageNumber(0, 1));
    const CPlacedBitmap warped = added.GetWarpedImage(*context, nullptr);
    ASSERT_NE(warped.GetBitmap(), nullptr);
    CBlend blend;
    EXPECT_TRUE(Execution::ComputeBlendSeams(*context, blend, warped, CBlend::kColumnBefore, added));
    ASSERT_EQ(blend.GetRecords().size(), 1u);
    for (const CSeamPair& pair : blend.GetRecords()[0].pairs) ASSERT_EQ(pair, CSeamPair{});

    EXPECT_TRUE(Execution::ComputeBlendSeams(*context, blend, CPlacedBitmap(), CBlend::kColumnBefore, added));
    EXPECT_TRUE(blend.GetRecords().empty());
    EXPECT_EQ(blend.GetActiveProcessor(), nullptr);
    EXPECT_TRUE(!errors.HasErrors());
}


// In a row wrapping 360 degrees the first image counts, as the second image's left neighbour, only
// from one pixel after its centre: the seam moves right of that centre. (Images 10 degrees apart:
// the second image begins 20 degrees left of the first one's centre.)
TEST_F(BlendContextTest, AWrappingRowsFirstImageCountsOnlyRightOfItsCentreAsANeighbour)
{
    for (bool wrapping : {false, true}) {
        SCOPED_TRACE(wrapping ? "wrapping" : "not wrapping");
        Build(PT_PANORAMA_STITCHING_1_ROW, {{CImageNumber(0, 0), {0, 0}}, {CImageNumber(0, 1), {10, 0}},
                                           {CImageNumber(0, 2), {60, 0}}});
        project->SetWrapping360(wrapping);
        ComposeResult({CImageNumber(0, 0)});
        CImageInfo& added = Info(CImageNumber(0, 1));
        const CPlacedBitmap warped = added.GetWarpedImage(*context, nullptr);
        ASSERT_NE(warped.GetBitmap(), nullptr);
        CBlend blend;
        Execution::ComputeBlendSeams(*context, blend, warped, CBlend::kColumnBefore, added);
        ASSERT_EQ(blend.GetRecords().size(), 1u);
        const CDoubleRect image = PixelRect(CImageNumber(0, 1));
        // Where the first image's neighbour part starts, in the added image's pixels.
        const double start =
            std::trunc(Info(CImageNumber(0, 0)).GetImagePosition().GetCentre().x * scale - origin.x + 1) - image.left;
        ASSERT_GT(start, 20);
        int32_t leftmost = 1 << 30;
        for (const CSeamPair& pair : blend.GetRecords()[0].pairs)
            leftmost = std::min(leftmost, (pair.first + pair.second) / 2);
        // Without wrapping the whole overlap counts, and the cheapest seam here runs partly left of
        // the centre.
        if (wrapping)
            EXPECT_GE(leftmost, start);
        else
            EXPECT_LT(leftmost, start);
    }
}

} // namespace
} // namespace Vantor::Execution
