/*
 * Builds small projects from generated gradient images and checks what a stitching context derives
 * from them, from the grouping into rows to the scale of a level. The fixture writes the image
 * files into a temporary folder and lists them in the project; a test then adjusts the project,
 * makes a context on it and, except for the level scales, calls Initialize before it reads
 * results. Two small subclasses replace the image extents with a plain grid, so that expected
 * bounds can be worked out by hand.
 */
#include "engine/stitching/ExecutionContext.h"

#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/foundation/Error.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/lens/LensNotification.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"
#include "testing/TempFolder.h"

#include "engine/stitching/tests/PanoramaTestContext.h"

#include <gtest/gtest.h>

namespace Vantor::Execution {
namespace {

using Testing::CTempFolder;
using namespace ::ProjectTesting;

class ExecutionContextTest : public ::testing::Test {
protected:
    void SetUp() override { RawLibrary(); }

    // One image per number, each a gradient file of the kind and size.
    CSmartPtr<CTestProject> MakeProject(uint32_t type, const std::vector<CImageNumber>& numbers,
                                        PixelKind kind = kPixelRGBA8, int32_t width = 40, int32_t height = 30)
    {
        auto project = MakeCounted<CTestProject>(type);
        project->outputProjection = 1;
        std::vector<CImageListEntry> entries;
        for (const CImageNumber& number : numbers) {
            // The counter runs on across calls, because table tests build several projects in the
            // same temporary folder: after a case with three images the next one starts at
            // image3.qvr instead of writing over image0.qvr.
            const std::string path = (temp.Path() / ("image" + std::to_string(files++) + ".qvr")).string();
            WriteRawFile(path, *MakeGradient(width, height, kind));
            entries.emplace_back(path, number, kNoImageSerial);
            entries.back().originalWidth = width;
            entries.back().originalHeight = height;
        }
        CError report;
        // A fatal assertion cannot be used in a function that returns a value, so a failure here
        // is recorded and the project still goes back to the test.
        EXPECT_TRUE(project->SetImages(entries, report));
        return project;
    }

    CTestTileMemory memory;
    CTempFolder temp;
    CError errors;
    int files = 0;
};

// Counts entries, not distinct images: the closing clone of a wrapping row is an entry too, so
// three images give a size of 4.
std::vector<size_t> RowSizes(const CContext& context)
{
    std::vector<size_t> sizes;
    for (const auto& row : context.GetRows()) sizes.push_back(row->entries.size());
    return sizes;
}

TEST_F(ExecutionContextTest, InitializeGroupsImagesIntoRowsInProjectOrder)
{
    struct SCase {
        const char* name;
        uint32_t type;
        std::vector<CImageNumber> numbers;
        bool wrapping;
        int32_t mainRow;
        std::vector<size_t> rowSizes;
        // Position in GetRows, not a row number. The two differ when the project names a row that
        // does not exist: main row 7 of two rows falls back to index 0.
        size_t mainRowIndex;
    } cases[] = {
        {"one row", PT_PANORAMA_STITCHING_1_ROW, {{0, 0}, {0, 1}, {0, 2}}, false, 0, {3}, 0},
        {"one row wrapping", PT_PANORAMA_STITCHING_1_ROW, {{0, 0}, {0, 1}, {0, 2}}, true, 0, {4}, 0},
        {"one column", PT_PANORAMA_STITCHING_1_COL, {{0, 0}, {1, 0}, {2, 0}}, false, 0, {1, 1, 1}, 0},
        {"several rows", PT_PANORAMA_STITCHING_N_ROWS, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, false, 1, {2, 2}, 1},
        {"main row absent", PT_PANORAMA_STITCHING_N_ROWS, {{0, 0}, {1, 0}}, false, 7, {1, 1}, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = MakeProject(c.type, c.numbers);
        project->SetWrapping360(c.wrapping);
        project->SetMainRow(c.mainRow);
        auto context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
        context->Initialize();
        EXPECT_EQ(RowSizes(*context), c.rowSizes);
        ASSERT_NE(context->GetMainRow(), nullptr);
        EXPECT_EQ(context->GetMainRow(), context->GetRows()[c.mainRowIndex].Get());
        EXPECT_TRUE(context->GetMainRow()->entries.front()->GetImagePosition().IsTiltLinkedToLatitude());
        // 0.9 of the 40 x 30 diagonal (50).
        EXPECT_EQ(context->GetCorrectionRadius(), 45);
        if (c.wrapping) {
            const auto& row = context->GetRows().front()->entries;
            EXPECT_EQ(row.back()->GetCloneSource(), row.front().Get());
            EXPECT_EQ(row.back()->GetImageNumber(), row.front()->GetImageNumber());
            // Finding by number skips nothing but the first of each row when asked to.
            EXPECT_EQ(context->FindImageInfo(CImageNumber(0, 0)), row.front().Get());
            EXPECT_EQ(context->FindImageInfo(CImageNumber(0, 0), true), row.back().Get());
        }
    }
}

// The working kind keeps the images' colour and takes the greater of their depth and the setting;
// the composite kind is the grey kind of the same depth. Colour 8 with the setting on thus gives
// Grey16 and RGBA16, and 16-bit images stay at 16 with the setting off.
TEST_F(ExecutionContextTest, WorkingDepthFollowsTheImagesAndTheSixteenBitSetting)
{
    struct SCase {
        const char* name;
        PixelKind kind;
        bool sixteenBits;
        PixelKind composite;
        PixelKind working;
    } cases[] = {
        {"grey 8", kPixelGrey8, false, kPixelGrey8, kPixelGrey8},
        {"colour 8", kPixelRGBA8, false, kPixelGrey8, kPixelRGBA8},
        {"colour 16", kPixelRGBA16, false, kPixelGrey16, kPixelRGBA16},
        {"grey 16", kPixelGrey16, false, kPixelGrey16, kPixelGrey16},
        {"colour 8 worked in 16", kPixelRGBA8, true, kPixelGrey16, kPixelRGBA16},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = MakeProject(PT_PANORAMA_STITCHING_1_ROW, {{0, 0}, {0, 1}}, c.kind);
        project->SetWorkInternallyIn16Bits(c.sixteenBits);
        auto context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
        // Still zero here: the kind is settled by Initialize and must not be relied on before it.
        EXPECT_EQ(context->GetWorkingPixelKind(), PixelKind(0));
        context->Initialize();
        EXPECT_EQ(context->GetCompositePixelKind(), c.composite);
        EXPECT_EQ(context->GetWorkingPixelKind(), c.working);
    }
}

// Every image 100 wide and 50 high, side by side from x = -50; the first row from y = -25 to 25,
// each further row below the one before.
class CGridExtentInfo : public CPanoramaImageInfo {
public:
    using CPanoramaImageInfo::CPanoramaImageInfo;
    // Depends on the image number alone, not on lens or position, so moving an image's centre
    // leaves its extent as it was.
    CDoubleRect GetExtent() override
    {
        const CImageNumber n = GetImageNumber();
        const double left = -50 + 100.0 * n.GetColumnIndex();
        // y grows upwards, and the lower edge is the rectangle's second value. Row 1 gives -25 -
        // 50 = -75 and an upper edge of -25, which touches the lower edge of row 0.
        const double bottom = -25 - 50.0 * n.GetRowIndex();
        return {left, bottom, left + 100, bottom + 50};
    }
};

// The context obtains its image infos through these two factories, so both must return the grid
// kind. With one left out, a clone or an original would report the extent of its base class and
// the bounds would no longer follow the grid.
class CGridContext : public CContext {
public:
    using CContext::CContext;
    CSmartPtr<CImageInfo> CloneImageInfo(CImageInfo& source) override
    {
        return MakeCounted<CGridExtentInfo>(source);
    }
    CSmartPtr<CImageInfo> CreateImageInfo(CImage& image, double roll, double tilt, IWarp& warp) override
    {
        return MakeCounted<CGridExtentInfo>(image, roll, tilt, warp);
    }
};

// Eight images span -50 to 750, or 820 with the margins; the cap is 1.5 x 100 + 360 = 510, counted
// from the left edge at -60, hence 450. Six rows seen from the last span -275 to 25, or 310 with
// the margins; the cap of 0.5 x 50 + 180 = 205 is counted down from 30, hence -175.
TEST_F(ExecutionContextTest, RowsBoundsWidenTheMainRowByATenthOfTheLargestImage)
{
    struct SCase {
        const char* name;
        std::vector<CImageNumber> numbers;
        bool wrapping;
        int32_t mainRow;
        bool cap;
        CDoubleRect expected;
    } cases[] = {
        // The row spans -50..250 and -25..25; 10 and 5 more on each side.
        {"one row", {{0, 0}, {0, 1}, {0, 2}}, false, 0, false, {-60, -30, 260, 30}},
        // A wrapping row: its closing clone and its first image once more widen it by two images.
        {"wrapping row", {{0, 0}, {0, 1}, {0, 2}}, true, 0, false, {-60, -30, 460, 30}},
        // Capped at one and a half images plus 360 degrees.
        {"eight images capped", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}}, false, 0, true,
         {-60, -30, 450, 30}},
        // The rows before the main row lie above it: -75..25.
        {"two rows from the second", {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, false, 1, false, {-60, -80, 160, 30}},
        // Height capped at half an image plus 180 degrees: 205 of 310, kept up to the first row.
        {"six rows capped", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, false, 5, true,
         {-60, -175, 60, 30}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = MakeProject(PT_PANORAMA_STITCHING_N_ROWS, c.numbers);
        project->SetWrapping360(c.wrapping);
        project->SetMainRow(c.mainRow);
        auto context = MakeCounted<CGridContext>(*project, errors, nullptr, false);
        context->Initialize();
        const CDoubleRect r = context->ComputeRowsBounds(c.cap);
        EXPECT_DOUBLE_EQ(r.left, c.expected.left);
        EXPECT_DOUBLE_EQ(r.top, c.expected.top);
        EXPECT_DOUBLE_EQ(r.right, c.expected.right);
        EXPECT_DOUBLE_EQ(r.bottom, c.expected.bottom);
    }
}

class CNotificationLog final : public ILensNotificationHandler {
public:
    void OnLensChanged(ELensNotification code) override { codes.push_back(code); }
    std::vector<ELensNotification> codes;
};

TEST_F(ExecutionContextTest, TiltLinkKeepsTheFirstImageOfTheMainRowLinked)
{
    auto project = MakeProject(PT_PANORAMA_STITCHING_N_ROWS, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    project->SetMainRow(1);
    auto context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
    context->Initialize();
    // Flattens the rows in order: of the four flags, index 2 belongs to image (1, 0), the first of
    // main row 1.
    const auto linked = [&] {
        std::vector<bool> flags;
        for (const auto& row : context->GetRows())
            for (const auto& entry : row->entries) flags.push_back(entry->GetImagePosition().IsTiltLinkedToLatitude());
        return flags;
    };
    context->SetTiltLatitudeLink(true);
    EXPECT_TRUE(context->GetTiltLatitudeLink());
    EXPECT_EQ(linked(), (std::vector<bool>{true, true, true, true}));
    // Turning the link off spares the first image of the main row, so the context reports false
    // while one position is still linked.
    context->SetTiltLatitudeLink(false);
    EXPECT_FALSE(context->GetTiltLatitudeLink());
    EXPECT_EQ(linked(), (std::vector<bool>{false, false, true, false}));
}

TEST_F(ExecutionContextTest, TiltsFollowTheLatitudesAndTellHowTheyChanged)
{
    auto project = MakeProject(PT_PANORAMA_STITCHING_1_ROW, {{0, 0}, {0, 1}, {0, 2}});
    auto context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
    context->Initialize();
    const auto& row = context->GetRows().front()->entries;
    CImagePosition& first = row[0]->GetImagePosition();  // linked by Initialize
    CImagePosition& second = row[1]->GetImagePosition(); // not linked
    CImagePosition& third = row[2]->GetImagePosition();  // already level with its latitude
    ASSERT_TRUE(first.IsTiltLinkedToLatitude());
    // The link is lifted while latitude 12 and tilt 3 are set, so that the two can differ, and
    // restored before the call under test.
    first.SetTiltLinkedToLatitude(false);
    first.SetCentre({0, 12});
    first.SetTilt(3);
    first.SetTiltLinkedToLatitude(true);
    second.SetCentre({40, -8});
    second.SetTilt(0);
    third.SetCentre({80, 5});
    third.SetTilt(5);
    CNotificationLog logs[3];
    CImagePosition* positions[3] = {&first, &second, &third};
    // Attached only after the positions are prepared, so the logs hold nothing but what
    // SetTiltsFromLatitudes sends.
    for (int i = 0; i < 3; ++i) positions[i]->AddHandler(&logs[i]);

    context->SetTiltsFromLatitudes();
    EXPECT_EQ(first.GetTilt(), 12);
    EXPECT_EQ(first.GetCentre().y, 12);
    // A linked position announces centre and tilt in one notification, an unlinked one announces
    // the tilt alone, and one whose tilt already equals its latitude stays silent.
    EXPECT_EQ(logs[0].codes, std::vector<ELensNotification>{ELensNotification::CentreWithLinkedTilt});
    EXPECT_EQ(second.GetTilt(), -8);
    EXPECT_EQ(logs[1].codes, std::vector<ELensNotification>{ELensNotification::Tilt});
    EXPECT_TRUE(logs[2].codes.empty());
    // The positions hold pointers to these logs, which go out of scope before the context does, so
    // they must be detached first.
    for (int i = 0; i < 3; ++i) positions[i]->RemoveHandler(&logs[i]);
}

TEST_F(ExecutionContextTest, CropSeesTheRowsTheMainRowAndTheProjectsSettings)
{
    auto project = MakeProject(PT_PANORAMA_STITCHING_N_ROWS, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    project->SetMainRow(1);
    project->SetAutoCrop(true);
    auto context = MakeCounted<CGridContext>(*project, errors, nullptr, true);
    context->Initialize();
    ICropContext& crop = *context;
    EXPECT_EQ(crop.GetRowCount(), 2);
    EXPECT_EQ(crop.GetStartRow(), 1);
    EXPECT_TRUE(crop.IsPreview());
    EXPECT_TRUE(crop.GetSettings().autoCrop);
    EXPECT_EQ(crop.GetSettings().imageCount, 4);
    // Moved after Initialize: GetRow has to report the present centre, while the extents checked
    // below still come from the grid, -75 to -25 for row 1.
    context->GetRows()[1]->entries[1]->GetImagePosition().SetCentre({30, 20});
    const std::span<const SCropImage> second = crop.GetRow(1);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].centre, CDoublePoint(30, 20));
    EXPECT_EQ(second[1].extentBottom, -75);
    EXPECT_EQ(second[1].extentTop, -25);
    // An index past the last row gives an empty span instead of an error.
    EXPECT_TRUE(crop.GetRow(2).empty());

    auto output = MakeGradient(8, 8);
    crop.SetOutput(output.Get());
    EXPECT_EQ(context->GetResultBitmap(), output.Get());
}

TEST_F(ExecutionContextTest, ResultLayersStartAtTheMainRow)
{
    auto project = MakeProject(PT_PANORAMA_STITCHING_N_ROWS, {{0, 0}, {0, 1}, {1, 0}});
    project->SetMainRow(1);
    project->GetLens()->SetType(ELensType::Rectilinear);
    project->GetLens()->SetFieldOfView(60);
    project->GetLens()->SetImageWidth(40);
    auto context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
    context->Initialize();
    auto output = MakeGradient(8, 8);
    context->SetOutput(output.Get());
    SCropPlacement placement;
    placement.valid = true;
    placement.width = 8;
    placement.height = 8;
    context->PublishResultLayers(placement);
    const CBitmapFileLayerSet& layers = project->GetResult().layers;
    EXPECT_FALSE(project->IsTerminated()) << errors.GetErrorCount();
    ASSERT_EQ(layers.layers.size(), 3u);
    // The main row's only image comes first although row 0 precedes it in the project; the layers
    // are named by image number.
    EXPECT_EQ(layers.layers[0].name, CImageNumber(1, 0).GetText());
    EXPECT_EQ(layers.layers[1].name, CImageNumber(0, 0).GetText());
    EXPECT_NE(layers.layers[0].placement.GetBitmap(), nullptr);
    EXPECT_EQ(layers.mergedBitmap.Get(), output.Get());
    EXPECT_EQ(layers.canvasWidth, 8);
}

// Levels 0 and 1 use the reduced scale, the higher levels tested use the result scale. Neither
// depends on the rows, so Initialize is not called.
TEST_F(ExecutionContextTest, LevelScalesAreReducedForTheFirstTwoLevels)
{
    auto project = MakeProject(PT_PANORAMA_STITCHING_1_ROW, {{0, 0}});
    auto context = MakeCounted<CTestContext>(*project, errors, nullptr, true);
    context->SetReducedScale(0.25);
    context->SetResultScale(0.5);
    EXPECT_EQ(context->GetLevelScale(0), 0.25);
    EXPECT_EQ(context->GetLevelScale(1), 0.25);
    EXPECT_EQ(context->GetLevelScale(2), 0.5);
    EXPECT_EQ(context->GetLevelScale(5), 0.5);
}

} // namespace
} // namespace Vantor::Execution
