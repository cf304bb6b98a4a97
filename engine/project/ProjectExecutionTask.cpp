#include "engine/project/ProjectExecutionTask.h"

#include "engine/project/Project.h"

namespace Vantor {

CProjectExecutionTask::CProjectExecutionTask(IProject* copy, CError& report, IProgressHandler* handler,
                                             int32_t runKind)
    : CTask("ProjectExecution"), m_report(&report), m_handler(handler), m_runKind(runKind), m_copy(copy)
{
}

CProjectExecutionTask::~CProjectExecutionTask()
{
    m_copy.Reset();
    m_handler.Reset();
}

bool CProjectExecutionTask::Run()
{
    bool result = CTask::Run();
    if (m_handler) {
        try {
            m_handler->OnEnd(this);
        } catch (...) {
            result = false;
        }
    }
    return result;
}

void CProjectExecutionTask::DoRun()
{
    m_copy->RunExecution(*m_report, m_handler.Get(), m_runKind);
}

} // namespace Vantor
