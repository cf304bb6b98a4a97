// The refining position search of the automatic positioning, which this library does not have
// yet: it reports kMessagePanoramaRunNotAvailable and finds no position, so rendering in mode 1
// warns and keeps each image where the search placed it.
#include "engine/foundation/Error.h"
#include "engine/render/ExecutionContext.h"
#include "engine/render/PanoramaStitchingProject.h"

namespace Vantor {

double CProjectPanoramaStitching::SearchImagePosition(Execution::CContext& context, Execution::CImageInfo&, int32_t,
                                                      uint32_t, int32_t, IProgressNotifier*)
{
    context.GetErrors().AddError(kMessagePanoramaRunNotAvailable);
    return -1;
}

} // namespace Vantor
