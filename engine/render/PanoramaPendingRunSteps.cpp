// The steps of the panorama run that automatic positioning calls and that are built with the run
// itself: until they are, the levelling of the main row leaves the row as it is.
#include "engine/render/ExecutionContext.h"
#include "engine/render/PanoramaStitchingProject.h"

namespace Vantor {

bool CProjectPanoramaStitching::LevelMainRow(Execution::CContext&)
{
    return false;
}

} // namespace Vantor
