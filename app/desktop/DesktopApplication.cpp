#include "app/desktop/DesktopApplication.h"

#include "app/desktop/DesktopBus.h"
#include "app/desktop/DesktopDocuments.h"
#include "app/desktop/FrameScanner.h"
#include "app/desktop/HiddenCommands.h"
#include "app/desktop/ImageDoc.h"
#include "app/desktop/ImageDocTemplate.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDocTemplate.h"
#include "app/dialogs/DlgAbout.h"
#include "app/dialogs/OpenImagesDialog.h"
#include "app/dialogs/ResultingImageFolderDialog.h"
#include "engine/project/Application.h"
#include "app/services/HelpTopics.h"
#include "app/services/ShowError.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/Error.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>

#include <cstdio>

namespace {

constexpr int kAppExit = 57665;
constexpr int kAppAbout = 57664;
constexpr int kAppContextHelp = 57669;
constexpr int kAppHelp = 57670;
constexpr uint32_t kHelpIdCommandBase = 0x10000;
constexpr uint32_t kHelpIdResourceBase = 0x20000;

} // namespace

CDesktopApplication::CDesktopApplication(bool hasDisplay) : m_hasDisplay(hasDisplay)
{
    OnCommand(kAppExit, [this] {
        if (m_frame) m_frame->close();
    });
    OnCommand(kAppAbout, [this] {
        CDlgAbout about(m_frame.get());
        GetUserInterface().ExecDialog(about);
    });
    OnCommand(kCommandHelpTopics, [this] { WinHelp(0, false); });
    // Help on a command: its help id.
    for (int command : {32796, 32800, 32852})
        OnCommand(command, [this, command] { WinHelp(kHelpIdCommandBase + uint32_t(command), true); });
    // The help of the main window; the toolkit has no pointing mode for help on an item.
    for (int command : {kAppHelp, kAppContextHelp})
        OnCommand(command, [this] { WinHelp(kHelpIdResourceBase + uint32_t(kMenuFrame), true); });
    OnCommand(kCommandPrintSetup, [this] {
        QPageSetupDialog dialog(&GetPrinter(), m_frame.get());
        GetUserInterface().ExecDialog(dialog);
    });
}

CDesktopApplication::~CDesktopApplication()
{
    m_bus.reset();
    if (m_frame) {
        CImageDoc::SetHtmlPreview(nullptr);
        m_frame->SetScanner(nullptr);
        m_frame->DestroyWindow();
    }
    // The documents outlive the frame: their windows, deleted with it, must not reach it meanwhile.
    if (m_documents) m_documents->SetMainFrame(nullptr);
    m_frame.reset();
    m_scanner.reset();
}

void CDesktopApplication::SetNewProjectChooser(std::function<int()> choose)
{
    m_chooseNewProjectType = std::move(choose);
    if (m_frame) m_frame->SetNewProjectTypeChoice(m_chooseNewProjectType);
}

QPrinter& CDesktopApplication::GetPrinter()
{
    if (!m_printer) m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

void CDesktopApplication::InitDocTemplates()
{
    if (m_documents) return;
    m_documents = std::make_unique<CDesktopDocuments>(Vantor::CApplication::GetInstance());
    m_documents->InitDocTemplates();
    m_documents->MapCommands(*this);
}

void CDesktopApplication::LoadRecentFiles()
{
    if (m_documents) m_documents->LoadRecentFiles();
}

bool CDesktopApplication::OpenDocumentFile(const std::string& path)
{
    return m_documents && m_frame && m_documents->OpenDocumentFile(path) != nullptr;
}

bool CDesktopApplication::CreateMainFrame(Vantor::CError& report)
{
    if (!m_hasDisplay || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        report.AddError(kMessageNoDisplay);
        return false;
    }
    m_frame = std::make_unique<CMainFrame>();
    m_frame->SetApplicationTarget(this);
    new CHiddenCommands(m_frame.get()); // the codes typed after Ctrl+F1, while the frame lives
    if (!m_frame->Create()) {
        m_frame.reset();
        report.AddError(kMessageMainWindowFailed);
        return false;
    }
    if (m_documents) {
        m_documents->SetMainFrame(m_frame.get());
        m_frame->SetSaveAllModified([documents = m_documents.get()] { return documents->SaveAllModified(); });
        if (CDocTemplate* images = m_documents->FindDocTemplate(kTemplateImage))
            m_frame->SetImageWindowFactory(MakeImageWindowFactory(*images));
        m_frame->SetHtmlPreviewTemplate(m_documents->FindDocTemplate(kTemplateHtmlPreview));
        // Saved HTML output shows in the preview window.
        CImageDoc::SetHtmlPreview([frame = QPointer<CMainFrame>(m_frame.get())](const std::string* page) {
            if (frame) frame->ShowHtmlPreview(page);
        });
        SImageListDialogs dialogs;
        dialogs.openImages = RunOpenImagesDialog;
        dialogs.resultFolder = ChooseResultingImageFolder;
        dialogs.newProjectDocument = [documents = m_documents.get()](Vantor::IProject* project) {
            return documents->NewDocumentOfProject(project);
        };
        m_frame->SetImageListDialogs(std::move(dialogs));
        m_frame->SetNewProjectTypeChoice(m_chooseNewProjectType);
        m_scanner = std::make_unique<CFrameScanner>(*m_frame);
        m_frame->SetScanner(m_scanner.get());
        m_frame->SetFileOpener([documents = m_documents.get()](const std::string& path) {
            documents->OpenDocumentFile(path);
        });
        if (m_busHandOver) {
            m_bus = std::make_unique<CDesktopBusService>([this](const std::string& path) {
                if (m_frame && !m_frame->IsGone()) {
                    m_frame->raise();
                    m_frame->activateWindow();
                }
                return OpenDocumentFile(path);
            });
            m_bus->Register();
        }
    }
    return true;
}

void CDesktopApplication::WinHelp(uint32_t data, bool context)
{
    std::string page = kHelpStartPage;
    if (context) {
        const char* topic = GetHelpTopic(data);
        if (!topic) {
            MessageBoxById(kMessageNoHelpTopic, 0, EBoxIcon::Information);
            return;
        }
        page = std::string("/") + topic;
    }
    Vantor::CError report;
    const std::string code = Vantor::CApplication::GetInstance().GetConfiguration().GetLanguageCode();
    if (!ShowHelpPage(code, page, report)) ShowError(&report, false);
}

void CDesktopApplication::ShowHelpOnFirstStart()
{
    if (!m_frame || m_frame->IsGone() || !m_frame->isVisible()) return;
    Vantor::CApplication& application = Vantor::CApplication::GetInstance();
    if (!application.TestFirstTimeGUIShown()) return;
    Vantor::CError report;
    if (!ShowHelpPage(application.GetConfiguration().GetLanguageCode(), kHelpStartPage, report))
        std::fprintf(stderr, "%s\n", report.GetErrorText());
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
