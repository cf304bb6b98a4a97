// CProjectPanoramaStitching: the choice of the positioning method, the image-position optimiser
// step and the final attitude of the panorama (horizon, project roll and tilt, or least roll).
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "engine/stitching/positioning/HorizonAlignment.h"
#include "engine/stitching/positioning/ImagePositionOptimizer.h"

namespace Vantor {

namespace {

// Tilt, common roll, tilt following latitude and the image rolls.
constexpr uint32_t kImagePositionVariables = 0x000F;

} // namespace

bool CProjectPanoramaStitching::FindImagePositions(Execution::CContext& context)
{
    switch (GetEffectiveNumberOfFlagsToUse()) {
    case 0: return AutoStitch(context);
    case 1: return PositionFromFlags(context);
    case 3:
    case 6: return OptimizeImagePositions(context);
    case 5:
    case 8: return OptimizeLensAndImagePositions(context);
    default: return false; // no method of this type: no result, no message
    }
}

bool CProjectPanoramaStitching::OptimizeImagePositions(Execution::CContext& context)
{
    uint32_t variables = kImagePositionVariables;
    if (GetAlignRowsHorizontally()) variables |= Execution::kOptimizeAlignRows;
    if (GetWrapping360()) variables |= Execution::kOptimizeWrap;
    Execution::CImagePositionOptimizer optimizer(context, variables);
    optimizer.Run();
    return AdjustFinalAttitude(context);
}

bool CProjectPanoramaStitching::AdjustFinalAttitude(Execution::CContext& context)
{
    if (IsTerminated()) return false;
    if (GetAlignRowsHorizontally() || GetWrapping360())
        Execution::AlignHorizontally(context);
    else if (GetOverwriteFirstImagePosition())
        Execution::ApplyProjectRollAndTilt(context, GetProjectTilt(), GetProjectRoll());
    else
        Execution::MinimizeRoll(context);
    context.StorePositions();
    return RenderResult(context, 0);
}

} // namespace Vantor
