/*
 * Gives the automation tests a private session bus and helpers to talk to the service over it. A
 * global test environment starts the daemon, publishes its address and creates the Qt application
 * before the tests run. The call helpers wait by pumping the event loop instead of blocking, so
 * replies, signals and objects living in the test's own thread make progress meanwhile.
 * CSignalRecorder puts signals and replies into one list, which lets a test check their order.
 */
#include "AutomationTesting.h"

#include "engine/bitmapio/ApplicationServices.h"
#include "engine/documents/DocumentFileServices.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"
#include "engine/stitching/lenswizard/LensWizardProject.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"
#include "engine/stitching/panorama/PanoramaStitchingProject.h"
#include "testing/TempFolder.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace AutomationTesting {

namespace {

namespace fs = std::filesystem;

// Filled by SetUp; connections opened before that would get an empty address.
QString g_address;

// A dbus-daemon of the test program's own, ended with it.
class CBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const fs::path root = Testing::TestRoot();
        // XDG_DATA_HOME must be set by now, since a path cannot be built from a null pointer. The
        // daemon looks in this folder for service files that tell it which program to start for a
        // name.
        const fs::path services = fs::path(std::getenv("XDG_DATA_HOME")) / "dbus-1/services";
        fs::create_directories(services);
        fs::create_directories(root / "bus");
        const fs::path config = root / "bus.conf";
        // The policy lets every client own names, send to all others and eavesdrop, so the tests
        // need no rules per service.
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << (root / "bus").string()
                              << "</listen><servicedir>" << services.string() << "</servicedir>"
                              << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // A program that the bus starts leaves again soon after its last project object.
        ::setenv("QUILVANT_AUTOMATION_IDLE_MS", "1000", 1);
        // Built before the fork, so that the child only has to pass on a finished string.
        const std::string configArg = "--config-file=" + config.string();
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        // The child hands the pipe to the daemon as descriptor 3, where it prints its address. The
        // death signal makes the daemon end with the test program even if TearDown is not reached,
        // and exit code 127 marks a failed exec.
        m_daemon = ::fork();
        if (m_daemon == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(out[1], 3);
            ::execlp("dbus-daemon", "dbus-daemon", configArg.c_str(), "--nofork", "--print-address=3", nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its own write end, so a daemon that fails to start gives end of
        // file and an empty address here, not an endless wait. The address ends at the first
        // newline.
        std::string address;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') address += c;
        ::close(out[0]);
        ASSERT_FALSE(address.empty()) << "dbus-daemon did not start";
        g_address = QString::fromStdString(address);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

        Vantor::BitmapIO::InstallImageFileServices();
        Vantor::Documents::InstallDocumentFileServices();
        Vantor::RegisterBatchCroppingProjectType();
        Vantor::RegisterPanoramaStitchingProjectTypes();
        Vantor::RegisterLensWizardProjectTypes();
        Vantor::RegisterMosaicStitchingProjectType();
        m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }
    void TearDown() override
    {
        // The application goes while the bus still runs, so Qt does not see its connections break
        // first.
        m_app.reset();
        // The check also matters for a failed fork: kill with -1 would signal every process the
        // user may signal.
        if (m_daemon > 0) {
            ::kill(m_daemon, SIGTERM);
            ::waitpid(m_daemon, nullptr, 0);
        }
    }

private:
    pid_t m_daemon = -1;
    // QCoreApplication keeps references to argc and argv, so both must be members that outlive
    // m_app.
    int m_argc = 1;
    char m_name[32] = "app_automation_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

// Runs during static initialization, before the tests start. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new CBusEnvironment);

} // namespace

const QString& BusAddress()
{
    return g_address;
}

// Qt returns the existing connection when a name is used twice, so the counter gives each call a
// new one: test-1, test-2 and so on. Each is a separate client with its own unique bus name.
QDBusConnection Connect()
{
    static std::atomic<int> counter{0};
    return QDBusConnection::connectToBus(g_address, QStringLiteral("test-%1").arg(++counter));
}

void Disconnect(QDBusConnection& bus)
{
    // The connection closes only with its last handle.
    const QString name = bus.name();
    // The name had to be read first, because this replaces the handle that knows it.
    bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(name);
}

// Tests the condition before the clock, so a condition that already holds succeeds even with a
// zero limit. At expiry it is tested once more, in case it became true in between. Each turn
// handles pending events for up to about 10 ms.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QDBusPendingCall Send(QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(args);
    // The timeout is 60000 ms, long enough for replies that the service holds back until a run
    // ends.
    return bus.asyncCall(message, 60000);
}

QDBusMessage Call(QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& args)
{
    QDBusPendingCall call = Send(bus, path, interface, method, args);
    // An expectation only records the failure, so the function still returns; reply then gives an
    // invalid message.
    EXPECT_TRUE(WaitFor([&] { return call.isFinished(); })) << method.toStdString() << " got no reply";
    return call.reply();
}

QVariant Property(QDBusConnection& bus, const QString& path, const QString& name)
{
    const QDBusMessage reply = Call(bus, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {kProject, name});
    // Get wraps the value in a D-Bus variant, which is unpacked here; an error reply yields an
    // invalid QVariant.
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).value<QDBusVariant>().variant()
                                                      : QVariant();
}

// Lists the methods, signals and properties of one interface from the object's introspection XML.
// Argument types are joined as D-Bus signatures, so a method without input that returns an int and
// a string reads "method GetExecutionResult()->(is)", and a signal with a string and an int reads
// "signal Progress(si)".
QStringList Members(QDBusConnection& bus, const QString& path, const QString& interface)
{
    const QDBusMessage reply = Call(bus, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                    QStringLiteral("Introspect"));
    QXmlStreamReader xml(reply.arguments().value(0).toString());
    QStringList members;
    QString kind, name, in, out;
    bool inside = false;
    auto flush = [&] {
        // A signal's arguments may carry the direction out or none at all, so both collections are
        // joined; only one of them is expected to be filled.
        if (kind == QStringLiteral("method")) members << QStringLiteral("method %1(%2)->(%3)").arg(name, in, out);
        else if (kind == QStringLiteral("signal")) members << QStringLiteral("signal %1(%2)").arg(name, in + out);
        kind.clear();
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QString element = xml.name().toString();
        const QXmlStreamAttributes attributes = xml.attributes();
        // Written at the end tag, because the arg elements lie between the start and end tags.
        // Outside the wanted interface kind is empty and flush adds nothing.
        if (token == QXmlStreamReader::EndElement && (element == QStringLiteral("method") || element == QStringLiteral("signal")))
            flush();
        if (token != QXmlStreamReader::StartElement) continue;
        if (element == QStringLiteral("interface")) {
            // Each interface element sets this anew, so its end tag needs no handling.
            inside = attributes.value(QStringLiteral("name")) == interface;
        } else if (inside && (element == QStringLiteral("method") || element == QStringLiteral("signal"))) {
            kind = element;
            name = attributes.value(QStringLiteral("name")).toString();
            in.clear();
            out.clear();
        } else if (inside && element == QStringLiteral("arg") && !kind.isEmpty()) {
            (attributes.value(QStringLiteral("direction")) == QStringLiteral("out") ? out : in) +=
                attributes.value(QStringLiteral("type"));
        } else if (inside && element == QStringLiteral("property")) {
            members << QStringLiteral("property %1 %2 %3")
                           .arg(attributes.value(QStringLiteral("name")), attributes.value(QStringLiteral("type")),
                                attributes.value(QStringLiteral("access")));
        }
    }
    return members;
}

CSignalRecorder::CSignalRecorder(QDBusConnection bus, const QString& path)
{
    // The empty service name accepts the signal from any sender, so the path alone selects the
    // project object.
    bus.connect(QString(), path, QStringLiteral("Quilvant.Progress"), QStringLiteral("Progress"), this,
                SLOT(OnProgress(QString, int)));
    bus.connect(QString(), path, QStringLiteral("Quilvant.Progress"), QStringLiteral("EndOfExecution"), this,
                SLOT(OnEnd(QString)));
}

// Records the arrival of the reply, not its content, in the same list as the signals. A test can
// thus check that End came before the reply of a waiting call.
void CSignalRecorder::Watch(const QDBusPendingCall& call, const QString& name)
{
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name, watcher] {
        events << QStringLiteral("Reply ") + name;
        watcher->deleteLater();
    });
}

int CSignalRecorder::EndCount() const
{
    return static_cast<int>(ends.size());
}

void CSignalRecorder::OnProgress(const QString& text, int percent)
{
    events << QStringLiteral("Progress %1").arg(percent);
    percents.push_back(percent);
    progress.emplace_back(text, percent);
    // Called last, so a callback that stops the run or inspects the lists finds this report
    // already recorded.
    if (onProgress) onProgress(percent);
}

void CSignalRecorder::OnEnd(const QString& errorText)
{
    events << QStringLiteral("End ") + errorText;
    ends.push_back(errorText);
}

} // namespace AutomationTesting
