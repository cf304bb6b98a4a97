// Tasks: named, counted units of background work run inside a crash guard.
//
// Run calls DoRun. Every exception that leaves DoRun is first reported to the crash handler with
// the task's name. The program's own exceptions (CException) then end the run with false. Any other
// exception (std::bad_alloc, a library's std::exception, anything else) is handled like a crash:
// the task is marked crashed, Run returns true and the thread goes on. Hardware faults end the
// process after the crash record is written (see platform/crash).
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/RefCount.h"

#include <atomic>

namespace Vantor {

// Answers whether the running work must stop; projects implement it.
class ITaskTermination : public CRefCount {
public:
    virtual bool IsTerminationRequested() = 0;
};

class CTask : public CRefCount {
public:
    // The name must live as long as the task (a fixed text).
    explicit CTask(const char* name) noexcept : m_name(name) {}

    virtual bool Run();
    bool HasCrashed() const noexcept { return m_crashed.load(); }
    const char* GetName() const noexcept { return m_name; }

protected:
    virtual void DoRun() = 0;

private:
    friend void StartTaskThread(CTask* task, CError& report);
    friend class CWorkerThread;

    const char* m_name;
    std::atomic<bool> m_crashed{false};
    std::atomic<bool> m_threadStarted{false}; // a thread was started to run this task
};

// Starts a new thread that runs the task and then drops its reference. A failure adds one error
// (the run-time library's code through AddLibraryError) and releases the task.
void StartTaskThread(CTask* task, CError& report);

// Installs the process-wide handlers for unhandled exceptions and fatal signals ("Unhandled
// Exception" is the activity of both).
void InstallTopLevelExceptionFilter();

} // namespace Vantor
