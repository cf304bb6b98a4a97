#include "app/desktop/GuardedApplication.h"

#include <cstdio>
#include <exception>

CGuardedApplication::CGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        Report(error.what());
    } catch (...) {
        Report("unknown exception");
    }
    return false;
}

void CGuardedApplication::Report(const std::string& what)
{
    ++m_caught;
    if (m_report) {
        m_report(what);
        return;
    }
    std::fprintf(stderr, "An event handler failed: %s\n", what.c_str());
    std::fflush(stderr);
}
