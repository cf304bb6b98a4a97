#include "engine/stitching/panorama/CameraPositionFinder.h"

#include "engine/alignment/HorizonRotation.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/project/Image.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/panorama/PanoramaStitchingContext.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <algorithm>
#include <cmath>

namespace Vantor {

namespace {

using Execution::CContext;
using Execution::CImageInfo;
using Execution::kHorizonRadiansToDegrees;

constexpr int32_t kFinalStep = 1;
constexpr int32_t kMiddleReach = 20; // tenths around the coarse best
constexpr int32_t kFinalReach = 12;  // tenths around the middle best
// A best correlation from which the coarse scan sets its threshold.
constexpr double kGoodScore = 0.6;

void Record(CImageInfo& image, double (&centre)[2])
{
    const CDoublePoint& c = image.GetImagePosition().GetCentre();
    centre[0] = c.x;
    centre[1] = c.y;
}

} // namespace

bool FindCameraPosition(IProject& project, CError& report, IProgressNotifier* progress, double& roll, double& tilt)
{
    auto* panorama = dynamic_cast<CProjectPanoramaStitching*>(&project);
    if (!panorama || GetProjectFamily(project.GetProjectType()) != kFamilyPanorama || panorama->GetImageCount() < 2 ||
        !panorama->GetEffectiveLens())
        return false;
    CCameraPositionFinder finder(*panorama, report);
    return finder.Run(progress, roll, tilt);
}

CCameraPositionFinder::CCameraPositionFinder(CProjectPanoramaStitching& project, CError& report)
    : m_project(project), m_report(report)
{
    project.SetLensImageWidth();
    m_context = project.CreateExecutionContext(m_candidateReport, nullptr, false);
    if (m_context) m_context->Initialize();
    // What the preparation says concerns the whole search.
    m_report.Append(m_candidateReport);
    m_candidateReport.Clear();
    if (!m_context || m_context->GetRows().empty()) return;
    const auto& entries = m_context->GetRows().front()->entries;
    // A wrapping row ends with a clone of its first image, which is no image of its own.
    size_t count = entries.size();
    if (count > 1 && entries.back()->IsClone()) --count;
    if (count < 2) return;
    m_first = entries[0].Get();
    m_second = entries[1].Get();
    if (count > 2) m_third = entries[2].Get();
}

CCameraPositionFinder::~CCameraPositionFinder() = default;

bool CCameraPositionFinder::Terminated() const { return m_project.IsTerminated(); }

void CCameraPositionFinder::Place(CImageInfo& image, double tilt)
{
    CImagePosition& position = image.GetImagePosition();
    position.SetRoll(0);
    position.SetCentreLinked(CDoublePoint(0, tilt));
}

double CCameraPositionFinder::SearchPair(CImageInfo& image, CImageInfo& reference, int32_t direction, int32_t mask,
                                         IProgressNotifier* progress)
{
    CContext& context = *m_context;
    // The composite holds the reference alone, at the candidate's place. The third image's search
    // finds it so already: the reference has not moved since, and its thumbnail, kept, would
    // report no progress.
    const CDoublePoint at = reference.GetImagePosition().GetCentre();
    if (m_composed == &reference && at.x == m_composedAt.x && at.y == m_composedAt.y) {
        if (Terminated()) return -1;
    } else {
        m_composed = nullptr;
        CPlacedBitmap& composite = context.GetAutoStitchComposite();
        if (!composite.GetBitmap())
            Execution::CreateAutoStitchComposite(context, true, m_first->GetEffectiveScale(context.GetReducedScale()),
                                                 0);
        else
            composite.GetBitmap()->FillVoid();
        if (!composite.GetBitmap()) return -1;
        CFractionalProgressNotifier thumbnailProgress(progress, 0, 1.0 / 7);
        if (!m_project.AddThumbnailToComposite(context, reference, &thumbnailProgress)) return -1;
        m_composed = &reference;
        m_composedAt = at;
    }
    CFractionalProgressNotifier searchProgress(progress, 1.0 / 7, 1);
    return m_project.SearchThumbnailPosition(context, image, direction, mask, &searchProgress);
}

double CCameraPositionFinder::EvaluateCandidate(int32_t candidate, IProgressNotifier* progress)
{
    if (const auto known = m_memo.find(candidate); known != m_memo.end()) return known->second;
    const double tilt = candidate * 0.1;
    const bool withThird = m_thirdTakesPart && m_third;
    const double split = withThird ? 0.5 : 1;
    Place(*m_first, tilt);
    Place(*m_second, tilt);
    if (Terminated()) return -1;
    m_candidateReport.Clear();
    // The first image lies in the column left of the second, the third in the column right of it.
    CFractionalProgressNotifier firstPair(progress, 0, split);
    double score = SearchPair(*m_first, *m_second, kGridLeft, kMaskColumnAfter, &firstPair);
    if (Terminated()) return -1; // a stopped search says nothing about the candidate
    if (score != -1 && withThird) {
        Place(*m_third, tilt);
        CFractionalProgressNotifier secondPair(progress, split, 1);
        const double more = SearchPair(*m_third, *m_second, kGridRight, kMaskColumnBefore, &secondPair);
        if (Terminated()) return -1;
        score = more == -1 ? -1 : score + more;
    }
    if (candidate == 0 && !m_thirdTakesPart) m_levelReport = m_candidateReport;
    if (score > m_bestScore) {
        m_bestReport = m_candidateReport;
        m_bestScore = score;
        m_bestCandidate = candidate;
        Record(*m_first, m_bestFirst);
        Record(withThird ? *m_third : *m_second, m_bestLast);
    }
    m_memo[candidate] = score;
    return score;
}

bool CCameraPositionFinder::ScanCoarse(int32_t step, IProgressNotifier* progress, double share)
{
    if (step <= 0) return false;
    const int32_t n = kRange / step + 1;
    const double each = share * (1 - m_progressUsed) / n;
    double threshold = 0;
    bool positiveOpen = true, negativeOpen = true;
    // Evaluates the candidate into [from, to] of the progress; false when the project stopped.
    const auto evaluate = [&](int32_t candidate, double from, double to) {
        CFractionalProgressNotifier part(progress, from, to);
        const double score = EvaluateCandidate(candidate, &part);
        if (Terminated()) return false;
        bool& open = candidate < 0 ? negativeOpen : positiveOpen;
        if (score != m_bestScore && score <= threshold) {
            open = false;
        } else if (score == m_bestScore && score >= kGoodScore) {
            threshold = std::max(0.75 * m_bestScore, m_bestScore - 0.2);
            open = true;
        }
        return true;
    };
    for (int32_t c = 0; c <= kRange; c += step) {
        if (!positiveOpen && !negativeOpen) return true;
        const double start = m_progressUsed;
        m_progressUsed = std::min(1.0, m_progressUsed + each);
        if (c > 0 && negativeOpen) {
            const double middle = start + each / 2;
            if (positiveOpen && !evaluate(c, start, middle)) return false;
            if (!evaluate(-c, middle, start + each)) return false;
        } else if (positiveOpen && !evaluate(c, start, start + each)) {
            return false;
        }
    }
    return !positiveOpen && !negativeOpen;
}

void CCameraPositionFinder::ScanRange(int32_t step, int32_t first, int32_t last, IProgressNotifier* progress,
                                      double share)
{
    if (step <= 0 || last < first) return;
    const int32_t n = (last - first) / step + 1;
    const double each = std::min(1.0, share * (1 - m_progressUsed) / n);
    for (int32_t candidate = first; candidate <= last; candidate += step) {
        if (Terminated()) return;
        const double start = m_progressUsed;
        m_progressUsed = std::min(1.0, m_progressUsed + each);
        CFractionalProgressNotifier part(progress, start, start + each);
        EvaluateCandidate(candidate, &part);
    }
}

bool CCameraPositionFinder::Run(IProgressNotifier* progress, double& roll, double& tilt)
{
    if (!IsReady()) return false;
    const bool found = ScanCoarse(kCoarseStep, progress, 0.3);
    if (Terminated()) return false;
    if (found)
        ScanRange(kMiddleStep, m_bestCandidate - kMiddleReach, m_bestCandidate + kMiddleReach, progress, 0.1 / 0.7);
    else
        ScanCoarse(kMiddleStep, progress, 0.5 / 0.7);
    if (Terminated()) return false;
    if (m_bestScore == -1) {
        // Every tilt to either side was tried: the last stage would only search the level again.
        m_report.AddError(kMessageCameraPositionNotFound);
        for (size_t i = 0; i < m_levelReport.GetErrorCount(); ++i)
            m_report.AddErrorText(m_levelReport.GetErrorIdAt(i), m_levelReport.GetErrorText(uint32_t(i)));
        return false;
    }
    if (m_third) {
        // Earlier scores counted one pair only.
        m_thirdTakesPart = true;
        m_memo.clear();
    }
    ScanRange(kFinalStep, m_bestCandidate - kFinalReach, m_bestCandidate + kFinalReach, progress, 1);
    if (Terminated()) return false;
    roll = -std::atan2(m_bestLast[1] - m_bestFirst[1], m_bestLast[0] - m_bestFirst[0]) * kHorizonRadiansToDegrees;
    tilt = m_bestCandidate * 0.1; // where the second image was placed
    m_report.AppendAsWarnings(m_bestReport);
    if (progress) progress->SetProgress(1);
    return true;
}

} // namespace Vantor
