/*
 * Checks how an optimizer turns a bit mask into tilt, roll and longitude variables, and how well
 * its search restores a row of images from the flags between neighbours. The fixture lays out the
 * row and its flags; the optimizer then writes straight into the images' positions, which the
 * tests read back. Construction already uses the row and resets its positions, so the context and
 * images must stand before an optimizer is made. Tests based on sample truth leave through
 * QUILVANT_SAMPLES_MISSING when that truth can't be read.
 */
#include "engine/stitching/positioning/ImagePositionOptimizer.h"

#include "FlagRowTesting.h"
#include "SampleTruthTesting.h"
#include "engine/alignment/GreatCircle.h"
#include "engine/foundation/ProgressNotifier.h"
#include "testing/Samples.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace Vantor::Execution {
namespace {

using namespace ::FlagRowTesting;
using namespace ::SampleTruthTesting;

class ImagePositionOptimizerTest : public CFlagRowTest {
protected:
    // A row of the sample set's views (first .. first + count), flags from its truth: points of
    // each view's right part seen by the next view, in pixels with y upward; noise in pixels.
    bool BuildFromTruth(const std::string& set, size_t first, size_t count, double noise = 0)
    {
        // A failed read returns before Build, so no row has been laid out and the caller must not
        // go on to use images.
        if (!ReadTruth(set, truth)) return false;
        // The row gets the truth's own field of view, which leaves only the positions to be found.
        Build(count, {.width = truth.width, .height = truth.height, .fieldOfView = truth.fieldOfView});
        // The fixed seed gives the same jitter in every run, so the cost and angle limits below
        // are tested against repeatable input.
        std::mt19937 random(7);
        // With noise 0 both bounds coincide and the flags stay exactly on the projected points.
        std::uniform_real_distribution<double> jitter(-noise, noise);
        for (size_t i = 1; i < count; ++i)
            for (const STruthPointPair& pair :
                 ProjectBetweenViews(truth, first + i - 1, first + i, {0.72, 0.8, 0.88, 0.96}, {0.15, 0.5, 0.85}))
                AddFlag(i - 1, {pair.inA.x + jitter(random), pair.inA.y + jitter(random)}, i,
                        {pair.inB.x + jitter(random), pair.inB.y + jitter(random)});
        return true;
    }

    // Indexed from the set's first view, whereas images starts at the row's first. Comparing
    // truth.views[i] with images[i] therefore holds only for rows built with first = 0.
    STruth truth;
};

TEST_F(ImagePositionOptimizerTest, VariablesAndTheirLinksFollowTheFlags)
{
    struct SCase {
        const char* name;
        uint32_t flags;
        bool wrap;
        size_t entries;
        size_t tilts;
        size_t rolls;
        // One common tilt, the tilts, one longitude per entry, one common roll, the rolls: plain
        // gives 1 + 5 + 5 + 1 + 5 = 17. Wrap adds a sixth longitude but no tilt or roll; align
        // rows has one tilt fewer.
        size_t variables;
        bool firstTiltLinked;
        bool firstRollLinked;
    } cases[] = {
        {"plain", 0xF, false, 5, 5, 5, 17, false, false},
        {"wrap", 0x200F, true, 6, 5, 5, 18, true, true},
        {"align rows", 0x100F, false, 5, 4, 5, 16, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Build(5, {.wrap = c.wrap});
        ASSERT_EQ(images.size(), c.entries);
        CImagePositionOptimizer optimizer(*context, c.flags);
        EXPECT_EQ(optimizer.GetTiltList().size(), c.tilts);
        EXPECT_EQ(optimizer.GetRollList().size(), c.rolls);
        EXPECT_EQ(optimizer.GetLongitudeList().size(), c.entries);
        EXPECT_EQ(optimizer.GetCommonTilt()->GetMembers().size(), c.entries);
        EXPECT_EQ(optimizer.GetCommonRoll()->GetMembers().size(), c.entries);
        // Fatal on mismatch, because the checks below index into this list.
        ASSERT_EQ(optimizer.GetVariables().size(), c.variables);
        // Common tilt, tilts, longitudes, common roll, rolls.
        EXPECT_EQ(optimizer.GetVariables()[0], optimizer.GetCommonTilt());
        EXPECT_EQ(optimizer.GetVariables()[1 + c.tilts + c.entries], optimizer.GetCommonRoll());
        EXPECT_STREQ(optimizer.GetVariables()[1 + c.tilts]->GetName(), "p");
        CImagePosition* lastPosition = &images.back()->GetImagePosition();
        // A link replaces a separate variable: the last image has none of its own and takes the
        // first one's value.
        EXPECT_EQ(optimizer.GetTiltList()[0]->GetLinkedPosition(), c.firstTiltLinked ? lastPosition : nullptr);
        EXPECT_EQ(optimizer.GetRollList()[0]->GetLinkedPosition(), c.firstRollLinked ? lastPosition : nullptr);
        for (size_t i = 1; i < optimizer.GetTiltList().size(); ++i)
            EXPECT_EQ(optimizer.GetTiltList()[i]->GetLinkedPosition(), nullptr);

        // The first image's delta tilt moves the tied last image too.
        optimizer.GetTiltList()[0]->SetValue(4);
        // SetValue reaches the positions at once, without a Run. An unlinked last image keeps the
        // 0 it was given on construction.
        EXPECT_EQ(lastPosition->GetTilt(), c.firstTiltLinked ? 4 : 0);
    }
}

// The placements made here are discarded by the constructor alone; Run is never called.
TEST_F(ImagePositionOptimizerTest, EveryPositionStartsAtZero)
{
    Build(3, {});
    PlaceAll({{3, 10, 5, 10}, {-2, 7, 40, 6}, {1, -4, 80, 2}});
    CImagePositionOptimizer optimizer(*context, 0xF);
    for (size_t i = 0; i < images.size(); ++i) {
        const CImagePosition& position = images[i]->GetImagePosition();
        EXPECT_EQ(position.GetRoll(), 0) << i;
        EXPECT_EQ(position.GetTilt(), 0) << i;
        EXPECT_EQ(position.GetCentre(), CDoublePoint(0, 0)) << i;
    }
}

TEST_F(ImagePositionOptimizerTest, RowsMadeFromTheirTruthAreRecovered)
{
    struct SCase {
        const char* set;
        size_t count;
        double noise;
        double maxCost;
    } cases[] = {
        {"path-row", 4, 0, 0.1},
        {"path-row", 4, 0.5, 30},
        {"path-grid", 3, 0, 0.1}, // the lower row
        {"path-grid", 3, 0.5, 30},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " noise " + std::to_string(c.noise));
        // Each case builds a new row in the same fixture, so flag numbering has to start again.
        nextFlag = 0;
        if (!BuildFromTruth(c.set, 0, c.count, c.noise)) QUILVANT_SAMPLES_MISSING("no sample truth");
        CImagePositionOptimizer optimizer(*context, 0xF);
        ASSERT_TRUE(optimizer.Run());
        EXPECT_LT(optimizer.GetBestCost(), c.maxCost);
        EXPECT_FALSE(errors.HasWarnings());
        // Flags fix the views relative to each other, not the horizon (a later step): compare the
        // longitude steps and the angles between the optical axes (the image centres).
        for (size_t i = 1; i < images.size(); ++i) {
            const double step = Centre(i).x - Centre(i - 1).x;
            // Neither difference is wrapped at 360 degrees, so the row must not cross that seam.
            EXPECT_NEAR(step, truth.views[i].yaw - truth.views[i - 1].yaw, 0.2) << i;
            for (size_t j = 0; j < i; ++j)
                EXPECT_NEAR(GetGreatCircleAngle(Centre(j), Centre(i)), AxisAngle(truth.views[j], truth.views[i]), 0.2)
                    << j << "-" << i;
            EXPECT_EQ(images[i]->GetImagePosition().GetTilt(), Centre(i).y) << i; // tilt follows latitude
        }
    }
}

// Read the cases as steps: 0x1 alone makes no passes, adding 0x2 turns all rolls together, 0x8
// lets them differ, and 0x4 on top of that ties each tilt to its image's latitude.
TEST_F(ImagePositionOptimizerTest, VariableMaskChangesWhatMoves)
{
    struct SCase {
        uint32_t flags;
        bool searchesAll;
        bool rollsMove;
        bool rollsDiffer;
        bool tiltFollowsLatitude;
    } cases[] = {
        {0x1, false, false, false, false},
        {0x3, true, true, false, false},
        {0x9, true, true, true, false},
        {0xD, true, true, true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flags);
        nextFlag = 0;
        if (!BuildFromTruth("path-grid", 0, 3, 0.5)) QUILVANT_SAMPLES_MISSING("no sample truth");
        CImagePositionOptimizer optimizer(*context, c.flags);
        ASSERT_TRUE(optimizer.Run());
        EXPECT_EQ(optimizer.GetPassesDone() > 0, c.searchesAll);
        std::vector<double> rolls;
        std::vector<double> tilts;
        for (CImageInfo* image : images) {
            rolls.push_back(image->GetImagePosition().GetRoll());
            tilts.push_back(image->GetImagePosition().GetTilt());
        }
        const auto [lowRoll, highRoll] = std::minmax_element(rolls.begin(), rolls.end());
        // If both the lowest and the highest roll are 0, no image was rolled.
        EXPECT_EQ(*lowRoll != 0 || *highRoll != 0, c.rollsMove);
        EXPECT_EQ(*lowRoll != *highRoll, c.rollsDiffer);
        if (c.tiltFollowsLatitude) {
            for (size_t i = 0; i < images.size(); ++i) EXPECT_EQ(tilts[i], Centre(i).y) << i;
        } else {
            // One common tilt for the row: the lower row of the grid looks 12 degrees down.
            for (double tilt : tilts) EXPECT_EQ(tilt, tilts[0]);
            // Holds for 0x1 too, where no passes are made, so the common tilt is found outside the
            // counted passes.
            EXPECT_NEAR(tilts[0], -12, 0.5);
        }
    }
}

TEST_F(ImagePositionOptimizerTest, RefusedSearchIsReportedNotTakenForAResult)
{
    // Guide flags from the top edge of each image to the bottom edge of the next pile the images
    // up beyond any tilt the search may start from once the tilts follow the latitudes.
    Build(3, {});
    for (size_t i = 1; i < images.size(); ++i) AddFlag(i - 1, {100, 0}, i, {100, 150}, 2);
    CImagePositionOptimizer optimizer(*context, 0xD);
    EXPECT_FALSE(optimizer.Run());
    // DBL_MAX shows that no cost was accepted. Run also returns false after a stop, but then
    // without a warning, so the single warning is what marks a refusal.
    EXPECT_EQ(optimizer.GetBestCost(), DBL_MAX);
    ASSERT_EQ(errors.GetWarningCount(), 1u);
    EXPECT_EQ(errors.GetWarningIdAt(0), 10898);
}

TEST_F(ImagePositionOptimizerTest, StopRequestEndsTheRunAfterTheTiltSearch)
{
    nextFlag = 0;
    if (!BuildFromTruth("path-row", 0, 4)) QUILVANT_SAMPLES_MISSING("no sample truth");
    CProgressNotifier progress(project.Get(), nullptr, "");
    // The notifier is handed over when the context is created, which is why the context from
    // BuildFromTruth is replaced.
    context = MakeCounted<CRowContext>(*project, errors, &progress, false);
    context->Initialize();
    // The pointers collected so far belong to the replaced context's row and must be taken again
    // from the new one.
    images.clear();
    for (const auto& entry : context->GetRows().front()->entries) images.push_back(entry.Get());
    // The request already stands when Run begins, so the outcome doesn't depend on timing.
    project->Terminate(kTerminatedByUser);
    CImagePositionOptimizer optimizer(*context, 0xF);
    EXPECT_FALSE(optimizer.Run());
    EXPECT_EQ(optimizer.GetPassesDone(), 0u);
    EXPECT_EQ(optimizer.GetCommonTilt()->GetValue(), 0);
    for (CImageInfo* image : images) EXPECT_EQ(image->GetImagePosition().GetRoll(), 0);
    EXPECT_FALSE(errors.HasWarnings());
}

} // namespace
} // namespace Vantor::Execution
