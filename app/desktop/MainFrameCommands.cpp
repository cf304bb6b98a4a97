// CMainFrame: the command map of the main window. Commands of windows that later parts add keep
// their update rows here; their handlers come with those windows. The commands on all image
// windows are mapped with the groups (MainFrameImageGroups.cpp).
#include "app/desktop/MainFrame.h"
#include "app/desktop/MainFrameCommandIds.h"

#include "app/desktop/ZebStatusBar.h"
#include "app/services/CheckForUpdateCommand.h"
#include "app/services/ReportProblemCommand.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

void CMainFrame::MapCommands()
{
    using namespace Command;
    const auto project = [this](CCmdUI& ui) { ui.Enable(GetActiveProject() != nullptr); };
    const auto projectWithImages = [this](CCmdUI& ui) {
        const Vantor::CProject* base = GetActiveProjectBase();
        ui.Enable(base && base->GetImageCount() != 0);
    };
    const auto imageWindowActive = [this](CCmdUI& ui) {
        ui.Enable(!IsGone() && m_imageWindows && m_imageWindows->IsImageWindowActive());
    };
    const auto imageWindowsOpen = [this](CCmdUI& ui) {
        ui.Enable(!IsGone() && m_imageWindows && m_imageWindows->CountImageDocuments() > 0);
    };
    const auto runAvailable = [this](CCmdUI& ui) {
        const bool run = !IsGone() && IsRunAvailable();
        ui.Enable(run);
        if (!IsGone()) UpdateRunState(run, IsStopAvailable());
    };

    OnCommand(kPreviewRun, [this] { ExecuteProject(false); });
    OnUpdate(kPreviewRun, runAvailable);
    OnCommand(kFullRun, [this] { ExecuteProject(true); });
    OnUpdate(kFullRun, runAvailable);
    OnCommand(kStop, [this] { StopExecution(); });
    OnUpdate(kStop, [this](CCmdUI& ui) {
        const bool stop = !IsGone() && IsStopAvailable();
        ui.Enable(stop);
        if (!IsGone()) UpdateRunState(IsRunAvailable(), stop);
    });
    // The schedule needs its date-and-time dialog.
    OnCommand(kSchedule, [this] { OnScheduleExecution(); });
    OnUpdate(kSchedule, [this](CCmdUI& ui) { ui.Enable(m_scheduleDialog && GetActiveProject()); });

    OnCommand(kToggleProjectWindow, [this] {
        if (IsGone() || !m_childFrame) return;
        QMdiSubWindow* window = m_childFrame->GetWindow();
        if (window->isMinimized() || window->isMaximized()) window->showNormal();
        else window->showMinimized();
    });
    OnUpdate(kToggleProjectWindow, [this](CCmdUI& ui) {
        if (!IsGone() && m_childFrame) {
            ui.SetCheck(!m_childFrame->GetWindow()->isMinimized());
        } else {
            ui.SetCheck(false);
            ui.Enable(GetActiveProject() != nullptr);
        }
    });
    OnCommand(kCloseActiveChild, [this] {
        if (!IsGone()) m_mdiArea->closeActiveSubWindow();
    });
    OnUpdate(kCloseActiveChild, imageWindowActive);
    OnCommand(kCloseProject, [this] { CloseProject(); });
    for (int id : {kCloseProject, kAddImages, kSelectSource, kArrangeByLayout, kFileSave}) OnUpdate(id, project);
    OnUpdate(kAcquire, [this](CCmdUI& ui) {
        ui.Enable(GetActiveProject() && !m_application->IsAcquiringImages());
    });
    for (int id : {kRemoveActiveImage, kSaveImageAs, kSharpen, kSoften, kZoomOut, kZoomIn}) OnUpdate(id, imageWindowActive);
    for (int id : {kZoomToFitAll, kZoomOutAll, kZoomInAll, kRotateClockwise, kRotateCounterclockwise})
        OnUpdate(id, imageWindowsOpen);
    for (int id : {kFirstGroup, kPreviousGroup, kNextGroup, kShowAllImages}) OnUpdate(id, projectWithImages);
    OnUpdate(kNextCommonFlag, [this](CCmdUI& ui) { ui.Enable(IsFlagNavigationPossible()); });
    MapImageWindowCommands();
    MapImageListCommands();
    for (int id : {kNothing, kHiddenA, kHiddenB}) OnCommand(id, [] {});
    OnCommand(kCheckForUpdateCommand, [this] {
        if (!IsGone()) RunCheckForUpdateCommand();
    });
    OnCommand(kReportProblemCommand, [this] {
        if (!IsGone()) RunReportProblemCommand(this);
    });

    OnCommand(kViewToolBar, [this] {
        if (!IsGone() && m_toolBar) m_toolBar->setVisible(!m_toolBar->isVisible());
    });
    OnUpdate(kViewToolBar, [this](CCmdUI& ui) { ui.SetCheck(m_toolBar && m_toolBar->isVisible()); });
    OnCommand(kViewStatusBar, [this] {
        if (!IsGone() && m_statusBar) m_statusBar->setVisible(!m_statusBar->isVisible());
    });
    OnUpdate(kViewStatusBar, [this](CCmdUI& ui) { ui.SetCheck(m_statusBar && m_statusBar->isVisible()); });
}
