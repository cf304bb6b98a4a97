#include "engine/stitching/positioning/SecondaryRowOptimizer.h"

#include "FlagRowTesting.h"
#include "SampleTruthTesting.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/foundation/Task.h"
#include "engine/project/warps/Warp.h"
#include "testing/Samples.h"

#include <cfloat>
#include <random>

namespace Vantor::Execution {
namespace {

using namespace ::FlagRowTesting;
using namespace ::SampleTruthTesting;

// Answers "stop" from the given ask on.
class CStopAtAsk final : public ITaskTermination {
public:
    explicit CStopAtAsk(int asks) : m_left(asks) {}
    bool IsTerminationRequested() override { return --m_left < 0; }

private:
    int m_left;
};

class SecondaryRowOptimizerTest : public CFlagRowTest {
protected:
    // path-grid as two rows of three: row 0 the views looking down (1 to 3), row 1 those looking
    // up (4 to 6); images[k] shows view k. False when the sample truth is missing.
    // The context reports to progress when one is given.
    bool BuildGrid(CProgressNotifier* progress = nullptr)
    {
        if (!ReadTruth("path-grid", truth)) return false;
        Build(6,
              {.type = PT_PANORAMA_STITCHING_N_ROWS,
               .width = truth.width,
               .height = truth.height,
               .fieldOfView = truth.fieldOfView},
              {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}});
        if (progress) {
            context = MakeCounted<CRowContext>(*project, errors, progress, false);
            context->Initialize();
            images.clear();
            for (const auto& row : context->GetRows())
                for (const auto& entry : row->entries) images.push_back(entry.Get());
        }
        return context->GetRows().size() == 2;
    }

    // The reference row at its truth; the new row roughly placed as the project would leave it:
    // true rolls (the row search moves no roll), the first image's tilt at its true latitude, the
    // others' tilts off by a common 1.5 degrees and every centre off by a degree or two (the first
    // image west of longitude 0, where the panorama's first image lies).
    void PlaceRoughly(size_t newRow)
    {
        const CDoublePoint offsets[] = {{-1.5, 1.0}, {1.2, -0.8}, {-0.9, 1.3}};
        for (size_t k = 0; k < 6; ++k) {
            SPlacement placement = TruthPlacement(k);
            if (k / 3 == newRow) {
                const CDoublePoint& offset = offsets[k % 3];
                if (k % 3 != 0) placement.tilt += 1.5;
                placement.longitude += offset.x;
                placement.latitude += offset.y;
            }
            Place(*images[k], placement);
        }
    }

    // The view's placement: longitude measured from the first view's yaw, tilt and latitude its
    // pitch; a positive roll of the truth turns the image the other way round.
    SPlacement TruthPlacement(size_t k) const
    {
        const STruthView& view = truth.views[k];
        return {-view.roll, view.pitch, view.yaw - truth.views[0].yaw, view.pitch};
    }

    // Flags between images a and b from the truth, over a grid of view a's frame; noise in pixels.
    int AddTruthFlags(size_t a, size_t b, double noise, std::mt19937& random)
    {
        std::uniform_real_distribution<double> jitter(-noise, noise);
        std::vector<double> grid;
        for (int i = 0; i < 10; ++i) grid.push_back(0.05 + 0.1 * i);
        int made = 0;
        for (const STruthPointPair& pair : ProjectBetweenViews(truth, a, b, grid, grid, 5)) {
            AddFlag(a, {pair.inA.x + jitter(random), pair.inA.y + jitter(random)}, b,
                    {pair.inB.x + jitter(random), pair.inB.y + jitter(random)});
            ++made;
        }
        return made;
    }

    // Flags within both rows and, when asked, between them (image k above or below image k + 3).
    void AddGridFlags(double noise, bool betweenRows)
    {
        std::mt19937 random(11);
        for (size_t k : {1u, 2u, 4u, 5u}) EXPECT_GT(AddTruthFlags(k - 1, k, noise, random), 10) << k;
        if (!betweenRows) return;
        for (size_t k = 0; k < 3; ++k) EXPECT_GT(AddTruthFlags(k, k + 3, noise, random), 10) << k;
    }

    CImageRow& Row(size_t index) const { return *context->GetRows()[index]; }

    STruth truth;
};

TEST_F(SecondaryRowOptimizerTest, TruthPlacementGivesNoFlagDistance)
{
    if (!BuildGrid()) QUILVANT_SAMPLES_MISSING("no sample truth");
    for (size_t k = 0; k < 6; ++k) Place(*images[k], TruthPlacement(k));
    AddGridFlags(0, true);
    CSecondaryRowOptimizer optimizer(*context, Row(1), Row(0), false);
    EXPECT_EQ(optimizer.GetJunctions().size(), 5u);
    EXPECT_LT(optimizer.GetCost({}), 1e-6);
}

TEST_F(SecondaryRowOptimizerTest, VariableListsFollowTheRowAndItsWrapping)
{
    struct SCase {
        bool wrap;
        size_t entries;
        size_t searched;
        size_t fixed;
        size_t members;
    } cases[] = {
        {false, 4, 1 + 8, 0, 3},
        {true, 5, 1 + 2 + 6, 2, 4},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.wrap ? "wrap" : "no wrap");
        Build(8, {.wrap = c.wrap, .type = PT_PANORAMA_STITCHING_N_ROWS},
              {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}});
        ASSERT_EQ(Row(1).entries.size(), c.entries);
        for (size_t k = 0; k < images.size(); ++k)
            Place(*images[k], {0, 0, 90.0 * double(k % c.entries), k < c.entries ? 0.0 : 20.0});
        CSecondaryRowOptimizer optimizer(*context, Row(1), Row(0), c.wrap);
        const COptimVariableList& search = optimizer.GetSearchList();
        ASSERT_EQ(search.size(), c.searched);
        EXPECT_EQ(optimizer.GetFixedList().size(), c.fixed);
        EXPECT_EQ(optimizer.GetVariables().size(), c.searched + c.fixed);
        EXPECT_EQ(search[0], optimizer.GetCommonTilt());
        EXPECT_EQ(optimizer.GetCommonTilt()->GetMembers().size(), c.members);
        EXPECT_EQ(optimizer.GetCommonTilt()->GetMembers()[0]->GetIndex(), 1u);
        for (size_t i = 1; i < search.size(); i += 2) {
            EXPECT_STREQ(search[i]->GetName(), "p");
            EXPECT_STREQ(search[i + 1]->GetName(), "la");
            EXPECT_DOUBLE_EQ(search[i]->GetStep(), 0.001 / context->GetWarp()->GetScale());
        }
        // The first image's centre carries the closing copy at the reference row's closing offset.
        CImagePosition& closing = Row(1).entries.back()->GetImagePosition();
        const CDoublePoint before = closing.GetCentre();
        search[1]->SetValue(search[1]->GetValue() + 3);
        search[2]->SetValue(search[2]->GetValue() - 2);
        EXPECT_EQ(closing.GetCentre(), c.wrap ? CDoublePoint(360 + 3, 18) : before);
    }
}

TEST_F(SecondaryRowOptimizerTest, SearchStepFollowsTheWarpScale)
{
    Build(4, {.type = PT_PANORAMA_STITCHING_N_ROWS}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    for (double scale : {1.0, 0.5}) {
        context->GetWarp()->SetScale(scale);
        CSecondaryRowOptimizer optimizer(*context, Row(1), Row(0), false);
        EXPECT_DOUBLE_EQ(optimizer.GetSearchList()[1]->GetStep(), 0.001 / context->GetWarp()->GetScale());
    }
}

TEST_F(SecondaryRowOptimizerTest, RowsAboveAndBelowTheirReferenceLandOnTheirTruth)
{
    struct SCase {
        size_t newRow;
        double noise;
        double tolerance;
    } cases[] = {
        {1, 0, 0.005}, // the upper row against the lower
        {0, 0, 0.005}, // the lower row against the upper
        {1, 0.5, 0.02},
        {0, 0.5, 0.02},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE("new row " + std::to_string(c.newRow) + " noise " + std::to_string(c.noise));
        nextFlag = 0;
        if (!BuildGrid()) QUILVANT_SAMPLES_MISSING("no sample truth");
        PlaceRoughly(c.newRow);
        AddGridFlags(c.noise, true);
        CSecondaryRowOptimizer optimizer(*context, Row(c.newRow), Row(1 - c.newRow), false);
        ASSERT_TRUE(optimizer.Run());
        EXPECT_FALSE(errors.HasWarnings());
        EXPECT_LT(optimizer.GetBestCost(), optimizer.GetStartCost() / 1000);
        for (size_t k = 0; k < 6; ++k) {
            const SPlacement truthPlacement = TruthPlacement(k);
            const CImagePosition& position = images[k]->GetImagePosition();
            EXPECT_NEAR(position.GetCentre().x, truthPlacement.longitude, c.tolerance) << k;
            EXPECT_NEAR(position.GetCentre().y, truthPlacement.latitude, c.tolerance) << k;
            EXPECT_NEAR(position.GetTilt(), truthPlacement.tilt, 5 * c.tolerance) << k;
            EXPECT_EQ(position.GetRoll(), truthPlacement.roll) << k;
        }
    }
}

TEST_F(SecondaryRowOptimizerTest, WrappingRowClosesOnItsFirstImage)
{
    // Two 360-degree rows of six: the lower at latitude 0, the upper at 40, half a degree east.
    Build(12, {.wrap = true, .type = PT_PANORAMA_STITCHING_N_ROWS},
          {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}});
    ASSERT_EQ(images.size(), 14u);
    auto truthOf = [](size_t k) {
        const bool upper = k >= 7;
        const double latitude = upper ? 40 : 0;
        return SPlacement{0, latitude, 60.0 * double(k % 7) + (upper ? 0.5 : 0), latitude};
    };
    for (size_t k = 0; k < images.size(); ++k) Place(*images[k], truthOf(k));
    for (size_t i = 1; i < 7; ++i) {
        EXPECT_GT(AddJunctionFlags(i - 1, i), 2) << i;
        EXPECT_GT(AddJunctionFlags(i + 6, i + 7), 2) << i;
    }
    for (size_t i = 0; i < 6; ++i) {
        std::vector<CDoublePoint> between;
        for (double dx : {-15.0, -5.0, 5.0, 15.0})
            for (double latitude : {14.0, 20.0, 26.0}) between.push_back({Centre(i).x + dx, latitude});
        EXPECT_GT(AddFlags(i + 7, i, between), 8) << i;
    }
    // Roughly placed, the first image west of 0 and its closing copy nowhere near it.
    for (size_t i = 0; i < 7; ++i) {
        SPlacement placement = truthOf(i + 7);
        placement.longitude += i == 0 ? -1.5 : (i % 2 ? 1.0 : -0.7);
        placement.latitude += i % 2 ? -0.8 : 1.1;
        if (i != 0) placement.tilt += 1.5;
        Place(*images[i + 7], placement);
    }

    CSecondaryRowOptimizer optimizer(*context, Row(1), Row(0), true);
    ASSERT_TRUE(optimizer.Run());
    EXPECT_FALSE(errors.HasWarnings());
    EXPECT_LT(optimizer.GetBestCost(), 1e-3);
    for (size_t k = 7; k < 13; ++k) {
        EXPECT_NEAR(Centre(k).x, truthOf(k).longitude, 0.005) << k;
        EXPECT_NEAR(Centre(k).y, truthOf(k).latitude, 0.005) << k;
        EXPECT_NEAR(images[k]->GetImagePosition().GetTilt(), 40, 0.02) << k;
    }
    EXPECT_EQ(Centre(13), Centre(7) + CDoublePoint(360, 0));
}

TEST_F(SecondaryRowOptimizerTest, RowBeyondTheLatitudeLimitIsReportedAndKeepsItsPlacement)
{
    if (!BuildGrid()) QUILVANT_SAMPLES_MISSING("no sample truth");
    // The whole grid 48 degrees lower: the lower row starts near latitude -60.
    for (size_t k = 0; k < 6; ++k) {
        SPlacement placement = TruthPlacement(k);
        placement.tilt -= 48;
        placement.latitude -= 48 + (k < 3 ? 0.5 : 0);
        Place(*images[k], placement);
    }
    AddGridFlags(0, true);
    std::vector<CDoublePoint> before;
    for (CImageInfo* image : images) before.push_back(image->GetImagePosition().GetCentre());
    CSecondaryRowOptimizer optimizer(*context, Row(0), Row(1), false);
    EXPECT_FALSE(optimizer.Run());
    EXPECT_EQ(optimizer.GetBestCost(), DBL_MAX);
    ASSERT_EQ(errors.GetWarningCount(), 1u);
    EXPECT_EQ(errors.GetWarningIdAt(0), 10900);
    EXPECT_NE(std::string(errors.GetWarningText(0)).find(images[0]->GetImageNumber().GetText()), std::string::npos);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(Centre(k), before[k]) << k;
}

TEST_F(SecondaryRowOptimizerTest, RowWithoutFlagsToItsReferenceIsReported)
{
    if (!BuildGrid()) QUILVANT_SAMPLES_MISSING("no sample truth");
    PlaceRoughly(1);
    AddGridFlags(0, false);
    CSecondaryRowOptimizer optimizer(*context, Row(1), Row(0), false);
    EXPECT_EQ(optimizer.GetJunctions().size(), 2u); // within the new row only
    EXPECT_TRUE(optimizer.Run());
    ASSERT_EQ(errors.GetWarningCount(), 1u);
    EXPECT_EQ(errors.GetWarningIdAt(0), 10901);
    // The row is still fitted within itself.
    EXPECT_LT(optimizer.GetBestCost(), 1e-3);
    for (size_t k = 4; k < 6; ++k)
        EXPECT_NEAR(Centre(k).x - Centre(k - 1).x, truth.views[k].yaw - truth.views[k - 1].yaw, 0.01) << k;
}

TEST_F(SecondaryRowOptimizerTest, StopRequestKeepsTheBestPlacementSoFar)
{
    auto termination = MakeCounted<CStopAtAsk>(5);
    CProgressNotifier progress(termination.Get(), nullptr, "");
    if (!BuildGrid(&progress)) QUILVANT_SAMPLES_MISSING("no sample truth");
    PlaceRoughly(1);
    AddGridFlags(0, true);
    CSecondaryRowOptimizer optimizer(*context, Row(1), Row(0), false);
    EXPECT_FALSE(optimizer.Run());
    EXPECT_FALSE(errors.HasWarnings());
    const double reached = optimizer.GetCost({});
    EXPECT_LT(reached, optimizer.GetStartCost());
    EXPECT_GT(reached, 1e-3);
    // The first image, searched a turn further east, is back near longitude 0.
    EXPECT_LT(std::abs(Centre(3).x), 2);
}

} // namespace
} // namespace Vantor::Execution
