// Stand-ins for the panorama steps built elsewhere (see PanoramaPendingSteps.h).
#include "engine/render/PanoramaPendingSteps.h"

#include "engine/foundation/Error.h"
#include "engine/render/ExecutionContext.h"
#include "engine/render/PanoramaStitchingProject.h"

namespace Vantor {

bool CProjectPanoramaStitching::RenderResult(Execution::CContext& context, int32_t)
{
    // The error goes into the context's own report, so a caller that gets false finds the reason
    // there.
    context.GetErrors().AddError(kMessagePanoramaRunNotAvailable);
    return false;
}

namespace Execution {

// Keeps only the context, by reference, so the context must outlive this object; the rows and the
// flag are not stored.
CSecondaryRowOptimizer::CSecondaryRowOptimizer(CContext& context, CImageRow&, CImageRow&, bool)
    : m_context(context)
{
}

bool CSecondaryRowOptimizer::Run()
{
    m_context.GetErrors().AddError(kMessagePanoramaRunNotAvailable);
    return false;
}

} // namespace Execution

} // namespace Vantor
