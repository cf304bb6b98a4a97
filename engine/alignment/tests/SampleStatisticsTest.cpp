// Correlation and difference statistics of sample lists, and the rotation about a point.
#include "engine/alignment/SampleStatistics.h"
#include "engine/foundation/geometry/LinearFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Vantor;

TEST(CorrelateSamples, ScoresTheSignedSquaredCorrelationOfTheValidPairs)
{
    const std::vector<int32_t> ramp = {100, 400, 200, 900, 50, 700, 300, 800, 600, 250, 150, 350, 450, 550, 650, 750, 850};
    std::vector<int32_t> negated, constant(ramp.size(), 500), shifted;
    for (int32_t v : ramp) negated.push_back(60000 - v), shifted.push_back(2 * v + 17);
    struct Case {
        const char* what;
        std::vector<int32_t> a, b;
        bool computed;
        double score;
    };
    const Case cases[] = {
        {"identical lists", ramp, ramp, true, 1},
        {"a linear function of the other", ramp, shifted, true, 1},
        {"negated plus a constant", ramp, negated, true, -1},
        {"both constant", constant, constant, true, 1},
        {"one constant", ramp, constant, true, 0},
        {"16 valid pairs of 17 needed", std::vector<int32_t>(ramp.begin(), ramp.end() - 1),
         std::vector<int32_t>(ramp.begin(), ramp.end() - 1), false, 0},
    };
    for (const Case& c : cases) {
        int32_t count = int32_t(c.a.size());
        double score = 0.5;
        EXPECT_EQ(CorrelateSamples(c.a, c.b, count, score, 17), c.computed) << c.what;
        EXPECT_NEAR(score, c.score, 1e-9) << c.what;
        EXPECT_EQ(count, int32_t(c.a.size())) << c.what;
    }
}

TEST(CorrelateSamples, SkipsPairsWhoseFirstEntryIsUnreadableAndCountsTheRest)
{
    std::vector<int32_t> a = {-1, 10, 20, 30, -1, 40}, b = {-1, 12, 22, 32, 999, -1};
    int32_t count = 6;
    double score = 0;
    ASSERT_TRUE(CorrelateSamples(a, b, count, score, 3));
    EXPECT_EQ(count, 4); // the -1 of B is not tested
    count = 6;
    EXPECT_FALSE(CorrelateSamples(a, b, count, score, 5));
    EXPECT_EQ(count, 6);
    EXPECT_EQ(score, 0);
}

TEST(SampleDifferences, DeviationAndMeanDifferenceLeaveOutUnreadableEntries)
{
    const std::vector<int32_t> a = {100, 200, -1, 300, 400}, b = {110, 190, 500, -1, 420};
    double deviation = -1;
    ASSERT_TRUE(ComputeDifferenceDeviation(a, b, 5, deviation, 3));
    // d = 10, -10, 20: mean 20 / 3, mean of squares 200.
    EXPECT_NEAR(deviation, std::sqrt(200.0 - 400.0 / 9), 1e-12);
    double mean = -1;
    ASSERT_TRUE(ComputeMeanDifference(a, b, 5, mean, 4));
    EXPECT_NEAR(mean, std::abs(1220.0 / 4 - 1000.0 / 4), 1e-12);
    EXPECT_FALSE(ComputeDifferenceDeviation(a, b, 5, deviation, 4));
    EXPECT_FALSE(ComputeMeanDifference(a, b, 5, mean, 5));
    EXPECT_NEAR(mean, 55, 1e-12); // unchanged by the refusal
}

TEST(LinearFunction, SetRotationAboutTurnsAboutTheCentreAndMovesItOntoTheTarget)
{
    CLinearFunction map;
    ASSERT_TRUE(map.SetRotationAbout({10, 20}, {100, 50}, M_PI / 2));
    const CDoublePoint centre = map.Map({10, 20}), right = map.Map({11, 20});
    EXPECT_NEAR(centre.x, 100, 1e-12);
    EXPECT_NEAR(centre.y, 50, 1e-12);
    EXPECT_NEAR(right.x, 100, 1e-12); // (1, 0) turns to (0, 1)
    EXPECT_NEAR(right.y, 51, 1e-12);
    const CDoublePoint back = map.MapInverse(right);
    EXPECT_NEAR(back.x, 11, 1e-12);
    EXPECT_NEAR(back.y, 20, 1e-12);
}
