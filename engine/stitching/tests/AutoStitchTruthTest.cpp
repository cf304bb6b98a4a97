// Automatic positioning against an exact truth. The views are cut in the test from the sample
// photograph (taken as a rectilinear picture 126 degrees wide) by known turns, without roll,
// vignetting or change of exposure, and in the lens model's own pixel coordinates (pixel (i, j) at
// (i, j), rows from the bottom, the optical centre at half the width and height): a view's true
// longitude is its yaw less the first view's, its latitude its pitch. A whole run places them (its
// first image at longitude 0 with the project's tilt, the others by the search and the refining
// searches of the rendering), and every image must come within a tenth of a result pixel.
#include "engine/alignment/tests/PositionSearchTesting.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/stitching/ExecutionImageInfo.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/Samples.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Vantor {
namespace {

using PositionSearchTesting::SPicture;

constexpr double kSourceFieldOfView = 126;
constexpr double kViewFieldOfView = 40;

// The view of a camera turned by yaw (positive right) and pitch (positive up), in the lens model's
// coordinates, bilinearly sampled from the photograph.
CSmartPtr<CMultiResolutionBitmap> CutView(const SPicture& source, int32_t width, int32_t height, double yaw,
                                          double pitch)
{
    CError errors;
    auto view = CMultiResolutionBitmap::Create({width, height}, kPixelRGBA8, 0, nullptr, errors);
    const double f = width / 2.0 / std::tan(kViewFieldOfView / 2 * M_PI / 180);
    const double fs = source.width / 2.0 / std::tan(kSourceFieldOfView / 2 * M_PI / 180);
    const double cy = std::cos(yaw * M_PI / 180), sy = std::sin(yaw * M_PI / 180);
    const double cp = std::cos(pitch * M_PI / 180), sp = std::sin(pitch * M_PI / 180);
    BitmapTesting::Paint(*view, [&](int32_t x, int32_t y, uint8_t* pixel) {
        // Camera frame x right, y up, z forward; turned up by the pitch, then right by the yaw.
        const double u = x - width / 2.0, v = y - height / 2.0;
        const double up = v * cp + f * sp, forward = f * cp - v * sp;
        const double right = u * cy + forward * sy, depth = forward * cy - u * sy;
        double rgb[3] = {0, 0, 0};
        if (depth > 0)
            source.Sample(source.width / 2.0 - 0.5 + fs * right / depth, source.height / 2.0 - 0.5 - fs * up / depth,
                          rgb);
        pixel[0] = uint8_t(rgb[2] + 0.5), pixel[1] = uint8_t(rgb[1] + 0.5), pixel[2] = uint8_t(rgb[0] + 0.5);
        pixel[3] = 255;
    });
    return view;
}

// A panorama whose search of a further row's first image, on the reduced copies, may be off by a
// given latitude, as a weak match between two rows can be.
class CCoarsePanorama : public CProjectPanoramaStitching {
public:
    using CProjectPanoramaStitching::CProjectPanoramaStitching;

    double SearchImagePosition(Execution::CContext& context, Execution::CImageInfo& image, int32_t direction,
                               int32_t mask, int32_t level, IProgressNotifier* progress) override
    {
        const double correlation =
            CProjectPanoramaStitching::SearchImagePosition(context, image, direction, mask, level, progress);
        if (level == 0 && (mask == kMaskRowBefore || mask == kMaskRowAfter)) {
            CImagePosition& position = image.GetImagePosition();
            position.SetCentre(position.GetCentre() + CDoublePoint(0, coarseLatitudeError));
        }
        return correlation;
    }

    double coarseLatitudeError = 0;
};

class AutoStitchTruthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PositionSearchTesting::LoadPicture(Testing::SamplesFolder() / "path-source.jpg", photograph))
            QUILVANT_SAMPLES_MISSING("no sample photographs");
    }

    struct SGrid {
        int32_t width;               // of each view; the height is three quarters of it
        double step;                 // degrees of yaw from one column to the next
        std::vector<double> pitches; // of each row, top to bottom
        int32_t columns;
    };

    // Cuts the grid's views (yaws centred on the photograph) into picture files, row by row, and
    // notes where each truly lies (longitude from the first view's yaw, latitude).
    void CutViews(const SGrid& grid)
    {
        views.clear();
        truth.clear();
        const auto yaw = [&](int32_t column) { return (column - (grid.columns - 1) / 2.0) * grid.step; };
        for (size_t r = 0; r < grid.pitches.size(); ++r)
            for (int32_t c = 0; c < grid.columns; ++c) {
                const std::string path = (temp.Path() / ("view" + std::to_string(r) + std::to_string(c) + ".qvr")).string();
                ProjectTesting::WriteRawFile(path, *CutView(photograph, grid.width, grid.width * 3 / 4, yaw(c), grid.pitches[r]));
                views.emplace_back(path, CImageNumber(EImageNumberKind::RowColumn, uint32_t(r), uint32_t(c)),
                                   kNoImageSerial);
                views.back().originalWidth = grid.width;
                views.back().originalHeight = grid.width * 3 / 4;
                truth.push_back({yaw(c) - yaw(0), grid.pitches[r]});
            }
    }

    // Runs a panorama of the views cut last through the automatic search, from the main row (its
    // first image given the row's pitch), and checks every image's place in result pixels.
    void ExpectPlacedWithinATenthOfAPixel(const SGrid& grid, int32_t mainRow, double coarseLatitudeError = 0)
    {
        ProjectTesting::RawLibrary();
        auto project = MakeCounted<CCoarsePanorama>(grid.pitches.size() > 1 ? PT_PANORAMA_STITCHING_N_ROWS
                                                                             : PT_PANORAMA_STITCHING_1_ROW);
        project->coarseLatitudeError = coarseLatitudeError;
        CLens& lens = *project->GetLens();
        lens.SetType(ELensType::Rectilinear);
        lens.SetFieldOfView(kViewFieldOfView);
        lens.SetImageWidth(uint32_t(grid.width));
        project->SetUseCorrectionLens(true);
        CError report;
        ASSERT_TRUE(project->SetImages(views, report));
        ASSERT_TRUE(project->SetNumberOfFlagsToUse(0));
        project->SetMainRow(mainRow);
        project->SetOverwriteFirstImagePosition(true);
        project->SetProjectTilt(grid.pitches[size_t(mainRow)]);
        project->SetImageBlending(0.4);

        CError errors;
        project->RunExecution(errors, nullptr, kRunFull);
        ASSERT_FALSE(errors.HasErrors()) << errors.GetErrorText();
        EXPECT_FALSE(errors.HasWarnings()) << errors.GetWarningText();
        ASSERT_NE(project->GetResult().bitmap, nullptr);
        const double pixelsPerDegree = grid.width / kViewFieldOfView;
        for (size_t i = 0; i < truth.size(); ++i) {
            const CImagePosition& position = project->GetImage(int32_t(i))->GetPosition();
            const CDoublePoint centre = position.GetCentre();
            SCOPED_TRACE(project->GetImage(int32_t(i))->GetImageNumber().GetText());
            EXPECT_NEAR(centre.x * pixelsPerDegree, truth[i].x * pixelsPerDegree, 0.1);
            EXPECT_NEAR(centre.y * pixelsPerDegree, truth[i].y * pixelsPerDegree, 0.1);
            EXPECT_EQ(position.GetRoll(), 0);
        }
    }

    ProjectTesting::CTestTileMemory memory;
    Testing::CTempFolder temp;
    SPicture photograph;
    std::vector<CImageListEntry> views;
    std::vector<CDoublePoint> truth;
};

// Widths that are and are not powers of two, overlaps of 60 and 30 percent, steps that are no
// whole number of pixels; at 1536 pixels the reduced copies come from the second level above the
// picture. A whole pixel's slip in bringing one view into the result would move every view after it.
TEST_F(AutoStitchTruthTest, ARowIsPlacedWithinATenthOfAPixel)
{
    const SGrid rows[] = {
        {896, 15.987, {0}, 3},
        {1000, 16.021, {0}, 3},
        {1024, 28.009, {0}, 3},
        {1536, 16.013, {0}, 2},
    };
    for (const SGrid& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << " pixels, " << row.step << " degrees");
        CutViews(row);
        ExpectPlacedWithinATenthOfAPixel(row, 0);
    }
}

// Two rows a third of a view's height apart, placed below and above the main row: the refining
// searches of a row above look below it, where the main row lies. When the search on the reduced
// copies puts a further row's first image a fifth of a degree off (and its row at that tilt), the
// refinements bring the row back to its latitude and its tilt, without bending it.
TEST_F(AutoStitchTruthTest, TwoRowsArePlacedWithinATenthOfAPixelFromEitherMainRow)
{
    struct Case {
        int32_t mainRow;
        double coarseLatitudeError;
    };
    const SGrid grid{768, 21.987, {12, -12}, 3};
    CutViews(grid);
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{0, 0.2}}) {
        SCOPED_TRACE(::testing::Message() << "main row " << c.mainRow << ", coarse error " << c.coarseLatitudeError);
        ExpectPlacedWithinATenthOfAPixel(grid, c.mainRow, c.coarseLatitudeError);
    }
}

} // namespace
} // namespace Vantor
