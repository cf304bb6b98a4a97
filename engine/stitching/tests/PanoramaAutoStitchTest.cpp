// Automatic positioning on the sample photographs: a panorama of the views with no flags at all
// is positioned from the pictures alone, and the angles between neighbouring views are checked
// against the truth the samples were made with (the absolute frame of a run is free: its first
// image sits at longitude 0 on the horizon). Rendering and levelling belong to other steps of the
// run: the project here records the rendering call and composes thumbnails into the auto-stitch
// composite with a plain transfer.
#include "engine/alignment/PositionSearchParameters.h"
#include "engine/alignment/tests/PositionSearchTesting.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelCloud.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/project/Flag.h"
#include "engine/project/FlagSet.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/Log.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/Samples.h"
#include "testing/TempFolder.h"

#include "engine/stitching/tests/PanoramaTestContext.h"
#include "engine/stitching/tests/PictureRawFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace Vantor::Execution {
namespace {

using namespace ::PositionSearchTesting;

// The panorama with the run's other steps replaced (unless wholeRun is set): rendering is
// recorded, levelling changes nothing, and a transfer copies the opaque pixels of the thumbnail into the composite (made large
// enough beforehand), or nothing at all with composeNothing. Terminates itself after `stopAfterTransfers` transfers when that is set.
class CAutoStitchProject : public CProjectPanoramaStitching {
public:
    using CProjectPanoramaStitching::CProjectPanoramaStitching;

    bool LevelMainRow(CContext& context) override
    {
        return (wholeRun || level) && CProjectPanoramaStitching::LevelMainRow(context);
    }
    bool RenderResult(CContext& context, int32_t mode) override
    {
        renderModes.push_back(mode);
        return !wholeRun || CProjectPanoramaStitching::RenderResult(context, mode);
    }
    bool TransferWarpedImage(CContext& context, CPlacedBitmap& target, CMultiResolutionBitmapView& source,
                             const CDoubleRect& rectangle, IProgressNotifier* progress) override
    {
        if (wholeRun) return CProjectPanoramaStitching::TransferWarpedImage(context, target, source, rectangle, progress);
        if (composeNothing) {
            ++transfers;
            return true;
        }
        const CDoubleRect box = target.GetQuadrilateral().GetBoundingBox();
        const double scale = target.GetScale();
        const auto dx = int32_t(std::lround((rectangle.left - box.left) * scale));
        const auto dy = int32_t(std::lround((rectangle.top - box.top) * scale));
        CMultiResolutionBitmap& bitmap = *target.GetBitmap();
        EXPECT_EQ(source.GetPixelKind(), bitmap.GetPixelKind());
        auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        const int32_t bytes = source.GetBytesPerPixel();
        for (int32_t y = 0; y < source.GetHeight(); ++y)
            for (int32_t x = 0; x < source.GetWidth(); ++x) {
                const CIntPoint to(x + dx, y + dy);
                if (to.x < 0 || to.y < 0 || to.x >= bitmap.GetWidth() || to.y >= bitmap.GetHeight()) continue;
                const uint8_t* pixel = source.GetPixelAddressFast(CIntPoint(x, y));
                if (pixel && !IsVoidPixel(pixel, source.GetPixelKind()))
                    std::memcpy(view->GetPixelAddress(to), pixel, size_t(bytes));
            }
        view.Reset();
        ++transfers;
        if (stopAfterTransfers > 0 && transfers >= stopAfterTransfers) Terminate(1);
        return true;
    }

    // Searches at lostLevel are sent where nothing lies; each records the place before and after.
    void PrepareSearchParameters(CContext& context, const CPlacedBitmap& composite, CImageInfo& image,
                                 int32_t direction, int32_t mask, int32_t level,
                                 CPositionSearchParameters& parameters) override
    {
        CProjectPanoramaStitching::PrepareSearchParameters(context, composite, image, direction, mask, level,
                                                           parameters);
        if (level == lostLevel) parameters.centre = CDoublePoint(-1e5, -1e5);
    }
    double SearchImagePosition(CContext& context, CImageInfo& image, int32_t direction, int32_t mask, int32_t level,
                               IProgressNotifier* progress) override
    {
        const CDoublePoint before = image.GetImagePosition().GetCentre();
        const double correlation =
            CProjectPanoramaStitching::SearchImagePosition(context, image, direction, mask, level, progress);
        if (level == lostLevel)
            lost.push_back({image.GetImageNumber().GetText(), before, image.GetImagePosition().GetCentre(), correlation});
        return correlation;
    }

    struct SLostSearch {
        std::string image;
        CDoublePoint before, after;
        double correlation;
    };
    int32_t lostLevel = -1;
    std::vector<SLostSearch> lost;
    std::vector<int32_t> renderModes;
    int32_t transfers = 0;
    int32_t stopAfterTransfers = 0;
    bool composeNothing = false;
    bool wholeRun = false; // nothing replaced: the run's own levelling, rendering and transfers
    bool level = false;    // the run's own levelling
};


class PanoramaAutoStitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = SamplesFolder();
        if (!std::filesystem::exists(folder / "path-row" / "truth.json"))
            QUILVANT_SAMPLES_MISSING("no sample photographs");
    }

    // A panorama of the views (row by row, columns left to right) with the sample's lens, no
    // flags to use, and a context initialised as a run of the automatic search starts it.
    // The main row's first image is put where the run's start puts it: at longitude 0 with the
    // given tilt (the project's tilt of the first image).
    void Build(uint32_t type, const std::string& set, const std::vector<std::vector<std::string>>& grid,
               int32_t mainRow = 0, double tilt = 0)
    {
        ProjectTesting::RawLibrary();
        project = MakeCounted<CAutoStitchProject>(type);
        std::vector<CImageListEntry> entries;
        int32_t width = 0;
        for (size_t row = 0; row < grid.size(); ++row)
            for (size_t column = 0; column < grid[row].size(); ++column) {
                SPicture picture;
                ASSERT_TRUE(LoadPicture(folder / set / grid[row][column], picture)) << grid[row][column];
                width = picture.width;
                const std::string path = (temp.Path() / (grid[row][column] + ".qvr")).string();
                ASSERT_TRUE(StitchingTesting::WritePictureAsRawFile(picture, path));
                entries.emplace_back(path, CImageNumber(EImageNumberKind::RowColumn, uint32_t(row), uint32_t(column)),
                                     kNoImageSerial);
                entries.back().originalWidth = picture.width;
                entries.back().originalHeight = picture.height;
            }
        CLens& lens = *project->GetLens();
        lens.SetType(ELensType::Rectilinear);
        lens.SetFieldOfView(40);
        lens.SetImageWidth(width);
        project->SetUseCorrectionLens(true);
        CError report;
        ASSERT_TRUE(project->SetImages(entries, report));
        ASSERT_TRUE(project->SetNumberOfFlagsToUse(0));
        project->SetMainRow(mainRow);

        context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
        context->Initialize();
        CImageInfo& first = *context->GetMainRow()->entries.front();
        const double longest = std::max(first.GetImageWidth(), first.GetImageHeight());
        context->SetReducedScale(std::min(1.0, project->GetReducedImageSize() / longest));
        context->SetThumbnailScale(std::min(1.0, 700 / longest));
        first.GetImagePosition().SetTilt(tilt);
        first.GetImagePosition().SetCentre({0, tilt});
        first.GetImagePosition().SetRoll(0);

        // The composite: everything the views can reach, at the thumbnails' scale.
        const double scale = first.GetEffectiveScale(context->GetReducedScale());
        const double left = std::floor(-60 * scale), top = std::floor(-90 * scale);
        const double right = std::ceil(200 * scale), bottom = std::ceil(90 * scale);
        auto composite = CMultiResolutionBitmap::Create({int32_t(right - left), int32_t(bottom - top)},
                                                        context->GetCompositePixelKind(), 0, nullptr, errors);
        ASSERT_TRUE(composite);
        context->GetAutoStitchComposite() =
            CPlacedBitmap(CQuadrilateral::FromRect(left / scale, top / scale, right / scale, bottom / scale),
                          composite.Get(), scale);
    }

    CImageInfo& Info(uint32_t row, uint32_t column)
    {
        CImageInfo* info = context->FindImageInfo(CImageNumber(EImageNumberKind::RowColumn, row, column));
        EXPECT_NE(info, nullptr);
        return *info;
    }

    // The angle in degrees between the optical axes of two views of the truth.
    double TruthAngle(const std::string& set, const std::string& a, const std::string& b)
    {
        SView va, vb;
        EXPECT_TRUE(LoadView(folder / set, a, va));
        EXPECT_TRUE(LoadView(folder / set, b, vb));
        return AxisAngle(va.yaw, va.pitch, vb.yaw, vb.pitch);
    }

    // The angle between two directions given by longitude and latitude (degrees).
    static double AxisAngle(double lonA, double latA, double lonB, double latB)
    {
        const double d = M_PI / 180;
        const double c = std::sin(latA * d) * std::sin(latB * d) +
                         std::cos(latA * d) * std::cos(latB * d) * std::cos((lonB - lonA) * d);
        return std::acos(std::clamp(c, -1.0, 1.0)) / d;
    }

    double FoundAngle(CImageInfo& a, CImageInfo& b)
    {
        const CDoublePoint ca = a.GetImagePosition().GetCentre(), cb = b.GetImagePosition().GetCentre();
        return AxisAngle(ca.x, ca.y, cb.x, cb.y);
    }

    // Every flag two images share was laid into their overlap: its two locations show one point.
    void ExpectFlagsInOverlaps()
    {
        int32_t checked = 0;
        for (const auto& row : context->GetRows())
            for (size_t i = 1; i < row->entries.size(); ++i) {
                CImageInfo &left = *row->entries[i - 1], &right = *row->entries[i];
                FlagLocationList a, b;
                project->GetFlags().GetCommonFlags(left.GetImageSerial(), right.GetImageSerial(), a, b);
                const CDoubleRect overlap = left.GetExtent().Intersect(right.GetExtent());
                for (size_t k = 0; k < a.size(); ++k) {
                    CDoublePoint pa, pb;
                    ASSERT_TRUE(left.MapFlagLocation(*a[k].location, pa));
                    ASSERT_TRUE(right.MapFlagLocation(*b[k].location, pb));
                    EXPECT_NEAR(pa.x, pb.x, 1e-6);
                    EXPECT_NEAR(pa.y, pb.y, 1e-6);
                    EXPECT_GE(pa.y, overlap.top);
                    EXPECT_LE(pa.y, overlap.bottom);
                    ++checked;
                }
            }
        EXPECT_GT(checked, 0);
    }

    ProjectTesting::CTestTileMemory memory;
    Testing::CTempFolder temp;
    std::filesystem::path folder;
    CError errors;
    CSmartPtr<CAutoStitchProject> project;
    CSmartPtr<CTestContext> context;
};

// Longitude steps of 28 degrees on the horizon, found within 0.15 degrees, as are the angles between
// the views' axes. The search turns nothing, so every view keeps the first one's roll; the truth's
// rolls (within 1.3 degrees, left to the optimisers) shift the best match by up to 0.6 degrees of
// latitude.
TEST_F(PanoramaAutoStitchTest, ARowIsPositionedFromThePicturesAlone)
{
    const std::vector<std::string> views = {"view01.jpg", "view02.jpg", "view03.jpg", "view04.jpg"};
    Build(PT_PANORAMA_STITCHING_1_ROW, "path-row", {views});
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(project->AutoStitch(*context)) << errors.GetErrorText();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    EXPECT_EQ(project->renderModes, std::vector<int32_t>{1});
    EXPECT_EQ(project->transfers, 4);
    for (uint32_t i = 1; i < views.size(); ++i) {
        SCOPED_TRACE(views[i]);
        CImageInfo &left = Info(0, i - 1), &right = Info(0, i);
        const CDoublePoint a = left.GetImagePosition().GetCentre(), b = right.GetImagePosition().GetCentre();
        const double truth = TruthAngle("path-row", views[i - 1], views[i]);
        std::cout << "path-row " << views[i - 1] << " -> " << views[i] << ": step " << b.x - a.x << ", "
                  << b.y - a.y << " degrees, angle " << FoundAngle(left, right) << " (truth " << truth << ")\n";
        EXPECT_NEAR(b.x - a.x, 28, 0.15);
        EXPECT_NEAR(b.y - a.y, 0, 0.6);
        EXPECT_NEAR(FoundAngle(left, right), truth, 0.15);
        EXPECT_EQ(right.GetImagePosition().GetRoll(), 0);
    }
    std::cout << "path-row: " << seconds << " s\n";
    ExpectFlagsInOverlaps();
}

// Two rows of three, the upper row pitched 12 degrees up and the lower one 12 down, with the
// first image's tilt given: either row can be the main row, the other is found after it (below)
// or before it (above), its first image under or over the main row's first and the others beside
// their left neighbours. Every angle between two views' axes comes within 1 degree of the truth.
// (The search turns nothing, so the truth's rolls of up to 1.4 degrees shift the matches a little.)
TEST_F(PanoramaAutoStitchTest, AGridIsPositionedFromThePicturesAloneFromEitherMainRow)
{
    const std::vector<std::vector<std::string>> grid = {{"view04.jpg", "view05.jpg", "view06.jpg"},
                                                        {"view01.jpg", "view02.jpg", "view03.jpg"}};
    struct Case {
        int32_t mainRow;
        double tilt;
    };
    for (const Case& c : {Case{0, 12}, Case{1, -12}}) {
        SCOPED_TRACE("main row " + std::to_string(c.mainRow));
        Build(PT_PANORAMA_STITCHING_N_ROWS, "path-grid", grid, c.mainRow, c.tilt);
        ASSERT_EQ(context->GetRows().size(), 2u);
        ASSERT_EQ(context->GetMainRow(), context->GetRows()[size_t(c.mainRow)].Get());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(project->AutoStitch(*context)) << errors.GetErrorText();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
        EXPECT_EQ(project->transfers, 6);
        double worst = 0;
        for (uint32_t a = 0; a < 6; ++a)
            for (uint32_t b = a + 1; b < 6; ++b) {
                const std::string viewA = grid[a / 3][a % 3], viewB = grid[b / 3][b % 3];
                SCOPED_TRACE(viewA + " " + viewB);
                const double truth = TruthAngle("path-grid", viewA, viewB);
                const double found = FoundAngle(Info(a / 3, a % 3), Info(b / 3, b % 3));
                EXPECT_NEAR(found, truth, 1);
                worst = std::max(worst, std::abs(found - truth));
            }
        // The upper row lies above the lower one, each at about its pitch.
        for (uint32_t column = 0; column < 3; ++column) {
            EXPECT_NEAR(Info(0, column).GetImagePosition().GetCentre().y, 12, 1);
            EXPECT_NEAR(Info(1, column).GetImagePosition().GetCentre().y, -12, 1);
        }
        std::cout << "path-grid, main row " << c.mainRow << ": worst angle off by " << worst << " degrees, "
                  << seconds << " s\n";
        ExpectFlagsInOverlaps();
    }
}

// A main row taken with the camera tilted 12 degrees up but placed as if it looked at the horizon
// bends once levelled: the run warns with about the tilt the project needed, and goes on. The same
// row with its tilt, and a row taken level, are levelled without a word.
TEST_F(PanoramaAutoStitchTest, ALevelledMainRowTakenTiltedWarnsWithTheTiltItNeeded)
{
    struct Case {
        const char* what;
        const char* set;
        std::vector<std::string> views;
        double tilt;
        bool warns;
    };
    const Case cases[] = {
        {"tilted up, no tilt", "path-grid", {"view04.jpg", "view05.jpg", "view06.jpg"}, 0, true},
        {"tilted up, with its tilt", "path-grid", {"view04.jpg", "view05.jpg", "view06.jpg"}, 12, false},
        {"level", "path-row", {"view01.jpg", "view02.jpg", "view03.jpg", "view04.jpg"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.Clear();
        Build(PT_PANORAMA_STITCHING_1_ROW, c.set, {c.views}, 0, c.tilt);
        project->SetAlignRowsHorizontally(true);
        project->level = true;
        ASSERT_TRUE(project->AutoStitch(*context)) << errors.GetErrorText();
        EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
        std::vector<std::string> bends;
        for (size_t i = 0; i < errors.GetWarningCount(); ++i)
            if (errors.GetWarningIdAt(i) == kMessageMainRowBends)
                bends.emplace_back(errors.GetWarningText(uint32_t(i)));
        if (!c.warns) {
            EXPECT_TRUE(bends.empty()) << errors.GetWarningText();
            continue;
        }
        ASSERT_EQ(bends.size(), 1u) << errors.GetWarningText();
        const size_t at = bends[0].find("about ");
        ASSERT_NE(at, std::string::npos) << bends[0];
        const double named = std::stod(bends[0].substr(at + 6));
        EXPECT_GE(named, 10) << bends[0];
        EXPECT_LE(named, 16) << bends[0];
    }
}

// With the default options an image right of its reference is searched from 0.30 to 0.88 of the
// reference's width beyond its centre and 0.07 of its height either side; one below it from 0.30
// to 0.88 heights toward smaller y (composite rows grow with latitude). At full resolution the
// search reaches 0.6 thumbnail pixels plus 5.5, in whole pixels.
TEST_F(PanoramaAutoStitchTest, SearchRangesFollowTheOverlapOptions)
{
    Build(PT_PANORAMA_STITCHING_1_ROW, "path-row", {{"view01.jpg", "view02.jpg"}});
    CImageInfo& reference = Info(0, 0);
    const CPlacedBitmap& composite = context->GetAutoStitchComposite();
    const CPlacedBitmap thumbnail = reference.GetBWThumbnail(*context, nullptr);
    const double K = thumbnail.GetQuadrilateral().GetMeanWidth() * composite.GetScale();
    const double L = thumbnail.GetQuadrilateral().GetMeanHeight() * composite.GetScale();
    const CDoublePoint centre = composite.MakeRelativePoint(reference.GetImagePosition().GetCentre());

    CPositionSearchParameters right;
    project->PrepareSearchParameters(*context, composite, Info(0, 1), 3, 1, 0, right);
    EXPECT_NEAR(right.centre.x, centre.x, 1e-9);
    EXPECT_NEAR(right.centre.y, centre.y, 1e-9);
    EXPECT_NEAR(right.extentXMinus, -0.30 * K, 1e-9);
    EXPECT_NEAR(right.extentXPlus, 0.88 * K, 1e-9);
    EXPECT_NEAR(right.extentYMinus, 0.07 * L, 1e-9);
    EXPECT_NEAR(right.extentYPlus, 0.07 * L, 1e-9);
    EXPECT_EQ(right.rotationRange, 0);

    context->SetReducedScale(0.1);
    CPositionSearchParameters full;
    project->PrepareSearchParameters(*context, composite, Info(0, 1), 3, 1, 2, full);
    for (double extent : {full.extentXMinus, full.extentXPlus, full.extentYMinus, full.extentYPlus})
        EXPECT_EQ(extent, 11);
}

// One image is placed where the run put it, rendered, and given no flags.
TEST_F(PanoramaAutoStitchTest, OneImageIsComposedAndRendered)
{
    Build(PT_PANORAMA_STITCHING_1_ROW, "path-row", {{"view01.jpg"}});
    EXPECT_TRUE(project->AutoStitch(*context)) << errors.GetErrorText();
    EXPECT_EQ(project->transfers, 1);
    EXPECT_EQ(project->renderModes, std::vector<int32_t>{1});
    EXPECT_EQ(Info(0, 0).GetImagePosition().GetCentre(), CDoublePoint(0, 0));
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
}

// Nine shared flags go down the middle of the overlap of two images of a row, 0.7 of its height
// long: the first in the middle, then the two ends, then the quarters, then the rest.
TEST_F(PanoramaAutoStitchTest, NineFlagsAreLaidCentreFirstThenEndsThenQuarters)
{
    Build(PT_PANORAMA_STITCHING_1_ROW, "path-row", {{"view01.jpg", "view02.jpg"}});
    Info(0, 1).GetImagePosition().SetCentre({28, 0});
    FlagLocationList a, b;
    project->GetFlags().GetCommonFlags(Info(0, 1).GetImageSerial(), Info(0, 0).GetImageSerial(), a, b);
    ASSERT_EQ(a.size(), 9u);
    project->PlaceFlagsBetween(*context, Info(0, 1), &Info(0, 0), 1);
    const CDoubleRect overlap = Info(0, 1).GetExtent().Intersect(Info(0, 0).GetExtent());
    const double step = 0.7 * (overlap.bottom - overlap.top) / 8, middle = (overlap.top + overlap.bottom) / 2;
    const int32_t slots[9] = {4, 0, 8, 2, 6, 1, 7, 3, 5};
    for (size_t k = 0; k < 9; ++k) {
        CDoublePoint point;
        ASSERT_TRUE(Info(0, 1).MapFlagLocation(*a[k].location, point));
        EXPECT_NEAR(point.x, (overlap.left + overlap.right) / 2, 1e-6) << k;
        EXPECT_NEAR(point.y, middle + step * (slots[k] - 4), 1e-6) << k;
    }
}

// Where the search range holds nothing of the images placed before (here the first image never
// reached the composite), no candidate can be read: the search reports that it found no place,
// the run ends there and nothing is rendered. (Photographs of one scene that do not overlap are
// not refused this way: the best of the candidates in range wins, with a low correlation.)
TEST_F(PanoramaAutoStitchTest, AnImageThatMeetsNothingPlacedEndsTheRunWithTheSearchMessage)
{
    Build(PT_PANORAMA_STITCHING_1_ROW, "path-row", {{"view01.jpg", "view02.jpg", "view03.jpg"}});
    project->composeNothing = true;
    const CDoublePoint before = Info(0, 1).GetImagePosition().GetCentre();
    EXPECT_FALSE(project->AutoStitch(*context));
    EXPECT_TRUE(errors.HasErrors());
    std::cout << "no place: " << errors.GetErrorText() << "\n";
    EXPECT_NE(std::string(errors.GetErrorText()).find("A2"), std::string::npos) << errors.GetErrorText();
    EXPECT_EQ(project->transfers, 1);
    EXPECT_TRUE(project->renderModes.empty());
    EXPECT_EQ(Info(0, 1).GetImagePosition().GetCentre(), before);
}

// A search at full resolution (a refinement during rendering) that finds nothing it can read,
// here in an empty result, says so as a warning and leaves the image where it was: no error is
// added, so the run can go on with the place the thumbnail search found.
TEST_F(PanoramaAutoStitchTest, ARefinementThatFindsNothingWarnsWithItsCauseAndKeepsThePlace)
{
    Build(PT_PANORAMA_STITCHING_1_ROW, "path-row", {{"view01.jpg", "view02.jpg"}});
    CImageInfo& image = Info(0, 1);
    image.GetImagePosition().SetCentre({28, 0});
    context->SetResultScale(0.5);
    const double scale = image.GetEffectiveScale(0.5);
    auto empty = CMultiResolutionBitmap::Create({int32_t(120 * scale), int32_t(60 * scale)},
                                                context->GetCompositePixelKind(), 0, nullptr, errors);
    ASSERT_TRUE(empty);
    empty->FillVoid();
    context->GetPlacedResult() = CPlacedBitmap(CQuadrilateral::FromRect(-30, -30, 90, 30), empty.Get(), scale);

    EXPECT_EQ(project->SearchImagePosition(*context, image, 3, 1, 2, nullptr), -1);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    ASSERT_EQ(errors.GetWarningCount(), 1u);
    EXPECT_EQ(errors.GetWarningIdAt(0), 10132);
    EXPECT_NE(std::string(errors.GetWarningText(0)).find("A2"), std::string::npos) << errors.GetWarningText(0);
    EXPECT_EQ(image.GetImagePosition().GetCentre(), CDoublePoint(28, 0));
}

// The run's log names each image it places, with the place found.
TEST_F(PanoramaAutoStitchTest, TheLogNamesEveryPlacedImage)
{
    class CRecordingLog : public ILog {
    public:
        bool IsEnabled() override { return true; }
        void Write(int32_t, const char* text) override { lines.emplace_back(text); }
        std::vector<std::string> lines;
    };
    Build(PT_PANORAMA_STITCHING_1_ROW, "path-row", {{"view01.jpg", "view02.jpg"}});
    const auto log = MakeCounted<CRecordingLog>();
    project->SetLog(log.Get());
    ASSERT_TRUE(project->AutoStitch(*context)) << errors.GetErrorText();
    project->SetLog(nullptr);
    std::string text;
    for (const std::string& line : log->lines) text += line + "\n";
    EXPECT_NE(text.find("Image A1 placed at longitude 0, latitude 0"), std::string::npos) << text;
    EXPECT_NE(text.find("Image A2 placed at longitude 28"), std::string::npos) << text;
    EXPECT_NE(text.find("Correlation for image A2=0."), std::string::npos) << text;
}

// The whole run of a grid whose main row is the lower one: the upper row is found before it, and
// rendering refines every image at full resolution, the upper row's first too: its samples lie
// along its lower edge, over the main row. The run ends with its result, without an error or a
// warning.
TEST_F(PanoramaAutoStitchTest, AWholeRunWithARowAboveTheMainRowEndsWithItsResult)
{
    Build(PT_PANORAMA_STITCHING_N_ROWS, "path-grid",
          {{"view04.jpg", "view05.jpg", "view06.jpg"}, {"view01.jpg", "view02.jpg", "view03.jpg"}}, 1, -12);
    project->wholeRun = true;
    project->SetOverwriteFirstImagePosition(true);
    project->SetProjectTilt(-12);
    project->RunExecution(errors, nullptr, kRunFull);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    ASSERT_NE(project->GetResult().bitmap, nullptr);
    // 84 by 54 degrees of 16-pixel-a-degree views, less the crop.
    EXPECT_GT(project->GetResult().bitmap->GetWidth(), 1200);
    EXPECT_GT(project->GetResult().bitmap->GetHeight(), 750);
    EXPECT_FALSE(errors.HasWarnings()) << errors.GetWarningText();
}

// Rendering refines each placed image at the thumbnails' level and then at full resolution. A
// refinement that finds no place (here sent where nothing lies) keeps the image where it was and
// only warns, with the search's cause and 10184: the whole run ends with its result and no error.
TEST_F(PanoramaAutoStitchTest, ARefinementThatFindsNoPlaceWarnsAndTheRunEndsWithItsResult)
{
    for (const int32_t level : {1, 2}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Build(PT_PANORAMA_STITCHING_1_ROW, "path-row", {{"view01.jpg", "view02.jpg"}});
        errors.Clear();
        project->wholeRun = true;
        project->lostLevel = level;
        project->RunExecution(errors, nullptr, kRunFull);
        EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
        EXPECT_NE(project->GetResult().bitmap, nullptr);
        // The first image is not searched; the second is, and stays put.
        ASSERT_EQ(project->lost.size(), 1u);
        EXPECT_EQ(project->lost[0].image, "A2");
        EXPECT_EQ(project->lost[0].correlation, -1);
        EXPECT_EQ(project->lost[0].after, project->lost[0].before);
        const std::string warnings = errors.HasWarnings() ? errors.GetWarningText() : "";
        ASSERT_EQ(errors.GetWarningCount(), 2u) << warnings;
        EXPECT_EQ(errors.GetWarningIdAt(0), 10132);
        EXPECT_EQ(errors.GetWarningIdAt(1), 10184);
        for (uint32_t i = 0; i < 2; ++i)
            EXPECT_NE(std::string(errors.GetWarningText(i)).find("A2"), std::string::npos) << warnings;
    }
}

// Too few samples on an image reduced to a few pixels: an error for the search that places the
// image, a warning for a refinement (which then keeps the image where it was).
TEST_F(PanoramaAutoStitchTest, TooFewSamplesAreAnErrorWhenPlacingAndAWarningWhenRefining)
{
    for (const int32_t level : {0, 1}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Build(PT_PANORAMA_STITCHING_1_ROW, "path-row", {{"view01.jpg", "view02.jpg"}});
        errors.Clear();
        context->SetReducedScale(0.01);
        CPixelCloud cloud;
        CIntPoint size;
        EXPECT_FALSE(project->FillSamplePoints(*context, Info(0, 1), 1, level, cloud, size));
        EXPECT_EQ(errors.GetErrorCount(), level == 0 ? 1u : 0u);
        EXPECT_EQ(errors.GetWarningCount(), level == 0 ? 0u : 1u);
        EXPECT_EQ(level == 0 ? errors.GetErrorIdAt(0) : errors.GetWarningIdAt(0), 10132);
    }
}

// A run stopped while the second image goes into the composite ends without rendering and without
// a message; the images not reached stay where they were.
TEST_F(PanoramaAutoStitchTest, ACancelledRunEndsCleanly)
{
    Build(PT_PANORAMA_STITCHING_1_ROW, "path-row", {{"view01.jpg", "view02.jpg", "view03.jpg"}});
    const CDoublePoint before = Info(0, 2).GetImagePosition().GetCentre();
    project->stopAfterTransfers = 2;
    EXPECT_FALSE(project->AutoStitch(*context));
    EXPECT_EQ(project->transfers, 2);
    EXPECT_TRUE(project->renderModes.empty());
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    EXPECT_EQ(Info(0, 2).GetImagePosition().GetCentre(), before);

    // Stopped before it starts: nothing is searched or composed.
    Build(PT_PANORAMA_STITCHING_1_ROW, "path-row", {{"view01.jpg", "view02.jpg"}});
    project->Terminate(1);
    EXPECT_FALSE(project->AutoStitch(*context));
    EXPECT_EQ(project->transfers, 0);
    EXPECT_EQ(project->GetTerminationReason(), 1);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
}

} // namespace
} // namespace Vantor::Execution
