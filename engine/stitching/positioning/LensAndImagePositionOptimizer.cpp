/*
 * Holds the candidate list, the local search and the search limits that the four phases share, and
 * runs those phases in order. A phase sets up variable lists and ranges, and a grid walk then
 * calls LocalOptimize at its points; each result goes to AddSolution, which keeps a short list
 * sorted by cost. The next phase takes that list as its seeds. State travels between phases in the
 * variables themselves, so a solution must be applied before anything that reads the lens type or
 * K2, and AddSolution stores the present state rather than one passed to it.
 */
#include "engine/stitching/positioning/LensAndImagePositionOptimizer.h"

#include "engine/alignment/Functor.h"
#include "engine/alignment/Minimizers.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/project/Flag.h"
#include "engine/project/FlagSet.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/warps/Warp.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionImageInfo.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Vantor::Execution {

namespace {

constexpr int32_t kMessageOptimizingPositions = 10124;
// Candidates whose costs lie this close are compared value by value.
constexpr double kSameCost = 0.01;
// Phase 4 searches at least this many passes.
constexpr uint32_t kFinalMinimumPasses = 1000;

using CEvaluateFunctor = CFunctor<double, const COptimVariableList&, CFlagsOptimizer>;

// The summed distances of the points from their centroid; 0 without points.
double SpreadAroundCentroid(const std::vector<CDoublePoint>& points)
{
    // Without this return the centroid below would be a division by zero. For the points (0,0) and
    // (6,8) the centroid is (3,4), each point lies 5 away, and the result is 10.
    if (points.empty()) return 0;
    CDoublePoint centroid{0, 0};
    for (const CDoublePoint& point : points) {
        centroid.x += point.x;
        centroid.y += point.y;
    }
    centroid.x /= double(points.size());
    centroid.y /= double(points.size());
    double sum = 0;
    for (const CDoublePoint& point : points) sum += std::hypot(point.x - centroid.x, point.y - centroid.y);
    return sum;
}

std::vector<CDoublePoint> PositioningEnds(const FlagLocationList& locations)
{
    std::vector<CDoublePoint> points;
    for (const CFlagLocationRef& ref : locations)
        if (ref.flag && ref.location && ref.flag->GetKind() == kFlagKindPositioning)
            points.push_back(ref.location->GetPosition());
    return points;
}

} // namespace

double ComputeFlagSpread(CContext& context, CImageInfo& first, CImageInfo& second)
{
    FlagLocationList inFirst;
    FlagLocationList inSecond;
    context.GetProject().GetFlags().GetCommonFlags(first.GetImageSerial(), second.GetImageSerial(), inFirst, inSecond);
    if (inFirst.empty()) return 0;
    // Flags of other kinds are filtered out, so two images can share flags and still get a spread
    // of 0.
    return SpreadAroundCentroid(PositioningEnds(inFirst)) + SpreadAroundCentroid(PositioningEnds(inSecond));
}

CLensAndImagePositionOptimizer::CLensAndImagePositionOptimizer(CContext& context, uint32_t flags)
    : CImagePositionOptimizer(context, flags),
      m_bothTypes((flags & kOptimizeBothLensTypes) != 0),
      m_k2Selected((flags & kOptimizeK2) != 0),
      m_misalignmentSelected((flags & kOptimizeMisalignment) != 0),
      m_focalSelected((flags & kOptimizeFocal) != 0),
      m_bestRectilinearCost(DBL_MAX),
      m_bestFisheyeCost(DBL_MAX)
{
    IWarp* warp = context.GetWarp();
    m_lens = warp ? warp->GetLens() : nullptr;
    // A warp without a lens: the lens variables then change a lens nothing maps through.
    if (!m_lens) m_lens = MakeCounted<CLens>();
    CLens& lens = *m_lens;

    lens.SetUnchanged(false);
    m_lensType = MakeCounted<COptimLensTypeVariable>(lens);
    lens.SetUnchanged(false);
    m_k2 = MakeCounted<CK2Variable>("K2", static_cast<ILensDistortion*>(&lens.GetDistortion()), &ILensDistortion::GetK2,
                                    &ILensDistortion::SetK2, 0, -kDistortionCoefficientLimit,
                                    kDistortionCoefficientLimit);
    lens.SetUnchanged(false);
    m_horizontalCentre = MakeCounted<CMisalignmentVariable>(
        "HC", static_cast<ILensMisalignment*>(&lens.GetMisalignment()), &ILensMisalignment::GetHorizontal,
        &ILensMisalignment::SetHorizontal, 0, -kMisalignmentLimit, kMisalignmentLimit);
    lens.SetUnchanged(false);
    m_verticalCentre = MakeCounted<CMisalignmentVariable>(
        "VC", static_cast<ILensMisalignment*>(&lens.GetMisalignment()), &ILensMisalignment::GetVertical,
        &ILensMisalignment::SetVertical, 0, -kMisalignmentLimit, kMisalignmentLimit);
    m_focal = MakeCounted<COptimLensFocalVariable>(lens, 11, 11, 200, 0.1);

    const COptimVariableList lensVariables{m_lensType, m_focal, m_k2, m_horizontalCentre, m_verticalCentre};
    // The lens variables go in front of those the base constructor added, so a snapshot covers
    // lens and positions together. This has to be complete before the first snapshot is taken.
    m_variables.insert(m_variables.begin(), lensVariables.begin(), lensVariables.end());
    Trace("\n in constructor");
}

bool CLensAndImagePositionOptimizer::IsStopping() const { return m_context->GetProject().IsTerminated(); }

bool CLensAndImagePositionOptimizer::AddSolution(double cost)
{
    // The list is never held to fewer than one entry, so the first candidate is always taken.
    const size_t limit = std::max<uint32_t>(m_maxSolutions, 1);
    // The list is sorted, so its last entry is the costliest. A full list takes only a strictly
    // cheaper candidate; an equal cost is turned away.
    if (!m_solutions.empty() && m_solutions.size() >= limit && !(cost < m_solutions.back().cost)) return false;

    COptimSolution snapshot;
    CaptureSolution(snapshot);
    snapshot.cost = cost;

    auto insertAt = m_solutions.end();
    for (auto it = m_solutions.begin(); it != m_solutions.end(); ++it) {
        // Both tests must hold: a cost of 10.004 beside 10.000 is dropped only if the values are
        // alike too. The entry already held wins even when the new one is slightly cheaper, which
        // keeps the few places for different solutions.
        if (std::fabs(it->cost - cost) < kSameCost && it->IsAlike(snapshot)) return false;
        // The place is before the first dearer entry, so equal costs stay in order of arrival: 5
        // added to 3, 5, 8 goes just before the 8.
        if (insertAt == m_solutions.end() && it->cost > cost) insertAt = it;
    }
    m_solutions.insert(insertAt, std::move(snapshot));

    // The lens still has the type of the snapshot just taken. These two minima outlive the list's
    // entries, and phase 2 compares them to decide whether one lens type can be dropped.
    const double type = m_lensType->GetValue();
    if (type == 0)
        m_bestRectilinearCost = std::min(m_bestRectilinearCost, cost);
    else if (type == 1)
        m_bestFisheyeCost = std::min(m_bestFisheyeCost, cost);

    // The entry removed is the former costliest, not the new one, since a full list admits only
    // costs below its last.
    if (m_solutions.size() > limit) m_solutions.pop_back();
    return true;
}

uint32_t CLensAndImagePositionOptimizer::KeepSolutionsOfType(double lensType)
{
    std::vector<COptimSolution> kept;
    for (COptimSolution& solution : m_solutions) {
        // Reading the type means applying the solution, so after this call the lens and positions
        // hold the last candidate examined, kept or not. The survivors keep their order by cost,
        // and none may be left.
        ApplySolution(solution);
        if (m_lensType->GetValue() == lensType) kept.push_back(std::move(solution));
    }
    m_solutions = std::move(kept);
    return static_cast<uint32_t>(m_solutions.size());
}

// Sets the coarse steps and wide ranges of the early phases. It also overwrites the focal length,
// so a caller working from a solution has to apply that solution again afterwards.
void CLensAndImagePositionOptimizer::SetupRectilinear()
{
    m_lensType->SetValue(0);
    m_k2->SetStep(4);
    m_k2->SetMin(-48);
    m_k2->SetMax(48);
    m_commonTilt->SetStep(1);
    m_commonRoll->SetStep(1);
    m_focal->SetStep(1);
    m_focal->SetMin(11);
    m_focal->SetMax(120);
    for (const auto& centre : {m_horizontalCentre, m_verticalCentre}) {
        centre->SetStep(2);
        centre->SetMin(-8);
        centre->SetMax(8);
    }
    for (const auto& tilt : m_tiltList) tilt->SetStep(1);
    for (const auto& roll : m_rollList) roll->SetStep(1);
    // The start lies just above the lower bound, at 11.000000001, so that rounding cannot put it
    // outside the range and have the search refused.
    m_focal->SetValue(m_focal->GetMin() + 1e-9);
}

void CLensAndImagePositionOptimizer::SetupFisheye()
{
    // The shared steps come from the rectilinear setup, so it must run first; the lines after it
    // then replace the lens type, K2 and focal settings. K2 narrows from 48 either side in steps
    // of 4 to 12 either side in steps of 2.
    SetupRectilinear();
    m_lensType->SetValue(1);
    m_k2->SetStep(2);
    m_k2->SetMin(-12);
    m_k2->SetMax(12);
    m_focal->SetMin(13);
    m_focal->SetMax(28);
    m_focal->SetValue(m_focal->GetMin() + 1e-9);
}

void CLensAndImagePositionOptimizer::ResetAttitudes(bool tilts, bool rolls)
{
    if (tilts) {
        m_commonTilt->SetValue(0);
        for (const auto& tilt : m_tiltList) tilt->SetValue(0);
    }
    if (rolls) {
        m_commonRoll->SetValue(0);
        for (const auto& roll : m_rollList) roll->SetValue(0);
    }
}

double CLensAndImagePositionOptimizer::LocalOptimize(uint32_t maxPasses, IProgressNotifier* notifier, int32_t mode)
{
    // On input this is the least number of passes, on return the number done. Phase 4 asks for
    // 1000, the same figure RunPhase4 passes as its maximum.
    uint32_t passes = m_phase == 4 ? kFinalMinimumPasses : 0;
    if (IsStopping()) return DBL_MAX;

    CEvaluateFunctor cost(this, &CFlagsOptimizer::Evaluate);
    double result = DBL_MAX;
    if (mode == 1) {
        if (m_phase == 1) {
            Trace("\n >>>Phase1 before resetting");
            // Each phase 1 grid point starts from a level attitude, so its result does not hang on
            // the point before it; the focal length is not reset and carries over. Rolls are
            // cleared under the same condition that puts them in the local list. Phase 2 skips
            // this and goes on from the values it finds.
            ResetAttitudes(true, m_k2Selected || m_misalignmentSelected);
            if (m_misalignmentSelected) {
                m_horizontalCentre->SetValue(0);
                m_verticalCentre->SetValue(0);
            }
        } else {
            Trace("\n >>>scan values Phase 2");
        }
        Trace("\n >>>Phase 1 (initial optimization values)");
        result = MinimizeByPatternSearch(cost, kMinimize, maxPasses, passes, m_firstLocalList, notifier, 1000, 2);
    } else {
        Trace("\n >>>scan values Phase %i", m_phase);
        result = MinimizeByPatternSearch(cost, kMinimize, maxPasses, passes, m_secondLocalList, notifier, 1000, 3);
    }
    m_passesDone = passes;
    // A refused search changed nothing: there is no candidate to keep.
    if (result == DBL_MAX) return result;
    // The search leaves the variables at its best point but the images where its last probe put
    // them: place them for the best point, so that the snapshot agrees with its cost.
    UpdateImagePositions(0);
    m_bestCost = result;
    if (AddSolution(result))
        Trace("\n >>>Phase %i (one of best solutions)  d=%g, iter=%i", m_phase, result, int(passes));
    return result;
}

// The grid sets the scanned variables itself, so its argument is not needed. The short limit of 20
// passes keeps a whole grid affordable, and progress is reported by the grid, not by these
// searches.
void CLensAndImagePositionOptimizer::ScanPointPhase12(const COptimVariableList&) { LocalOptimize(20, nullptr, 1); }

void CLensAndImagePositionOptimizer::ScanPointPhase3(const COptimVariableList&) { LocalOptimize(35, nullptr, 0); }

std::vector<COptimSolution> CLensAndImagePositionOptimizer::TakeSeeds()
{
    std::vector<COptimSolution> seeds = std::move(m_solutions);
    // A moved-from vector has no promised content; clearing it makes sure the next candidates
    // compete only with each other.
    m_solutions.clear();
    return seeds;
}

void CLensAndImagePositionOptimizer::SetFocalBounds()
{
    // The bounds depend on the lens type, so the solution must be applied first. A rectilinear
    // focal length held at 120 by the setup may now grow to 200.
    const bool rectilinear = m_lensType->GetValue() == 0;
    m_focal->SetMin(rectilinear ? 11 : 13);
    m_focal->SetMax(rectilinear ? 200 : 28);
}

void CLensAndImagePositionOptimizer::SetK2Range(double halfWidth)
{
    // The range is centred on the present K2, so the seed must be applied before this call. The
    // extra 1e-9 keeps rounding from losing the end values: K2 8 with half width 3 still reaches 5
    // and 11.
    const double k2 = m_k2->GetValue();
    m_k2->SetMin(std::max<double>(-kDistortionCoefficientLimit, k2 - halfWidth - 1e-9));
    m_k2->SetMax(std::min<double>(kDistortionCoefficientLimit, k2 + halfWidth + 1e-9));
}

void CLensAndImagePositionOptimizer::SelectScanWindow()
{
    // A short row is used whole; the return also guarantees that junctions 1 and 2 exist for the
    // code below.
    if (m_count <= 3) {
        SetWindow(0, m_count);
        return;
    }
    // spreads[i]: the junction of images i - 1 and i.
    std::vector<double> spreads(m_count, 0);
    for (uint32_t i = 1; i < m_count; ++i) spreads[i] = ComputeFlagSpread(*m_context, *m_images[i - 1], *m_images[i]);
    uint32_t start = 0;
    double best = spreads[1] + spreads[2];
    // A window starting at s holds images s to s + 2 and junctions s + 1 and s + 2. Five images
    // with junction spreads 10, 5, 20, 8 give sums 15, 25 and 28, so the window starts at image 2;
    // on a tie the earliest start stays.
    for (uint32_t s = 1; s + 3 <= m_count; ++s) {
        const double sum = spreads[s + 1] + spreads[s + 2];
        if (sum > best) {
            best = sum;
            start = s;
        }
    }
    SetWindow(start, 3);
}

void CLensAndImagePositionOptimizer::Run(IProgressNotifier* notifier)
{
    CFractionalProgressNotifier phase1(notifier, 0, 0.1);
    CFractionalProgressNotifier phase2(notifier, 0.1, 0.6);
    CFractionalProgressNotifier phase3(notifier, 0.6, 0.9);
    CFractionalProgressNotifier phase4(notifier, 0.9, 1);
    if (notifier)
        if (CProgressNotifier* progress = m_context->GetProgress()) progress->RestartById(kMessageOptimizingPositions);

    SelectScanWindow();
    RunPhase1(&phase1);
    if (IsStopping()) return;
    RunPhase2(&phase2);
    if (IsStopping()) return;
    // The first two phases judged candidates on the scan window only; from here the cost covers
    // the whole row.
    SetWindow(0, m_count);
    RunPhase3(&phase3);
    if (IsStopping()) return;
    RunPhase4(&phase4);
    // The list is empty when every final search was refused, and there is then nothing to apply.
    if (IsStopping() || m_solutions.empty()) return;

    const COptimSolution best = m_solutions.front();
    // Phase 4 ends with that solution's search, which left the images placed for it.
    ApplySolution(best);
    Trace("\nBest Solution  (d=%g, real d=%g)", best.cost, GetCost(1.0));
}

} // namespace Vantor::Execution
