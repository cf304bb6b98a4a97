// CProjectPanoramaStitching::OptimizeLensAndImagePositions: estimates the lens together with the
// image positions from the flags, then hands over to the horizon step.
#include "engine/project/ProjectBase.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "engine/stitching/positioning/LensAndImagePositionOptimizer.h"

namespace Vantor {

bool CProjectPanoramaStitching::OptimizeLensAndImagePositions(Execution::CContext& context)
{
    uint32_t flags = Execution::kOptimizeTilt | Execution::kOptimizeRoll | Execution::kOptimizeTiltFollowsLatitude |
                     Execution::kOptimizeImageRolls | Execution::kOptimizeK2 | Execution::kOptimizeFocal |
                     Execution::kOptimizeMisalignment | Execution::kOptimizeBothLensTypes;
    if (GetAlignRowsHorizontally()) flags |= Execution::kOptimizeAlignRows;
    if (GetWrapping360()) flags |= Execution::kOptimizeWrap;
    {
        Execution::CLensAndImagePositionOptimizer optimizer(context, flags);
        optimizer.Run(context.GetProgress());
    }
    // A stopped run leaves a half-searched lens and placement: never hand it on to be rendered.
    if (IsTerminated()) return false;
    return AdjustFinalAttitude(context);
}

} // namespace Vantor
