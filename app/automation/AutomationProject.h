// CAutomationProject: the automation face of one loaded project, exported at /Project/<n> with the
// interfaces Quilvant.IProject (ProjectAdaptor.h) and Quilvant.Progress (its two signals).
//
// Everything here runs on the main thread. A run goes on the application's worker thread; its
// handler (AutomationProgressHandler.h) posts progress and the end back here, where the state is
// set, the finished run taken over, Progress / EndOfExecution emitted and then the calls that
// waited answered. StopExecution and GetExecutionResult reply late while the loop serves other
// calls. Execution state: 0 never executed, 1 queued, 2 executing, 3 terminated.
//
// Retire (Release, or the owner left the bus) unexports the object at once and stops its run; the
// object deletes itself when no run of it is left on the worker.
#pragma once

#include "app/automation/AutomationProgressHandler.h"
#include "app/automation/DBusCall.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/RefCount.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace Vantor {
class IProject;
}

namespace Automation {

class CAutomationProject : public QObject {
    Q_OBJECT
public:
    CAutomationProject(QDBusConnection connection, QString path, QString owner, Vantor::IProject* project);
    ~CAutomationProject() override;

    // Exports the object with its adaptors; false when the path cannot be registered.
    bool Export();
    const QString& Path() const { return m_path; }
    const QString& Owner() const { return m_owner; }
    bool IsRetired() const { return m_retired; }
    // Called for every incoming call (the server's idle clock).
    void SetCallObserver(std::function<void()> observer) { m_callObserver = std::move(observer); }

    int32_t GetProjectType() const;
    int32_t GetExecutionState() const;
    void SaveAs(const QString& fileName, const CDBusCall& call);
    void StartExecution(const CDBusCall& call);
    void StopExecution(const CDBusCall& call);
    void GetExecutionResult(const CDBusCall& call);
    void SaveResultingImage(const QString& fileName, const QString& options, const CDBusCall& call);
    void Retire();
    QDBusConnection Connection() const { return m_connection; }
    void NoteCall() const;

    // From the run's handler, on the main thread.
    void OnRunProgress(CAutomationProgressHandler* handler, const QString& text, int percent);
    void OnRunEnd(CAutomationProgressHandler* handler);

signals:
    void Progress(const QString& text, int percent);
    void EndOfExecution(const QString& errorText);

private:
    // A run was started and its end has not been handled.
    bool RunInFlight() const { return bool(m_run); }
    // After a stop: true when the run was taken off the queue and will send no end.
    bool RunLeftWithoutEnd() const;
    void EndRun(bool runEnded);
    void ReplyResult(const CDBusCall& call) const;

    QDBusConnection m_connection;
    QString m_path;
    QString m_owner;
    Vantor::CSmartPtr<Vantor::IProject> m_project;
    int32_t m_state = 0;
    Vantor::CSmartPtr<CAutomationProgressHandler> m_run; // of the run in flight
    Vantor::CError m_result;                              // of the last run that ended
    QList<CDBusCall> m_stopWaiters;
    QList<CDBusCall> m_resultWaiters;
    bool m_exported = false;
    bool m_retired = false;
    std::function<void()> m_callObserver;
};

} // namespace Automation
