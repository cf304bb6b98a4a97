// The process-wide lock of the running state of projects: for every project it guards the links
// between a project and its execution copy, the queued and executing marks, the termination reason,
// the task pointer and a finished run waiting to be taken over. It is taken before the worker
// thread's queue lock, never after it. Re-entrant like every CCriticalSection.
#pragma once

#include "engine/foundation/CriticalSection.h"

namespace Vantor {

CCriticalSection& ExecutionLock();

} // namespace Vantor
