/*
 * Runs the main window: it builds the menus and bars, hosts the MDI child windows, tracks the
 * active project document and decides when the program may close. The constructor wires timers and
 * signals, Create makes the visible parts and marks the frame as alive, and DestroyWindow ends
 * that state, which is why so many methods ask IsGone first. Requests for the progress timer and
 * the image list go through CFrameMessenger. While work pumps messages, a counter holds back the
 * idle pass and closing, and a close met in that time is taken up by a later idle pass.
 */
#include "app/desktop/MainFrame.h"

#include "app/desktop/FrameMessenger.h"
#include "app/desktop/MenuResources.h"
#include "app/desktop/ProjectWindowKeys.h"
#include "app/desktop/ZebStatusBar.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/foundation/ResourceModule.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/Application.h"
#include "engine/project/FrameCloseExceptions.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectBase.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QThread>
#include <QToolBar>

#include <algorithm>
#include <chrono>
#include <utility>

using Vantor::CSmartPtr;

namespace {

constexpr int kHiddenOnLastMenu[] = {32839, 32837};
constexpr int kImageComments = 32844;
constexpr int kUnusedImageCommand = 32847;
// Upper limit of the tile memory budget while the application is in the background with no project
// queued or executing.
constexpr uint32_t kInactiveBudgetSlots = 100;
constexpr int32_t kIdleMessage = 57345;
constexpr int32_t kIconFrame = 106;
// Marks a child window whose title the frame follows.
constexpr char kTitleFollowed[] = "frameFollowsTitle";

Vantor::IConfiguration& Profile()
{
    return Vantor::GetConfiguration();
}

int32_t ReadPosition(const char* name, int32_t fallback)
{
    return static_cast<int32_t>(Profile().ReadInt(Vantor::kConfigCurrentUser, kWindowPositionSection, name, fallback));
}

} // namespace

// The router gets CommandChain as a callback, not a finished list, so the targets can follow the
// active child window. Menus, tool bar and status bar wait for Create, which can fail.
CMainFrame::CMainFrame(SMainFrameOptions options)
    : m_options(std::move(options)),
      m_application(m_options.application ? m_options.application : &Vantor::CApplication::GetInstance()),
      m_router([this] { return CommandChain(); }),
      m_commands(new CCommandRegistry(m_router, this)),
      m_mdiArea(new QMdiArea(this))
{
    UpdateFrameTitle();
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdiArea);
    m_progressManager = Vantor::MakeCounted<CProgressManager>(
        this, m_options.progressClock ? m_options.progressClock : ProgressClock(ProgressClockNow));

    m_progressTimer.setInterval(m_options.progressTimerMs);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (!IsGone() && !m_stopping) m_progressManager->Poll();
    });
    // One shot with no delay: it fires when the event loop comes round again, and several requests
    // made before that collapse into one pass.
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(0);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { RunIdlePass(); });
    m_scheduleTimer.setSingleShot(true);
    connect(&m_scheduleTimer, &QTimer::timeout, this, [this] { OnScheduleTimer(); });
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] {
        RequestIdlePass();
        UpdateFrameTitle();
    });
    // Every child window's title and state reach the frame's title (ChildAdded, eventFilter).
    m_mdiArea->viewport()->installEventFilter(this);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { OnActivateApp(state == Qt::ApplicationActive); });
    // The dispatcher signals this when it has no more events to handle, so the tool bar is brought
    // up to date after each burst of input without anyone asking for it.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { RunIdlePass(); });

    CFrameMessenger::Instance().SetFrame(this);
    // A global hook: DestroyWindow takes it back, but only while it still holds this callback.
    Vantor::TileSaveNotification = &CFrameMessenger::ScheduledTileMemoryCallback;
    MapCommands();
}

CMainFrame::~CMainFrame()
{
    // The base class's destruction may still emit these (the window hides, the children go).
    m_mdiArea->disconnect(this);
    m_mdiArea->viewport()->removeEventFilter(this);
    for (QMdiSubWindow* child : m_mdiArea->subWindowList()) {
        child->disconnect(this);
        child->removeEventFilter(this);
    }
    // Qt would drop these connections by itself only in the QObject destructor, when the members
    // their handlers use are already gone.
    if (QCoreApplication* application = QCoreApplication::instance()) application->disconnect(this);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        dispatcher->disconnect(this);
    if (m_created) DestroyWindow();
    m_scheduleTimer.stop();
    m_runProgressHandler = nullptr;
    m_currentProject = nullptr;
}

// Fails only when the tool bar resource is empty, before anything is built, and the frame then
// still counts as gone. m_created is set after the tool bar and status bar exist, so code that has
// passed IsGone may use both.
bool CMainFrame::Create()
{
    const std::vector<SToolBarEntry> buttons = LoadToolBarResource(kToolBarFrame);
    if (buttons.empty()) return false;
    m_toolBar = addToolBar(QString());
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    BuildToolBar(*m_toolBar, buttons, *m_commands);
    m_statusBar = new CZebStatusBar(this);
    setStatusBar(m_statusBar);
    BuildMenus();
    RestorePlacement();
    const Vantor::CResourceData icon = Vantor::FindResourceData(kIconFrame, Vantor::kResourceTypeIcon);
    if (QPixmap pixmap; icon && pixmap.loadFromData(icon.Bytes().data(), uint(icon.Bytes().size()), "PNG"))
        QApplication::setWindowIcon(QIcon(pixmap));

    // m_created is not yet set here, so the idle request made inside has no effect; the explicit
    // one at the end of Create stands in for it.
    SetActiveProjectDocument(nullptr);
    new CProjectWindowKeys(this); // letters reach the project window first, while the frame lives
    m_created = true;
    Vantor::SetMainWindowExists(true);
    GetUserInterface().SetMainWindow(this);
    m_statusBar->showMessage(LoadResourceString(kIdleMessage));
    RequestIdlePass(); // the tool bar's first states
    return true;
}

bool CMainFrame::ShowMainWindow()
{
    if (Profile().ReadInt(Vantor::kConfigCurrentUser, kWindowPositionSection, "maximize", 0) == 1)
        showMaximized();
    else
        showNormal();
    return isVisible();
}

// Reached from AskAndClose and again from the destructor, where the flag makes a second call
// harmless. The flag is cleared first, so that calls coming in during the shutdown already find
// the frame gone. The main window and tile hooks are withdrawn only if they still point here.
void CMainFrame::DestroyWindow()
{
    if (!m_created) return;
    m_created = false;
    Vantor::SetMainWindowExists(false);
    if (GetUserInterface().GetMainWindow() == this) GetUserInterface().SetMainWindow(nullptr);
    if (Vantor::TileSaveNotification.load() == &CFrameMessenger::ScheduledTileMemoryCallback)
        Vantor::TileSaveNotification = nullptr;
    m_progressManager->Shutdown();
    m_progressTimer.stop();
    m_scheduleTimer.stop();
    m_deferredTaskEnd = nullptr;
}

// True before Create, after DestroyWindow and as soon as the engine must quit. RunIdlePass tests
// m_created instead, because it still has to post the close in that last case.
bool CMainFrame::IsGone() const
{
    return !m_created || Vantor::MustQuit();
}

void CMainFrame::BuildMenus()
{
    const int32_t id = m_document ? kMenuProjectDocument : kMenuFrame;
    BuildMenuBar(*menuBar(), LoadMenuResource(id), *m_commands, [this](QMenu*) { PruneMenu(); });
    // Deferred deletion lets a rebuild that was started from an entry of this very menu return
    // before the menu is destroyed.
    if (m_contextMenu) m_contextMenu->deleteLater();
    m_contextMenu = nullptr;
    // The context menu resource must start with a popup, whose children become the menu. Otherwise
    // m_contextMenu stays null and ShowContextMenu does nothing.
    const std::vector<SMenuEntry> context = LoadMenuResource(kMenuContext);
    if (!context.empty() && context.front().kind == SMenuEntry::kPopup)
        m_contextMenu = BuildPopupMenu(context.front().children, *m_commands, this);
}

void CMainFrame::PruneMenu()
{
    QMenuBar* bar = menuBar();
    const std::vector<QMenu*> menus = PopupMenus(*bar);
    if (!menus.empty())
        for (int id : kHiddenOnLastMenu) RemoveCommand(*menus.back(), id);
    // Asks for the keys held at this moment, not those of the last event handled. The image
    // comments entry survives only with Shift and Ctrl both down.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    if (!(held & Qt::ShiftModifier) || !(held & Qt::ControlModifier)) RemoveCommand(*bar, kImageComments);
    RemoveCommand(*bar, kUnusedImageCommand);
}

// The tool bar object is kept and filled again, while the menus and the view's pages are rebuilt.
// RefreshToolBar comes last, since the new buttons have no command states yet.
void CMainFrame::OnLanguageChanged()
{
    if (IsGone()) return;
    BuildMenus();
    BuildToolBar(*m_toolBar, LoadToolBarResource(kToolBarFrame), *m_commands);
    if (m_view) m_view->RebuildPages();
    m_statusBar->SetIndicatorList();
    m_statusBar->showMessage(LoadResourceString(kIdleMessage));
    m_statusBar->update();
    RefreshToolBar();
}

void CMainFrame::RestorePlacement()
{
    // What the window system would propose: most of the screen, centred.
    QRect proposed(0, 0, 1024, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        proposed.setSize(available.size() * 0.85);
        proposed.moveCenter(available.center());
    }
    // Each edge falls back by itself, so stored and proposed edges can mix. If that gives an empty
    // or reversed rectangle, the whole proposal is used instead.
    const int32_t left = ReadPosition("left", proposed.left());
    const int32_t top = ReadPosition("top", proposed.top());
    const int32_t right = ReadPosition("right", proposed.left() + proposed.width());
    const int32_t bottom = ReadPosition("bottom", proposed.top() + proposed.height());
    if (right > left && bottom > top) setGeometry(left, top, right - left, bottom - top);
    else setGeometry(proposed);
}

void CMainFrame::SavePlacement()
{
    // For a maximised or minimised frame the rectangle it would return to is stored, so the next
    // start does not take the full-screen size as the normal one.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    Vantor::IConfiguration& profile = Profile();
    profile.WriteInt(Vantor::kConfigCurrentUser, kWindowPositionSection, "left", normal.left());
    profile.WriteInt(Vantor::kConfigCurrentUser, kWindowPositionSection, "top", normal.top());
    // Stored as left plus width, as RestorePlacement expects. QRect::right() is one less: a window
    // at 100 and 800 wide would store 899 instead of 900 and lose a pixel with each run.
    profile.WriteInt(Vantor::kConfigCurrentUser, kWindowPositionSection, "right", normal.left() + normal.width());
    profile.WriteInt(Vantor::kConfigCurrentUser, kWindowPositionSection, "bottom", normal.top() + normal.height());
    profile.WriteInt(Vantor::kConfigCurrentUser, kWindowPositionSection, "maximize", isMaximized() ? 1 : 0);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Refused in advance, so that each early return below leaves the window open; only a
    // successful AskAndClose accepts the event.
    event->ignore();
    // m_closing catches a second close that arrives while the questions of the first are open.
    // Such a request is dropped, unlike one met during pumping, which is remembered.
    if (!m_created || m_closing || m_application->IsAcquiringImages()) return;
    if (m_pumping > 0) {
        // Work is pumping messages: the close waits for the next idle pass and asks then.
        m_closeRequested = true;
        return;
    }
    m_closeRequested = false;
    m_closing = true;
    // AskAndClose lets no exception out, so m_closing is certain to be reset afterwards.
    const bool closed = AskAndClose();
    m_closing = false;
    if (closed) {
        event->accept();
        return;
    }
    // The window stays: the end of a run that came while the questions were open is handled now.
    if (const CSmartPtr<Vantor::CTask> task = std::exchange(m_deferredTaskEnd, nullptr)) OnTaskFinished(task.Get());
}

// Questions come first and teardown last, so a refusal leaves the run and the documents going. An
// exception is counted and treated like a refusal.
bool CMainFrame::AskAndClose()
{
    try {
        Vantor::IProject* running = GetActiveProject();
        // The question about a run is asked only if a stop is available or the project is running;
        // an idle project goes straight on to saving.
        if (running && !IsStopAvailable() && !IsProjectRunning(*running)) running = nullptr;
        if (running && MessageBoxById(kMessageQuitDuringRun, 0, EBoxIcon::Question, EBoxButtons::YesNo) != kAnswerYes)
            return false;
        // Written before the save question, so the placement is kept even when the user then
        // cancels the close.
        SavePlacement();
        // A save-all function, when set, replaces the question of the single document. With
        // neither of them there is nothing to ask and the close goes on.
        if (m_saveAllModified ? !m_saveAllModified() : m_document && !m_document->SaveModified()) return false;
        // The run must not keep the program's shutdown waiting.
        if (Vantor::IProject* project = GetActiveProject()) project->Terminate(Vantor::kTerminatedByUser);
        DestroyWindow();
        return true;
    } catch (...) {
        ++Vantor::FrameCloseExceptions().mainFrame;
        return false;
    }
}

// An empty function switches dropping off again.
void CMainFrame::SetFileOpener(std::function<void(const std::string& path)> open)
{
    m_fileOpener = std::move(open);
    setAcceptDrops(m_fileOpener != nullptr);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URL is accepted while dragging; whether one of them is a local file is found out only in
    // dropEvent, which otherwise does nothing.
    if (m_fileOpener && !IsGone() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    if (!m_fileOpener || IsGone()) return;
    // One project at a time: the first local file.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            activateWindow();
            m_fileOpener(url.toLocalFile().toStdString());
            return;
        }
}

QString CMainFrame::ComposeFrameTitle() const
{
    // The document first and the product last: the window system then adds no second product name.
    const QString product = QApplication::applicationDisplayName();
    const QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    if (!active || active->isHidden() || IsGone()) return product;
    QString document = active->windowTitle();
    // Qt's placeholder for the modified mark must not show in the frame: a child titled
    // "Harbour[*]" with the product name "Viewer" gives "Harbour - Viewer".
    document.remove(QStringLiteral("[*]"));
    if (document.isEmpty()) return product;
    return product.isEmpty() ? document : document + QStringLiteral(" - ") + product;
}

void CMainFrame::UpdateFrameTitle()
{
    // Stored before the title is set, because setWindowTitle triggers changeEvent, which compares
    // with m_frameTitle and would put the old title back.
    m_frameTitle = ComposeFrameTitle();
    setWindowTitle(m_frameTitle);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A window made with the area as its parent is followed once it is polished.
    if (watched == m_mdiArea->viewport() &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)) {
        // On ChildAdded the child may still be under construction, and the cast then gives null;
        // ChildPolished offers it again. The property prevents a second set of connections when
        // both events find it.
        auto* child = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child());
        if (child && !child->property(kTitleFollowed).toBool()) {
            child->setProperty(kTitleFollowed, true);
            child->installEventFilter(this); // shown and hidden
            connect(child, &QWidget::windowTitleChanged, this, [this] { UpdateFrameTitle(); });
            connect(child, &QMdiSubWindow::windowStateChanged, this, [this] { UpdateFrameTitle(); });
            // A window that goes may still be the active one while it is destroyed.
            connect(child, &QObject::destroyed, this, [this] {
                QTimer::singleShot(0, this, [this] { UpdateFrameTitle(); });
            });
        }
    }
    // A closed window is hidden at once but goes (and hands the activation on) only later.
    if ((event->type() == QEvent::Hide || event->type() == QEvent::Show) && watched->property(kTitleFollowed).toBool())
        UpdateFrameTitle();
    return QMainWindow::eventFilter(watched, event);
}

// The corrected title sends another title event, which finds both texts equal, so the recursion
// ends after one round.
void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A maximised child window writes its own title into the frame's; the frame's stays ours.
    if (event->type() == QEvent::WindowTitleChange && !m_frameTitle.isEmpty() && windowTitle() != m_frameTitle)
        setWindowTitle(m_frameTitle);
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event)
{
    ShowContextMenu(event->globalPos());
}

void CMainFrame::ShowContextMenu(const QPoint& globalPosition)
{
    if (IsGone() || !m_contextMenu) return;
    activateWindow();
    m_contextMenu->popup(globalPosition);
}

// Order is priority: the active child's targets, then the frame, then the application. A gone
// frame returns an empty chain, so no command reaches a target through it.
std::vector<CCommandTarget*> CMainFrame::CommandChain()
{
    std::vector<CCommandTarget*> chain;
    if (IsGone()) return chain;
    if (QMdiSubWindow* active = m_mdiArea->activeSubWindow())
        if (auto* child = dynamic_cast<IChildFrame*>(active)) chain = child->GetCommandChain();
    chain.push_back(this);
    chain.push_back(m_applicationTarget);
    return chain;
}

void CMainFrame::SetActiveProjectDocument(IProjectDocument* document)
{
    // Only the change between having a document and having none needs another menu bar; going from
    // one document to the next keeps it.
    const bool menuChanges = (document != nullptr) != (m_document != nullptr);
    m_document = document;
    m_view = document ? document->GetView() : nullptr;
    m_childFrame = document ? document->GetChildFrame() : nullptr;
    m_application->SetMarkerDropMode(false);
    m_currentImageNumber = Vantor::CImageNumber(Vantor::EImageNumberKind::RowColumn, 0, 0);
    m_imageNumberFresh = true;
    if (menuChanges && m_created) BuildMenus();
    RequestIdlePass();
    // The pages of a new document were made before it became the active one: they learn the run
    // state now, whether or not the frame's answers change.
    if (m_view) {
        // The refresh below delivers the run state at once, so a hint still waiting would only
        // repeat it.
        m_runStateHintPending = false;
        m_view->RefreshPages(kHintRunState);
    }
}

// The order matters: CloseOtherWindows spares the project window by looking at m_childFrame, and
// that is cleared by the last call.
void CMainFrame::OnProjectFrameClosing()
{
    if (IsGone()) return;
    CloseOtherWindows();
    StopExecution();
    SetActiveProjectDocument(nullptr);
}

void CMainFrame::SetCurrentProject(Vantor::IProject* project)
{
    m_currentProject = project;
}

// The project of an open document wins over the one given to SetCurrentProject, which counts only
// without a document. The result can be null.
Vantor::IProject* CMainFrame::GetActiveProject()
{
    if (IsGone()) return nullptr;
    if (m_document) return m_document->GetProject();
    return m_currentProject.Get();
}

Vantor::CProject* CMainFrame::GetActiveProjectBase()
{
    return dynamic_cast<Vantor::CProject*>(GetActiveProject());
}

bool CMainFrame::QueryCloseProject()
{
    if (IsGone() || !m_document) return true;
    return m_document->SaveModified();
}

bool CMainFrame::CloseProject()
{
    if (IsGone()) return false;
    // Asked before anything is closed, so a refusal leaves all windows and the schedule as they
    // were.
    if (m_document && !m_document->SaveModified()) return false;
    m_scheduleTimer.stop();
    // subWindowList returns a copy, so windows may leave the area during the loop. The project's
    // own window is left for last.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (!m_childFrame || window != m_childFrame->GetWindow()) window->close();
    if (m_childFrame) m_childFrame->GetWindow()->close();
    SetActiveProjectDocument(nullptr);
    return true;
}

void CMainFrame::CloseOtherWindows()
{
    if (IsGone()) return;
    QMdiSubWindow* project = m_childFrame ? m_childFrame->GetWindow() : nullptr;
    // IsGone is asked again for each window, since closing one can run code that ends the frame.
    // Without a project window, all of them are closed.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList())
        if (window != project && !IsGone()) window->close();
    if (m_view && !IsGone()) m_view->RefreshPages(kHintImageList);
}

CSmartPtr<Vantor::IProgressHandler> CMainFrame::CreateProgressHandler()
{
    if (IsGone()) return nullptr;
    return m_progressManager->CreateProgressHandler();
}

void CMainFrame::PostRefreshImageList()
{
    CFrameMessenger::Instance().PostRefreshImageList();
}

void CMainFrame::RefreshToolBar()
{
    if (IsGone() || !m_toolBar) return;
    m_commands->UpdateToolBar(m_toolBar, false);
}

// Takes one branch per pass: a pending quit first, then a remembered close, and the tool bar only
// without either. The closes are posted through a timer, so their questions do not open inside
// this pass, where m_idlePassRunning would block further ones.
void CMainFrame::RunIdlePass()
{
    if (m_idlePassRunning || !m_created || m_pumping > 0) return;
    m_idlePassRunning = true;
    if (Vantor::MustQuit()) {
        // Passes keep coming while the engine waits to quit, so the flag makes sure that only one
        // close is posted.
        if (!m_closePosted) {
            m_closePosted = true;
            QTimer::singleShot(0, this, [this] { close(); });
        }
    } else if (m_closeRequested) {
        // A close met while work pumped messages: now it asks its questions.
        m_closeRequested = false;
        QTimer::singleShot(0, this, [this] { close(); });
    } else if (m_toolBar) {
        m_commands->UpdateToolBar(m_toolBar);
    }
    m_idlePassRunning = false;
}

void CMainFrame::RequestIdlePass()
{
    if (m_created) m_idleTimer.start();
}

// In front, the budget is the whole reserve. In the background it shrinks to 100 slots, or to the
// configured minimum while a project is queued or executing, but never above the reserve: with 60
// slots reserved it stays at 60.
void CMainFrame::OnActivateApp(bool active)
{
    if (m_activating) return;
    Vantor::CTileMemoryManager* manager = m_application->GetTileMemoryManager();
    if (!manager) return;
    m_activating = true;
    const uint32_t reserved = manager->GetReservedCount();
    uint32_t budget = reserved;
    if (!active) {
        uint32_t limit = kInactiveBudgetSlots;
        Vantor::IProject* project = GetActiveProject();
        if (project && (project->IsQueued() || project->IsExecuting()))
            limit = m_application->GetConfiguration().GetMinimumImageBufferMB();
        budget = std::min(limit, reserved);
    }
    manager->SetBudget(budget);
    m_activating = false;
}

void CMainFrame::OnProgressTimerMessage(bool on)
{
    if (IsGone()) return;
    if (on) m_progressTimer.start();
    else m_progressTimer.stop();
}

void CMainFrame::OnRefreshImageList()
{
    if (IsGone()) return;
    if (m_view) m_view->RefreshPages(kHintImageList);
}

void CMainFrame::OnTileMemoryRequest()
{
    if (IsGone()) return;
    // Passes the budget the manager already has, so the limit stays the same and only the work of
    // SetBudget itself is done.
    if (Vantor::CTileMemoryManager* manager = m_application->GetTileMemoryManager())
        manager->SetBudget(manager->GetBudget());
}

void CMainFrame::StartProgressTimer()
{
    // Sent through the messenger instead of starting m_progressTimer here, because a QTimer may be
    // started and stopped only in its own thread.
    CFrameMessenger::Instance().PostProgressTimer(true);
}

void CMainFrame::StopProgressTimer()
{
    CFrameMessenger::Instance().PostProgressTimer(false);
}

bool CMainFrame::IsUserInterfaceThread()
{
    return QThread::currentThread() == thread();
}

void CMainFrame::PumpMessages()
{
    // A counter and not a flag, since a handler run by processEvents may pump again. Until the
    // outermost call returns, closeEvent only notes a request and RunIdlePass does nothing.
    ++m_pumping;
    QCoreApplication::processEvents();
    --m_pumping;
}

int CMainFrame::AllocateStatusPane()
{
    // Gives 0 before Create has made the status bar; the other pane methods do nothing in that
    // state.
    return m_statusBar ? m_statusBar->AllocatePane(CZebStatusBar::kProgressPane) : 0;
}

void CMainFrame::SetStatusPaneText(int pane, const char* text, bool fitToText)
{
    if (m_statusBar) m_statusBar->SetPaneText(pane, QString::fromUtf8(text), fitToText);
}

void CMainFrame::SetStatusPaneProgress(int pane, double fraction)
{
    if (m_statusBar) m_statusBar->SetPaneProgress(pane, fraction);
}

void CMainFrame::ReleaseStatusPane(int pane)
{
    if (m_statusBar) m_statusBar->ReleasePane(pane);
}

// Whole seconds since the system clock's epoch. A clock supplied in the options replaces it and
// has to count in the same unit.
int64_t CMainFrame::Now() const
{
    if (m_options.now) return m_options.now();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
