// The steps of the panorama run that automatic positioning calls and that are built with the run
// itself: until they are, each reports kMessagePanoramaRunNotAvailable and fails, so a run ends
// with a clear error; the levelling of the main row leaves the row as it is.
#include "engine/foundation/Error.h"
#include "engine/render/ExecutionContext.h"
#include "engine/render/PanoramaStitchingProject.h"

namespace Vantor {

bool CProjectPanoramaStitching::LevelMainRow(Execution::CContext&)
{
    return false;
}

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
