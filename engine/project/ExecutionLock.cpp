#include "engine/project/ExecutionLock.h"

namespace Vantor {

CCriticalSection& ExecutionLock()
{
    static CCriticalSection lock;
    return lock;
}

} // namespace Vantor
