#include "app/desktop/DesktopBus.h"

#include "app/desktop/DesktopDocuments.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QTimer>

bool HandOverToRunningDesktop(const std::string& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (!bus.interface()->isServiceRegistered(QString::fromLatin1(kDesktopBusName)).value()) return false;
    const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kDesktopBusName),
                                                       QString::fromLatin1(kDesktopBusPath),
                                                       QString::fromLatin1(kDesktopBusInterface), QStringLiteral("OpenFile"));
    call << absolute;
    const QDBusReply<bool> reply = bus.call(call, QDBus::Block, 10000);
    return reply.isValid() && reply.value();
}

CDesktopBusService::CDesktopBusService(Opener open, QObject* parent) : QObject(parent), m_open(std::move(open)) {}

CDesktopBusService::~CDesktopBusService()
{
    if (!m_registered) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(kDesktopBusPath));
    bus.unregisterService(QString::fromLatin1(kDesktopBusName));
}

bool CDesktopBusService::Register()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(QString::fromLatin1(kDesktopBusPath), this, QDBusConnection::ExportAllSlots)) return false;
    if (!bus.registerService(QString::fromLatin1(kDesktopBusName))) {
        bus.unregisterObject(QString::fromLatin1(kDesktopBusPath));
        return false;
    }
    m_registered = true;
    return true;
}

bool CDesktopBusService::OpenFile(const QString& path)
{
    const QFileInfo file(path);
    const std::string name = path.toStdString();
    if (!m_open || !file.isAbsolute() || !file.isFile() || !IsProjectFileName(name)) return false;
    // The reply goes first: opening may ask the user (the save question).
    QTimer::singleShot(0, this, [this, name] { m_open(name); });
    return true;
}
