/*
 * Searches the camera attitude of one row of images by repeated cost evaluations, on variables
 * that write into the image positions. The constructor zeroes the positions, ties each image's
 * delta variables to one common tilt and one common roll, and lays out the variable list. Run
 * first searches the common tilt alone for a good start, then hands that state to a wider search
 * over whatever else was selected. Both searches go through the base class's Evaluate, which
 * places the images for each probe, and both use the largest double as the mark of a refused
 * start.
 */
#include "engine/stitching/positioning/ImagePositionOptimizer.h"

#include "engine/alignment/Functor.h"
#include "engine/alignment/Minimizers.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionImageInfo.h"

#include <cfloat>

namespace Vantor::Execution {

namespace {

constexpr int32_t kMessageOptimizingPositions = 10124;
constexpr int32_t kMessageSearchRefused = 10898;

using CEvaluateFunctor = CFunctor<double, const COptimVariableList&, CFlagsOptimizer>;

// A position whose tilt is linked to its latitude gets no tilt of its own here: the linked setter
// moves the centre, and only the unlinked branch sets tilt and centre separately.
void ResetPosition(CImagePosition& position)
{
    position.SetRoll(0);
    if (position.IsTiltLinkedToLatitude()) {
        position.SetCentreLinked({0, 0});
        return;
    }
    position.SetTilt(0);
    position.SetCentre({0, 0});
}

} // namespace

CImagePositionOptimizer::CImagePositionOptimizer(CContext& context, uint32_t flags)
    : CFlagsOptimizer(context),
      m_tiltSelected((flags & kOptimizeTilt) != 0),
      m_rollSelected((flags & kOptimizeRoll) != 0),
      m_tiltFollowsLatitude((flags & kOptimizeTiltFollowsLatitude) != 0),
      m_imageRollsSelected((flags & kOptimizeImageRolls) != 0)
{
    // These two belong to the base class, so they are assigned in the body; the loop below reads
    // them to decide which images share a variable, so they must be final before it.
    m_alignRows = (flags & kOptimizeAlignRows) != 0;
    m_wrap = (flags & kOptimizeWrap) != 0;

    for (CImageInfo* image : m_images) ResetPosition(image->GetImagePosition());

    m_commonTilt = MakeCounted<COptimCommonTiltVariable>(m_run);
    m_commonRoll = MakeCounted<COptimCommonRollVariable>(m_run);
    for (uint32_t i = 0; i < m_count; ++i) {
        const bool first = i == 0;
        const bool last = i == m_count - 1;
        CImagePosition& position = m_images[i]->GetImagePosition();
        // A one-image row has no second position to tie to.
        CImagePosition* lastPosition = m_count > 1 ? &m_images.back()->GetImagePosition() : nullptr;
        m_longitudeList.push_back(MakeCounted<COptimLongitudeVariable>(position, 0.1));
        auto tilt = MakeCounted<COptimDeltaTiltVariable>(m_run, i, position,
                                                         first && (m_wrap || m_alignRows) ? lastPosition : nullptr);
        auto roll = MakeCounted<COptimDeltaRollVariable>(m_run, i, position, first && m_wrap ? lastPosition : nullptr);
        // An image moved by the first image's variable stays out of the searched list, or two
        // variables would drive the same angle. With four images and wrap, both lists hold images
        // 0 to 2; with align rows alone the roll list still holds all four.
        if (!(last && (m_alignRows || m_wrap))) m_tiltList.push_back(tilt);
        if (!(last && m_wrap)) m_rollList.push_back(roll);
        // Every delta joins the common variables, including one left out of the lists above.
        m_commonTilt->AddMember(tilt);
        m_commonRoll->AddMember(roll);
    }

    m_variables.push_back(m_commonTilt);
    for (const auto& tilt : m_tiltList) m_variables.push_back(tilt);
    for (const auto& longitude : m_longitudeList) m_variables.push_back(longitude);
    m_variables.push_back(m_commonRoll);
    for (const auto& roll : m_rollList) m_variables.push_back(roll);
}

bool CImagePositionOptimizer::Run()
{
    CProgressNotifier* progress = m_context->GetProgress();
    CFractionalProgressNotifier tiltProgress(progress, 0, 0.02);
    CFractionalProgressNotifier allProgress(progress, 0.02, 1);
    if (progress) progress->RestartById(kMessageOptimizingPositions);
    m_context->SetTiltLatitudeLink(false);

    // The first 2% of the progress range goes to this search. A refusal here skips the second
    // search, and a stop request returns before the refusal is looked at, so a stopped tilt search
    // gives no warning.
    bool refused = OptimizeTilt(&tiltProgress) == DBL_MAX;
    if (m_context->GetProject().IsTerminated()) return false;
    if (!refused && (m_rollSelected || m_tiltFollowsLatitude || m_imageRollsSelected)) {
        Trace("starting values phase 4 optimization inside 3 flags");
        refused = OptimizeAll(&allProgress) == DBL_MAX;
    }
    if (refused) {
        // The images keep the placement of the last evaluation; it must not pass for a result.
        m_context->GetErrors().AddWarning(kMessageSearchRefused);
        return false;
    }
    return !m_context->GetProject().IsTerminated();
}

double CImagePositionOptimizer::OptimizeTilt(IProgressNotifier* notifier)
{
    if (m_tiltSelected) {
        // The wide step of 1 is meant for this search only; the old step comes back afterwards for
        // the searches that follow.
        const double savedStep = m_commonTilt->GetStep();
        m_commonTilt->SetStep(1);
        Trace("Initial values:");
        CEvaluateFunctor cost(this, &CFlagsOptimizer::Evaluate);
        uint32_t maxPasses = 1000;
        uint32_t passes = 0;
        const COptimVariableList list{m_commonTilt};
        m_bestCost = MinimizeByPatternSearch(cost, kMinimize, maxPasses, passes, list, notifier, 1000, 5);
        // The last probe need not be the best one, so the images are placed again from the
        // variables the search settled on.
        UpdateImagePositions(0);
        m_commonTilt->SetStep(savedStep);
    } else {
        // Without a tilt search the empty list changes no variable; the call just measures the
        // cost of the starting placement.
        m_bestCost = Evaluate({});
    }
    Trace("After tilt optimization (d=%g):", m_bestCost);
    return m_bestCost;
}

double CImagePositionOptimizer::OptimizeAll(IProgressNotifier* notifier)
{
    COptimVariableList list;
    if (m_tiltSelected) list.push_back(m_commonTilt);
    if (m_rollSelected) list.push_back(m_commonRoll);
    if (m_tiltFollowsLatitude) {
        // The tilts are brought in line with the latitudes before the link is switched on, so the
        // linked search starts from matching values.
        m_context->SetTiltsFromLatitudes();
        m_context->SetTiltLatitudeLink(true);
    }
    if (m_imageRollsSelected)
        for (const auto& roll : m_rollList) list.push_back(roll);

    CEvaluateFunctor cost(this, &CFlagsOptimizer::Evaluate);
    uint32_t maxPasses = 1000;
    uint32_t passes = 0;
    m_bestCost = MinimizeByPatternSearch(cost, kMinimize, maxPasses, passes, list, notifier, 1000, 3);
    m_passesDone = passes;
    Trace("Solution (Iter=%d, d=%g):", int(passes), m_bestCost);
    return m_bestCost;
}

} // namespace Vantor::Execution
