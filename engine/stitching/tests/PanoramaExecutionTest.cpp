/*
 * Runs panorama projects from images and flags to placed, rendered and finished results, and
 * checks each stage against known camera rotations or a made-up bitmap. BuildFromTruth makes a
 * project whose flags are projected through the true rotations; MakeContext then opens a run on it
 * and lists its images, so that image i can be compared with view viewOf[i]. CRenderedPanorama
 * swaps positioning and rendering for a fixed picture, which leaves the finishing steps to be seen
 * by themselves. The tests of the fixture collect errors in one shared list, so loops that check
 * it clear it first.
 */
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/AuxiliaryImageInformation.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionImageInfo.h"
#include "engine/stitching/panorama/PanoramaRunMessages.h"
#include "engine/stitching/panorama/PanoramaStitchingContext.h"
#include "testing/Samples.h"
#include "testing/TempFolder.h"

#include "engine/stitching/tests/SampleTruthTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Vantor {
namespace {

using namespace ::ProjectTesting;
using Execution::CContext;
using Execution::CImageInfo;

using namespace ::SampleTruthTesting;

// ---- A panorama whose rendering is replaced, so that the finishing steps of a run can be seen.

class CRenderedPanorama : public CProjectPanoramaStitching {
public:
    using CProjectPanoramaStitching::CProjectPanoramaStitching;

    // Stands for the positions and the rendering: an opaque result covering the rectangle.
    bool FindImagePositions(CContext& context) override
    {
        CError errors;
        auto bitmap = CMultiResolutionBitmap::Create({resultWidth, resultHeight}, kPixelRGBA8, 0, nullptr, errors);
        if (!bitmap) return false;
        auto view = bitmap->CreateView(0, 0, 0);
        for (int32_t y = 0; y < resultHeight; ++y)
            for (int32_t x = 0; x < resultWidth; ++x) {
                // Void are only the pixels below the corner in both x and y. With {300, 200},
                // (299, 199) gets alpha 0 and (299, 200) alpha 255; the default {0, 0} leaves
                // nothing void.
                const bool covered = !(x < voidCorner.x && y < voidCorner.y);
                const uint8_t pixel[4] = {uint8_t(x), uint8_t(y), 100, uint8_t(covered ? 255 : 0)};
                std::memcpy(view->GetPixelAddress({x, y}), pixel, 4);
            }
        view.Reset();
        context.GetPlacedResult().SetBitmap(bitmap.Get());
        // Rectangle and scale agree with the default size: 60 degrees at 20 pixels each give 1200,
        // 30 degrees give 600. Changing resultWidth or resultHeight alone breaks this match.
        context.GetPlacedResult().SetQuadrilateral(CQuadrilateral::FromRect(-30, -15, 30, 15));
        context.GetPlacedResult().SetScale(20);
        // The stop is raised with the result already placed and true still returned, so the steps
        // that follow have to notice the termination by themselves.
        if (stopWhilePositioning) Terminate(kTerminatedByUser);
        return true;
    }

    void StoreFlagsToUse(uint32_t n) { StoreNumberOfFlagsToUse(n); }

    int32_t resultWidth = 1200;
    int32_t resultHeight = 600;
    CIntPoint voidCorner{0, 0}; // the rectangle from (0, 0) to it is left void
    bool stopWhilePositioning = false;
};

// Holds the parts of one run. The project member has to be set before MakeContext, and MakeContext
// called before Centre, which reads the image list filled there.
class PanoramaExecutionTest : public ::testing::Test {
protected:
    // Images of width x height from one gradient file, numbered by the cells.
    template <class Project = CProjectPanoramaStitching>
    CSmartPtr<Project> MakeProject(uint32_t type, const std::vector<CImageNumber>& cells, int32_t width = 200,
                                   int32_t height = 150, std::string path = "")
    {
        RawLibrary();
        auto made = MakeCounted<Project>(type);
        made->GetLens()->SetType(ELensType::Rectilinear);
        made->GetLens()->SetFieldOfView(40);
        made->GetLens()->SetImageWidth(width);
        // Without a path one gradient file is written and shared by all cells. With a path nothing
        // is written, so a test can name a picture that does not exist.
        if (path.empty()) {
            path = (temp.Path() / "image.qvr").string();
            WriteRawFile(path, *MakeGradient(width, height));
        }
        std::vector<CImageListEntry> entries;
        for (const CImageNumber& cell : cells) {
            entries.emplace_back(path, cell, kNoImageSerial);
            // The size comes from the arguments and not from the file, so SetImages is expected to
            // succeed even for an absent file.
            entries.back().originalWidth = width;
            entries.back().originalHeight = height;
        }
        CError report;
        EXPECT_TRUE(made->SetImages(entries, report));
        return made;
    }

    static CImageNumber Cell(uint32_t row, uint32_t column) { return CImageNumber(EImageNumberKind::RowColumn, row, column); }

    // The sample set as a panorama: `views` gives the truth view of each image, row by row; flags
    // of kind 3 join every image to its left neighbour and to the image above it, made by
    // projecting points of one image through the true rotations into the other.
    bool BuildFromTruth(const std::string& set, uint32_t type, const std::vector<std::vector<size_t>>& views,
                        uint32_t flagsToUse)
    {
        // On false, project and viewOf are still as they were before the call, so the caller has
        // to stop before using them.
        if (!ReadTruth(set, truth)) return false;
        std::vector<CImageNumber> cells;
        for (uint32_t r = 0; r < views.size(); ++r)
            for (uint32_t c = 0; c < views[r].size(); ++c) cells.push_back(Cell(r, c));
        project = MakeProject(type, cells, truth.width, truth.height);
        project->GetLens()->SetFieldOfView(truth.fieldOfView);
        project->SetNumberOfFlagsToUse(flagsToUse);
        // The junction flags made at their default places give way to flags made from the truth.
        std::vector<CFlagID> defaults;
        project->GetFlags().GetAllFlagIDs(defaults);
        for (const CFlagID& key : defaults) project->GetFlags().RemoveFlag(key);
        viewOf.clear();
        // Flattened in the order of the cells, so one index reaches a cell, its image and its
        // truth view. For {{3, 4, 5}, {0, 1, 2}}, index 4 is row 1, column 1 and view 1.
        for (const auto& row : views) viewOf.insert(viewOf.end(), row.begin(), row.end());
        const size_t columns = views.front().size();
        // Relies on rows of equal length. With three columns, image 4 is joined to image 3 on its
        // left and image 1 above; image 3 starts a row and is joined to image 0 only.
        for (size_t i = 0; i < viewOf.size(); ++i) {
            if (i % columns > 0) AddTruthFlags(i - 1, i);
            if (i >= columns) AddTruthFlags(i - columns, i);
        }
        return true;
    }

    // Image pixels: x right, y up from the bottom edge.
    void AddTruthFlags(size_t a, size_t b)
    {
        const double w = truth.width, h = truth.height;
        // Focal length in pixels from the horizontal field of view: a width of 1000 and 90 degrees
        // would give 500 / tan 45 = 500.
        const double f = w / 2 / std::tan(truth.fieldOfView / 2 * M_PI / 180);
        const CMatrix3 ra = ViewRotation(truth.views[viewOf[a]]);
        const CMatrix3 rb = ViewRotation(truth.views[viewOf[b]]);
        CImage& imageA = *project->GetImage(int32_t(a));
        CImage& imageB = *project->GetImage(int32_t(b));
        for (double u = 0.05; u < 1; u += 0.1)
            for (double v = 0.05; v < 1; v += 0.1) {
                // The ray's y runs against the stored y: v = 0.05 gives -0.45 h / f here and is
                // stored at 0.95 h.
                const CVector ray{(u * w - w / 2) / f, (v * h - h / 2) / f, 1};
                CVector world{}, inB{};
                for (int r = 0; r < 3; ++r)
                    for (int k = 0; k < 3; ++k) world[r] += ra[r][k] * ray[k];
                // The indices of the matrix are swapped: the transpose of a rotation is its
                // inverse, so this turns the world direction into the second camera's axes.
                for (int r = 0; r < 3; ++r)
                    for (int k = 0; k < 3; ++k) inB[r] += rb[k][r] * world[k];
                // A point beside or behind the camera has no image; dividing by its negative depth
                // would mirror it into the picture.
                if (inB[2] <= 0) continue;
                const CDoublePoint second{w / 2 + f * inB[0] / inB[2], h / 2 - f * inB[1] / inB[2]};
                if (second.x < 0 || second.x > w || second.y < 0 || second.y > h) continue;
                // The number runs on from pair to pair, so each point gets a flag of its own even
                // where one image takes part in several pairs.
                CFlag* flag = project->GetFlags().GetOrAddFlag(CFlagID(imageA.GetImageNumber(), nextFlag++));
                flag->SetKind(3);
                flag->AddLocation(imageA.GetSerialNumber(), {u * w, h - v * h});
                flag->AddLocation(imageB.GetSerialNumber(), second);
            }
    }

    // Creates a context that reports into errors and lists its images row by row, the order viewOf
    // has too. The list holds plain pointers taken from the context's rows, so the caller keeps
    // the returned context while it uses images or Centre.
    CSmartPtr<CContext> MakeContext(bool preview = false)
    {
        CSmartPtr<CContext> made = project->CreateExecutionContext(errors, nullptr, preview);
        made->Initialize();
        images.clear();
        for (const auto& row : made->GetRows())
            for (const auto& entry : row->entries) images.push_back(entry.Get());
        return made;
    }

    CDoublePoint Centre(size_t i) const { return images[i]->GetImagePosition().GetCentre(); }

    // The angle between two truth views' optical axes.
    double AxisAngle(size_t a, size_t b) const
    {
        const CMatrix3 ra = ViewRotation(truth.views[viewOf[a]]);
        const CMatrix3 rb = ViewRotation(truth.views[viewOf[b]]);
        double c = 0;
        // The third column of each rotation is the direction in which that camera looks, so the
        // sum is the cosine between the two axes.
        for (int r = 0; r < 3; ++r) c += ra[r][2] * rb[r][2];
        return std::acos(std::clamp(c, -1.0, 1.0)) * 180 / M_PI;
    }

    // Angle on the sphere between two centres, x being the longitude and y the latitude in
    // degrees. On the horizon a longitude step of 28 is an angle of 28; at latitude 60 the same
    // step is only about 13.9.
    static double CentreAngle(const CDoublePoint& a, const CDoublePoint& b)
    {
        const double d = M_PI / 180;
        const double c = std::sin(a.y * d) * std::sin(b.y * d) + std::cos(a.y * d) * std::cos(b.y * d) * std::cos((b.x - a.x) * d);
        return std::acos(std::clamp(c, -1.0, 1.0)) / d;
    }

    // Declared first and so destroyed last: the project with the bitmaps it holds goes before the
    // temporary folder and the tile memory.
    CTestTileMemory memory;
    Testing::CTempFolder temp;
    CError errors;
    CSmartPtr<CProjectPanoramaStitching> project;
    STruth truth;
    std::vector<size_t> viewOf;
    std::vector<CImageInfo*> images;
    uint32_t nextFlag = 0;
};

// With one flag to use, the first image takes the project's tilt and the others follow from the
// flags without roll. Angles are compared for each pair, not just for neighbours, so that an error
// adding up along a row is seen.
TEST_F(PanoramaExecutionTest, PositionsFromFlagsMatchTheTruth)
{
    struct SCase {
        const char* set;
        uint32_t type;
        std::vector<std::vector<size_t>> views;
        double tilt;      // of the main row, given as the project's
        double tolerance; // degrees
    } cases[] = {
        {"path-row", PT_PANORAMA_STITCHING_1_ROW, {{0, 1, 2, 3}}, 0, 0.5},
        // The upper row (views 4 to 6) first.
        {"path-grid", PT_PANORAMA_STITCHING_N_ROWS, {{3, 4, 5}, {0, 1, 2}}, 12, 1.0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.set);
        nextFlag = 0;
        errors.Clear();
        if (!BuildFromTruth(c.set, c.type, c.views, 1)) QUILVANT_SAMPLES_MISSING("no sample truth");
        project->SetOverwriteFirstImagePosition(true);
        project->SetProjectTilt(c.tilt);
        CSmartPtr<CContext> context = MakeContext();
        EXPECT_TRUE(project->FindImagePositions(*context)) << errors.GetErrorText();
        EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
        EXPECT_EQ(Centre(0), CDoublePoint(0, c.tilt));
        for (size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i]->GetImagePosition().GetRoll(), 0) << i;
            EXPECT_EQ(images[i]->GetStoredPosition().GetCentre(), Centre(i)) << i; // stored before rendering
            for (size_t j = 0; j < i; ++j)
                EXPECT_NEAR(CentreAngle(Centre(j), Centre(i)), AxisAngle(j, i), c.tolerance) << j << "-" << i;
        }
        const size_t columns = c.views.front().size();
        // In the first row the longitude steps have to follow the yaw in sign as well as size; the
        // angles alone would accept a row laid out the wrong way round.
        for (size_t i = 1; i < columns; ++i)
            EXPECT_NEAR(Centre(i).x - Centre(i - 1).x,
                        truth.views[viewOf[i]].yaw - truth.views[viewOf[i - 1]].yaw, c.tolerance) << i;
        if (c.views.size() > 1) {
            // The second row lies 24 degrees below the first, going from 12 down to -12.
            EXPECT_NEAR(Centre(columns).y - Centre(0).y, -24, c.tolerance);
        }
    }
}

// With three flags to use, the positions are optimised and then turned as a whole. The two
// switches select how: level the row, give the first image the project's tilt and roll, or, with
// neither, keep the average roll small.
TEST_F(PanoramaExecutionTest, OptimisedPositionsGetTheHorizonStep)
{
    struct SCase {
        const char* what;
        bool alignRows;
        bool overwriteFirst;
    } cases[] = {
        {"rows aligned", true, false},
        {"project roll and tilt", false, true},
        {"least roll", false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        nextFlag = 0;
        errors.Clear();
        if (!BuildFromTruth("path-row", PT_PANORAMA_STITCHING_1_ROW, {{0, 1, 2, 3}}, 3))
            QUILVANT_SAMPLES_MISSING("no sample truth");
        project->SetAlignRowsHorizontally(c.alignRows);
        project->SetOverwriteFirstImagePosition(c.overwriteFirst);
        // Tilt and roll are set in each case but expected in one: a levelled row must end at
        // latitude 0 and not at 10.
        project->SetProjectTilt(10);
        project->SetProjectRoll(2);
        CSmartPtr<CContext> context = MakeContext();
        EXPECT_TRUE(project->FindImagePositions(*context)) << errors.GetErrorText();
        EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
        EXPECT_FALSE(errors.HasWarnings()) << errors.GetErrorText();
        for (size_t i = 1; i < images.size(); ++i) {
            // Turned out of the horizon, the longitude steps change; the angles between centres do not.
            if (!c.overwriteFirst) {
                EXPECT_NEAR(Centre(i).x - Centre(i - 1).x, 28, 0.2) << i;
            }
            for (size_t j = 0; j < i; ++j) EXPECT_NEAR(CentreAngle(Centre(j), Centre(i)), AxisAngle(j, i), 0.2);
        }
        const CImagePosition& first = images[0]->GetImagePosition();
        EXPECT_NEAR(first.GetCentre().x, 0, 1e-6);
        if (c.alignRows) {
            // The views look at the horizon: levelled, every centre lies on it.
            for (size_t i = 0; i < images.size(); ++i) EXPECT_NEAR(Centre(i).y, 0, 0.2) << i;
        } else if (c.overwriteFirst) {
            EXPECT_NEAR(first.GetCentre().y, 10, 1e-5);
            EXPECT_NEAR(first.GetRoll(), 2, 1e-5);
        } else {
            // Opposite rolls cancel in the mean, as 1 and -1 give 0: single images may keep a
            // roll, the row as a whole may not lean.
            double sum = 0;
            for (CImageInfo* image : images) sum += image->GetImagePosition().GetRoll();
            EXPECT_LT(std::fabs(sum / images.size()), 0.5);
        }
    }
}

TEST_F(PanoramaExecutionTest, FullRunFromFlagsKeepsARenderedResult)
{
    if (!BuildFromTruth("path-row", PT_PANORAMA_STITCHING_1_ROW, {{0, 1, 2, 3}}, 1))
        QUILVANT_SAMPLES_MISSING("no sample truth");
    // The project's own positioning and rendering run here, on the gradient file; only the flags
    // carry the geometry of the sample.
    project->RunExecution(errors, nullptr, kRunFull);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    ASSERT_NE(project->GetResult().bitmap, nullptr);
    // Four views 28 degrees apart: wider than one view, about as wide as the four together.
    EXPECT_GT(project->GetResult().bitmap->GetWidth(), 3 * int32_t(truth.width));
    EXPECT_NE(project->GetResult().auxiliaryInformation, nullptr);
    // The correction lens is sized to the longer side of the first image.
    EXPECT_EQ(project->GetLens()->GetImageWidth(), uint32_t(truth.width));
}

TEST_F(PanoramaExecutionTest, MissingPictureFileIsNamed)
{
    project = MakeProject(PT_PANORAMA_STITCHING_1_ROW, {Cell(0, 0), Cell(0, 1)}, 200, 150,
                          (temp.Path() / "gone.qvr").string());
    // The absent file passes MakeProject and is reported by the run alone. Both images name the
    // same file, yet exactly one error is expected.
    project->RunExecution(errors, nullptr, kRunFull);
    ASSERT_EQ(errors.GetErrorCount(), 1u) << errors.GetErrorText();
    EXPECT_EQ(errors.GetErrorId(), kMessagePanoramaImageFileMissing);
    EXPECT_NE(std::string(errors.GetErrorText()).find("gone.qvr"), std::string::npos) << errors.GetErrorText();
    EXPECT_EQ(project->GetResult().bitmap, nullptr);
}

TEST_F(PanoramaExecutionTest, MethodIsChosenByTheNumberOfFlagsToUse)
{
    struct SCase {
        uint32_t stored;
        bool alignImages;
        bool placed; // false: ends silently
    } cases[] = {
        {0, false, true}, // the automatic search
        {2, false, false},
        {4, false, false},
        {7, false, false},
        {100, false, false}, // read as 2
        {100, true, true},   // read as 1
        {5, false, true},    // lens and image positions
    };
    auto rendered = MakeProject<CRenderedPanorama>(PT_PANORAMA_STITCHING_1_ROW, {Cell(0, 0), Cell(0, 1)});
    // Both pointers hold the same object, so MakeContext, which works on project, sees the
    // settings made through rendered.
    project = CSmartPtr<CProjectPanoramaStitching>(rendered.Get());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.stored);
        errors.Clear();
        rendered->StoreFlagsToUse(c.stored);
        rendered->SetAlignImages(c.alignImages);
        CSmartPtr<CContext> context = MakeContext();
        // The qualified call goes past the override in CRenderedPanorama, which does not look at
        // the number of flags.
        EXPECT_EQ(rendered->CProjectPanoramaStitching::FindImagePositions(*context), c.placed);
        EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    }
}

TEST_F(PanoramaExecutionTest, FinishedRunKeepsThePyramidAndTheAuxiliaryInformation)
{
    struct SCase {
        const char* what;
        uint32_t type;
        bool wrap;
        int32_t width, height;       // of the kept result
        int32_t kind;
        CQuadrilateral corners;
    } cases[] = {
        {"one row", PT_PANORAMA_STITCHING_1_ROW, false, 1200, 600, 1, CQuadrilateral::FromRect(-30, -15, 30, 15)},
        {"one column turned back", PT_PANORAMA_STITCHING_1_COL, false, 600, 1200, 4,
         CQuadrilateral::FromRect(-30, -15, 30, 15)},
        // 60 degrees wide taken for the full circle: the heights grow with the width.
        {"360 degrees", PT_PANORAMA_STITCHING_1_ROW, true, 1200, 600, 1, CQuadrilateral::FromRect(0, -90, 360, 90)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        errors.Clear();
        auto rendered = MakeProject<CRenderedPanorama>(c.type, {Cell(0, 0), Cell(0, 1), Cell(0, 2)});
        // The drawn rectangle is 60 by 30 degrees. Stretching 60 to 360 is a factor of 6, so the
        // height becomes 30 x 6 = 180, from -90 to 90, and the longitudes start at 0.
        rendered->SetWrapping360(c.wrap);
        rendered->SetSharpenResultingImage(false);
        rendered->RunExecution(errors, nullptr, kRunFull);
        EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
        CMultiResolutionBitmap* result = rendered->GetResult().bitmap.Get();
        ASSERT_NE(result, nullptr);
        // For one column the drawn 1200 x 600 is kept as 600 x 1200, a quarter turn, while the
        // corners in degrees stay the same.
        EXPECT_EQ(result->GetWidth(), c.width);
        EXPECT_EQ(result->GetHeight(), c.height);
        EXPECT_GT(result->GetLevelCount(), 1);
        const CAuxiliaryImageInformation* information = rendered->GetResult().auxiliaryInformation.Get();
        ASSERT_NE(information, nullptr);
        EXPECT_EQ(information->GetProjectionKind(), c.kind);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(information->GetQuadrilateral().Corner(k).x, c.corners.Corner(k).x, 1e-9) << k;
            EXPECT_NEAR(information->GetQuadrilateral().Corner(k).y, c.corners.Corner(k).y, 1e-9) << k;
        }
    }
}

TEST_F(PanoramaExecutionTest, AResultLeftUncutKeepsTheCropStillToBeHadOfIt)
{
    for (const bool autoCrop : {false, true}) {
        SCOPED_TRACE(autoCrop);
        errors.Clear();
        auto rendered = MakeProject<CRenderedPanorama>(PT_PANORAMA_STITCHING_1_ROW, {Cell(0, 0), Cell(0, 1)});
        // The largest covered rectangle is then 900 x 600 = 540000 pixels, ahead of 1200 x 400 =
        // 480000. Both exceed the half of 720000 that the crop has to beat below.
        rendered->voidCorner = {300, 200};
        rendered->SetAutoCrop(autoCrop);
        rendered->SetSharpenResultingImage(false);
        rendered->RunExecution(errors, nullptr, kRunFull);
        EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
        CMultiResolutionBitmap* result = rendered->GetResult().bitmap.Get();
        ASSERT_NE(result, nullptr);
        const SCropPlacement& crop = rendered->GetResult().crop;
        if (autoCrop) {
            // Already cut to the covered area: nothing left to crop.
            EXPECT_LT(result->GetWidth() * result->GetHeight(), 1200 * 600);
            EXPECT_FALSE(crop.valid);
            continue;
        }
        ASSERT_EQ(result->GetWidth(), 1200);
        ASSERT_TRUE(crop.valid);
        const CDoubleRect box = crop.quadrilateral.GetBoundingBox();
        EXPECT_EQ(crop.quadrilateral, CQuadrilateral::FromRect(box));
        EXPECT_EQ(crop.width, int32_t(box.right - box.left));
        EXPECT_EQ(crop.height, int32_t(box.bottom - box.top));
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.right, 1200);
        EXPECT_LE(box.bottom, 600);
        EXPECT_GT(crop.width * crop.height, 1200 * 600 / 2);
        auto view = result->CreateView(0, 0, 0);
        int32_t voidInside = 0;
        // Right and bottom are exclusive, in step with width = right - left. A single pixel with
        // alpha 0 inside the crop fails the test.
        for (int32_t y = int32_t(box.top); y < int32_t(box.bottom); ++y)
            for (int32_t x = int32_t(box.left); x < int32_t(box.right); ++x)
                if (view->GetPixelAddress({x, y})[3] == 0) ++voidInside;
        EXPECT_EQ(voidInside, 0);
    }
}

TEST_F(PanoramaExecutionTest, StoppedRunKeepsNoResult)
{
    auto rendered = MakeProject<CRenderedPanorama>(PT_PANORAMA_STITCHING_1_ROW, {Cell(0, 0), Cell(0, 1)});
    rendered->stopWhilePositioning = true;
    rendered->RunExecution(errors, nullptr, kRunFull);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    EXPECT_EQ(rendered->GetResult().bitmap, nullptr);
    EXPECT_EQ(rendered->GetResult().auxiliaryInformation, nullptr);

    // Stopped before the horizon step: the optimiser's positions are not rendered.
    nextFlag = 0;
    errors.Clear();
    if (!BuildFromTruth("path-row", PT_PANORAMA_STITCHING_1_ROW, {{0, 1, 2, 3}}, 3))
        QUILVANT_SAMPLES_MISSING("no sample truth");
    CSmartPtr<CContext> context = MakeContext();
    // Raised before positioning begins, the stop makes FindImagePositions return false, and it
    // counts as no error here either.
    project->Terminate(kTerminatedByUser);
    EXPECT_FALSE(project->FindImagePositions(*context));
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
}

TEST_F(PanoramaExecutionTest, ContextScalesFollowThePreviewSize)
{
    // The share of the width, times n / (1 + 0.65 (n - 1)) for the third argument n, times 1.1.
    // For n = 5 this is 0.2 x 5 / 3.6 x 1.1, about 0.306.
    EXPECT_NEAR(Execution::FixedPreviewScale(800, 4000, 5), 800.0 / 4000 * 5 / (1 + 0.65 * 4) * 1.1, 1e-12);
    EXPECT_NEAR(Execution::FixedPreviewScale(800, 4000, 1), 0.22, 1e-12);
    // A width of zero gives 1 and no division by zero.
    EXPECT_EQ(Execution::FixedPreviewScale(800, 0, 3), 1.0);
    // The formula would give 20 x 1.1 = 22, but the scale stays at 1.
    EXPECT_EQ(Execution::FixedPreviewScale(8000, 400, 1), 1.0);

    project = MakeProject(PT_PANORAMA_STITCHING_1_ROW, {Cell(0, 0), Cell(0, 1)}, 1400, 700);
    project->SetNumberOfFlagsToUse(1);
    // The size counts for previews only: size 2 gives 0.25 there and 1 in a full run. Sizes 0 and
    // 9 give the same 0.5 as size 3.
    struct SCase {
        int32_t previewSize;
        bool preview;
        double scale;
    } cases[] = {{2, true, 0.25}, {2, false, 1.0}, {1, true, 0.1}, {3, true, 0.5}, {0, true, 0.5}, {9, true, 0.5}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.previewSize);
        project->SetPreviewSize(c.previewSize);
        CSmartPtr<CContext> context = MakeContext(c.preview);
        EXPECT_DOUBLE_EQ(context->GetResultScale(), c.scale);
        EXPECT_DOUBLE_EQ(context->GetThumbnailScale(), 0.5); // 700 of 1400 pixels
        EXPECT_EQ(context->GetAutoStitchComposite().GetBitmap(), nullptr);
    }
    // The automatic search gets its composite.
    project->SetNumberOfFlagsToUse(0);
    CSmartPtr<CContext> context = MakeContext();
    EXPECT_NE(context->GetAutoStitchComposite().GetBitmap(), nullptr);
    EXPECT_EQ(Centre(0), CDoublePoint(0, 0));
}

TEST_F(PanoramaExecutionTest, LevelledMainRowEndsLevel)
{
    if (!BuildFromTruth("path-row", PT_PANORAMA_STITCHING_1_ROW, {{0, 1, 2, 3}}, 1))
        QUILVANT_SAMPLES_MISSING("no sample truth");
    project->SetAlignRowsHorizontally(true);
    CSmartPtr<CContext> context = MakeContext();
    // Tipped by a roll of 3 degrees, the row climbs; levelling turns it back.
    project->SetOverwriteFirstImagePosition(true);
    project->SetProjectRoll(3);
    // The two steps are called directly and not through FindImagePositions, so that the tipped row
    // can be measured before it is levelled.
    project->PlaceMainRowFromFlags(*context, *context->GetMainRow());
    // On a circle tipped by 3 degrees, a point 84 degrees along rises by asin(sin 84 x sin 3),
    // about 2.98 degrees, well over the 1 asked for.
    EXPECT_GT(std::fabs(Centre(3).y - Centre(0).y), 1);
    EXPECT_TRUE(project->LevelMainRow(*context));
    EXPECT_NEAR(Centre(3).y, Centre(0).y, 1e-3);
    EXPECT_NEAR(images[0]->GetImagePosition().GetRoll(), 0, 1); // the views differ in roll by up to 2.4
    for (CImageInfo* image : images)
        EXPECT_EQ(image->GetImagePosition().GetRoll(), images[0]->GetImagePosition().GetRoll());

    // One column: nothing to level.
    project = MakeProject(PT_PANORAMA_STITCHING_1_ROW, {Cell(0, 0)});
    project->SetAlignRowsHorizontally(true);
    context = MakeContext();
    // The return value tells whether the row was levelled; a single image has no second centre to
    // level against.
    EXPECT_FALSE(project->LevelMainRow(*context));
}

} // namespace
} // namespace Vantor
