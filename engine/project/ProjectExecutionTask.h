// CProjectExecutionTask: the task "ProjectExecution" that carries an execution copy to the worker
// thread and runs it there (IProject::RunExecution) with the caller's report, progress handler and
// run kind. After the guarded run, the handler (when there is one) learns that the task has ended;
// an exception from it makes the run's result false.
//
// The report belongs to the caller and must outlive the run. The task holds the copy and the
// handler and releases them in that order.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/Task.h"

#include <cstdint>

namespace Vantor {

class IProject;

class CProjectExecutionTask : public CTask {
public:
    CProjectExecutionTask(IProject* copy, CError& report, IProgressHandler* handler, int32_t runKind);
    ~CProjectExecutionTask() override;

    bool Run() override;
    IProject* GetProject() const { return m_copy.Get(); }
    int32_t GetRunKind() const { return m_runKind; }

protected:
    void DoRun() override;

private:
    CError* m_report;
    CSmartPtr<IProgressHandler> m_handler;
    int32_t m_runKind;
    CSmartPtr<IProject> m_copy;
};

} // namespace Vantor
