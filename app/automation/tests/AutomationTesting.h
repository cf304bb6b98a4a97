// Test support of the automation service: one private bus for the test program (its own
// dbus-daemon, whose activation folder is $XDG_DATA_HOME/dbus-1/services of the test root), a
// QCoreApplication, and calls that let the event loop run until their reply came, so that a
// service in the same process can answer.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

// Test messages show strings as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace AutomationTesting {

inline const QString kService = QStringLiteral("Quilvant.Application");
inline const QString kApplicationPath = QStringLiteral("/Application");
inline const QString kApplication = QStringLiteral("Quilvant.IApplication");
inline const QString kProject = QStringLiteral("Quilvant.IProject");

// The private bus's address.
const QString& BusAddress();
// A new connection to the private bus under a name of its own.
QDBusConnection Connect();
// Closes the connection (the bus sees the client leave); bus becomes an unconnected handle.
void Disconnect(QDBusConnection& bus);

// Runs the event loop until the condition holds or the time is up; the condition's last value.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(30));

QDBusPendingCall Send(QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& args = {});
// Sends the call and waits (running the loop) for its reply.
QDBusMessage Call(QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& args = {});
QVariant Property(QDBusConnection& bus, const QString& path, const QString& name);
// The members that the object's introspection shows for the interface, with their signatures:
// "method OpenProject(s)->(o)", "signal Progress(si)", "property ProjectType i read".
QStringList Members(QDBusConnection& bus, const QString& path, const QString& interface);

// What a client sees of a project object: its signals and, in order with them, the replies of
// the calls it watches ("Progress 42", "End <text>", "Reply <name>").
class CSignalRecorder : public QObject {
    Q_OBJECT
public:
    CSignalRecorder(QDBusConnection bus, const QString& path);

    void Watch(const QDBusPendingCall& call, const QString& name);
    int EndCount() const;

    QStringList events;
    std::vector<int> percents;
    // Every Progress signal: its text and percent.
    std::vector<std::pair<QString, int>> progress;
    std::vector<QString> ends;
    // Called inside the Progress handler.
    std::function<void(int percent)> onProgress;

public slots:
    void OnProgress(const QString& text, int percent);
    void OnEnd(const QString& errorText);
};

} // namespace AutomationTesting
