// The running desktop on the session bus: the name Quilvant.Desktop with the object /Desktop and
// its one method OpenFile(path) -> bool. A second start of the program with a file name hands the
// name over (HandOverToRunningDesktop) and ends. The service opens only an absolute path of an
// existing project file (.xqv, .zeb, .ovk), as a project.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>

inline constexpr char kDesktopBusName[] = "Quilvant.Desktop";
inline constexpr char kDesktopBusPath[] = "/Desktop";
inline constexpr char kDesktopBusInterface[] = "Quilvant.Desktop";

// True when a running desktop took the file (it opens it); false without a bus, without a running
// desktop, or when it refused.
bool HandOverToRunningDesktop(const std::string& path);

class CDesktopBusService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Quilvant.Desktop")

public:
    using Opener = std::function<bool(const std::string& path)>;

    explicit CDesktopBusService(Opener open, QObject* parent = nullptr);
    ~CDesktopBusService() override;

    // Claims the name on the session bus; false when there is no bus or another desktop has it.
    bool Register();

public slots:
    bool OpenFile(const QString& path);

private:
    Opener m_open;
    bool m_registered = false;
};
