/*
 * Tests the operations that level a finished panorama by turning all its images together on the
 * sphere. Build makes a project with the wanted rows, Place sets each image's centre and roll, one
 * operation runs, and Places takes snapshots before and after it. A rigid turn leaves the
 * distances between images as they were, so the tests compare either the original level layout or
 * great-circle distances. Layouts that do not determine a horizon must come through without NaN.
 */
#include "engine/stitching/positioning/HorizonAlignment.h"

#include "engine/alignment/HorizonRotation.h"
#include "engine/foundation/Error.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"
#include "testing/TempFolder.h"

#include "engine/stitching/tests/PanoramaTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace Vantor::Execution {
namespace {

using namespace ::ProjectTesting;

// Degrees, longitude first. Places returns copies in this form, so a snapshot does not change when
// the images move later.
struct SPlace {
    double longitude = 0;
    double latitude = 0;
    double roll = 0;
};

// Great-circle distance in degrees.
double Distance(const SPlace& a, const SPlace& b)
{
    const double d = kHorizonDegreesToRadians;
    const double c = std::sin(a.latitude * d) * std::sin(b.latitude * d) +
                     std::cos(a.latitude * d) * std::cos(b.latitude * d) * std::cos((a.longitude - b.longitude) * d);
    // Rounding can push the cosine slightly above 1 for two equal places, and acos would then give
    // NaN.
    return std::acos(std::clamp(c, -1.0, 1.0)) * kHorizonRadiansToDegrees;
}

class HorizonAlignmentTest : public ::testing::Test {
protected:
    void SetUp() override { RawLibrary(); }

    // rows[r] images in row r, seen through a 60 degree rectilinear lens 400 pixels wide.
    void Build(const std::vector<int>& rows, bool wrapping = false, int32_t mainRow = 0)
    {
        // The project type follows from the number of rows: a single row gets the one-row type.
        const uint32_t type = rows.size() > 1 ? PT_PANORAMA_STITCHING_N_ROWS : PT_PANORAMA_STITCHING_1_ROW;
        project = MakeCounted<CTestProject>(type);
        CLens& lens = *project->GetLens();
        lens.SetType(ELensType::Rectilinear);
        lens.SetFieldOfView(60);
        lens.SetImageWidth(400);
        std::vector<CImageListEntry> entries;
        for (size_t row = 0; row < rows.size(); ++row) {
            for (int column = 0; column < rows[row]; ++column) {
                // The counter runs on through repeated calls of Build, so a later project in the
                // same test never writes over an earlier one's files.
                const std::string path = (temp.Path() / ("image" + std::to_string(files++) + ".qvr")).string();
                WriteRawFile(path, *MakeGradient(40, 30));
                entries.emplace_back(path, CImageNumber(int32_t(row), column), kNoImageSerial);
                entries.back().originalWidth = 40;
                entries.back().originalHeight = 30;
            }
        }
        CError report;
        ASSERT_TRUE(project->SetImages(entries, report));
        project->SetWrapping360(wrapping);
        project->SetMainRow(mainRow);
        context = MakeCounted<CTestContext>(*project, errors, nullptr, false);
        context->Initialize();
        ASSERT_GT(GetHorizonRadius(*context), 100);
    }

    void Place(const std::function<SPlace(size_t row, size_t column)>& place)
    {
        const auto& rows = context->GetRows();
        for (size_t r = 0; r < rows.size(); ++r) {
            // The entries of a wrapping row include its closing copy, so place is also asked for
            // one column more than Build was given.
            for (size_t c = 0; c < rows[r]->entries.size(); ++c) {
                const SPlace p = place(r, c);
                CImagePosition& position = rows[r]->entries[c]->GetImagePosition();
                position.SetCentre(CDoublePoint{p.longitude, p.latitude});
                position.SetRoll(p.roll);
            }
        }
    }

    std::vector<std::vector<SPlace>> Places() const
    {
        std::vector<std::vector<SPlace>> places;
        for (const auto& row : context->GetRows()) {
            auto& list = places.emplace_back();
            for (const auto& info : row->entries) {
                const CImagePosition& position = info->GetImagePosition();
                list.push_back({position.GetCentre().x, position.GetCentre().y, position.GetRoll()});
            }
        }
        return places;
    }

    static void ExpectAllFinite(const std::vector<std::vector<SPlace>>& places)
    {
        for (const auto& row : places) {
            for (const SPlace& p : row) {
                EXPECT_TRUE(std::isfinite(p.longitude) && std::isfinite(p.latitude) && std::isfinite(p.roll));
            }
        }
    }

    // With tolerance 0 this demands identical values. Longitudes are compared as plain numbers, so
    // 0 and 360 count as different.
    static void ExpectSamePlaces(const std::vector<std::vector<SPlace>>& a, const std::vector<std::vector<SPlace>>& b,
                                 double tolerance)
    {
        ASSERT_EQ(a.size(), b.size());
        for (size_t r = 0; r < a.size(); ++r) {
            ASSERT_EQ(a[r].size(), b[r].size());
            for (size_t c = 0; c < a[r].size(); ++c) {
                SCOPED_TRACE(testing::Message() << "image " << r << "," << c);
                EXPECT_NEAR(a[r][c].longitude, b[r][c].longitude, tolerance);
                EXPECT_NEAR(a[r][c].latitude, b[r][c].latitude, tolerance);
                EXPECT_NEAR(a[r][c].roll, b[r][c].roll, tolerance);
            }
        }
    }

    CTestTileMemory memory;
    Testing::CTempFolder temp;
    CError errors;
    CSmartPtr<CTestProject> project;
    CSmartPtr<CTestContext> context;
    int files = 0;
};

// Starts from a level layout, spoils it with one rigid turn and expects the levelling to undo it.
// Wrapping rows that begin at -170 and 160 make the longitudes run across the seam.
TEST_F(HorizonAlignmentTest, RowsTurnedAsARigidBodyComeBackLevel)
{
    struct SCase {
        const char* name;
        std::vector<int> rows;
        bool wrapping;
        double firstLongitude; // of every row, before the turn
        double spacing;        // between neighbours of a row
        std::vector<double> latitudes; // of each row
        double pan, rot;       // the rigid turn
    } cases[] = {
        {"already level", {4}, false, 0, 40, {0}, 0, 0},
        {"one row", {4}, false, 0, 40, {0}, 35, 14},
        {"row above the horizon", {5}, false, 10, 30, {20}, -50, -9},
        {"two rows", {4, 3}, false, 0, 40, {0, 35}, 20, 11},
        {"360 row from -170", {8}, true, -170, 45, {0}, 35, 14},
        {"360 row from 160", {8}, true, 160, 45, {0}, -60, 7},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.rows, c.wrapping);
        // Column 8 of a wrapping row is the closing copy: from -170 in steps of 45 it lies at 190,
        // one turn after the first image.
        Place([&](size_t row, size_t column) {
            return SPlace{c.firstLongitude + c.spacing * double(column), c.latitudes[row], 0};
        });
        // The closing copy of a 360-degree row lies a turn after the first image.
        const auto level = Places();
        RotateAllImagePositions(*context, BuildHorizonRotation(c.pan, c.rot));
        AlignHorizontally(*context);
        // A warning would mean that the horizon could not be determined, which is not so for any
        // of these layouts.
        EXPECT_FALSE(errors.HasWarnings());

        const auto after = Places();
        ExpectAllFinite(after);
        // Levelling also turns the panorama until its first image is at longitude 0. The original
        // start is lost by this, so the longitudes below are compared relative to the first image
        // of each row.
        EXPECT_NEAR(after[0][0].longitude, 0, 1e-3);
        for (size_t r = 0; r < after.size(); ++r) {
            for (size_t i = 0; i < after[r].size(); ++i) {
                SCOPED_TRACE(testing::Message() << "image " << r << "," << i);
                // Each row returns to its own latitude and not to the equator: the row placed at
                // 20 must come back to 20.
                EXPECT_NEAR(after[r][i].latitude, c.latitudes[r], 0.05);
                EXPECT_NEAR(after[r][i].roll, 0, 0.05);
                // The row keeps running on in longitude.
                EXPECT_NEAR(after[r][i].longitude - after[r][0].longitude, level[r][i].longitude - level[r][0].longitude,
                            0.05);
            }
        }
    }
}

TEST_F(HorizonAlignmentTest, TwoImageRowIsLevelledWithoutTipping)
{
    Build({2});
    // Two images alone would allow many level solutions. The test asks for equal latitudes,
    // without saying which, and for a result no steeper than the higher image was at the start.
    Place([](size_t, size_t column) { return column == 0 ? SPlace{-5, 3, 2} : SPlace{40, 12, 2}; });
    AlignHorizontally(*context);
    const auto after = Places();
    EXPECT_NEAR(after[0][0].longitude, 0, 1e-3);
    EXPECT_NEAR(after[0][0].latitude, after[0][1].latitude, 0.01);
    EXPECT_LT(std::fabs(after[0][0].latitude), 12);
    // The distance between the two is unchanged, so they were turned together and not moved one by
    // one.
    EXPECT_NEAR(Distance(after[0][0], after[0][1]), Distance({-5, 3}, {40, 12}), 0.01);
}

TEST_F(HorizonAlignmentTest, ProjectRollAndTiltPlaceTheFirstImageOfTheMainRow)
{
    // Row 1 is the main row, so the reference is the first image of the second row and not image
    // (0, 0).
    Build({3, 2}, false, 1);
    // The reference image starts at longitude 37 + 10 = 47, latitude -8 + 25 = 17 and roll 3. The
    // operation has to bring it to 0, 10 and 5.
    Place([](size_t row, size_t column) {
        return SPlace{37 + 30 * double(column) + 10 * double(row), -8 + 25 * double(row), 3 - double(column)};
    });
    const auto before = Places();
    ApplyProjectRollAndTilt(*context, 10, 5);
    const auto after = Places();
    ExpectAllFinite(after);
    const SPlace& first = after[1][0];
    EXPECT_NEAR(first.longitude, 0, 1e-3);
    EXPECT_NEAR(first.latitude, 10, 1e-3);
    EXPECT_NEAR(first.roll, 5, 1e-3);
    // Linked to its latitude, the first image's tilt follows.
    EXPECT_NEAR(context->GetMainRow()->entries[0]->GetImagePosition().GetTilt(), 10, 1e-3);
    for (size_t r = 0; r < after.size(); ++r) {
        for (size_t i = 0; i < after[r].size(); ++i) {
            // The other images keep their distance from the reference, which shows that the whole
            // panorama was turned and not just one image.
            EXPECT_NEAR(Distance(after[r][i], first), Distance(before[r][i], before[1][0]), 0.01);
        }
    }
}

TEST_F(HorizonAlignmentTest, RollMinimisationTakesOutARigidRoll)
{
    Build({4});
    Place([](size_t, size_t column) { return SPlace{25 * double(column), 0, 0}; });
    RotateAllImagePositions(*context, BuildHorizonRotation(0, 15)); // about the first image's axis
    double before = 0;
    const auto turned = Places();
    for (const SPlace& p : turned[0]) before += p.roll * p.roll;
    // The first image, turned about its own axis by 15 degrees, accounts for about 225 of this
    // sum. Without a clear roll at the start, the small sum at the end would prove nothing.
    ASSERT_GT(before, 100);
    MinimizeRoll(*context);
    double after = 0;
    const auto minimised = Places();
    for (const SPlace& p : minimised[0]) after += p.roll * p.roll;
    EXPECT_LT(after, 0.01);
    EXPECT_NEAR(minimised[0][0].longitude, 0, 1e-3);
}

TEST_F(HorizonAlignmentTest, DegenerateArrangementsKeepTheirPlacesWithoutNaN)
{
    using FOperation = std::function<void(CContext&)>;
    const FOperation align = [](CContext& c) { AlignHorizontally(c); };
    const FOperation roll = [](CContext& c) { MinimizeRoll(c); };
    // unchanged asks for exactly the same places, warned for the message about the horizon.
    // Minimising the roll of three images at one place may move them, so that case only has to
    // stay finite.
    struct SCase {
        const char* name;
        std::vector<int> rows;
        FOperation operation;
        bool unchanged;
        bool warned;
    } cases[] = {
        {"one image, levelling", {1, 3}, align, true, false},
        {"one image, rolls", {1}, roll, true, false},
        {"one place, levelling", {3}, align, true, true},
        {"one place, rolls", {3}, roll, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The error list is shared by all cases, so a warning from an earlier one would otherwise
        // be counted here.
        errors.Clear();
        Build(c.rows);
        // With every image at the same point, a row has no direction along which a horizon could
        // be laid.
        Place([](size_t, size_t) { return SPlace{25, 40, 0}; });
        const auto before = Places();
        c.operation(*context);
        const auto after = Places();
        ExpectAllFinite(after);
        if (c.unchanged) ExpectSamePlaces(after, before, 0);
        EXPECT_EQ(errors.HasWarnings(), c.warned);
        if (c.warned) {
            EXPECT_EQ(errors.GetWarningIdAt(0), kMessageHorizonUndetermined);
        }
    }
}

// A turn about the vertical axis that adds degrees to every longitude.
CTransformMatrix LongitudeTurn(double degrees)
{
    // The matrix is filled with floats, which is one reason the longitudes below are compared to
    // 1e-3 only.
    const float c = float(std::cos(degrees * kHorizonDegreesToRadians));
    const float s = float(std::sin(degrees * kHorizonDegreesToRadians));
    CTransformMatrix m;
    // Read four numbers to a row and applied to a row vector, this takes (cos a, sin a) to the
    // cosine and sine of a + degrees and leaves the vertical component alone.
    m.m = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return m;
}

TEST_F(HorizonAlignmentTest, TurnedLongitudesStayNextToTheOldOnes)
{
    // A matrix knows directions only and can't tell 260 from -100. The result therefore has to be
    // chosen next to the old longitude: 200 turned by 60 gives 260, -170 turned by -15 gives -185,
    // and 540 without a turn stays 540.
    struct SCase {
        double old, turn, expected;
    } cases[] = {{200, 60, 260}, {-170, -15, -185}, {540, 0, 540}, {900, 0, 900}, {10, 20, 30}, {-200, -10, -210}};
    Build({1});
    CImageInfo& info = *context->GetRows()[0]->entries[0];
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.old);
        // Each case sets its own start, so nothing carries over from the turn before. The latitude
        // of 5 must survive, since the turn is about the vertical axis.
        info.GetImagePosition().SetCentre(CDoublePoint{c.old, 5});
        RotateImagePosition(info, LongitudeTurn(c.turn), 1000);
        EXPECT_NEAR(info.GetImagePosition().GetCentre().x, c.expected, 1e-3);
        EXPECT_NEAR(info.GetImagePosition().GetCentre().y, 5, 1e-3);
    }
}

} // namespace
} // namespace Vantor::Execution
