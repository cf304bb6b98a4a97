/*
 * Runs a supplied search on a project and reports its outcome once through the end function. DoRun
 * leaves the outcome in the members, and Run passes them on after the base class's Run has
 * returned.
 */
#include "app/dialogs/FindCameraPositionTask.h"

#include "engine/project/ProjectBase.h"

CFindCameraPositionTask::CFindCameraPositionTask(Vantor::CSmartPtr<Vantor::CProject> project,
                                                 Vantor::IProgressNotifier* progress, CameraPositionSearch search,
                                                 EndFunction end)
    : Vantor::CTask("FindCameraPosition"), m_progress(progress), m_project(std::move(project)),
      m_search(std::move(search)), m_end(std::move(end))
{
}

CFindCameraPositionTask::~CFindCameraPositionTask() = default;

bool CFindCameraPositionTask::Run()
{
    const bool ran = Vantor::CTask::Run();
    // A search that threw never set m_found.
    if (m_end) m_end(m_found, m_found ? m_roll : 0, m_found ? m_tilt : 0, m_report);
    return ran;
}

void CFindCameraPositionTask::DoRun()
{
    // With no project or no search m_found stays false, and Run still calls the end function.
    if (!m_project || !m_search) return;
    try {
        // The search writes roll and tilt directly and may leave partial values when it returns
        // false, which is why Run passes 0 for them unless m_found is set.
        m_found = m_search(*m_project, m_report, m_progress, m_roll, m_tilt);
    } catch (...) {
        // The user hears why; the crash guard still records the exception.
        if (!Vantor::AddCurrentException(m_report)) Vantor::AddUnexpectedError(m_report, nullptr);
        throw;
    }
}
