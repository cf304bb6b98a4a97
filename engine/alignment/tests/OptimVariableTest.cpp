/*
 * Checks the variables an optimiser moves, the functors it calls and the context of a run. A plain
 * variable stores its own value, while the others write through to a lens or an image position and
 * read back from it. The costs here ignore the variable list and look at that lens or position, so
 * a search can only succeed if each trial value really arrives there. The bound objects are held
 * by pointer or reference and have to outlive the variables and functors.
 */
#include "engine/alignment/Functor.h"
#include "engine/alignment/Minimizers.h"
#include "engine/alignment/OptimIntVariableWithGetAndSet.h"
#include "engine/alignment/OptimRunContext.h"
#include "engine/alignment/OptimVariable.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/lens/Lens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace Vantor;

namespace {

using CDistortionVariable = COptimIntVariableWithGetAndSet<ILensDistortion>;
using CMisalignmentVariable = COptimIntVariableWithGetAndSet<ILensMisalignment>;

// Records the notifications in the order they arrive. A log is declared after the object it
// listens to and so is destroyed first, which is why the tests remove it before they end.
class CCodeLog : public ILensNotificationHandler {
public:
    void OnLensChanged(ELensNotification code) override { codes.push_back(code); }
    std::vector<ELensNotification> codes;
};

// A variable of the kind the position optimisers build: the value is the position's longitude.
class CLongitudeVariable : public COptimVariable {
public:
    CLongitudeVariable(CImagePosition& position, double step)
        : COptimVariable(EOptimVariableKind::Continuous, 0, 0, 360, step), m_position(position)
    {
    }
    const double& GetValue() override
    {
        // The return type is a reference, so the longitude is copied into the member first.
        // Reading the position on each call also picks up changes made without this variable.
        m_value = m_position.GetCentre().x;
        return m_value;
    }
    // Passes the current latitude back in, so that moving the longitude leaves it alone.
    void SetValue(double value) override { m_position.SetCentre({value, m_position.GetCentre().y}); }

private:
    CImagePosition& m_position;
};

class CCostBase {
public:
    virtual ~CCostBase() = default;
    virtual double GetCost(const COptimVariableList&) { return 1; }
};

class CDerivedCost : public CCostBase {
public:
    double GetCost(const COptimVariableList& variables) override { return 2 + static_cast<double>(variables.size()); }
};

class CLensCost {
public:
    explicit CLensCost(CLens& lens) : m_lens(lens) {}
    // Highest for K1 = 7 and a horizontal misalignment of -3.
    double GetCost(const COptimVariableList&)
    {
        // Reads the coefficients from the lens at each call. The highest cost is 0, and each unit
        // away from 7 or -3 lowers it by the square of the distance.
        const double k1 = m_lens.GetDistortion().GetK1();
        const double horizontal = m_lens.GetMisalignment().GetHorizontal();
        return -(k1 - 7) * (k1 - 7) - (horizontal + 3) * (horizontal + 3);
    }

private:
    CLens& m_lens;
};

} // namespace

TEST(OptimVariable, PlainVariableStoresWhatItIsGiven)
{
    COptimVariable variable(EOptimVariableKind::Continuous, 0, -90, 90, 2);
    EXPECT_EQ(variable.GetValue(), 0);
    EXPECT_EQ(variable.GetMin(), -90);
    EXPECT_EQ(variable.GetMax(), 90);
    EXPECT_EQ(variable.GetStep(), 2);
    EXPECT_EQ(variable.GetKind(), EOptimVariableKind::Continuous);
    EXPECT_TRUE(variable.IsValid());
    EXPECT_STREQ(variable.GetName(), "");

    variable.SetName("Rot");
    variable.SetValue(120); // outside the bounds: stored unchanged
    variable.SetMin(-1);
    // Narrowing the bounds to -1..1 does not pull the stored 120 inside them; keeping values in
    // range is left to the caller.
    variable.SetMax(1);
    variable.SetStep(0);
    EXPECT_STREQ(variable.GetName(), "Rot");
    EXPECT_EQ(variable.GetValue(), 120);
    EXPECT_EQ(variable.GetMin(), -1);
    EXPECT_EQ(variable.GetMax(), 1);
    EXPECT_EQ(variable.GetStep(), 0);
}

TEST(OptimIntVariableWithGetAndSet, WritesTheNearestIntegerIntoTheLens)
{
    CLens lens;
    CCodeLog log;
    lens.AddHandler(&log);
    auto k2 = MakeCounted<CDistortionVariable>("K2", &lens.GetDistortion(), &ILensDistortion::GetK2,
                                               &ILensDistortion::SetK2, 0, -50, 50);
    EXPECT_EQ(k2->GetKind(), EOptimVariableKind::Integer);
    EXPECT_EQ(k2->GetStep(), 1);
    EXPECT_STREQ(k2->GetName(), "K2");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        // Halves round upwards, as in floor(value + 0.5): 2.5 gives 3 and -2.5 gives -2, while
        // -2.51 gives -3. The order of the rows matters: NaN is expected to leave 50 because the
        // row before it stored 50.
        double value;
        int32_t stored; // what the lens holds and the variable reports afterwards
    } cases[] = {
        {2.5, 3}, {-2.5, -2}, {2.49, 2}, {-2.51, -3},
        {80, 50},     // the lens keeps its coefficients within -50..50
        {nan, 50},    // ignored
        {1e300, 50},  // beyond any integer: the largest
        {-1e300, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        k2->SetValue(c.value);
        EXPECT_EQ(lens.GetDistortion().GetK2(), c.stored);
        // The variable reports what the lens kept, not what was asked for: after 80 it says 50.
        EXPECT_EQ(k2->GetValue(), c.stored);
    }
    EXPECT_FALSE(log.codes.empty());
    EXPECT_EQ(log.codes.front(), ELensNotification::Distortion);
    lens.RemoveHandler(&log);
}

TEST(OptimIntVariableWithGetAndSet, SearchMovesTheLensItself)
{
    // Declared before the variables, which point into its distortion and misalignment parts, so it
    // is destroyed after them.
    CLens lens;
    COptimVariableList variables{
        MakeCounted<CDistortionVariable>("K1", &lens.GetDistortion(), &ILensDistortion::GetK1,
                                         &ILensDistortion::SetK1, 0, -50, 50),
        MakeCounted<CMisalignmentVariable>("HC", &lens.GetMisalignment(), &ILensMisalignment::GetHorizontal,
                                           &ILensMisalignment::SetHorizontal, 0, -10, 10),
    };
    CLensCost lensCost(lens);
    // Binds the object and its member function into the single Call the search expects. It only
    // points to lensCost, which must stay alive during the search.
    CFunctor<double, const COptimVariableList&, CLensCost> cost(&lensCost, &CLensCost::GetCost);
    uint32_t maxIterations = 250;
    uint32_t iterations = 0;

    const double best =
        MinimizeByBracketedLineSearches(cost, kMaximize, maxIterations, iterations, variables, nullptr);

    // Exact equality works because both variables hold integers and the optimum (7, -3) is one of
    // their points.
    EXPECT_EQ(best, 0);
    EXPECT_EQ(lens.GetDistortion().GetK1(), 7);
    EXPECT_EQ(lens.GetMisalignment().GetHorizontal(), -3);
    EXPECT_EQ(iterations, 7u); // one step per iteration, then one without a move
}

TEST(OptimVariable, SearchMovesTheImagePositionItself)
{
    CImagePosition position(6);
    position.SetCentre({10, 20});
    CCodeLog log;
    position.AddHandler(&log);
    // The base value of 0 plays no part: the variable reads the position, so the search starts at
    // longitude 10.
    COptimVariableList variables{MakeCounted<CLongitudeVariable>(position, 1)};
    struct CTarget : IOptimCostFunctor {
        CImagePosition* position;
        double Call(const COptimVariableList&) override
        {
            const double away = position->GetCentre().x - 123.25;
            return away * away;
        }
    } cost;
    // The pointer has no initial value and must be set before the search makes its first call.
    cost.position = &position;
    uint32_t maxPasses = 1000;
    // Goes in as the minimum number of passes and comes out as the number done.
    uint32_t passes = 0;

    // From 10 the search needs 113 full steps to reach 123, well within the 1000 moves allowed.
    // The remaining 0.25 takes two of the five halvings: with step 0.5, 123.5 is no nearer than
    // 123, and with step 0.25 the target is hit. All these values are exact in binary, so the
    // result can be compared with EXPECT_EQ.
    MinimizeByPatternSearch(cost, kMinimize, maxPasses, passes, variables, nullptr, 1000, 5);

    EXPECT_EQ(position.GetCentre().x, 123.25);
    EXPECT_EQ(position.GetCentre().y, 20);
    ASSERT_FALSE(log.codes.empty());
    EXPECT_EQ(log.codes.back(), ELensNotification::Centre);
    position.RemoveHandler(&log);
}

TEST(Functor, CallsTheMostDerivedOverrideOfTheBoundMember)
{
    CDerivedCost derived;
    CCostBase& base = derived;
    // Bound through the base pointer and the base's member, yet the call must still dispatch
    // virtually: 2 + 3 variables = 5, where the base would return 1.
    CFunctor<double, const COptimVariableList&, CCostBase> functor(&base, &CCostBase::GetCost);
    IFunctor<double, const COptimVariableList&>& callable = functor;
    // Three empty entries are enough, since the cost only asks for the size and does not touch the
    // elements.
    const COptimVariableList variables(3);
    EXPECT_EQ(callable.Call(variables), 5);

    struct CCounter {
        int calls = 0;
        void Count(int by) { calls += by; }
    } counter;
    // The variant for members without a result. The count lives in the bound object, so two calls
    // add up to 4 + 1 = 5.
    CFunctorNoRet<int, CCounter> noResult(&counter, &CCounter::Count);
    noResult.Call(4);
    noResult.Call(1);
    EXPECT_EQ(counter.calls, 5);
}

TEST(OptimRunContext, EachRunKeepsItsOwnCommonRollAndTilt)
{
    auto first = MakeCounted<COptimRunContext>();
    auto second = MakeCounted<COptimRunContext>();
    EXPECT_EQ(first->GetCommonRoll(), 0);
    EXPECT_EQ(first->GetCommonTilt(), 0);
    first->SetCommonRoll(5);
    first->SetCommonTilt(60);
    second->SetCommonRoll(-3);
    EXPECT_EQ(first->GetCommonRoll(), 5);
    EXPECT_EQ(first->GetCommonTilt(), 60);
    EXPECT_EQ(second->GetCommonRoll(), -3);
    // Still 0 although the first context was set to 60, so the values belong to each context and
    // are not shared between runs.
    EXPECT_EQ(second->GetCommonTilt(), 0);
}
