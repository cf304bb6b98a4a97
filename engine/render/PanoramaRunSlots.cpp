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

void CProjectPanoramaStitching::Execute(CProgressNotifier&, CError& report, int32_t)
{
    NotAvailable(report);
}

CSmartPtr<Execution::CContext> CProjectPanoramaStitching::CreateExecutionContext(CError& report, CProgressNotifier*,
                                                                                 bool)
{
    NotAvailable(report);
    return nullptr;
}

bool CProjectPanoramaStitching::FindImagePositions(Execution::CContext& context)
{
    return NotAvailable(context.GetErrors());
}

bool CProjectPanoramaStitching::PositionFromFlags(Execution::CContext& context)
{
    return NotAvailable(context.GetErrors());
}

bool CProjectPanoramaStitching::OptimizeImagePositions(Execution::CContext& context)
{
    return NotAvailable(context.GetErrors());
}

bool CProjectPanoramaStitching::OptimizeLensAndImagePositions(Execution::CContext& context)
{
    return NotAvailable(context.GetErrors());
}

bool CProjectPanoramaStitching::AdjustFinalAttitude(Execution::CContext& context)
{
    return NotAvailable(context.GetErrors());
}

} // namespace Vantor
