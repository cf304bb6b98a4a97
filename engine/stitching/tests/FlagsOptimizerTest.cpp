/*
 * Tests the optimiser that places the images of a row so that the two ends of their shared flags
 * meet. A test puts the images at known positions, makes flags from them, moves the images away
 * and checks that evaluating brings them back with a cost near zero. GetCost rates the positions
 * as they stand, while Evaluate first moves each image to suit the one before it and then rates
 * the result. Flags are made or altered before the optimiser is constructed, because it has its
 * junctions from then on. Later tests cover windows, closed rows, variable search and saved
 * solutions.
 */
#include "engine/stitching/positioning/FlagsOptimizer.h"

#include "FlagRowTesting.h"
#include "engine/alignment/Functor.h"
#include "engine/alignment/Minimizers.h"
#include "engine/alignment/PositionVariables.h"
#include "engine/project/warps/Warp.h"
#include "engine/stitching/positioning/FlagCentreCorrection.h"

#include <cfloat>

namespace Vantor::Execution {
namespace {

using namespace ::FlagRowTesting;

// Projecting through the lens and back is exact to about 1e-9 degrees; the great-circle angle of two
// such points is exact to about 1e-7 degrees.
constexpr double kPlaced = 1e-7;
// For the squared cost an angle error of 1e-7 degrees counts as 1e-14 before scaling, so this
// leaves ample room for rounding.
constexpr double kZeroCost = 1e-8;

// The truth serves twice: the flags are projected through it, and the recovered centres are
// compared with it.
class FlagsOptimizerTest : public CFlagRowTest {
protected:
    // Four images 40 degrees apart with their own rolls, tilts and latitudes, flags from truth.
    void BuildKnownRow()
    {
        Build(4, {});
        truth = {{0, 10, 0, 10}, {2, 12, 40, 11}, {-1, 8, 80, 9.5}, {3, 11, 120, 10.5}};
        PlaceAll(truth);
        // All six points must be visible in both images. They lie about 16 and 24 degrees to the
        // side of the two centres, within the 37.5 degrees that half of the 75 degree field
        // allows.
        for (size_t i = 1; i < images.size(); ++i) ASSERT_EQ(AddJunctionFlags(i - 1, i), 6);
    }

    void ExpectAtTruth(double tolerance)
    {
        for (size_t i = 0; i < images.size(); ++i) {
            // Longitudes a full turn apart count as equal, so 190 matches a truth of -170.
            EXPECT_NEAR(WrapDegrees(Centre(i).x - truth[i].longitude), 0, tolerance) << i;
            EXPECT_NEAR(Centre(i).y, truth[i].latitude, tolerance) << i;
        }
    }

    std::vector<SPlacement> truth;
};

// Three neighbouring pairs are treated differently here: images 0 and 1 share guide flags only, 1
// and 2 share nothing, 2 and 3 share ordinary flags. Only pairs with some flag become junctions.
TEST_F(FlagsOptimizerTest, JunctionsJoinConsecutiveImagesThatShareFlags)
{
    Build(4, {});
    PlaceAll({{0, 0, 0, 0}, {0, 0, 40, 0}, {0, 0, 80, 0}, {0, 0, 120, 0}});
    AddJunctionFlags(0, 1, 2); // guide flags only
    AddJunctionFlags(2, 3);
    CFlagsOptimizer optimizer(*context);
    EXPECT_EQ(optimizer.GetCount(), 4u);
    ASSERT_EQ(optimizer.GetJunctions().size(), 2u);
    const CImagePairFlags& guides = optimizer.GetJunctions()[0];
    // A junction carries the index of its second image, so the pair 0 and 1 has index 1 and the
    // pair 2 and 3 has index 3.
    EXPECT_EQ(guides.index, 1u);
    EXPECT_EQ(guides.first, images[0]);
    EXPECT_EQ(guides.second, images[1]);
    EXPECT_EQ(guides.firstLocations.size(), 6u);
    // Guide flags are listed as locations but not as pairs, and the cost is counted over the
    // pairs.
    EXPECT_TRUE(guides.pairs.empty());
    EXPECT_EQ(optimizer.GetJunctions()[1].index, 3u);
    EXPECT_EQ(optimizer.GetJunctions()[1].pairs.size(), 6u);
    EXPECT_EQ(optimizer.GetBestCost(), DBL_MAX);
    EXPECT_TRUE(optimizer.GetVariables().empty());

    // Guide flags place image 1 but cost nothing; image 2 shares nothing with image 1 and stays;
    // image 3 follows image 2.
    images[1]->GetImagePosition().SetCentre({30, 4});
    images[2]->GetImagePosition().SetCentre({85, 1});
    images[3]->GetImagePosition().SetCentre({0, 0});
    const double cost = optimizer.Evaluate({});
    EXPECT_NEAR(Centre(1).x, 40, kPlaced);
    EXPECT_NEAR(Centre(1).y, 0, kPlaced);
    EXPECT_EQ(Centre(2), CDoublePoint(85, 1));
    // Image 3 keeps its true offset of 40 degrees from image 2, wherever that stands: 85 + 40 =
    // 125, and the latitude follows to 1.
    EXPECT_NEAR(Centre(3).x, 125, kPlaced);
    EXPECT_NEAR(Centre(3).y, 1, kPlaced);
    // Image 2 is 5 degrees from where it was when the flags were made, but no flag ties it to
    // image 1, so nothing is charged for that.
    EXPECT_NEAR(cost, 0, kZeroCost);
}

TEST_F(FlagsOptimizerTest, ExactFlagsPlaceEveryImageAtItsTrueCentreWithZeroCost)
{
    BuildKnownRow();
    CFlagsOptimizer optimizer(*context);
    EXPECT_NEAR(optimizer.GetCost(2.0), 0, kZeroCost);
    ResetCentres(1);
    // GetCost does not move anything, so with three images piled up at (0, 0) it has to report a
    // large cost. The Evaluate below repairs the row from the same start.
    EXPECT_GT(optimizer.GetCost(2.0), 1e3);
    EXPECT_NEAR(optimizer.Evaluate({}), 0, kZeroCost);
    ExpectAtTruth(kPlaced);

    // Mode 1 moves the longitudes only.
    for (size_t i = 1; i < images.size(); ++i) images[i]->GetImagePosition().SetCentre({0, truth[i].latitude + 1});
    // The latitudes stay one degree off, so no choice of longitudes can bring the cost to zero,
    // and the longitudes themselves come out only roughly right.
    EXPECT_GT(optimizer.EvaluateMode1({}), 0);
    for (size_t i = 1; i < images.size(); ++i) {
        EXPECT_EQ(Centre(i).y, truth[i].latitude + 1);
        EXPECT_NEAR(Centre(i).x, truth[i].longitude, 0.5);
    }
}

TEST_F(FlagsOptimizerTest, CostIsZeroAtTheTruthAndGrowsAwayFromIt)
{
    BuildKnownRow();
    CFlagsOptimizer optimizer(*context);
    double previous = optimizer.GetCost(2.0);
    EXPECT_NEAR(previous, 0, kZeroCost);
    for (double shift : {0.1, 0.5, 1.0, 3.0}) {
        // Each shift starts again from the truth, otherwise the shifts would add up to 4.6
        // degrees.
        PlaceAll(truth);
        // Only the tilt changes while the centre stays, so the growth in cost comes from the
        // orientation alone.
        Place(*images[2], {truth[2].roll, truth[2].tilt + shift, truth[2].longitude, truth[2].latitude});
        const double cost = optimizer.GetCost(2.0);
        EXPECT_GT(cost, previous) << shift;
        previous = cost;
    }
}

TEST_F(FlagsOptimizerTest, PairCostIsAPowerOfTheScaledAngleBetweenTheFlagEnds)
{
    Build(2, {});
    PlaceAll({{0, 0, 0, 0}, {0, 0, 40, 0}});
    // The one flag lies on the equator, as do both centres. Moving image 1 along the equator
    // therefore separates the flag's ends by exactly that many degrees.
    ASSERT_EQ(AddFlags(0, 1, {{20, 0}}), 1);
    CFlagsOptimizer optimizer(*context);
    ASSERT_EQ(optimizer.GetJunctions().size(), 1u);
    const CImagePairFlags& junction = optimizer.GetJunctions()[0];
    // The cost is (scale * apart) to the power of the exponent. With scale 2 and 1.5 degrees that
    // is 3 squared = 9, or 3 for exponent 1; with 0.5 degrees the base is 1 and the exponent makes
    // no difference.
    struct SCase {
        double apart;
        double exponent;
        double cost;
    } cases[] = {{0.5, 2, 1}, {0.5, 1, 1}, {1.5, 2, 9}, {1.5, 1, 3}};
    for (const SCase& c : cases) {
        images[1]->GetImagePosition().SetCentre({40 + c.apart, 0});
        EXPECT_NEAR(optimizer.GetPairCost(junction, 2, c.exponent), c.cost, 1e-6) << c.apart << " " << c.exponent;
    }
    // GetCost scales by the pixels per degree of the run's warp.
    const double k = context->GetWarp()->GetScale();
    ASSERT_GT(k, 0);
    // Image 1 still stands 1.5 degrees off from the last case, which is where the two factors 1.5
    // come from.
    EXPECT_NEAR(optimizer.GetCost(2.0), 1.5 * 1.5 * k * k, 1e-6);
}

TEST_F(FlagsOptimizerTest, CommonTiltSearchRecoversTheTiltOfTheRow)
{
    Build(4, {});
    truth = {{0, 14, 0, 14}, {0, 14, 40, 14}, {0, 14, 80, 14}, {0, 14, 120, 14}};
    PlaceAll(truth);
    for (size_t i = 1; i < images.size(); ++i) ASSERT_EQ(AddJunctionFlags(i - 1, i), 6);
    // Every image loses its tilt and its place, the first one included, so the row has to be
    // rebuilt from the flags alone.
    for (size_t i = 0; i < images.size(); ++i) Place(*images[i], {0, 0, 0, 0});

    CFlagsOptimizer optimizer(*context);
    auto common = MakeCounted<COptimCommonTiltVariable>(optimizer.GetRunContext());
    for (size_t i = 0; i < images.size(); ++i)
        common->AddMember(MakeCounted<COptimDeltaTiltVariable>(optimizer.GetRunContext(), i, images[i]->GetImagePosition()));
    common->SetStep(1);
    // Only the common tilt is in the list, so the search has one unknown. The delta variables are
    // its members and pass its value on to the images.
    COptimVariableList list{common};
    // Wraps Evaluate and not GetCost: each trial tilt needs the centres placed anew before its
    // cost says anything about the tilt.
    CFunctor<double, const COptimVariableList&, CFlagsOptimizer> cost(&optimizer, &CFlagsOptimizer::Evaluate);
    uint32_t maxPasses = 1000;
    uint32_t passes = 0;
    const double best = MinimizeByPatternSearch(cost, kMinimize, maxPasses, passes, list, nullptr, 1000, 8);
    optimizer.UpdateImagePositions(0);
    EXPECT_LT(best, 1e-3);
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_NEAR(images[i]->GetImagePosition().GetTilt(), 14, 0.01) << i;
        EXPECT_NEAR(Centre(i).x, truth[i].longitude, 0.01) << i;
        EXPECT_NEAR(Centre(i).y, 14, 0.01) << i;
    }
}

TEST_F(FlagsOptimizerTest, OneNoisyFlagMovesThePlacementBoundedly)
{
    BuildKnownRow();
    // One end of one flag of the middle junction moved by 3 pixels.
    CFlagLocation* moved = nullptr;
    // Any flag shared by images 1 and 2 will do; the loop keeps the last it finds, and the
    // location it keeps is the one in image 2.
    for (const auto& [key, flag] : project->GetFlags().GetFlags())
        if (CFlagLocation* location = flag->FindLocation(images[2]->GetImageSerial());
            location && flag->FindLocation(images[1]->GetImageSerial()))
            moved = location;
    ASSERT_NE(moved, nullptr);
    moved->SetPosition({moved->GetX() + 3, moved->GetY()}, 0);

    CFlagsOptimizer optimizer(*context);
    ResetCentres(1);
    const double cost = optimizer.Evaluate({});
    EXPECT_GT(cost, 0);
    // The mean of six flags moves by half a pixel: well under a degree at a few pixels per degree.
    const double bound = 0.5 / context->GetWarp()->GetScale() * 1.5;
    // The junction between images 0 and 1 is untouched, so image 1 must still be exact. Image 2
    // has to show the error, and image 3, placed from image 2, inherits it within the same bound.
    EXPECT_NEAR(Centre(1).x, truth[1].longitude, kPlaced);
    EXPECT_GT(std::fabs(Centre(2).x - truth[2].longitude), 1e-6);
    ExpectAtTruth(bound);
}

// The longitudes 150, -170 and -130 describe an even row of 40 degree steps across the seam. The
// placement runs on from the first image without wrapping, so it gives 150, 190 and 230.
TEST_F(FlagsOptimizerTest, RowAcrossTheSeamContinuesTheLongitudesOfItsNeighbours)
{
    Build(3, {});
    truth = {{0, 5, 150, 5}, {0, 5, -170, 5}, {0, 5, -130, 5}};
    PlaceAll(truth);
    for (size_t i = 1; i < images.size(); ++i) ASSERT_EQ(AddJunctionFlags(i - 1, i), 6);
    CFlagsOptimizer optimizer(*context);
    // The raw longitudes of images 0 and 1 differ by 320, yet the cost is zero, because it
    // measures angles on the sphere.
    EXPECT_NEAR(optimizer.GetCost(2.0), 0, kZeroCost);
    ResetCentres(1);
    EXPECT_NEAR(optimizer.Evaluate({}), 0, kZeroCost);
    EXPECT_NEAR(Centre(1).x, 190, kPlaced);
    EXPECT_NEAR(Centre(2).x, 230, kPlaced);

    // Started on the far side of the seam, the image still lands next to its neighbour.
    images[1]->GetImagePosition().SetCentre({-175, 5});
    images[2]->GetImagePosition().SetCentre({300, 5});
    optimizer.Evaluate({});
    EXPECT_NEAR(Centre(1).x, 190, kPlaced);
    EXPECT_NEAR(Centre(2).x, 230, kPlaced);
}

TEST_F(FlagsOptimizerTest, WrappingRowIsClosedAtTheFirstImage)
{
    // Whether the longitude error is spread depends on the number of flags to use: 5 and 8 spread
    // it, 3 does not. The latitude error is spread in all three cases.
    struct SCase {
        const char* name;
        uint32_t flagsToUse;
        bool spread;
    } cases[] = {{"spread", 5, true}, {"spread with eight", 8, true}, {"not spread", 3, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a new project with no flags yet, so the numbering can start over.
        nextFlag = 0;
        Build(8, {.wrap = true, .flagsToUse = c.flagsToUse});
        ASSERT_EQ(images.size(), 9u); // the closing copy of the first image
        // The flags to the closing copy put it at (352, 2) instead of (360, 0).
        truth.clear();
        for (int i = 0; i < 8; ++i) truth.push_back({0, 0, 45.0 * i, 0});
        truth.push_back({0, 0, 352, 2});
        PlaceAll(truth);
        for (size_t i = 1; i < images.size(); ++i) ASSERT_GE(AddJunctionFlags(i - 1, i), 4) << i;

        CFlagsOptimizer optimizer(*context);
        EXPECT_EQ(optimizer.GetSpreadLongitude(), c.spread);
        ResetCentres(1);
        optimizer.Evaluate({});
        // The closing copy is 8 degrees short in longitude and 2 too high. Shared among eight
        // junctions that is 1 and 0.25 degrees each: image 3 goes to 138 and -0.75, and the copy
        // to 360 and 0. Without spreading, the longitudes stay as the flags give them and the copy
        // remains at 352.
        const double dLongitude = c.spread ? 1.0 : 0.0;
        for (size_t j = 1; j < images.size(); ++j) {
            EXPECT_NEAR(Centre(j).x, truth[j].longitude + j * dLongitude, 1e-6) << j;
            EXPECT_NEAR(Centre(j).y, truth[j].latitude - j * 0.25, 1e-6) << j;
        }
        EXPECT_NEAR(Centre(8).y, 0, 1e-6);
    }
}

TEST_F(FlagsOptimizerTest, WindowPlacesAndCountsOnlyItsOwnJunctions)
{
    Build(5, {});
    truth = {{0, 0, 0, 0}, {0, 0, 40, 0}, {0, 0, 80, 0}, {0, 0, 120, 0}, {0, 0, 160, 0}};
    PlaceAll(truth);
    for (size_t i = 1; i < images.size(); ++i) AddJunctionFlags(i - 1, i);
    CFlagsOptimizer optimizer(*context);
    optimizer.SetWindow(1, 3);
    // Marks each image with a wrong but recognisable longitude. Image 1 is the fixed start of the
    // window, so image 2 lands at 1 + 40 = 41 and image 3 at 81.
    for (size_t i = 1; i < images.size(); ++i) images[i]->GetImagePosition().SetCentre({1.0 * i, 0});
    // Only junctions 2 and 3 are placed: images 2 and 3 move, 1 and 4 stay.
    EXPECT_NEAR(optimizer.Evaluate({}), 0, kZeroCost);
    EXPECT_EQ(Centre(1).x, 1);
    EXPECT_NEAR(Centre(2).x, 41, kPlaced);
    EXPECT_NEAR(Centre(3).x, 81, kPlaced);
    EXPECT_EQ(Centre(4).x, 4);
    // Junctions 1 and 4 are out of the window and not counted; the full row sees them.
    optimizer.SetWindow(0, 5);
    EXPECT_GT(optimizer.GetCost(2.0), 0);
    // An empty window has no junctions, so the cost is exactly zero and needs no tolerance.
    optimizer.SetWindow(0, 0);
    EXPECT_EQ(optimizer.Evaluate({}), 0);
}

TEST_F(FlagsOptimizerTest, ImageListRunsThroughEveryRow)
{
    Build(4, {.type = PT_PANORAMA_STITCHING_N_ROWS}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    ASSERT_EQ(context->GetRows().size(), 2u);
    PlaceAll({{0, 0, 0, 0}, {0, 0, 40, 0}, {0, 0, 40, -20}, {0, 0, 80, -20}});
    // The flags join the last image of the first row to the first image of the second, so a
    // junction may cross from one row to the next.
    AddJunctionFlags(1, 2);
    CFlagsOptimizer optimizer(*context);
    ASSERT_EQ(optimizer.GetImages().size(), 4u);
    EXPECT_EQ(optimizer.GetImages()[2], context->GetRows()[1]->entries[0].Get());
    ASSERT_EQ(optimizer.GetJunctions().size(), 1u);
    EXPECT_EQ(optimizer.GetJunctions()[0].index, 2u);
}

TEST_F(FlagsOptimizerTest, EvaluateForVariableRefusesOnlyTheDeltaTilt)
{
    BuildKnownRow();
    CFlagsOptimizer optimizer(*context);
    ResetCentres(1);
    auto named = [](const char* name) {
        auto variable = MakeCounted<COptimVariable>(EOptimVariableKind::Continuous, 0, 0, 1, 1);
        variable->SetName(name);
        return CSmartPtr<IOptimVariable>(variable);
    };
    // DBL_MAX can't win a minimisation, and the images must not have been moved on the way. The
    // name has to match as a whole: dtx merely begins with dt and is evaluated as usual.
    EXPECT_EQ(optimizer.EvaluateForVariable(named("dt")), DBL_MAX);
    EXPECT_EQ(Centre(1), CDoublePoint(0, 0));
    EXPECT_NEAR(optimizer.EvaluateForVariable(named("dtx")), 0, kZeroCost);
    ExpectAtTruth(kPlaced);
}

TEST_F(FlagsOptimizerTest, SolutionIsCapturedAndAppliedInListOrder)
{
    BuildKnownRow();
    CFlagsOptimizer optimizer(*context);
    auto run = optimizer.GetRunContext();
    auto common = MakeCounted<COptimCommonTiltVariable>(run);
    // This is a reference to the optimiser's own list, and its order fixes the meaning of a saved
    // solution: entry 0 is the common tilt, 1 to 4 are the tilt deltas, 5 to 8 the longitudes.
    COptimVariableList& variables = optimizer.GetVariables();
    variables.push_back(common);
    for (size_t i = 0; i < images.size(); ++i) {
        auto delta = MakeCounted<COptimDeltaTiltVariable>(run, i, images[i]->GetImagePosition());
        common->AddMember(delta);
        variables.push_back(delta);
    }
    for (size_t i = 0; i < images.size(); ++i)
        variables.push_back(MakeCounted<COptimLongitudeVariable>(images[i]->GetImagePosition(), 0.1));
    // The common tilt moves every member and keeps their differences.
    common->SetValue(3);
    optimizer.SetBestCost(42);

    COptimSolution saved;
    optimizer.CaptureSolution(saved);
    EXPECT_EQ(saved.cost, 42);
    ASSERT_EQ(saved.values.size(), variables.size());
    EXPECT_EQ(saved.values[0], 3);
    for (size_t i = 0; i < images.size(); ++i) {
        // The deltas are saved without the common tilt of 3, so they equal the original tilts.
        EXPECT_DOUBLE_EQ(saved.values[1 + i], truth[i].tilt);
        EXPECT_EQ(saved.values[1 + images.size() + i], truth[i].longitude);
    }
    EXPECT_EQ(saved.steps[0], 0.1);

    // Disturbs one variable of each sort, the common tilt, the delta of image 1 and the last
    // longitude, and also a step and the best cost.
    common->SetValue(-6);
    variables[2]->SetValue(9);
    variables.back()->SetValue(0);
    common->SetStep(2);
    optimizer.SetBestCost(1);
    optimizer.ApplySolution(saved);
    EXPECT_EQ(optimizer.GetBestCost(), 42);
    // Applying a solution brings back values and cost but leaves the steps alone: 0.1 was saved,
    // and the 2 set since then stays.
    EXPECT_EQ(common->GetStep(), 2);
    EXPECT_EQ(run->GetCommonTilt(), 3);
    for (size_t i = 0; i < images.size(); ++i) {
        // An image's tilt is its delta plus the common tilt, so image 1 ends at 12 + 3 = 15.
        EXPECT_DOUBLE_EQ(images[i]->GetImagePosition().GetTilt(), truth[i].tilt + 3) << i;
        EXPECT_EQ(Centre(i).x, truth[i].longitude) << i;
    }
}


} // namespace
} // namespace Vantor::Execution
