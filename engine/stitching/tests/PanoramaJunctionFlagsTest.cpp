/*
 * Checks the flags that a panorama project places at the junctions of neighbouring images: first
 * the rules for kind, marker code and default place, then the flags made for a row, a column and a
 * grid, and last the modes of the checks. MakePanorama sets the number of flags before the images,
 * so that setting the images creates the flags for that number. The mode is a sum of bits: 1 adds
 * missing flags, 2 removes stray locations and 4 moves locations back to their default places.
 */
#include "engine/foundation/Error.h"
#include "engine/project/ProjectType.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vantor;

namespace {

// Default places lie an eighth of the size from an edge: x = 125 or 875, y = 100 or 700.
constexpr double kWidth = 1000;
constexpr double kHeight = 800;
// Places along the edge in the order of the flag numbers; after the middle they form pairs that
// add up to 1. All are multiples of 1/64 and exact in binary, so products such as 1000 x 0.34375 =
// 343.75 can be compared with EXPECT_EQ.
constexpr double kFractions[] = {0.5, 0.1875, 0.8125, 0.34375, 0.65625, 0.265625, 0.734375, 0.421875, 0.578125};

// A panorama of the type whose images, all 1000 x 800 and without files, have the numbers.
CSmartPtr<CProjectPanoramaStitching> MakePanorama(uint32_t type, uint32_t flagsToUse,
                                                  const std::vector<CImageNumber>& numbers, bool wrap = false)
{
    auto project = MakeCounted<CProjectPanoramaStitching>(type);
    project->SetNumberOfFlagsToUse(flagsToUse);
    std::vector<CImageListEntry> entries;
    for (const CImageNumber& number : numbers) {
        entries.emplace_back("", number, kNoImageSerial);
        entries.back().originalWidth = int32_t(kWidth);
        entries.back().originalHeight = int32_t(kHeight);
    }
    CError report;
    EXPECT_TRUE(project->SetImages(entries, report)); // checks the flags with mode 3
    if (wrap) project->SetWrapping360(true);           // and again
    return project;
}

CImageNumber Cell(uint32_t row, uint32_t column)
{
    return CImageNumber(EImageNumberKind::Number, row, column);
}

std::vector<CImageNumber> Row(uint32_t count)
{
    std::vector<CImageNumber> numbers;
    for (uint32_t c = 0; c < count; ++c) numbers.push_back(Cell(0, c));
    return numbers;
}

// Counts places and not flags: a junction flag has one in each of its two images, so 18 flags give
// 36. A count of 0 does not tell whether the flags themselves remain.
size_t LocationCount(const CProjectPanoramaStitching& project)
{
    size_t count = 0;
    for (const auto& [key, flag] : project.GetFlags().GetFlags()) count += flag->GetLocations().size();
    return count;
}

// The flag of the key with its kind, marker code and its places in the two images.
void ExpectFlag(CProjectPanoramaStitching& project, const CFlagID& key, int32_t kind, int32_t marker,
                int32_t imageA, CDoublePoint inA, int32_t imageB, CDoublePoint inB)
{
    // A failed assertion leaves only this function, so the test goes on to its next flags; the key
    // in the trace tells which one failed.
    SCOPED_TRACE(key.GetText());
    const CFlag* flag = project.GetFlags().FindFlag(key);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->GetKind(), kind);
    EXPECT_EQ(flag->GetMarkerCode(), marker);
    ASSERT_EQ(flag->GetLocations().size(), 2u);
    const CFlagLocation* a = flag->FindLocation(project.GetImage(imageA)->GetSerialNumber());
    const CFlagLocation* b = flag->FindLocation(project.GetImage(imageB)->GetSerialNumber());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetPosition(), inA);
    EXPECT_EQ(b->GetPosition(), inB);
}

} // namespace

// In the table 3 marks the first n flags, which position the images, 2 the first flag of the
// automatic search, 1 the rest of the nine flags of a junction and 0 a flag of no junction. With n
// = 3, offset 2 gives 3, offset 3 gives 1. Several rows accept offset 0 alone, with n of 0 or 1.
TEST(PanoramaFlagKind, FollowsTheFlagsToUseAndTheSubtype)
{
    struct Case {
        uint32_t offset, n;
        bool several;
        int32_t kind;
    } cases[] = {
        {0, 0, false, 2}, {1, 0, false, 1}, {8, 0, false, 1}, {9, 0, false, 0},
        {0, 1, false, 3}, {5, 1, false, 1},
        {2, 3, false, 3}, {3, 3, false, 1}, {4, 5, false, 3}, {5, 5, false, 1}, {7, 8, false, 3}, {8, 8, false, 1},
        {0, 2, false, 0}, {0, 4, false, 0}, {0xFFFFFFFF, 1, false, 0}, // a number below the first flag
        {0, 0, true, 2}, {0, 1, true, 3}, {0, 3, true, 0}, {1, 1, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProjectPanoramaStitching::FlagKind(c.offset, c.n, c.several), c.kind)
            << c.offset << " " << c.n << " " << c.several;
}

// For one row, columns 0, 1 and 2 of row 0 start at 2001, 2000 and 2002 and each flag adds 3:
// column 0, flag 4 is 2001 + 12 = 2013. For several rows, row 1, column 2 gives 3 x 1 + 2 = 5,
// while column 0 has the codes 13 and 12.
TEST(PanoramaFlagMarkerCode, DependsOnTheJunctionAndTheFlag)
{
    struct Case {
        uint32_t row, column, flag;
        bool several;
        int32_t code;
    } cases[] = {
        {0, 0, 0, false, 2001}, {0, 0, 4, false, 2013}, {0, 1, 0, false, 2000}, {0, 2, 1, false, 2005},
        {1, 1, 0, false, 2002}, {1, 0, 50, false, 2015}, {2, 0, 50, false, 2017},
        {0, 0, 0, true, 13}, {1, 0, 0, true, 12}, {0, 1, 0, true, 1}, {1, 2, 0, true, 5},
        {1, 0, 50, true, 7}, {1, 1, 50, true, 10}, {5, 3, 50, true, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProjectPanoramaStitching::FlagMarkerCode(CFlagID(Cell(c.row, c.column), c.flag), c.several), c.code)
            << c.row << " " << c.column << ":" << c.flag << " " << c.several;
}

TEST(PanoramaDefaultFlagPosition, LiesNearTheEdgeTowardTheNeighbour)
{
    auto project = MakePanorama(PT_PANORAMA_STITCHING_1_ROW, 0, Row(1));
    const CImage& image = *project->GetImage(0);
    // The second argument selects the edge: 3 is x = 875, 2 is x = 125, 0 is y = 700 and 1 is y =
    // 100. The third picks the fraction along it, so flag 1 lies at 800 x 0.1875 = 150.
    EXPECT_EQ(CProjectPanoramaStitching::DefaultFlagPosition(image, 3, 0), CDoublePoint(875, 400));
    EXPECT_EQ(CProjectPanoramaStitching::DefaultFlagPosition(image, 3, 1), CDoublePoint(875, 150));
    EXPECT_EQ(CProjectPanoramaStitching::DefaultFlagPosition(image, 2, 2), CDoublePoint(125, 650));
    EXPECT_EQ(CProjectPanoramaStitching::DefaultFlagPosition(image, 0, 3), CDoublePoint(343.75, 700));
    EXPECT_EQ(CProjectPanoramaStitching::DefaultFlagPosition(image, 1, 8), CDoublePoint(578.125, 100));
}

TEST(PanoramaJunctionFlags, OneRowOfThreeGetsNineFlagsPerJunctionAndTheSeamOnlyWhenWrapping)
{
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        auto project = MakePanorama(PT_PANORAMA_STITCHING_1_ROW, 3, Row(3), wrap);
        EXPECT_EQ(project->GetFlags().GetFlagCount(), wrap ? 27u : 18u);
        for (uint32_t f = 0; f < 9; ++f) {
            const double y = kHeight * kFractions[f];
            const int32_t kind = f < 3 ? 3 : 1;
            // A junction is keyed by the later of its two images; the seam is therefore found
            // under image 0, with the last image as partner.
            ExpectFlag(*project, CFlagID(Cell(0, 1), f), kind, 2000 + 3 * int32_t(f), 0, {875, y}, 1, {125, y});
            ExpectFlag(*project, CFlagID(Cell(0, 2), f), kind, 2002 + 3 * int32_t(f), 1, {875, y}, 2, {125, y});
            if (wrap) ExpectFlag(*project, CFlagID(Cell(0, 0), f), kind, 2001 + 3 * int32_t(f), 2, {875, y}, 0, {125, y});
        }
    }
}

TEST(PanoramaJunctionFlags, OneColumnOfThreeUsesTheTopAndBottomEdges)
{
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        auto project = MakePanorama(PT_PANORAMA_STITCHING_1_COL, 3, Row(3), wrap);
        EXPECT_EQ(project->GetFlags().GetFlagCount(), wrap ? 27u : 18u);
        for (uint32_t f = 0; f < 9; ++f) {
            const double x = kWidth * kFractions[f];
            const int32_t kind = f < 3 ? 3 : 1;
            // The earlier image has its flag at y = 100 and the later one at y = 700. Keys, kinds
            // and marker codes are those of the single row.
            ExpectFlag(*project, CFlagID(Cell(0, 1), f), kind, 2000 + 3 * int32_t(f), 0, {x, 100}, 1, {x, 700});
            ExpectFlag(*project, CFlagID(Cell(0, 2), f), kind, 2002 + 3 * int32_t(f), 1, {x, 100}, 2, {x, 700});
            if (wrap) ExpectFlag(*project, CFlagID(Cell(0, 0), f), kind, 2001 + 3 * int32_t(f), 2, {x, 100}, 0, {x, 700});
        }
    }
}

TEST(PanoramaJunctionFlags, SeveralRowsGetOneFlagPerJunction)
{
    const std::vector<CImageNumber> grid = {Cell(0, 0), Cell(0, 1), Cell(0, 2), Cell(1, 0), Cell(1, 1), Cell(1, 2)};
    for (const bool wrap : {false, true}) {
        for (const uint32_t n : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "wrap " << wrap << " n " << n);
            auto project = MakePanorama(PT_PANORAMA_STITCHING_N_ROWS, n, grid, wrap);
            const int32_t kind = n == 0 ? 2 : 3;
            // Two joins in each of two rows and three between the rows make 2 x 2 + 3 = 7;
            // wrapping adds one seam per row.
            EXPECT_EQ(project->GetFlags().GetFlagCount(), wrap ? 9u : 7u);
            ExpectFlag(*project, CFlagID(Cell(0, 1), 0), kind, 1, 0, {875, 400}, 1, {125, 400});
            ExpectFlag(*project, CFlagID(Cell(0, 2), 0), kind, 2, 1, {875, 400}, 2, {125, 400});
            ExpectFlag(*project, CFlagID(Cell(1, 1), 0), kind, 4, 3, {875, 400}, 4, {125, 400});
            ExpectFlag(*project, CFlagID(Cell(1, 2), 0), kind, 5, 4, {875, 400}, 5, {125, 400});
            // Joins between rows use number 50, which keeps them apart from the left join of the
            // same image.
            ExpectFlag(*project, CFlagID(Cell(1, 0), 50), kind, 7, 0, {500, 100}, 3, {500, 700});
            ExpectFlag(*project, CFlagID(Cell(1, 1), 50), kind, 10, 1, {500, 100}, 4, {500, 700});
            ExpectFlag(*project, CFlagID(Cell(1, 2), 50), kind, 7, 2, {500, 100}, 5, {500, 700});
            if (wrap) {
                ExpectFlag(*project, CFlagID(Cell(0, 0), 0), kind, 13, 2, {875, 400}, 0, {125, 400});
                ExpectFlag(*project, CFlagID(Cell(1, 0), 0), kind, 12, 5, {875, 400}, 3, {125, 400});
            }
        }
    }

    // Three positioning flags are no scheme of several rows: every location is stray and removed.
    auto project = MakePanorama(PT_PANORAMA_STITCHING_N_ROWS, 1, grid);
    project->IProject::SetNumberOfFlagsToUse(3);
    EXPECT_EQ(LocationCount(*project), 0u);
}

TEST(PanoramaJunctionFlags, CreatedPositioningFlagsAreReportedAsWarnings)
{
    auto project = MakePanorama(PT_PANORAMA_STITCHING_1_ROW, 3, Row(3));
    std::vector<CFlagID> keys;
    project->GetFlags().GetAllFlagIDs(keys);
    for (const CFlagID& key : keys) ASSERT_TRUE(project->GetFlags().RemoveFlag(key));

    // Without mode bit 1 each missing flag is an error: 9 for each end image, 18 for the middle.
    CError missing;
    EXPECT_FALSE(project->CheckFlags(0, missing));
    EXPECT_EQ(missing.GetErrorCount(), 36u);
    EXPECT_EQ(missing.GetErrorId(), kMessageJunctionFlagMissing);
    EXPECT_EQ(project->GetFlags().GetFlagCount(), 0u);

    // Created: a warning for each positioning flag (3 per junction side), no error.
    CError created;
    EXPECT_TRUE(project->CheckFlags(3, created));
    EXPECT_FALSE(created.HasErrors());
    // 3 flags x 2 junctions x 2 sides = 12. The six other flags of each junction are added without
    // a warning.
    EXPECT_EQ(created.GetWarningCount(), 12u);
    EXPECT_EQ(created.GetWarningIdAt(0), kMessageJunctionFlagMissing);
    EXPECT_EQ(project->GetFlags().GetFlagCount(), 18u);
    EXPECT_EQ(LocationCount(*project), 36u);
}

TEST(PanoramaJunctionFlags, StrayLocationsAreReportedAndRemovedWithModeBitTwo)
{
    auto project = MakePanorama(PT_PANORAMA_STITCHING_1_ROW, 3, Row(3));
    CImage& middle = *project->GetImage(1);
    // Number 9 is one past the flags 0 to 8 of a junction, and number 50 belongs to a join between
    // rows, which a single row does not have.
    project->GetFlags().GetOrAddFlag(CFlagID(Cell(0, 1), 9))->AddLocation(middle.GetSerialNumber(), {5, 5});
    project->GetFlags().GetOrAddFlag(CFlagID(Cell(0, 0), 50))->AddLocation(middle.GetSerialNumber(), {6, 6});

    CError kept;
    EXPECT_FALSE(project->CheckImageFlagLocations(1, kept, middle));
    EXPECT_EQ(kept.GetErrorCount(), 2u);
    EXPECT_EQ(kept.GetErrorIdAt(1), kMessageStrayJunctionFlag);
    EXPECT_EQ(LocationCount(*project), 38u);

    CError removed;
    // Still false, as the removed strays are reported as errors too; the locations go from 38 back
    // to 36.
    EXPECT_FALSE(project->CheckImageFlagLocations(3, removed, middle));
    EXPECT_EQ(removed.GetErrorCount(), 2u);
    EXPECT_EQ(LocationCount(*project), 36u);

    // With two flags to use (which only a file can give) no location belongs to a junction.
    project->IProject::SetNumberOfFlagsToUse(2);
    EXPECT_EQ(LocationCount(*project), 0u);
}

TEST(PanoramaJunctionFlags, TheLeftSeamWithoutWrappingPositionsNothing)
{
    auto project = MakePanorama(PT_PANORAMA_STITCHING_1_ROW, 3, Row(3));
    CImage& first = *project->GetImage(0);
    // Without wrapping there is no image to the left of image 0. The flag is not called stray, but
    // it gets kind 1, where number 0 of a real junction would get 3.
    CFlag* seam = project->GetFlags().GetOrAddFlag(CFlagID(Cell(0, 0), 0));
    seam->AddLocation(first.GetSerialNumber(), {100, 100});
    CError report;
    EXPECT_TRUE(project->CheckImageFlagLocations(3, report, first));
    EXPECT_FALSE(report.HasErrors());
    EXPECT_EQ(seam->GetKind(), 1);
    EXPECT_EQ(seam->GetMarkerCode(), 2001);
}

TEST(PanoramaJunctionFlags, ModeBitFourMovesJunctionLocationsToTheirDefaultPlaces)
{
    auto project = MakePanorama(PT_PANORAMA_STITCHING_1_ROW, 1, Row(2));
    CImage& second = *project->GetImage(1);
    CFlagLocation* location = project->GetFlags().FindLocation(CFlagID(Cell(0, 1), 4), second.GetSerialNumber());
    ASSERT_NE(location, nullptr);
    location->SetPosition({10, 20}, kFlagLocationShown);
    CError report;
    EXPECT_TRUE(project->CheckImageFlagLocations(4, report, second));
    // 800 x 0.65625 = 525. The pointer taken before the call is read again, so the location has to
    // be changed in place.
    EXPECT_EQ(location->GetPosition(), CDoublePoint(125, kHeight * kFractions[4]));
    EXPECT_EQ(location->GetState(), 0u);
}
