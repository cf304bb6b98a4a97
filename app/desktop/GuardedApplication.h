// CGuardedApplication: the desktop program's QApplication. An exception that escapes an event
// handler is caught in notify, counted and handed to the report function, which runs inside the
// catch block, so the exception is still the current one (the program sets the crash handler's
// "MessageHandler" report; until one is set the text goes to standard error); the program goes on.
#pragma once

#include <QApplication>

#include <atomic>
#include <functional>
#include <string>

class CGuardedApplication : public QApplication {
public:
    using ReportFunction = std::function<void(const std::string& what)>;

    CGuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    void SetReportFunction(ReportFunction report) { m_report = std::move(report); }
    int GetCaughtCount() const { return m_caught; }

private:
    void Report(const std::string& what);

    ReportFunction m_report;
    std::atomic<int> m_caught{0};
};
