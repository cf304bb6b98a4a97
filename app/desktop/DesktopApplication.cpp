#include "app/desktop/DesktopApplication.h"

#include "app/desktop/MainFrame.h"
#include "engine/foundation/Error.h"

#include <QApplication>

namespace {

constexpr int kAppExit = 57665;

} // namespace

CDesktopApplication::CDesktopApplication(bool hasDisplay) : m_hasDisplay(hasDisplay)
{
    OnCommand(kAppExit, [this] {
        if (m_frame) m_frame->close();
    });
}

CDesktopApplication::~CDesktopApplication()
{
    if (m_frame) m_frame->DestroyWindow();
}

bool CDesktopApplication::CreateMainFrame(Vantor::CError& report)
{
    if (!m_hasDisplay || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        report.AddError(kMessageNoDisplay);
        return false;
    }
    m_frame = std::make_unique<CMainFrame>();
    m_frame->SetApplicationTarget(this);
    if (!m_frame->Create()) {
        m_frame.reset();
        report.AddError(kMessageMainWindowFailed);
        return false;
    }
    return true;
}

bool CDesktopApplication::ShowMainWindow()
{
    return m_frame && m_frame->ShowMainWindow();
}

void CDesktopApplication::PostCommand(int32_t command)
{
    if (!m_frame) return;
    QMetaObject::invokeMethod(m_frame.get(), [frame = m_frame.get(), command] { frame->Router().Execute(command); },
                              Qt::QueuedConnection);
}

void CDesktopApplication::PostQuit(int status)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [status] { QCoreApplication::exit(status); },
                              Qt::QueuedConnection);
}

int CDesktopApplication::RunMessageLoop(Vantor::CError& report)
{
    if (!m_frame) {
        report.AddError(kMessageNoDisplay);
        return -1;
    }
    const int status = QApplication::exec();
    m_frame->DestroyWindow();
    return status;
}
