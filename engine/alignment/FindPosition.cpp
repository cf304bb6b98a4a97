// The stages of the correlation search and the corners of a placed mosaic image.
#include "engine/alignment/FindPosition.h"

#include "engine/foundation/Error.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/geometry/LinearFunction.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectType.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Vantor {

namespace {

constexpr double kDegreesToRadians = 0.01745329252;
constexpr double kRadiansToDegrees = 57.29577951289617;
// Keeps the angle step above zero when the rotation range is 0, so that dividing the range by the
// step stays defined.
constexpr double kSmallestAngleStep = 0.0001;

void AddMessage(CError& report, int32_t id, bool asWarning, const CImageNumber& imageNumber)
{
    const std::string text = imageNumber.GetText();
    if (asWarning) report.AddWarningFormatted(id, text);
    else report.AddErrorFormatted(id, text);
}

// Answers only whether the project must stop.
class CTerminationProgress final : public IProgressNotifier {
public:
    explicit CTerminationProgress(IProject& project) : m_project(project) {}
    // The progress value is ignored; returning false is how a search is told to stop.
    bool SetProgress(double) override { return !m_project.IsTerminated(); }

private:
    IProject& m_project;
};

} // namespace

// Searches a grid of offsets and angles in one coarse pass, one finer pass and four halving
// passes, each centred on the best place of the pass before. Angles come in and go out in degrees
// but are radians in the members and in SearchGrid. A result of -1 means that no position was
// determined; a terminated project gets it without a message.
double CFindPosition::Find(IProject& project, CError& report, CMultiResolutionBitmapView& view,
                           const CPositionSearchParameters& parameters, CPixelCloud& cloud,
                           const CImageNumber& imageNumber, CDoublePoint& bestOffset, double& bestAngle,
                           IProgressNotifier* progress, bool reportAsWarning)
{
    m_imageNumber.Assign(imageNumber);
    // Non-finite values would make a grid without end; such a search determines nothing.
    const double values[] = {parameters.centre.x,     parameters.centre.y,      parameters.rotationCentre.x,
                             parameters.rotationCentre.y, parameters.startAngle, parameters.extentXMinus,
                             parameters.extentXPlus,  parameters.extentYPlus,   parameters.extentYMinus,
                             parameters.rotationRange};
    if (!std::all_of(std::begin(values), std::end(values), [](double value) { return std::isfinite(value); })) {
        if (!project.IsTerminated()) AddMessage(report, kMessagePositionNotDetermined, reportAsWarning, m_imageNumber);
        return -1;
    }
    const double range = parameters.rotationRange;
    double firstStep = 0;
    // The step grows coarser relative to wide ranges: ranges of 3, 6 and 9 degrees all get a step
    // of 3, which makes 3, 5 and 7 angles by the count below.
    if (range <= 3) firstStep = std::max(range, kSmallestAngleStep);
    else if (range <= 7) firstStep = std::max(range / 2, kSmallestAngleStep);
    else firstStep = std::max(range / 3, kSmallestAngleStep);

    m_centre = parameters.centre;
    m_rotationCentre = parameters.rotationCentre;
    m_startAngle = parameters.startAngle * kDegreesToRadians;
    m_angleRange = range * kDegreesToRadians;
    m_angleStep = firstStep * kDegreesToRadians;
    m_positionStep = 1;
    m_extentXMinus = parameters.extentXMinus;
    m_extentXPlus = parameters.extentXPlus;
    m_extentYPlus = parameters.extentYPlus;
    m_extentYMinus = parameters.extentYMinus;
    // Applies to the first pass only; the finer passes use fractions of a pixel and hand over
    // false.
    const bool wholePixels = project.GetProjectType() == PT_MOSAIC_STITCHING;

    // Estimates the number of grid points to share out the progress bar. Extents of 10 on all
    // sides and a range of 3 degrees give 21 * 21 * 3 = 1323, so v is 1992: the first pass ends at
    // 0.664, the second at 0.968, and the last four split the rest.
    const double t = (m_extentYMinus + m_extentYPlus + 1) * (m_extentXMinus + m_extentXPlus + 1) *
                     (2 * m_angleRange / m_angleStep + 1);
    const double u = t + 605, v = u + 64;
    double angle = m_startAngle; // radians while the stages run
    CFractionalProgressNotifier stageProgress(progress, 0, t / v);
    double score = SearchGrid(view, cloud, wholePixels, &stageProgress, bestOffset, angle);
    if (score == -1) {
        if (!project.IsTerminated()) AddMessage(report, kMessagePositionNotDetermined, reportAsWarning, m_imageNumber);
        bestAngle = angle * kRadiansToDegrees;
        return -1;
    }

    // The remaining range still reaches at least halfway to the neighbouring angles of the first
    // pass: 3, 6 and 9 degrees shrink to 1.5, 2 and 1.8, against a step of 3.
    if (range <= 3) m_angleRange /= 2;
    else if (range <= 7) m_angleRange /= 3;
    else m_angleRange /= 5;
    // At the position step of 0.33 these extents are just over two and five steps.
    SetExtents(m_angleRange == 0 ? 0.661 : 1.651);
    m_angleStep = std::max(m_angleRange / 2, kSmallestAngleStep);
    m_positionStep = 0.33;
    m_centre = bestOffset;
    m_startAngle = angle;
    stageProgress.SetRange(t / v, u / v);
    score = SearchGrid(view, cloud, false, &stageProgress, bestOffset, angle);

    SetExtents(0.33);
    for (int32_t stage = 0; stage < 4; ++stage) {
        // The centre and angle must be taken over before the search, which writes its new best
        // into the same two variables.
        m_centre = bestOffset;
        m_startAngle = angle;
        m_angleRange /= 2;
        // The small addition keeps the extent just above one position step, so rounding does not
        // lose the outer positions: the first round has 0.1651 against a step of 0.165.
        m_extentXMinus = m_extentXMinus / 2 + 0.0001;
        m_extentXPlus = m_extentXPlus / 2 + 0.0001;
        m_extentYPlus = m_extentYPlus / 2 + 0.0001;
        m_extentYMinus = m_extentYMinus / 2 + 0.0001;
        m_angleStep /= 2;
        m_positionStep /= 2;
        const double quarter = (1 - u / v) / 4;
        // The last pass ends at exactly 1, not at a sum that rounding could leave slightly off.
        stageProgress.SetRange(u / v + stage * quarter, stage == 3 ? 1.0 : u / v + (stage + 1) * quarter);
        score = SearchGrid(view, cloud, false, &stageProgress, bestOffset, angle);
    }
    bestAngle = angle * kRadiansToDegrees;
    return score;
}

// Runs a whole-pixel pass over the given extents and then one finer pass around its best place. It
// works on local copies, so bestOffset is written only on success; the angle found is used for the
// second pass but not returned.
double CFindPosition::FindInRange(IProject& project, CError& report, CMultiResolutionBitmapView& view,
                                  const CDoublePoint& startOffset, const CDoublePoint& rotationCentre,
                                  int32_t extentXMinus, int32_t extentXPlus, int32_t extentYPlus, int32_t extentYMinus,
                                  double rotationRange, CDoublePoint& bestOffset, CPixelCloud& cloud,
                                  const CImageNumber& imageNumber, int32_t rowOrColumn, IProgressNotifier2& progress)
{
    m_imageNumber.Assign(imageNumber);
    const std::string imageText = m_imageNumber.GetText();
    const std::string text = project.GetProjectType() == PT_MOSAIC_STITCHING
                                 ? CMessageText(kMessageSearchingMosaicImage, imageText).GetString()
                                 : CMessageText(kMessageSearchingImageInRow, rowOrColumn, imageText).GetString();
    progress.Restart(text.c_str());

    m_centre = startOffset;
    m_rotationCentre = rotationCentre;
    m_startAngle = 0;
    // Rounds the range to five decimals of a radian: 5 degrees is 0.0872665 and becomes 0.08727.
    m_angleRange = std::floor(rotationRange * kDegreesToRadians * 100000 + 0.5) / 100000;
    m_angleStep = std::max(m_angleRange / 4, kSmallestAngleStep);
    m_positionStep = 1;
    m_extentXMinus = extentXMinus;
    m_extentXPlus = extentXPlus;
    m_extentYPlus = extentYPlus;
    m_extentYMinus = extentYMinus;
    CDoublePoint offset = startOffset;
    double angle = 0;
    double score = SearchGrid(view, cloud, true, &progress, offset, angle);
    if (score != -1) {
        m_centre = offset;
        m_startAngle = angle;
        SetExtents(1);
        // The range must take the old step before that is divided. The second pass then reaches
        // one coarse step to either side in thirds; the other order would cover only a third of
        // that.
        m_angleRange = m_angleStep;
        m_angleStep /= 3;
        m_positionStep = 0.33;
        CTerminationProgress termination(project);
        score = SearchGrid(view, cloud, false, &termination, offset, angle);
    }
    // Catches a failure of either pass, since the second one overwrites score.
    if (score == -1) {
        AddMessage(report, kMessagePositionNotFoundInRange, false, m_imageNumber);
        return -1;
    }
    bestOffset = offset;
    return score;
}

bool FindMosaicCornerTransform(IProject& project, CError& report, const CImageNumber& imageNumber,
                               const CDoublePoint& rotationCentre, double width, double height,
                               const CDoublePoint& target, double angle, CQuadrilateral& corners,
                               bool reportAsWarning)
{
    CLinearFunction map;
    // The map is read only after SetRotationAbout has succeeded, which the order of the ||
    // operands ensures. The corners are filled in after all the checks, so a refusal leaves the
    // caller's values as they were.
    if (!map.SetRotationAbout(rotationCentre, target, angle * kDegreesToRadians) ||
        !std::isfinite(map.GetForward().c) || !std::isfinite(map.GetForward().f) || !std::isfinite(width) ||
        !std::isfinite(height)) {
        if (!project.IsTerminated()) AddMessage(report, kMessagePositionNotDetermined, reportAsWarning, imageNumber);
        return false;
    }
    corners.topLeft = map.Map({0, 0});
    corners.topRight = map.Map({width, 0});
    corners.bottomLeft = map.Map({0, height});
    corners.bottomRight = map.Map({width, height});
    return true;
}

} // namespace Vantor
