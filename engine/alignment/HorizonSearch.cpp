/*
 * Finds the turn of a panorama that minimises a levelling or a roll cost. Each FindHorizonRotation
 * binds its context's GetCost to a functor and scales the tie-break to that cost, then hands both
 * to Search. Search creates the two angle variables inside the context, scans the grid, gives up
 * on a flat cost and otherwise refines in windows that follow the minimum. The optimisers move the
 * variables, and GetCost reads the same objects through the context, so the variables carry the
 * state between the stages.
 */
#include "engine/alignment/HorizonSearch.h"

#include "engine/alignment/Functor.h"
#include "engine/alignment/Minimizers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vantor::Execution {
namespace {

constexpr double kRange = 90;
// Two angles are scanned, so halving this step makes the grid scan about four times as expensive.
constexpr double kGridStep = 2;
constexpr double kPatternStep = 0.1;
constexpr uint32_t kPatternPasses = 50;
constexpr uint32_t kPatternMoves = 50;
constexpr uint32_t kPatternHalvings = 5;
// Each window can move an angle by at most kGridStep, so 20 windows reach up to 40 degrees from
// the grid's best point.
constexpr int kMostWindows = 20;
// Relative weight of Rot² that decides between turns of equal cost; far below anything a real
// difference in cost amounts to.
constexpr double kTieBreakWeight = 1e-9;
// A grid whose costs spread by no more than this fraction of the largest carries no information.
constexpr double kFlatSpread = 1e-6;

// The cost as the searches see it, recording the range of the plain cost while asked to.
class CSearchCost : public IOptimCostFunctor {
public:
    CSearchCost(IOptimCostFunctor& cost, IOptimVariable& rot, double tieBreak)
        : m_cost(cost), m_rot(rot), m_tieBreak(tieBreak)
    {
    }

    double Call(const COptimVariableList& variables) override
    {
        const double cost = m_cost.Call(variables);
        // Only the plain cost is recorded. The tie-break varies with Rot and could make a flat
        // cost look as if it carried information.
        if (m_recording) {
            m_lowest = std::min(m_lowest, cost);
            m_highest = std::max(m_highest, cost);
        }
        const double rot = m_rot.GetValue();
        return cost + m_tieBreak * rot * rot;
    }

    void StopRecording() { m_recording = false; }
    bool IsFlat() const
    {
        if (!(m_lowest <= m_highest)) return true; // nothing finite was seen
        // With a highest cost of 1000, a spread of up to 0.001 counts as flat. Comparing with <=
        // also makes a cost of 0 everywhere flat.
        return m_highest - m_lowest <= kFlatSpread * std::max(std::fabs(m_highest), std::fabs(m_lowest));
    }

private:
    IOptimCostFunctor& m_cost;
    IOptimVariable& m_rot;
    double m_tieBreak;
    bool m_recording = true;
    double m_lowest = std::numeric_limits<double>::infinity();
    double m_highest = -std::numeric_limits<double>::infinity();
};

CSmartPtr<IOptimVariable> MakeAngle(const char* name)
{
    auto variable = MakeCounted<COptimVariable>(EOptimVariableKind::Continuous, 0, -kRange, kRange, kGridStep);
    variable->SetName(name);
    return CSmartPtr<IOptimVariable>(variable.Get());
}

// Centres the window on the current value and clips it to the whole range: 89 gives 87 to 90.
void Narrow(IOptimVariable& variable)
{
    const double value = variable.GetValue();
    variable.SetMin(std::max(value - kGridStep, -kRange));
    variable.SetMax(std::min(value + kGridStep, kRange));
    variable.SetStep(kPatternStep);
}

// At an edge of the window that is not an edge of the whole range.
bool EndsOnInnerEdge(IOptimVariable& variable)
{
    const double value = variable.GetValue();
    // Half a step of tolerance lets a value that stops just short of the limit count as on the
    // edge: with a step of 0.1 and a maximum of 14, 13.97 does.
    const double margin = variable.GetStep() / 2;
    // A limit at -90 or 90 is excluded because the window cannot move beyond it, and another pass
    // would search the same window.
    return (value - variable.GetMin() < margin && variable.GetMin() > -kRange) ||
           (variable.GetMax() - value < margin && variable.GetMax() < kRange);
}

size_t CountRecords(const CHorizonCostContext& costContext)
{
    size_t count = 0;
    for (const auto& row : costContext.rows) count += row.size();
    return count;
}

EHorizonSearchResult Search(CHorizonCostContext& costContext, IOptimCostFunctor& cost, double tieBreak,
                            size_t referenceRow, CTransformMatrix& turn)
{
    turn = IdentityTransform();
    // The context must hold the variables before the first evaluation, since GetCost ignores its
    // argument and dereferences these pointers. The list below shares the same objects.
    costContext.rot = MakeAngle("Rot");
    costContext.pan = MakeAngle("Pan");
    const COptimVariableList variables{costContext.rot, costContext.pan};

    CSearchCost searchCost(cost, *costContext.rot, tieBreak);
    // Leaves the best grid point in the variables, which is where Narrow picks it up.
    MinimizeByGridScan(searchCost, kMinimize, variables, nullptr);
    searchCost.StopRecording();
    // The turn is still the identity here, although Rot and Pan hold the grid's best point.
    if (searchCost.IsFlat()) return EHorizonSearchResult::Flat;

    // The grid's best point may lie more than a grid step from the best turn (a long narrow valley
    // of the cost): while the pattern search ends on an edge of its window, the window follows.
    for (int window = 0; window < kMostWindows; ++window) {
        Narrow(*costContext.rot);
        Narrow(*costContext.pan);
        // Set inside the loop so that every window starts with the full number of passes.
        uint32_t maxPasses = kPatternPasses;
        uint32_t passes = 0;
        MinimizeByPatternSearch(searchCost, kMinimize, maxPasses, passes, variables, nullptr, kPatternMoves,
                                kPatternHalvings);
        if (!EndsOnInnerEdge(*costContext.rot) && !EndsOnInnerEdge(*costContext.pan)) break;
    }
    // Both at calls throw std::out_of_range if the reference row is missing or empty, but only
    // after the search has run.
    turn = BuildFinalHorizonRotation(costContext.pan->GetValue(), costContext.rot->GetValue(),
                                     costContext.rows.at(referenceRow).at(0));
    return EHorizonSearchResult::Turned;
}

} // namespace

CTransformMatrix IdentityTransform()
{
    CTransformMatrix m;
    // Only the diagonal is written; the other elements must be zero from the default constructor.
    for (int i = 0; i < 4; ++i) m.At(i, i) = 1.0f;
    return m;
}

CTransformMatrix CHorizonCostContext::GetCurrentRotation() const
{
    return BuildHorizonRotation(pan->GetValue(), rot->GetValue());
}

double CAlignHorizontallyInfo::GetCost(const COptimVariableList&)
{
    const CTransformMatrix turn = GetCurrentRotation();
    std::vector<float> heights;
    double cost = 0;
    for (const auto& row : rows) {
        // An empty row would divide by zero in the mean.
        if (row.empty()) continue;
        heights.clear();
        double sum = 0;
        for (const CHorizonImageRecord& record : row) {
            heights.push_back(CTransformMatrix::Transform(turn, record.vector).z);
            sum += heights.back();
        }
        const double mean = sum / static_cast<double>(row.size());
        // Heights of 1, 2 and 3 have mean 2 and add 2 to the cost. Each row has its own mean, so
        // rows may lie at different heights, and a single-image row adds nothing.
        for (const float height : heights) cost += (height - mean) * (height - mean);
    }
    return cost;
}

double CMinimizeRoll::GetCost(const COptimVariableList&)
{
    const CTransformMatrix turn = GetCurrentRotation();
    double cost = 0;
    for (const auto& row : rows) {
        for (const CHorizonImageRecord& record : row) {
            const double roll = GetRollAfterRotation(record.roll, record.vector, turn);
            // Squaring keeps opposite rolls from cancelling: -3 and 3 add 18.
            cost += roll * roll;
        }
    }
    return cost;
}

EHorizonSearchResult FindHorizonRotation(CAlignHorizontallyInfo& costContext, size_t referenceRow,
                                         CTransformMatrix& turn)
{
    // The heights scale with the radius: so does the tie-break.
    double squaredRadius = 0;
    for (const auto& row : costContext.rows) {
        for (const CHorizonImageRecord& record : row) {
            const CHomogeneousVector& v = record.vector;
            // The largest radius sets the scale, and the products are formed in double to keep the
            // precision.
            squaredRadius = std::max(squaredRadius, double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
        }
    }
    CFunctor<double, const COptimVariableList&, CAlignHorizontallyInfo> cost(&costContext,
                                                                            &CAlignHorizontallyInfo::GetCost);
    // A radius of 1000 and 10 records give a weight of 0.01, so a Rot of 10 degrees adds 1 to the
    // cost.
    const double tieBreak = kTieBreakWeight * squaredRadius * static_cast<double>(CountRecords(costContext));
    return Search(costContext, cost, tieBreak, referenceRow, turn);
}

EHorizonSearchResult FindHorizonRotation(CMinimizeRoll& costContext, size_t referenceRow, CTransformMatrix& turn)
{
    CFunctor<double, const COptimVariableList&, CMinimizeRoll> cost(&costContext, &CMinimizeRoll::GetCost);
    // Rolls are angles and do not grow with the radius, so only the number of records scales this
    // weight.
    const double tieBreak = kTieBreakWeight * static_cast<double>(CountRecords(costContext));
    return Search(costContext, cost, tieBreak, referenceRow, turn);
}

} // namespace Vantor::Execution
