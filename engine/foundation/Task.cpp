/*
 * Runs tasks on detached threads inside a guard that reports escaping exceptions, and installs the
 * process-wide crash handlers.
 */
#include "engine/foundation/Task.h"

#include "engine/foundation/Exception.h"
#include "platform/crash/CrashHandler.h"

#include <exception>
#include <system_error>
#include <thread>

namespace Vantor {

bool CTask::Run()
{
    try {
        DoRun();
        return true;
    } catch (const CException&) {
        Platform::HandleUnrecoverableError(m_name);
        return false;
    } catch (...) {
        Platform::HandleUnrecoverableError(m_name);
        m_crashed = true;
        return true;
    }
}

namespace {

// The task is taken by value, so the thread's reference lasts until Run is over.
void ThreadEntry(CSmartPtr<CTask> task)
{
    Platform::PrepareThreadForCrashes();
    task->Run();
}

} // namespace

void StartTaskThread(CTask* task, CError& report)
{
    CSmartPtr<CTask> keep(task); // lives past a failed start
    // Set before the thread exists, so the running task cannot see it false; a failed start takes
    // it back.
    task->m_threadStarted = true;
    try {
        std::thread(ThreadEntry, keep).detach(); // the thread holds its own reference
    } catch (const std::system_error& e) {
        task->m_threadStarted = false;
        report.AddLibraryError(e.code().value());
    }
}

void InstallTopLevelExceptionFilter()
{
    Platform::InstallCrashSignalHandlers();
    std::set_terminate(Platform::ReportUnhandledExceptionAndAbort);
}

} // namespace Vantor
