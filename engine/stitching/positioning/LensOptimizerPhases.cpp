// The four phases of CLensAndImagePositionOptimizer: coarse K2 scan, scan around the candidates,
// refinement on all images, final polish.
#include "engine/alignment/Functor.h"
#include "engine/alignment/Minimizers.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/positioning/LensAndImagePositionOptimizer.h"

#include <algorithm>

namespace Vantor::Execution {

namespace {
using CScanPoint = CFunctorNoRet<const COptimVariableList&, CLensAndImagePositionOptimizer>;
}

// Builds the first rough candidates. Focal length and common tilt are searched here and in phase 2
// even when the flags did not select them; phase 3 puts an unselected tilt back to 0.
void CLensAndImagePositionOptimizer::RunPhase1(IProgressNotifier* notifier)
{
    m_phase = 1;
    const bool attitudeScan = m_k2Selected || m_misalignmentSelected;
    m_scanList.clear();
    if (m_k2Selected) m_scanList.push_back(m_k2);
    m_firstLocalList = {m_focal, m_commonTilt};
    // Phase 2 does not set this link again, so it runs with the choice made here.
    m_context->SetTiltLatitudeLink(attitudeScan);
    if (attitudeScan)
        for (const auto& roll : m_rollList) m_firstLocalList.push_back(roll);
    if (m_misalignmentSelected) {
        m_firstLocalList.push_back(m_horizontalCentre);
        m_firstLocalList.push_back(m_verticalCentre);
    }

    CScanPoint scanPoint(this, &CLensAndImagePositionOptimizer::ScanPointPhase12);
    if (m_bothTypes) {
        CFractionalProgressNotifier rectilinear(notifier, 0, 0.75);
        CFractionalProgressNotifier fisheye(notifier, 0.75, 1);
        m_maxSolutions = 2;
        SetupRectilinear();
        EnumerateGrid(scanPoint, m_scanList, &rectilinear);
        if (IsStopping()) return;
        // Raising the limit from 2 to 4 gives the fisheye scan two places of its own. With
        // rectilinear costs 3 and 5 held, fisheye costs of 8 and 9 are still kept, where a limit
        // of 2 would refuse both.
        m_maxSolutions = 4;
        SetupFisheye();
        EnumerateGrid(scanPoint, m_scanList, &fisheye);
    } else {
        m_maxSolutions = 2;
        // With a single type the lens keeps the one it came with, and only the matching ranges are
        // set.
        if (m_lensType->GetValue() == 0)
            SetupRectilinear();
        else
            SetupFisheye();
        EnumerateGrid(scanPoint, m_scanList, notifier);
    }
}

void CLensAndImagePositionOptimizer::RunPhase2(IProgressNotifier* notifier)
{
    m_phase = 2;
    // Read before the loop, which sets the step to 1.
    const double scanStep = m_k2->GetStep();
    // One type is dropped when the other is more than three times cheaper. A type that was not
    // scanned still has the largest double: with rectilinear at 5 and no fisheye, the first test
    // compares infinity and fails, the second finds 15 smaller and keeps type 0.
    if (3 * m_bestFisheyeCost < m_bestRectilinearCost)
        m_maxSolutions = KeepSolutionsOfType(1);
    else if (3 * m_bestRectilinearCost < m_bestFisheyeCost)
        m_maxSolutions = KeepSolutionsOfType(0);
    else
        m_maxSolutions = 4;

    const std::vector<COptimSolution> seeds = TakeSeeds();
    const bool attitudeScan = m_k2Selected || m_misalignmentSelected;
    m_scanList.clear();
    if (m_k2Selected) m_scanList.push_back(m_k2);
    // The optical centres move from the local list of phase 1 to the grid, so they are now stepped
    // through rather than searched locally.
    if (m_misalignmentSelected) {
        m_scanList.push_back(m_horizontalCentre);
        m_scanList.push_back(m_verticalCentre);
    }
    m_firstLocalList = {m_focal, m_commonTilt};
    if (attitudeScan)
        for (const auto& roll : m_rollList) m_firstLocalList.push_back(roll);

    CScanPoint scanPoint(this, &CLensAndImagePositionOptimizer::ScanPointPhase12);
    std::vector<COptimSolution> setAside;
    const double n = double(seeds.size());
    for (size_t k = 0; k < seeds.size(); ++k) {
        CFractionalProgressNotifier part(notifier, double(k) / n, double(k + 1) / n);
        ApplySolution(seeds[k]);
        if (m_lensType->GetValue() == 0)
            SetupRectilinear();
        else
            SetupFisheye();
        m_k2->SetStep(1);
        // This must follow the setup, which puts the wide K2 limits back. With a scan step of 4
        // the half width is 3, so a seed at 8 covers 5 to 11 and stops short of its coarse
        // neighbours 4 and 12.
        SetK2Range(scanStep - 1);
        ApplySolution(seeds[k]); // the setup moved the focal length
        EnumerateGrid(scanPoint, m_scanList, &part);
        if (IsStopping()) break;
        // Each seed hands on only its best result, so the neighbours of one good seed cannot fill
        // the list and crowd out the others.
        if (!m_solutions.empty()) setAside.push_back(m_solutions.front());
        m_solutions.clear();
    }

    // After a stop the list still holds results of the seed that was interrupted; they are dropped
    // here.
    m_solutions.clear();
    for (const COptimSolution& solution : setAside) {
        // AddSolution takes its snapshot from the present state, so each result is applied first.
        // Seeds that ended in the same place are merged by its near-copy test.
        ApplySolution(solution);
        AddSolution(solution.cost);
    }
}

void CLensAndImagePositionOptimizer::RunPhase3(IProgressNotifier* notifier)
{
    m_phase = 3;
    const double scanStep = m_k2->GetStep();
    if (IsStopping()) return;

    // All grid points of all seeds now compete for one place, so phase 4 receives at most one
    // seed.
    m_maxSolutions = 1;
    m_secondLocalList.clear();
    // From here the local list follows the flags, unlike the first two phases.
    if (m_focalSelected) m_secondLocalList.push_back(m_focal);
    if (m_tiltSelected) m_secondLocalList.push_back(m_commonTilt);
    m_context->SetTiltLatitudeLink(m_tiltFollowsLatitude);
    if (m_rollSelected) m_secondLocalList.push_back(m_commonRoll);
    if (m_imageRollsSelected)
        for (const auto& roll : m_rollList) m_secondLocalList.push_back(roll);
    if (m_misalignmentSelected) {
        m_secondLocalList.push_back(m_horizontalCentre);
        m_secondLocalList.push_back(m_verticalCentre);
    }

    const std::vector<COptimSolution> seeds = TakeSeeds();
    COptimVariableList scanList;
    if (m_k2Selected) scanList.push_back(m_k2);

    m_k2->SetStep(1);
    m_commonTilt->SetStep(0.1);
    m_commonRoll->SetStep(0.1);
    m_focal->SetStep(0.1);
    m_horizontalCentre->SetStep(1);
    m_verticalCentre->SetStep(1);
    for (const auto& tilt : m_tiltList) tilt->SetStep(0.1);
    for (const auto& roll : m_rollList) roll->SetStep(0.1);

    const bool attitudeScan = m_k2Selected || m_misalignmentSelected;
    CScanPoint scanPoint(this, &CLensAndImagePositionOptimizer::ScanPointPhase3);
    const double n = double(seeds.size());
    for (size_t k = 0; k < seeds.size(); ++k) {
        CFractionalProgressNotifier part(notifier, double(k) / n, double(k + 1) / n);
        ApplySolution(seeds[k]);
        SetFocalBounds();
        // Earlier phases may have moved angles the flags did not select, so these return to 0
        // before the refinement. Rolls were searched there only with K2 or misalignment selected,
        // hence the condition further down.
        if (!m_tiltSelected) m_commonTilt->SetValue(0);
        if (!m_tiltFollowsLatitude)
            for (const auto& tilt : m_tiltList) tilt->SetValue(0);
        if (attitudeScan) {
            if (!m_rollSelected) m_commonRoll->SetValue(0);
            if (!m_imageRollsSelected)
                for (const auto& roll : m_rollList) roll->SetValue(0);
        }
        // Phase 2 leaves the K2 step at 1, which alone would give a half width of 0; the minimum
        // of 1 still tries both neighbours, so a seed at 5 covers 4 to 6.
        SetK2Range(std::max(1.0, scanStep - 1));
        EnumerateGrid(scanPoint, scanList, &part);
        if (IsStopping()) break;
    }
}

void CLensAndImagePositionOptimizer::RunPhase4(IProgressNotifier* notifier)
{
    m_phase = 4;
    // The closing image of a wrapping row keeps its own longitude from now on.
    m_spreadLongitude = false;
    m_maxSolutions = 1;
    // K2 and the optical centres are not in this list, so the polish keeps the values phase 3
    // found for them.
    m_secondLocalList.clear();
    if (m_focalSelected) m_secondLocalList.push_back(m_focal);
    if (m_tiltSelected) m_secondLocalList.push_back(m_commonTilt);
    if (m_rollSelected) m_secondLocalList.push_back(m_commonRoll);
    m_context->SetTiltLatitudeLink(m_tiltFollowsLatitude);
    if (m_imageRollsSelected)
        for (const auto& roll : m_rollList) m_secondLocalList.push_back(roll);

    // Taking the seed empties the list, so the final answer comes only from the search below; if
    // that is refused, Run finds no solution to apply.
    const std::vector<COptimSolution> seeds = TakeSeeds();
    const double n = double(seeds.size());
    for (size_t k = 0; k < seeds.size(); ++k) {
        if (IsStopping()) break;
        CFractionalProgressNotifier part(notifier, double(k) / n, double(k + 1) / n);
        ApplySolution(seeds[k]);
        SetFocalBounds();
        LocalOptimize(1000, &part, 0);
    }
}

} // namespace Vantor::Execution
