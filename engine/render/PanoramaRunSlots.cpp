// The run operations of CProjectPanoramaStitching that this library does not have yet: each one
// reports kMessagePanoramaRunNotAvailable and fails, so a run ends with a clear error instead of
// an empty result.
#include "engine/foundation/Error.h"
#include "engine/render/ExecutionContext.h"
#include "engine/render/PanoramaStitchingProject.h"

namespace Vantor {

namespace {

bool NotAvailable(CError& report)
{
    report.AddError(kMessagePanoramaRunNotAvailable);
    return false;
}

} // namespace

bool CProjectPanoramaStitching::OptimizeLensAndImagePositions(Execution::CContext& context)
{
    return NotAvailable(context.GetErrors());
}

} // namespace Vantor
