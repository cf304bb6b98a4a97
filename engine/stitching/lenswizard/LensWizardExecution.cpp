// CProjectLensWizard::FindImagePositions: the lens fitted with the positions, the images levelled,
// the attitude kept as the project's and the lens's, and the result rendered.
#include "engine/foundation/ProgressNotifier.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/lens/Lens.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/lenswizard/LensWizardProject.h"
#include "engine/stitching/positioning/LensAndImagePositionOptimizer.h"

#include <cmath>

namespace Vantor {

namespace {

constexpr double kBlending = 0.4;

// The mean of the four corners on the plane, (longitude, latitude) on the sphere.
CDoublePoint PlacementCentre(const CImagePosition& position)
{
    if (position.GetPlacementKind() != EPlacementKind::Planar) return position.GetCentre();
    const CQuadrilateral& corners = position.GetCorners();
    CDoublePoint sum;
    for (size_t k = 0; k < 4; ++k) {
        sum.x += corners.Corner(k).x;
        sum.y += corners.Corner(k).y;
    }
    return {sum.x / 4, sum.y / 4};
}

// The turn (degrees) that brings the last image's centre level with the first's.
double LevelAngle(Execution::CImageInfo& first, Execution::CImageInfo& last)
{
    const CDoublePoint a = PlacementCentre(first.GetImagePosition());
    const CDoublePoint b = PlacementCentre(last.GetImagePosition());
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    if (dx == 0) return 0;
    return -std::atan2(dy, dx) * 180 / M_PI;
}

} // namespace

void CProjectLensWizard::OptimizeLens(Execution::CContext& context, uint32_t variables, double roll,
                                      IProgressNotifier* progress)
{
    Execution::CLensAndImagePositionOptimizer optimizer(context, variables);
    // The optimiser starts every position afresh when it is built: the roll goes in after that.
    for (const auto& row : context.GetRows())
        for (const auto& entry : row->entries) entry->GetImagePosition().SetRoll(roll);
    optimizer.Run(progress);
}

bool CProjectLensWizard::FindImagePositions(Execution::CContext& context)
{
    const auto& rows = context.GetRows();
    if (rows.empty() || !rows.front() || rows.front()->entries.empty()) return false;
    Execution::CImageInfo& first = *rows.front()->entries.front();
    Execution::CImageInfo& last = *rows.front()->entries.back();

    SetImageBlending(kBlending);
    SetAdjustColors(true);
    SetAntiAliasing(true);

    OptimizeLens(context, kLensWizardFitVariables, 0, context.GetProgress());
    if (IsTerminated()) return false;

    for (int32_t round = 0; round < kLensWizardLevelRounds; ++round) {
        const double angle = LevelAngle(first, last);
        if (!(std::fabs(angle) > kLensWizardLevelTolerance)) break; // level, or no placement to level
        OptimizeLens(context, kLensWizardLevelVariables, first.GetImagePosition().GetRoll() + angle, nullptr);
        if (IsTerminated()) return false;
    }

    // The setters keep roll and tilt within their ranges.
    SetProjectRoll(first.GetImagePosition().GetRoll());
    SetProjectTilt(first.GetImagePosition().GetTilt());
    if (CLens* lens = GetEffectiveLens()) {
        lens->SetUnchanged(false);
        lens->SetRoll(GetProjectRoll());
        lens->SetTilt(GetProjectTilt());
    }
    return RenderResult(context, 0);
}

} // namespace Vantor
