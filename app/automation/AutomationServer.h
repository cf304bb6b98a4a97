// CAutomationServer: the automation service on one bus connection. Start exports the application
// object at /Application (Quilvant.IApplication: OpenProject) and claims the name
// Quilvant.Application. Every opened project becomes a CAutomationProject at /Project/<n>, owned
// by the client that opened it: it goes with its Release or when that client leaves the bus.
//
// Idle is emitted once no project object is left and no call came for the idle timeout; the
// program's message loop (mode 4) ends then.
#pragma once

#include "engine/foundation/Error.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>

namespace Vantor {
class IProject;
}

namespace Automation {

class CAutomationProject;

class CAutomationServer : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultIdleTimeout{10000};

    CAutomationServer(QDBusConnection connection, std::chrono::milliseconds idleTimeout = kDefaultIdleTimeout);
    ~CAutomationServer() override;

    // Exports /Application and claims the service name; false with message 10781 in the report when
    // there is no bus or another process holds the name.
    bool Start(Vantor::CError& report);
    // Project objects alive (retired ones that still wait for their run included).
    int GetProjectCount() const { return m_projectCount; }
    // Restarts the idle clock.
    void NoteCall();

    // Quilvant.IApplication.OpenProject; answers the call itself.
    void OpenProject(const QString& projectFilename, const QDBusMessage& message);
    // Exports a loaded project as a new project object owned by the client with that unique name;
    // its path, or empty when it could not be exported.
    QString ExportProject(Vantor::IProject* project, const QString& owner);

signals:
    void Idle();

private:
    void OnOwnerLeft(const QString& owner);
    void OnIdleTimeout();

    QDBusConnection m_connection;
    QDBusServiceWatcher m_owners;
    QTimer m_idle;
    uint64_t m_nextProject = 1;
    int m_projectCount = 0;
    bool m_registered = false;
    bool m_ownsName = false;
};

class CApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Quilvant.IApplication")
public:
    explicit CApplicationAdaptor(CAutomationServer* server);

public slots:
    QDBusObjectPath OpenProject(const QString& projectFilename, const QDBusMessage& message);

private:
    CAutomationServer& m_server;
};

} // namespace Automation
