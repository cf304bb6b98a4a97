#include "engine/project/FrameCloseExceptions.h"

namespace Vantor {

SFrameCloseExceptions& FrameCloseExceptions()
{
    static SFrameCloseExceptions counters;
    return counters;
}

} // namespace Vantor
