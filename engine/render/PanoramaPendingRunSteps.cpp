// The rendering steps of the panorama run, not built yet: each reports
// kMessagePanoramaRunNotAvailable and fails, so a run ends with a clear error.
#include "engine/foundation/Error.h"
#include "engine/render/ExecutionContext.h"
#include "engine/render/PanoramaStitchingProject.h"

namespace Vantor {

bool CProjectPanoramaStitching::RenderResult(Execution::CContext& context, int32_t)
{
    context.GetErrors().AddError(kMessagePanoramaRunNotAvailable);
    return false;
}

bool CProjectPanoramaStitching::TransferWarpedImage(Execution::CContext& context, CPlacedBitmap&,
                                                    CMultiResolutionBitmapView&, const CDoubleRect&,
                                                    IProgressNotifier*)
{
    context.GetErrors().AddError(kMessagePanoramaRunNotAvailable);
    return false;
}

} // namespace Vantor
