/*
 * Runs the bus service: Start exports the application object and claims the name, and OpenProject
 * loads a file, wraps it in a project object and answers with that object's path. Project objects
 * are children of the server and are counted through their destroyed signal. Incoming calls, and
 * the end of the last project, restart one single-shot timer, whose expiry emits Idle only while
 * the count is zero. A client that leaves the bus has its projects retired, which may leave them
 * alive until their runs end.
 */
#include "app/automation/AutomationServer.h"

#include "app/automation/AutomationNames.h"
#include "app/automation/AutomationProject.h"
#include "app/automation/DBusCall.h"
#include "app/batch/BatchRun.h"
#include "engine/project/Application.h"
#include "engine/project/Project.h"

#include <QDBusConnectionInterface>

#include <cstdio>
#include <exception>

using Vantor::CError;

namespace Automation {

CAutomationServer::CAutomationServer(QDBusConnection connection, std::chrono::milliseconds idleTimeout)
    : m_connection(std::move(connection))
{
    new CApplicationAdaptor(this);
    m_owners.setConnection(m_connection);
    m_owners.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&m_owners, &QDBusServiceWatcher::serviceUnregistered, this, &CAutomationServer::OnOwnerLeft);
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeout);
    connect(&m_idle, &QTimer::timeout, this, &CAutomationServer::OnIdleTimeout);
}

// Gives back only what Start obtained, the name before the object, so that no client finds the
// name without the object behind it.
CAutomationServer::~CAutomationServer()
{
    if (m_ownsName) m_connection.unregisterService(QString::fromLatin1(kServiceName));
    if (m_registered) m_connection.unregisterObject(QString::fromLatin1(kApplicationPath));
}

// The object is registered before the name is claimed, so a client that sees the name can already
// reach /Application. The chain stops at its first failure, which leaves m_ownsName false; that
// flag alone therefore decides between success and failure.
bool CAutomationServer::Start(CError& report)
{
    const QString name = QString::fromLatin1(kServiceName);
    QString reason;
    if (!m_connection.isConnected()) {
        reason = m_connection.lastError().message();
    } else if (!(m_registered = m_connection.registerObject(QString::fromLatin1(kApplicationPath), this,
                                                            QDBusConnection::ExportAdaptors))) {
        reason = QStringLiteral("the application object cannot be exported");
    } else if (!(m_ownsName = m_connection.registerService(name))) {
        reason = m_connection.lastError().message();
        // A name held elsewhere makes registerService return false without necessarily setting a
        // bus error, so the reason needs a text of its own.
        if (reason.isEmpty()) reason = QStringLiteral("another program holds the name");
    }
    if (!m_ownsName) {
        report.AddErrorFormatted(kMessageServiceUnavailable, name.toStdString(), reason.toStdString());
        return false;
    }
    // Templates that could not be loaded are told; the service runs without them.
    CError templates;
    AddTemplateWarnings(templates);
    for (size_t i = 0; i < templates.GetWarningCount(); ++i)
        std::fprintf(stderr, "warning %05d: %s\n", int(templates.GetWarningIdAt(i)),
                     templates.GetWarningText(uint32_t(i)));
    std::fflush(stderr);
    // The idle clock starts with the message loop: calls that came during the rest of the start-up
    // wait in its queue.
    QTimer::singleShot(0, this, [this] {
        // A call handled earlier may already have started the clock, and starting it again would
        // lengthen that wait.
        if (!m_idle.isActive()) m_idle.start();
    });
    return true;
}

void CAutomationServer::NoteCall()
{
    m_idle.start();
}

// With projects alive the expiry passes without effect and the timer stays stopped. It needs no
// rearming here, because the destruction of the last project calls NoteCall and grants a full new
// timeout.
void CAutomationServer::OnIdleTimeout()
{
    if (m_projectCount == 0) emit Idle();
}

void CAutomationServer::OpenProject(const QString& projectFilename, const QDBusMessage& message)
{
    NoteCall();
    const CDBusCall call(m_connection, message);
    if (projectFilename.isEmpty()) return call.InvalidArgs();
    if (call.RefuseOversized({projectFilename})) return;
    CError report;
    Vantor::CSmartPtr<Vantor::IProject> project;
    try {
        project = Vantor::CApplication::GetInstance().OpenProject(projectFilename.toStdString(), report);
    } catch (const std::exception& e) {
        Vantor::AddUnexpectedErrorIfNone(report, e.what());
    }
    // Fail needs at least one error in the report, so a null project that came without one gets
    // its message here.
    if (!report.HasErrors() && !project)
        report.AddErrorFormatted(kMessageProjectNotLoaded, projectFilename.toStdString());
    if (report.HasErrors()) return call.Fail(report);

    const QString path = ExportProject(project.Get(), call.Caller());
    if (path.isEmpty()) {
        Vantor::AddUnexpectedError(report, "OpenProject");
        return call.Fail(report);
    }
    call.Reply({QVariant::fromValue(QDBusObjectPath(path))});
}

QString CAutomationServer::ExportProject(Vantor::IProject* project, const QString& owner)
{
    // The number is used up even when the export fails, so paths are not reused while the server
    // lives: the first project is /Project/1, and if the second cannot be exported the next one is
    // /Project/3.
    const QString path = QString::fromLatin1(kProjectPathPrefix) + QString::number(m_nextProject++);
    auto* object = new CAutomationProject(m_connection, path, owner, project);
    if (!object->Export()) {
        // Deleted before it is counted or connected, so m_projectCount stays right.
        delete object;
        return {};
    }
    object->setParent(this);
    object->SetCallObserver([this] { NoteCall(); });
    ++m_projectCount;
    connect(object, &QObject::destroyed, this, [this] {
        if (--m_projectCount == 0) NoteCall();
    });
    if (!owner.isEmpty()) {
        // Watching first and asking afterwards leaves no gap: a departure before the question is
        // seen by the question, a later one by the watcher.
        m_owners.addWatchedService(owner);
        // The owner may have gone before the watch began.
        if (!m_connection.interface()->isServiceRegistered(owner).value()) object->Retire();
    }
    return path;
}

void CAutomationServer::OnOwnerLeft(const QString& owner)
{
    m_owners.removeWatchedService(owner);
    // ExportProject makes each project object a direct child, so this search finds them without a
    // list of its own. Retire deletes through deleteLater, so the pointers stay valid during the
    // loop, and it returns at once for an object already retired.
    for (CAutomationProject* project : findChildren<CAutomationProject*>(Qt::FindDirectChildrenOnly))
        if (project->Owner() == owner) project->Retire();
}

CApplicationAdaptor::CApplicationAdaptor(CAutomationServer* server) : QDBusAbstractAdaptor(server), m_server(*server)
{
}

QDBusObjectPath CApplicationAdaptor::OpenProject(const QString& projectFilename, const QDBusMessage& message)
{
    m_server.OpenProject(projectFilename, message);
    return {}; // the reply went separately
}

} // namespace Automation
