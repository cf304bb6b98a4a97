/*
 * Checks the pair of lookup tables that take photograph radii to ideal ones and back, and the
 * cache that shares them. Build samples the distortion polynomial into the direct table and
 * prepares the inverse one; before a successful Build there is nothing to interpolate. The first
 * tests compare the tables with the polynomial and with each other, and the later ones follow
 * table pointers to see which cache entries were shared, dropped or built again. The cache is
 * common to the whole process, so its tests choose their radii and coefficients with care.
 */
#include "engine/project/lens/DistortionTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace Vantor;

namespace {

struct Coefficients {
    int32_t k1, k2, k3;
};

// The distortion polynomial the direct table samples, evaluated at a radius of the photograph.
double IdealRadius(const Coefficients& k, double r, double x)
{
    // The three terms are scaled so that they cancel at x = r, which leaves the reference radius
    // in place whatever the coefficients. With K1 = 20 and r = 1000, a radius of 500 becomes about
    // 452.4 and 1300 becomes about 1374.3.
    const double a1 = k.k1 / 200.0 / (0.525 * r);
    const double a2 = k.k2 / 200.0 / (0.7875 * 1.05 * r * r);
    const double a3 = k.k3 / 200.0 / (1.89 * 1.05 * 1.05 * r * r * r);
    return x * (1 - a1 * r - a2 * r * r - a3 * r * r * r) + a1 * x * x + a2 * x * x * x + a3 * x * x * x * x;
}

// Uses EXPECT because ASSERT needs a function that returns void. After a failed Build the table is
// still returned, without its direct and inverse parts.
CDistortionTable Built(const Coefficients& k, double radius)
{
    CDistortionTable table(k.k1, k.k2, k.k3, radius);
    EXPECT_TRUE(table.Build(kDistortionTableSamples));
    return table;
}

} // namespace

TEST(DistortionTable, WithoutCoefficientsBothTablesAreTheIdentity)
{
    const double radius = 800;
    const CDistortionTable table = Built({0, 0, 0}, radius);
    // The direct table reaches 2.42 times the reference radius, here 1936, well past the image
    // corner at about 1.41 times.
    const double end = 2.42 * radius;
    EXPECT_NEAR(table.GetDirect()->GetBounds().xMax, end, 1e-9);
    for (int32_t i = 0; i <= 100; ++i) {
        const double r = end * i / 100;
        EXPECT_NEAR(table.GetDirect()->Interpolate(r), r, 1e-9 * radius) << r;
        EXPECT_NEAR(table.GetInverse()->Interpolate(r), r, 1e-9 * radius) << r;
    }
}

TEST(DistortionTable, DirectTableTakesPhotographRadiiToIdealOnesAndKeepsTheReferenceRadius)
{
    const double radius = 1000;
    const Coefficients k{12, -7, 4};
    const CDistortionTable table = Built(k, radius);
    EXPECT_NEAR(table.GetDirect()->Interpolate(radius), radius, 1e-3);
    for (double r : {0.0, 100.0, 500.0, 999.0, 1300.0, 1414.0}) {
        EXPECT_NEAR(table.GetDirect()->Interpolate(r), IdealRadius(k, radius, r), 1e-3) << r;
        // The way back has ten times the tolerance of the direct table, since it adds the error of
        // the inverse table.
        EXPECT_NEAR(table.GetInverse()->Interpolate(IdealRadius(k, radius, r)), r, 1e-2) << r;
    }
    // A positive K1 alone pulls photograph radii inside R inward and pushes those beyond it outward.
    const CDistortionTable barrel = Built({20, 0, 0}, radius);
    EXPECT_LT(barrel.GetDirect()->Interpolate(500), 500);
    EXPECT_GT(barrel.GetDirect()->Interpolate(1300), 1300);
}

TEST(DistortionTable, RadiiComeBackThroughBothTablesOverTheImage)
{
    // The rows run from no distortion to coefficients of 50 in size. With all three at 50 the
    // curve leaves the centre with a slope of only about 0.10, so a small error in the ideal
    // radius grows about tenfold on the way back, hence the wider tolerance. The radii of 37.5 and
    // 3000 show that the tolerance scales with the radius.
    struct Case {
        Coefficients k;
        double radius;
        double tolerance; // in parts of the radius
    } cases[] = {
        {{0, 0, 0}, 1000, kMildDistortionRoundTripTolerance},
        {{10, -5, 3}, 1000, kMildDistortionRoundTripTolerance},
        {{-20, 10, 0}, 37.5, kMildDistortionRoundTripTolerance},
        {{50, 50, 50}, 1000, kDistortionRoundTripTolerance}, // starts at the minimum slope
        {{-50, -50, -50}, 1000, kDistortionRoundTripTolerance},
        {{50, -25, -50}, 3000, kDistortionRoundTripTolerance},
        {{-25, -50, -50}, 600, kDistortionRoundTripTolerance},
    };
    for (const Case& c : cases) {
        const CDistortionTable table = Built(c.k, c.radius);
        const auto direct = table.GetDirect();
        const auto inverse = table.GetInverse();
        ASSERT_TRUE(direct && inverse);
        // Starts below zero so that the ideal radius 0 at the first step counts as an increase.
        // The direct table must rise strictly, or two photograph radii would share one ideal
        // radius and could not be told apart on the way back.
        double previous = -1;
        for (int32_t i = 0; i <= 1000; ++i) {
            const double photograph = std::sqrt(2.0) * c.radius * i / 1000; // up to the image corner
            const double ideal = direct->Interpolate(photograph);
            EXPECT_GT(ideal, previous);
            previous = ideal;
            EXPECT_NEAR(inverse->Interpolate(ideal), photograph, c.tolerance * c.radius)
                << c.k.k1 << " " << c.k.k2 << " " << c.k.k3 << " at " << photograph;
            EXPECT_NEAR(direct->Interpolate(inverse->Interpolate(ideal)), ideal, c.tolerance * c.radius)
                << c.k.k1 << " " << c.k.k2 << " " << c.k.k3 << " at ideal " << ideal;
        }
    }
}

TEST(DistortionTable, BuildFailsWithoutTablesForUnusableArguments)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double radius;
        int32_t samples;
    } cases[] = {{0, 2000}, {-10, 2000}, {nan, 2000}, {infinity, 2000}, {100, 1}, {100, 0}};
    for (const Case& c : cases) {
        CDistortionTable table(5, 0, 0, c.radius);
        EXPECT_FALSE(table.Build(c.samples)) << c.radius << " " << c.samples;
        EXPECT_FALSE(table.GetDirect());
        EXPECT_FALSE(table.GetInverse());
    }
    CDistortionTable tiny(5, 0, 0, 100);
    // Two samples are the smallest number accepted; one or none fails above.
    EXPECT_TRUE(tiny.Build(2));
}

TEST(DistortionTable, CacheSharesEntriesAndDropsTheFirstBuiltForTheSixthPair)
{
    // Radii that no other test uses, so the five entries are all this test's.
    std::vector<CDistortionTable> held;
    // Filling the cache with new pairs pushes out whatever earlier tests left. Holding the tables
    // also keeps their memory in use, so a table built later cannot get the same address and pass
    // for a shared one.
    for (int32_t i = 0; i < kDistortionCacheSize; ++i) held.push_back(GetDistortionTable(3, 2, 1, 1001.5 + i));

    // A hit returns the same tables but does not make the entry younger, which the request for the
    // sixth pair shows.
    const CDistortionTable again = GetDistortionTable(3, 2, 1, 1001.5);
    EXPECT_EQ(again.GetDirect().Get(), held[0].GetDirect().Get());
    EXPECT_EQ(again.GetInverse().Get(), held[0].GetInverse().Get());
    EXPECT_NE(GetDistortionTable(3, 2, 1, 1002.5).GetDirect().Get(), held[0].GetDirect().Get());

    GetDistortionTable(3, 2, 1, 1100); // the sixth: drops the first built, although it was just used
    const CDistortionTable rebuilt = GetDistortionTable(3, 2, 1, 1001.5);
    ASSERT_TRUE(rebuilt.GetDirect());
    EXPECT_NE(rebuilt.GetDirect().Get(), held[0].GetDirect().Get());
    // Tables held elsewhere outlive their entry and still answer.
    EXPECT_NEAR(held[0].GetDirect()->Interpolate(1001.5), 1001.5, 1e-3);

    // Rebuilding the first dropped the second; the third is still shared.
    EXPECT_NE(GetDistortionTable(3, 2, 1, 1003.5).GetDirect().Get(), nullptr);
    // This has to come before the request for 1002.5. That one is a miss, and building it drops
    // the oldest entry, which by then is 1003.5.
    EXPECT_EQ(GetDistortionTable(3, 2, 1, 1003.5).GetDirect().Get(), held[2].GetDirect().Get());
    EXPECT_NE(GetDistortionTable(3, 2, 1, 1002.5).GetDirect().Get(), held[1].GetDirect().Get());
}

TEST(DistortionTable, CacheHandsOutUnusableRadiiWithoutTablesAndKeepsItsEntries)
{
    const CDistortionTable kept = GetDistortionTable(-4, 0, 0, 512);
    for (double radius : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        // Asks for one pair more than the cache holds, each with its own K2. If these took up
        // entries, the pair kept above would be pushed out and the pointer check at the end would
        // fail. A NaN radius also never equals itself, so it could not be found again by
        // comparison.
        for (int32_t i = 0; i < kDistortionCacheSize + 1; ++i) {
            const CDistortionTable none = GetDistortionTable(-4, i, 0, radius);
            EXPECT_FALSE(none.GetDirect());
            EXPECT_FALSE(none.GetInverse());
        }
    }
    EXPECT_EQ(GetDistortionTable(-4, 0, 0, 512).GetDirect().Get(), kept.GetDirect().Get());
}

TEST(DistortionTable, CacheServesSeveralThreadsAtOnce)
{
    constexpr int32_t kThreads = 4;
    constexpr int32_t kRounds = 40;
    std::atomic<int32_t> wrong{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int32_t round = 0; round < kRounds; ++round) {
                // Eight values of K1 compete for five entries, so threads keep building and
                // dropping pairs while others read theirs. In round 0 the four threads ask for K1
                // = 0, 1, 2 and 3.
                const int32_t k1 = (round + t) % 8; // more pairs than the cache holds
                const double radius = 300;
                const CDistortionTable entry = GetDistortionTable(k1, 1, 0, radius);
                // The entry must belong to the pair asked for, and its tables must stay usable
                // even if another thread drops that pair meanwhile. The reference radius maps to
                // itself for any coefficients, so one check serves them all.
                const bool right = entry.Matches(k1, 1, 0, radius) && entry.GetDirect() && entry.GetInverse() &&
                                   std::fabs(entry.GetDirect()->Interpolate(radius) - radius) < 1e-3;
                if (!right) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
