/*
 * Checks the two lens corrections: the radial coefficients with their interpolation tables, and
 * the shift of the optical centre. Both clamp what they are given and tell registered handlers
 * about it, but by different rules: a coefficient is announced when the value passed differs from
 * the stored one, a misalignment on every set. Assign and Reset change values silently, whereas
 * operator= goes through announcements and leaves the target's handlers in place. Table sharing is
 * tested by comparing pointers, so the tests hold on to the tables they compare with.
 */
#include "engine/project/lens/LensDistortion.h"
#include "engine/project/lens/LensMisalignment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vantor;

namespace {

using Codes = std::vector<ELensNotification>;
constexpr ELensNotification kDistortion = ELensNotification::Distortion;
constexpr ELensNotification kMisalignment = ELensNotification::Misalignment;

// Keeps the codes in the order they arrive, so a test can compare the whole sequence and notice an
// extra call as well as a missing one.
class CCodeLog : public ILensNotificationHandler {
public:
    Codes codes;
    void OnLensChanged(ELensNotification code) override { codes.push_back(code); }
};

// The coefficients are set before anyone can register, so building the value is never heard. The
// handlers are not part of what a copy takes along.
CLensDistortion Distortion(int32_t k1, int32_t k2, int32_t k3)
{
    CLensDistortion distortion;
    distortion.SetK1(k1);
    distortion.SetK2(k2);
    distortion.SetK3(k3);
    return distortion;
}

} // namespace

TEST(LensDistortion, CoefficientsAreClampedAndEveryDifferentValueIsAnnounced)
{
    CLensDistortion distortion;
    CCodeLog log;
    distortion.AddHandler(&log);
    EXPECT_TRUE(distortion.IsNull());

    // Pointers to the setter and getter let all three coefficients run through the same steps.
    struct Case {
        void (CLensDistortion::*set)(int32_t);
        int32_t (CLensDistortion::*get)() const;
    } coefficients[] = {{&CLensDistortion::SetK1, &CLensDistortion::GetK1},
                        {&CLensDistortion::SetK2, &CLensDistortion::GetK2},
                        {&CLensDistortion::SetK3, &CLensDistortion::GetK3}};
    for (const Case& c : coefficients) {
        // The steps build on each other: each starts from the value the one before it stored. The
        // comparison uses the raw argument, before clamping, so 80 is announced even when 50 is
        // stored already and stays 50.
        struct Step {
            int32_t value, stored;
            bool announced;
        } steps[] = {
            {0, 0, false},   // unchanged
            {80, 50, true},  // clamped
            {80, 50, true},  // 80 differs from the stored 50: announced again
            {50, 50, false}, // the stored value
            {-70, -50, true},
            {-7, -7, true},
        };
        for (const Step& step : steps) {
            log.codes.clear();
            (distortion.*c.set)(step.value);
            EXPECT_EQ((distortion.*c.get)(), step.stored) << step.value;
            EXPECT_EQ(log.codes, step.announced ? Codes{kDistortion} : Codes{}) << step.value;
        }
    }
    // Each coefficient was left at -7 by the last step.
    EXPECT_FALSE(distortion.IsNull());

    log.codes.clear();
    // The three coefficients go from -7 to 0 here without a single code.
    distortion.Reset();
    EXPECT_TRUE(distortion.IsNull());
    EXPECT_TRUE(log.codes.empty());
}

TEST(LensDistortion, IsEqualComparesAllThreeCoefficients)
{
    const CLensDistortion base = Distortion(1, 2, 3);
    EXPECT_TRUE(base.IsEqual(Distortion(1, 2, 3)));
    // Each of these differs from the base in one coefficient only, so leaving any of the three out
    // of the comparison would fail a line.
    EXPECT_FALSE(base.IsEqual(Distortion(0, 2, 3)));
    EXPECT_FALSE(base.IsEqual(Distortion(1, 0, 3)));
    EXPECT_FALSE(base.IsEqual(Distortion(1, 2, 0)));
}

TEST(LensDistortion, NullDistortionHasNoTables)
{
    CLensDistortion distortion;
    // With all coefficients 0 there is nothing to correct and the result is an empty pointer,
    // which callers must test before use.
    EXPECT_FALSE(distortion.GetDirectInterpolation(500));
    EXPECT_FALSE(distortion.GetInverseInterpolation(500));

    distortion.SetK1(5);
    EXPECT_TRUE(distortion.GetDirectInterpolation(500));
    // Tables for K1 = 5 were handed out just before; going back to 0 must drop them and not return
    // them again.
    distortion.SetK1(0);
    EXPECT_FALSE(distortion.GetDirectInterpolation(500));
    EXPECT_FALSE(distortion.GetInverseInterpolation(500));
}

TEST(LensDistortion, EqualCoefficientsShareTheTablesUntilACoefficientOrTheScaleChanges)
{
    CLensDistortion first = Distortion(9, -3, 2);
    CLensDistortion second = Distortion(9, -3, 2);
    // Both tables stay referenced until the end of the test, so a different pointer later means a
    // different table and not a reused address.
    const auto direct = first.GetDirectInterpolation(640);
    const auto inverse = first.GetInverseInterpolation(640);
    ASSERT_TRUE(direct && inverse);
    EXPECT_NE(direct.Get(), inverse.Get());
    // The second object never built anything itself: equal coefficients and an equal scale lead to
    // the same table.
    EXPECT_EQ(second.GetDirectInterpolation(640).Get(), direct.Get());
    EXPECT_EQ(second.GetInverseInterpolation(640).Get(), inverse.Get());
    EXPECT_EQ(first.GetDirectInterpolation(640).Get(), direct.Get()); // kept

    // The scale is part of what identifies a table, so 641 needs another one even though the
    // coefficients are the same.
    EXPECT_NE(first.GetDirectInterpolation(641).Get(), direct.Get());
    second.SetK3(3);
    EXPECT_NE(second.GetDirectInterpolation(640).Get(), direct.Get());
    // Back at (9, -3, 2) the table of 640 is found again, still held by the local pointer.
    second.SetK3(2);
    EXPECT_EQ(second.GetDirectInterpolation(640).Get(), direct.Get());
}

TEST(LensDistortion, CopiesShareTablesWithoutListenersAndAssignmentAnnouncesEachChange)
{
    CLensDistortion source = Distortion(4, 0, -6);
    const auto direct = source.GetDirectInterpolation(320);
    CCodeLog sourceLog;
    source.AddHandler(&sourceLog);

    CLensDistortion copy(source);
    EXPECT_TRUE(copy.IsEqual(source));
    EXPECT_EQ(copy.GetDirectInterpolation(320).Get(), direct.Get());
    // A change to the copy must not reach the handler of the source, which the copy did not take
    // over.
    copy.SetK2(1);
    EXPECT_TRUE(sourceLog.codes.empty());

    // K1 is equal to the source's 4 already, so the assignment announces just 7 to 0 and 8 to -6:
    // two codes.
    CLensDistortion target = Distortion(4, 7, 8);
    CCodeLog targetLog;
    target.AddHandler(&targetLog);
    target = source; // K2 and K3 change
    EXPECT_EQ(targetLog.codes, (Codes{kDistortion, kDistortion}));
    EXPECT_TRUE(target.IsEqual(source));
    EXPECT_EQ(target.GetDirectInterpolation(320).Get(), direct.Get());

    targetLog.codes.clear();
    target.SetK1(1);
    EXPECT_EQ(targetLog.codes, Codes{kDistortion}); // the target keeps its own listeners
    EXPECT_TRUE(sourceLog.codes.empty());
}

TEST(LensDistortion, AssignTakesTheCoefficientsSilently)
{
    CLensDistortion target = Distortion(1, 1, 1);
    const auto old = target.GetDirectInterpolation(256);
    CCodeLog log;
    target.AddHandler(&log);
    target.Assign(Distortion(-2, 3, 0));
    EXPECT_TRUE(log.codes.empty());
    EXPECT_TRUE(target.IsEqual(Distortion(-2, 3, 0)));
    // A silent change still has to invalidate the tables of the old coefficients.
    EXPECT_NE(target.GetDirectInterpolation(256).Get(), old.Get());
}

TEST(LensMisalignment, ValuesAreClampedAndEverySetIsAnnounced)
{
    CLensMisalignment misalignment;
    CCodeLog log;
    misalignment.AddHandler(&log);
    // The repeated 3 shows that an unchanged value is announced too. The vertical gets the negated
    // value, so each row tests both limits: 12 is stored as 10 and -12 as -10. The last row leaves
    // both at 0 for the check after the loop.
    struct Case {
        int32_t value, stored;
    } cases[] = {{3, 3}, {3, 3}, {12, 10}, {-11, -10}, {0, 0}};
    for (const Case& c : cases) {
        log.codes.clear();
        misalignment.SetHorizontal(c.value);
        misalignment.SetVertical(-c.value);
        EXPECT_EQ(misalignment.GetHorizontal(), c.stored) << c.value;
        EXPECT_EQ(misalignment.GetVertical(), -c.stored) << c.value;
        EXPECT_EQ(log.codes, (Codes{kMisalignment, kMisalignment})) << c.value;
    }
    EXPECT_TRUE(misalignment.IsNull());

    misalignment.SetVertical(4);
    EXPECT_FALSE(misalignment.IsNull());
    log.codes.clear();
    misalignment.Reset();
    EXPECT_TRUE(misalignment.IsNull());
    EXPECT_TRUE(log.codes.empty());
}

TEST(LensMisalignment, OpticalCentreIsTheImageCentreMovedByTheMisalignment)
{
    // The values are percentages of the side they act along, added to half of it. For 10 and -10
    // at 2000 x 1500 that is 1000 + 200 = 1200 and 750 - 150 = 600. Odd sizes keep their half
    // pixel: 101 gives 50.5.
    struct Case {
        int32_t horizontal, vertical, width, height;
        double x, y;
    } cases[] = {
        {0, 0, 2000, 1500, 1000, 750},
        {0, 0, 101, 75, 50.5, 37.5},
        {10, -10, 2000, 1500, 1200, 600},
        {-3, 7, 400, 300, 188, 171},
    };
    for (const Case& c : cases) {
        CLensMisalignment misalignment;
        misalignment.SetHorizontal(c.horizontal);
        misalignment.SetVertical(c.vertical);
        const CDoublePoint centre = misalignment.GetOpticalCentre(c.width, c.height);
        EXPECT_DOUBLE_EQ(centre.x, c.x) << c.horizontal;
        EXPECT_DOUBLE_EQ(centre.y, c.y) << c.vertical;
    }
}

TEST(LensMisalignment, AssignIsSilentAndAssignmentAnnouncesTwice)
{
    CLensMisalignment source;
    source.SetHorizontal(2);
    source.SetVertical(-5);

    CLensMisalignment target;
    CCodeLog log;
    target.AddHandler(&log);
    target.Assign(source);
    EXPECT_TRUE(target.IsEqual(source));
    EXPECT_TRUE(log.codes.empty());

    target = source; // nothing changes, yet both setters announce
    EXPECT_EQ(log.codes, (Codes{kMisalignment, kMisalignment}));

    // The copy starts without the target's handler, so setting its vertical value leaves the log
    // empty.
    CLensMisalignment copy(target);
    EXPECT_TRUE(copy.IsEqual(source));
    log.codes.clear();
    copy.SetVertical(1);
    EXPECT_FALSE(copy.IsEqual(source));
    EXPECT_TRUE(log.codes.empty());
}
