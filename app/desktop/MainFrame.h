// CMainFrame: the desktop's main window: a QMainWindow around an MDI area, with the tool bar, the
// status bar with its progress panes, the menus of the language bundle and the progress manager.
// It carries the active project (of the active project document, else the current project) and
// runs it (MainFrameExecution.cpp); its commands are routed through CCommandRouter: the active
// child frame's chain, then the frame, then the application's target.
//
// The gone rule: once the quitting flag is set (Vantor::BeginQuit) or while the frame has no
// window (before Create, after DestroyWindow), every handler and operation returns at once with no
// effect. Other threads reach the frame only through CFrameMessenger (queued calls).
//
// Placement: Create restores the normal geometry stored in "Settings\WindowPosition" (left, top,
// right, bottom); closing stores it with "maximize". ShowMainWindow shows it maximised or normally.
// Closing asks first whether to stop a run under way, then the save questions; a run's end that
// arrives meanwhile waits until the window stays. While messages are pumped during work
// (PumpMessages), a request to close is only remembered: the next idle pass closes the window with
// the same questions.
//
// Image windows (MainFrameImageWindows.cpp, MainFrameImageGroups.cpp): at most one per image,
// made by the image window factory and listed oldest first once loaded; the result window shows
// the project's preview image (serial kPreviewImageSerial). The frame is its own IImageWindows
// unless another is set. While it is busy (loading a run's images or making a window), requests
// for images without a bitmap wait in the pending list (under the execution lock) and open after.
#pragma once

#include "app/desktop/CommandRegistry.h"
#include "app/desktop/CommandTarget.h"
#include "app/desktop/FrameSeams.h"
#include "app/desktop/ImageWindow.h"
#include "app/desktop/MainFrameImageList.h"
#include "app/desktop/ProgressManager.h"
#include "app/desktop/ProgressManagerHelper.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/FlagID.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CBitmapViewer;
class CDocTemplate;
struct SImageGroupGrid;
class CZebStatusBar;
class QMdiArea;
class QMenu;
class QToolBar;

namespace Vantor {
class CApplication;
class CProject;
class IProject;
} // namespace Vantor

inline constexpr int32_t kMenuFrame = 106;
inline constexpr int32_t kMenuProjectDocument = 107;
inline constexpr int32_t kMenuContext = 162;
inline constexpr int32_t kToolBarFrame = 106;
inline constexpr char kWindowPositionSection[] = "Settings\\WindowPosition";

// Flags of CMainFrame::CreateImageWindow.
inline constexpr int kImageWindowMakeCurrent = 1; // the image's number becomes the current one
inline constexpr int kImageWindowResultTitle = 2;
inline constexpr int kImageWindowWhileBusy = 4;   // opens at once even while the frame is busy
inline constexpr int kImageWindowGroupMember = 8;

// Messages of a run's end.
inline constexpr int32_t kMessageBatchCroppingDone = 10040;
inline constexpr int32_t kMessagePreviewDone = 10051;
inline constexpr int32_t kMessageRunDone = 10063;
inline constexpr int32_t kMessageMosaicDone = 10964;
// The question when the window closes while a run is under way.
inline constexpr int32_t kMessageQuitDuringRun = 10965;
// The maker's web page (an address) and the report when it cannot be opened.
inline constexpr int32_t kStringWebPage = 10624;
inline constexpr int32_t kMessageWebPageNotOpened = 11100;
inline constexpr int32_t kMessageNoWebAddress = 11101;

struct SMainFrameOptions {
    Vantor::CApplication* application = nullptr; // null: the process's one
    int progressTimerMs = 10;
    int stopWaitMs = 100;
    // Seconds since 1970 (the scheduled run); null: the system clock.
    std::function<int64_t()> now;
    // The progress bars' animation clock; null: ProgressClockNow.
    ProgressClock progressClock;
};

// The frame's update rules (MainFrameCommands.cpp).
enum class EFrameUpdate : uint8_t;

class CMainFrame : public QMainWindow, public IProgressManagerHelper, public CCommandTarget, public IImageWindows {
public:
    // The longest single wait of the schedule timer; later times are reached by arming again.
    static constexpr int64_t kScheduleStepMs = 24LL * 3600 * 1000;

    explicit CMainFrame(SMainFrameOptions options = {});
    ~CMainFrame() override;

    // Menus, tool bar 106 and status bar; placement from the configuration. False (the frame stays
    // gone) when the tool bar resource is missing.
    bool Create();
    // Shows the window maximised or normally as "maximize" says; true when it is visible.
    bool ShowMainWindow();
    // The window goes: the frame is gone from here on, the progress manager shuts down.
    void DestroyWindow();
    bool IsGone() const;

    // Seams of later parts; null: none.
    void SetApplicationTarget(CCommandTarget* target) { m_applicationTarget = target; }
    void SetImageWindows(IImageWindows* windows) { m_imageWindows = windows; }
    // Makes the image windows' documents (template 108); none: no image window opens.
    void SetImageWindowFactory(ImageWindowFactory factory) { m_imageWindowFactory = std::move(factory); }
    void SetScheduleDialog(IScheduleDialog* dialog) { m_scheduleDialog = dialog; }
    void SetScanner(IScanner* scanner) { m_scanner = scanner; }
    // The new-project type choice: 0 when cancelled, else the type of the project to make. New
    // Project is offered once it and the image list's newProjectDocument are there.
    void SetNewProjectTypeChoice(std::function<int()> choose) { m_chooseNewProjectType = std::move(choose); }
    // The preferences sheet; Preferences is offered once it is there.
    void SetPreferences(std::function<void()> show) { m_showPreferences = std::move(show); }
    IImageWindows* GetImageWindows() const { return m_imageWindows; }
    // The save questions of every document when the window closes (false: it stays open); null:
    // the active project document's.
    void SetSaveAllModified(std::function<bool()> saveAll) { m_saveAllModified = std::move(saveAll); }
    // Opens a file dropped on the window (null: drops are refused).
    void SetFileOpener(std::function<void(const std::string& path)> open);
    // The title: the active window's title (when one is shown) and the program's name. It follows
    // every change of the active window, its title and its state.
    void UpdateFrameTitle();
    QString ComposeFrameTitle() const;

    // The active project document with its view and child frame; null clears them. Marker drop
    // mode ends; the image group starts again at the first image.
    void SetActiveProjectDocument(IProjectDocument* document);
    void OnProjectFrameClosing();
    // A project without a document (while a new document is made).
    void SetCurrentProject(Vantor::IProject* project);
    // Null when the frame is gone or there is none.
    Vantor::IProject* GetActiveProject();
    IProjectDocument* GetActiveProjectDocument() const { return m_document; }
    bool QueryCloseProject();
    bool CloseProject();
    // New Project: the active document's save question, then the type choice (0: nothing more);
    // the project of that type, with the settings of its type, in a new document that is shown,
    // active and modified. A project that cannot be made is reported and no document is made.
    void NewProject(const std::function<int()>& chooseType,
                    const std::function<IProjectDocument*(Vantor::IProject* project)>& makeDocument);
    // Closes every child window but the project window; the pages then hear of the image list.
    void CloseOtherWindows();

    // Runs (MainFrameExecution.cpp).
    void ExecuteProject(bool fullRun);
    void StopExecution();
    bool ValidateActiveProject(bool showErrors);
    void OnProjectExecutionFinished(Vantor::IProject* copy, Vantor::CError* errors, bool fullRun);
    void ReportRunSuccess(bool fullRun);
    void ArmScheduledExecution();
    bool IsRunAvailable();
    bool IsStopAvailable();
    bool IsBusy() const { return m_busy; }
    QTimer& ScheduleTimer() { return m_scheduleTimer; }
    const Vantor::CError& GetRunErrors() const { return m_runErrors; }

    Vantor::CSmartPtr<Vantor::IProgressHandler> CreateProgressHandler();
    void PostRefreshImageList();
    // The tool bar's command states, at once.
    void RefreshToolBar();
    // What the program does when its queue runs empty: the tool bar's states; after a close request
    // met while pumping, the window is closed.
    void RunIdlePass();
    // Runs the idle pass soon (a zero timer), also where the event loop never waits (nested loops
    // that only process events); the pass also runs whenever the loop is about to wait.
    void RequestIdlePass();
    // Removes the hidden and unused items from the menu bar.
    void PruneMenu();
    // Rebuilds menus, tool bar and status bar texts from the current language.
    void OnLanguageChanged();
    // The tile memory budget when the program is activated or deactivated.
    void OnActivateApp(bool active);
    void ShowContextMenu(const QPoint& globalPosition);

    // Queued messages (CFrameMessenger).
    void OnProgressTimerMessage(bool on);
    void OnRefreshImageList();
    void OnTileMemoryRequest();

    // Image windows. CreateImageWindow: the window of the image (flags kImageWindow...), loaded with
    // the handler's progress (null: a new one) and placed at the rectangle when given; an open one
    // is restored and activated instead. Null while busy (the request waits), without a project
    // or project view, or when loading failed (the reasons are shown).
    IImageWindow* CreateImageWindow(Vantor::CImage* image, int flags, Vantor::IProgressHandler* handler,
                                    const QRect* rectangle);
    IImageWindow* OpenImageWindow(Vantor::CSerialNumber serial, int flags, Vantor::IProgressHandler* handler,
                                  const QRect* rectangle);
    IImageWindow* OpenImageWindowByIndex(int32_t index, int flags, Vantor::IProgressHandler* handler,
                                         const QRect* rectangle);
    IImageWindow* FindImageDoc(Vantor::CSerialNumber serial) const;
    int GetImageDocCount() const;
    const std::vector<IImageWindow*>& GetImageDocs() const { return m_imageDocs; }
    int GetMaximumImageWindowCount() const;
    IImageWindow* RestoreAndActivateImageWindow(Vantor::CSerialNumber serial);
    // The image's index in the active project; the image count for the result; -1 when absent.
    int32_t FindImageIndex(Vantor::CSerialNumber serial);
    void CloseWindowsOfRemovedImages();
    void AddImageDoc(IImageWindow* window);
    void RemoveImageDoc(IImageWindow* window);
    void RefreshImageDocTitles();
    void ForEachImageViewer(const std::function<void(CBitmapViewer&)>& operation);
    void UpdateImageViewOverlays();
    // Closes the oldest windows (never the result window) until one more fits; a window whose save
    // question refuses stays.
    void MakeRoomForImageWindow();
    // The HTML output's preview window, the first document of the preview template: a path shows
    // the page in it (made when there is none, else reused) and activates it; null closes it. When
    // no window can be made, the page goes to the desktop's opener instead.
    void ShowHtmlPreview(const std::string* path);
    void SetHtmlPreviewTemplate(CDocTemplate* htmlPreviews) { m_htmlPreviewTemplate = htmlPreviews; }
    // The preview's window; null when there is none.
    QMdiSubWindow* GetHtmlPreviewWindow() const;
    const Vantor::CFlagID& GetCurrentFlagKey() const override { return m_currentFlagKey; }
    const Vantor::CImageNumber& GetCurrentImageNumber() const { return m_currentImageNumber; }
    bool IsImageNumberFresh() const { return m_imageNumberFresh; }

    // Image window groups and arranging (MainFrameImageGroups.cpp).
    struct STileEntry {
        QPointer<QMdiSubWindow> frame;
        Vantor::CImageNumber number;
    };
    void OnFirstImageGroup();
    void OnNextImageGroup();
    void ShowImageGroup();
    // The windows that are not minimised, sorted by image number.
    std::vector<STileEntry> CollectImageWindows();
    void TileImageWindows(const std::vector<STileEntry>& windows, bool horizontal);
    void TileByProjectLayout(const std::vector<STileEntry>& windows);
    void OnNextCommonFlag();

    // The project's image list (MainFrameImageList.cpp).
    void SetImageListDialogs(SImageListDialogs dialogs) { m_imageListDialogs = std::move(dialogs); }
    void OnAddImages();
    // New entries (the no-image serial) get their file's size, of a file that stores several the
    // largest (automatic), one chosen before in this operation or the user's choice; a cancelled
    // choice drops that entry. A file that gives no picture is dropped, and all such files are
    // named in one message. Then the entries are laid into the grid (rows in, rows out).
    void PrepareImageEntries(std::vector<Vantor::CImageListEntry>& entries, int32_t& rows, bool automatic);
    // The file as the project's last image, its window opened; null without a project or when the
    // file gives no picture.
    Vantor::CImage* AddImageFile(const std::string& path);
    // Points the image at another file (a missing one's new place), keeping its number, serial and
    // flags; the size becomes the file's. A file that gives no picture is refused with a message:
    // false, the image unchanged.
    bool RelocateProjectImage(Vantor::CSerialNumber serial, const std::string& path);
    // The images at the indices (indices past the list and repeats are dropped) go before the
    // target index, in ascending order; the images are numbered again along the grid.
    void MoveProjectImages(uint32_t target, std::span<const uint32_t> indices);
    void RemoveProjectImage(Vantor::CSerialNumber serial);
    // Turns the source images by +90 or -90 degrees; every window loads again, and when one fails
    // the rotation, the flags and the windows go back to what they were.
    void RotateSourceImages(int32_t degrees);
    // Batch cropping: flag k of image a goes to the same place (counted from the top) in the other
    // images with as many flags.
    void CopyFlagToOtherImages(int32_t imageIndex, int32_t flagIndex);
    void CopyCropFlagsFromFirstImage();
    // The saved result's file and the crop the run left to be had of it, the project closed. An
    // unsaved result is saved first (the save dialog; text shown when it is not saved); false when
    // the result is not in a file or the project stays.
    bool TakeResultForCropping(std::string& path, SCropCorners& corners, const QString& text);
    // A batch cropping project on the saved result, its corner flags on the result's crop.
    void OnCropResult();
    // The corners of a crop of the result become the crop flags of the project's image.
    static void PlaceCropCorners(Vantor::CProject& project, Vantor::CImage& image, const SCropCorners& corners);
    void ChooseResultingImageFolder();

    // IImageWindows.
    bool CloseImageWindow(Vantor::CSerialNumber serial) override;
    bool HasImageWindow(Vantor::CSerialNumber serial) override;
    void RefreshImageWindows() override;
    void OpenPendingImageWindows(Vantor::IProgressHandler* handler) override;
    bool OpenResultWindow(Vantor::CImage* preview,
                          const Vantor::CSmartPtr<Vantor::CImage::CImageState>& stateCopy) override;
    int CountImageDocuments() override { return GetImageDocCount(); }
    bool IsImageWindowActive() override;
    std::vector<bool> GetImageDocModifiedFlags() override;
    bool SaveModifiedImageDocs() override;
    void RestoreImageDocModifiedFlags(const std::vector<bool>& flags) override;
    IImageWindow* FindImageWindow(Vantor::CSerialNumber serial) override { return FindImageDoc(serial); }
    void RemoveImageWindow(IImageWindow* window) override { RemoveImageDoc(window); }
    void SetCurrentFlagKey(const Vantor::CFlagID& key) override { m_currentFlagKey = key; }

    CCommandRegistry& Commands() { return *m_commands; }
    CCommandRouter& Router() { return m_router; }
    CZebStatusBar* StatusBar() const { return m_statusBar; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QMdiArea* MdiArea() const { return m_mdiArea; }
    QMenu* ContextMenu() const { return m_contextMenu; }
    CProgressManager* GetProgressManager() const { return m_progressManager.Get(); }

    // IProgressManagerHelper.
    void StartProgressTimer() override;
    void StopProgressTimer() override;
    void OnTaskFinished(Vantor::CTask* task) override;
    bool IsUserInterfaceThread() override;
    void PumpMessages() override;
    int AllocateStatusPane() override;
    void SetStatusPaneText(int pane, const char* text, bool fitToText) override;
    void SetStatusPaneProgress(int pane, double fraction) override;
    void ReleaseStatusPane(int pane) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // A step of the image group (the current image number moves unless it is fresh), then the group.
    void StepImageGroup(void (*step)(uint32_t& row, uint32_t& column, const SImageGroupGrid& grid));
    void BuildMenus();
    void MapCommands();
    void UpdateCommand(EFrameUpdate rule, CCmdUI& ui);
    // Commands of the frame's map (MainFrameCommands.cpp). Acquire: with an active project and no
    // acquisition running, the scanner's acquisition with the tool bar refreshed before and after;
    // meanwhile the window stays open and a second request is ignored; its report (or exception)
    // is shown afterwards. Web page: the address of string kStringWebPage, an http or https address
    // only, goes to the desktop's opener; anything else, or an opener that fails, is reported.
    void OnAcquireFromTwain();
    void OnSelectTwainSource();
    void OnOpenWebPage();
    void OnToggleProjectWindow();
    void OnCloseActiveChild();

    void OnScheduleExecution();
    void OnPreviousImageGroup();
    void OnShowAllImages();
    void OnRemoveActiveImage();
    // The map's handlers that are not operations of their own.
    void OnExecuteNow() { ExecuteProject(false); }
    void OnExecute() { ExecuteProject(true); }
    void OnStopExecution() { StopExecution(); }
    void OnCloseProject() { CloseProject(); }
    void OnNewProject();
    void OnRotateClockwise() { RotateSourceImages(90); }
    void OnRotateCounterclockwise() { RotateSourceImages(-90); }
    void OnZoomToFitAllViewers();
    void OnZoomOutAllViewers();
    void OnZoomInAllViewers();
    void OnArrangeImageWindows();
    void OnTileWindows();
    void OnArrangeByLayout();
    void OnToggleMarkerDropMode();
    void OnReportBug();
    void OnCheckForUpdate();
    void OnMemoryPreferences();
    void OnViewToolBar();
    void OnViewStatusBar();
    void OnNothing() {}
    // The project pages hear of a change; the document is marked modified.
    void RefreshPages(int hint);
    void MarkDocumentModified();
    // The window is still in the list (a window may go while another one asks the user).
    bool IsListed(const IImageWindow* window) const;
    // At least two image windows, not a batch cropping project, flags in use.
    bool IsFlagNavigationPossible();
    // Our MDI tiling of the visible windows that are not minimised, topmost first.
    void TileSubWindows(bool horizontal);
    void SavePlacement();
    void RestorePlacement();
    // The questions of a close (a run under way, then unsaved work); true when the window went.
    bool AskAndClose();
    // Queued or executing (read under the execution lock).
    static bool IsProjectRunning(Vantor::IProject& project);
    std::vector<CCommandTarget*> CommandChain();
    Vantor::CProject* GetActiveProjectBase();
    int64_t Now() const;
    void StartScheduleTimer(int64_t delayMs);
    void OnScheduleTimer();
    void UpdateRunState(bool runAvailable, bool stopAvailable);

    SMainFrameOptions m_options;
    Vantor::CApplication* m_application;
    CCommandRouter m_router;
    CCommandRegistry* m_commands;     // child of the frame
    CZebStatusBar* m_statusBar = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMdiArea* m_mdiArea;
    QMenu* m_contextMenu = nullptr;
    CCommandTarget* m_applicationTarget = nullptr;
    IImageWindows* m_imageWindows = this;
    ImageWindowFactory m_imageWindowFactory;
    CDocTemplate* m_htmlPreviewTemplate = nullptr;
    std::vector<IImageWindow*> m_imageDocs; // oldest first
    std::vector<Vantor::CSerialNumber> m_pendingImageWindows; // under the execution lock
    Vantor::CImageNumber m_currentImageNumber; // the group's top-left image
    bool m_imageNumberFresh = true;
    bool m_zoomAfterTile = true;
    Vantor::CFlagID m_currentFlagKey;
    IScheduleDialog* m_scheduleDialog = nullptr;
    IScanner* m_scanner = nullptr;
    std::function<int()> m_chooseNewProjectType;
    std::function<void()> m_showPreferences;
    std::function<bool()> m_saveAllModified;
    std::function<void(const std::string& path)> m_fileOpener;
    SImageListDialogs m_imageListDialogs;
    int32_t m_filterIndex = 0; // of the open-images dialog, 0 before the first

    IProjectDocument* m_document = nullptr;
    IProjectView* m_view = nullptr;
    IProjectChildFrame* m_childFrame = nullptr;
    Vantor::CSmartPtr<Vantor::IProject> m_currentProject;

    bool m_created = false;
    bool m_busy = false;
    int m_pumping = 0;
    bool m_closePosted = false;
    bool m_closeRequested = false; // a close met while pumping; the next idle pass closes
    bool m_closing = false;        // the questions of a close are open
    // A run's end that came while the questions of a close were open.
    Vantor::CSmartPtr<Vantor::CTask> m_deferredTaskEnd;
    bool m_idlePassRunning = false;
    bool m_activating = false;
    bool m_stopping = false; // StopExecution waits: no progress poll meanwhile, a second stop returns
    QTimer m_progressTimer;
    QTimer m_idleTimer;
    QTimer m_scheduleTimer;
    int64_t m_scheduleDue = 0;
    Vantor::CError m_runErrors;
    Vantor::CSmartPtr<CProgressManager> m_progressManager;
    Vantor::CSmartPtr<Vantor::IProgressHandler> m_runProgressHandler;
    // The last answers of the run and stop rules; -1 before the first.
    int m_lastRunAvailable = -1;
    int m_lastStopAvailable = -1;
    bool m_runStateHintPending = false;
    QString m_frameTitle;
};
