// CMainFrame: the command map of the main window as one table (command id, the frame's handler,
// the update rule), and the handlers of the commands that no other file of the frame carries.
// Rows without a handler are update rules of commands that an image or project window runs.
// Commands whose window, dialog or device comes later stay disabled until it is installed (the
// schedule dialog, the scanner, the new-project type choice, the preferences). The help commands
// and File Open, Print Setup, About and Exit are the application's; the toolkit itself handles
// what the window system sends (palettes, copy-data messages): the frame maps none of it.
#include "app/desktop/MainFrame.h"
#include "app/desktop/MainFrameCommandIds.h"
#include "app/desktop/WindowCommands.h"

#include "app/desktop/ZebStatusBar.h"
#include "app/services/CheckForUpdateCommand.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/ReportProblemCommand.h"
#include "app/services/ShowError.h"
#include "app/widgets/LinkOpener.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/OpenDocument.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

enum class EFrameUpdate : uint8_t {
    kNone, // no update rule: enabled while some window runs the command
    kProject,
    kProjectWithImages,
    kImageWindowActive,
    kImageWindowsOpen,
    kFlagNavigation,
    kRunAvailable,
    kStopAvailable,
    kSchedule,      // a project, once the date-and-time dialog is there
    kProjectWindow, // checked while the project window is not minimised
    kAcquire,       // a project, no acquisition running, a scanner
    kSelectSource,  // a project and a scanner
    kMarkerDrop,    // flag navigation; checked in marker drop mode
    kPreferences,   // once the preferences sheet is there
    kNewProject,    // once the type choice and the document maker are there
    kToolBarShown,
    kStatusBarShown,
};

namespace {

// An http or https address the opener accepts (no blanks or control characters).
bool IsWebAddress(const std::string& address)
{
    const QString text = QString::fromStdString(address);
    const bool web = text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    return web && Vantor::GetOpenableTarget(address).has_value();
}

} // namespace

void CMainFrame::MapCommands()
{
    using namespace Command;
    using U = EFrameUpdate;
    struct SRow {
        int id;
        void (CMainFrame::*run)(); // null: another window runs it
        EFrameUpdate update;
    };
    static constexpr SRow kMap[] = {
        {kPreviewRun, &CMainFrame::OnExecuteNow, U::kRunAvailable},
        {kToggleProjectWindow, &CMainFrame::OnToggleProjectWindow, U::kProjectWindow},
        {kArrangeImageWindows, &CMainFrame::OnArrangeImageWindows, U::kNone},
        {kCloseActiveChild, &CMainFrame::OnCloseActiveChild, U::kImageWindowActive},
        {kRemoveActiveImage, &CMainFrame::OnRemoveActiveImage, U::kImageWindowActive},
        {kAddImages, &CMainFrame::OnAddImages, U::kProject},
        {kCloseProject, &CMainFrame::OnCloseProject, U::kProject},
        {kNewProject, &CMainFrame::OnNewProject, U::kNewProject},
        {kStop, &CMainFrame::OnStopExecution, U::kStopAvailable},
        {kSchedule, &CMainFrame::OnScheduleExecution, U::kSchedule},
        {kAcquire, &CMainFrame::OnAcquireFromTwain, U::kAcquire},
        {kSelectSource, &CMainFrame::OnSelectTwainSource, U::kSelectSource},
        {kZoomToFitAll, &CMainFrame::OnZoomToFitAllViewers, U::kImageWindowsOpen},
        {kZoomOutAll, &CMainFrame::OnZoomOutAllViewers, U::kImageWindowsOpen},
        {kZoomInAll, &CMainFrame::OnZoomInAllViewers, U::kImageWindowsOpen},
        {kNextCommonFlag, &CMainFrame::OnNextCommonFlag, U::kFlagNavigation},
        {kSaveImageAs, nullptr, U::kImageWindowActive}, // the image document's
        {kFileSave, nullptr, U::kProject},              // the project document's
        {kToggleMarkerDropMode, &CMainFrame::OnToggleMarkerDropMode, U::kMarkerDrop},
        {kRotateClockwise, &CMainFrame::OnRotateClockwise, U::kImageWindowsOpen},
        {kTileWindows, &CMainFrame::OnTileWindows, U::kNone},
        {kArrangeByLayout, &CMainFrame::OnArrangeByLayout, U::kProject},
        {kSharpen, nullptr, U::kImageWindowActive}, // the image view's, as are the zooms below
        {kSoften, nullptr, U::kImageWindowActive},
        {kFirstGroup, &CMainFrame::OnFirstImageGroup, U::kProjectWithImages},
        {kPreviousGroup, &CMainFrame::OnPreviousImageGroup, U::kProjectWithImages},
        {kNextGroup, &CMainFrame::OnNextImageGroup, U::kProjectWithImages},
        {kFullRun, &CMainFrame::OnExecute, U::kRunAvailable},
        {kZoomIn, nullptr, U::kImageWindowActive},
        {kZoomOut, nullptr, U::kImageWindowActive},
        {kShowAllImages, &CMainFrame::OnShowAllImages, U::kProjectWithImages},
        {kRotateCounterclockwise, &CMainFrame::OnRotateCounterclockwise, U::kImageWindowsOpen},
        {kOpenWebPage, &CMainFrame::OnOpenWebPage, U::kNone},
        {kReportProblemCommand, &CMainFrame::OnReportBug, U::kNone},
        {kCheckForUpdateCommand, &CMainFrame::OnCheckForUpdate, U::kNone},
        {kPreferences, &CMainFrame::OnMemoryPreferences, U::kPreferences},
        {kCommandCropResult, &CMainFrame::OnCropResult, U::kNone},
        {kNothing, &CMainFrame::OnNothing, U::kNone},
        {kHiddenA, &CMainFrame::OnNothing, U::kNone},
        {kHiddenB, &CMainFrame::OnNothing, U::kNone},
        {kViewToolBar, &CMainFrame::OnViewToolBar, U::kToolBarShown},
        {kViewStatusBar, &CMainFrame::OnViewStatusBar, U::kStatusBarShown},
    };
    for (const SRow& row : kMap) {
        if (row.run)
            OnCommand(row.id, [this, run = row.run] {
                if (!IsGone()) (this->*run)();
            });
        if (row.update != U::kNone)
            OnUpdate(row.id, [this, rule = row.update](CCmdUI& ui) { UpdateCommand(rule, ui); });
    }
}

void CMainFrame::UpdateCommand(EFrameUpdate rule, CCmdUI& ui)
{
    if (IsGone()) {
        ui.Enable(false);
        return;
    }
    const bool project = GetActiveProject() != nullptr;
    switch (rule) {
    case EFrameUpdate::kNone:
        break;
    case EFrameUpdate::kProject:
        ui.Enable(project);
        break;
    case EFrameUpdate::kProjectWithImages: {
        const Vantor::CProject* base = GetActiveProjectBase();
        ui.Enable(base && base->GetImageCount() != 0);
        break;
    }
    case EFrameUpdate::kImageWindowActive:
        ui.Enable(m_imageWindows && m_imageWindows->IsImageWindowActive());
        break;
    case EFrameUpdate::kImageWindowsOpen:
        ui.Enable(m_imageWindows && m_imageWindows->CountImageDocuments() > 0);
        break;
    case EFrameUpdate::kFlagNavigation:
        ui.Enable(IsFlagNavigationPossible());
        break;
    case EFrameUpdate::kRunAvailable:
    case EFrameUpdate::kStopAvailable: {
        const bool run = IsRunAvailable();
        const bool stop = IsStopAvailable();
        ui.Enable(rule == EFrameUpdate::kRunAvailable ? run : stop);
        UpdateRunState(run, stop);
        break;
    }
    case EFrameUpdate::kSchedule:
        ui.Enable(project && m_scheduleDialog);
        break;
    case EFrameUpdate::kProjectWindow:
        if (m_childFrame) {
            ui.SetCheck(!m_childFrame->GetWindow()->isMinimized());
        } else {
            ui.SetCheck(false);
            ui.Enable(project);
        }
        break;
    case EFrameUpdate::kAcquire:
        ui.Enable(project && m_scanner && !m_application->IsAcquiringImages());
        break;
    case EFrameUpdate::kSelectSource:
        ui.Enable(project && m_scanner);
        break;
    case EFrameUpdate::kMarkerDrop:
        ui.Enable(IsFlagNavigationPossible());
        ui.SetCheck(m_application->GetMarkerDropMode());
        break;
    case EFrameUpdate::kPreferences:
        ui.Enable(m_showPreferences != nullptr);
        break;
    case EFrameUpdate::kNewProject:
        ui.Enable(m_chooseNewProjectType && m_imageListDialogs.newProjectDocument);
        break;
    case EFrameUpdate::kToolBarShown:
        ui.SetCheck(m_toolBar && m_toolBar->isVisible());
        break;
    case EFrameUpdate::kStatusBarShown:
        ui.SetCheck(m_statusBar && m_statusBar->isVisible());
        break;
    }
}

void CMainFrame::OnToggleProjectWindow()
{
    if (!m_childFrame) return;
    QMdiSubWindow* window = m_childFrame->GetWindow();
    if (window->isMinimized() || window->isMaximized()) window->showNormal();
    else window->showMinimized();
}

void CMainFrame::OnCloseActiveChild()
{
    // Through the window's own close: its document may still ask to save.
    m_mdiArea->closeActiveSubWindow();
}

void CMainFrame::OnNewProject()
{
    NewProject(m_chooseNewProjectType, m_imageListDialogs.newProjectDocument);
}

void CMainFrame::NewProject(const std::function<int()>& chooseType,
                            const std::function<IProjectDocument*(Vantor::IProject* project)>& makeDocument)
{
    if (IsGone() || !chooseType || !makeDocument || !QueryCloseProject()) return;
    m_application->GetConfiguration().LinkDirectories();
    const int type = chooseType();
    if (type == 0 || IsGone()) return;
    Vantor::CError errors; // the settings of a new project may be missing: not shown
    const Vantor::CSmartPtr<Vantor::IProject> project = m_application->CreateProject(uint32_t(type), true, errors);
    if (!project) {
        Vantor::AddUnexpectedErrorIfNone(errors, "CreateProject");
        ShowError(&errors, false);
        return;
    }
    SetCurrentProject(project.Get());
    IProjectDocument* document = makeDocument(project.Get());
    if (!document || IsGone()) {
        SetCurrentProject(nullptr);
        return;
    }
    if (IProjectChildFrame* child = document->GetChildFrame()) {
        QMdiSubWindow* window = child->GetWindow();
        window->show();
        m_mdiArea->setActiveSubWindow(window);
    }
    document->SetModifiedFlag(true);
    UpdateFrameTitle();
    if (m_application->IsAcquiringImages()) RefreshToolBar();
}

void CMainFrame::OnSelectTwainSource()
{
    if (!m_scanner) return;
    Vantor::CError report;
    try {
        m_scanner->SelectSource(report);
    } catch (...) {
        if (!Vantor::AddCurrentException(report)) Vantor::AddUnexpectedErrorIfNone(report, "SelectTwainSource");
    }
    ShowError(&report, false);
}

void CMainFrame::OnAcquireFromTwain()
{
    if (!m_scanner || m_application->IsAcquiringImages() || !GetActiveProject()) return;
    m_application->SetAcquiringImages(true);
    RefreshToolBar();
    Vantor::CError report;
    try {
        m_scanner->Acquire(report);
    } catch (...) {
        if (!Vantor::AddCurrentException(report)) Vantor::AddUnexpectedErrorIfNone(report, "AcquireFromTwain");
    }
    // The flag stays set while the report is shown: the window stays open meanwhile.
    ShowError(&report, false);
    m_application->SetAcquiringImages(false);
    RefreshToolBar();
}

void CMainFrame::OnOpenWebPage()
{
    const std::string address = LoadResourceString(kStringWebPage).trimmed().toStdString();
    if (IsWebAddress(address) && OpenLinkTarget(address)) return;
    Vantor::CError report;
    if (address.empty()) report.AddError(kMessageNoWebAddress);
    else report.AddErrorFormatted(kMessageWebPageNotOpened, address);
    ShowError(&report, false);
}

void CMainFrame::OnReportBug()
{
    RunReportProblemCommand(this);
}

void CMainFrame::OnCheckForUpdate()
{
    RunCheckForUpdateCommand();
}

void CMainFrame::OnMemoryPreferences()
{
    if (m_showPreferences) m_showPreferences();
}

void CMainFrame::OnViewToolBar()
{
    if (m_toolBar) m_toolBar->setVisible(!m_toolBar->isVisible());
}

void CMainFrame::OnViewStatusBar()
{
    if (m_statusBar) m_statusBar->setVisible(!m_statusBar->isVisible());
}
