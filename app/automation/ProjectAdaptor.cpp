/*
 * Forwards the D-Bus methods and properties of a project object to CAutomationProject. Each slot
 * first restarts the idle clock, then hands over a CDBusCall that carries the reply, so the slots'
 * own return values serve only to give the methods their D-Bus signatures.
 */
#include "app/automation/ProjectAdaptor.h"

#include "app/automation/AutomationProject.h"

namespace Automation {

CProjectAdaptor::CProjectAdaptor(CAutomationProject* project) : QDBusAbstractAdaptor(project), m_project(*project) {}

// Needs no NoteCall here, since the getter of the project makes it.
int CProjectAdaptor::ProjectType() const
{
    return m_project.GetProjectType();
}

int CProjectAdaptor::ExecutionState() const
{
    return m_project.GetExecutionState();
}

void CProjectAdaptor::SaveAs(const QString& projectFilename, const QDBusMessage& message)
{
    m_project.NoteCall();
    m_project.SaveAs(projectFilename, CDBusCall(m_project.Connection(), message));
}

void CProjectAdaptor::StartExecution(const QDBusMessage& message)
{
    m_project.NoteCall();
    m_project.StartExecution(CDBusCall(m_project.Connection(), message));
}

bool CProjectAdaptor::StopExecution(const QDBusMessage& message)
{
    m_project.NoteCall();
    m_project.StopExecution(CDBusCall(m_project.Connection(), message));
    return false; // the reply went or goes separately
}

// The unnamed reference declares the second output; ReplyResult sends both values, the error id
// and the texts.
int CProjectAdaptor::GetExecutionResult(const QDBusMessage& message, QString&)
{
    m_project.NoteCall();
    m_project.GetExecutionResult(CDBusCall(m_project.Connection(), message));
    return 0; // the reply went or goes separately
}

void CProjectAdaptor::SaveResultingImage(const QString& filename, const QString& options, const QDBusMessage& message)
{
    m_project.NoteCall();
    m_project.SaveResultingImage(filename, options, CDBusCall(m_project.Connection(), message));
}

void CProjectAdaptor::Release(const QDBusMessage& message)
{
    m_project.NoteCall();
    // Answered before Retire, which may end the run at once and answer the calls waiting on it.
    CDBusCall(m_project.Connection(), message).Reply();
    m_project.Retire();
}

CProgressAdaptor::CProgressAdaptor(CAutomationProject* project) : QDBusAbstractAdaptor(project)
{
    // Connects the parent's signals to those of the same name and parameters here, so Progress and
    // EndOfExecution need no code of their own.
    setAutoRelaySignals(true);
}

} // namespace Automation
