// CMainFrame: the image windows: making, finding, closing and refreshing them, the pending requests
// of a busy frame and the window limit; the HTML preview window.
#include "app/desktop/MainFrame.h"

#include "app/desktop/DocTemplate.h"
#include "app/desktop/HtmlPreview.h"
#include "app/desktop/ImageWindowLayout.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/ShowError.h"
#include "app/widgets/BitmapViewer.h"
#include "app/widgets/LinkOpener.h"
#include "app/widgets/WaitCursor.h"
#include "engine/foundation/CriticalSection.h"
#include "engine/foundation/Exception.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/Application.h"
#include "engine/project/ExecutionLock.h"
#include "engine/project/ProjectBase.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <new>
#include <utility>

using Vantor::CSerialNumber;
using Vantor::CSmartPtr;

namespace {

// Opens, lists, refreshes and closes the frame's image windows. Requests by serial, by index and
// for the result meet in CreateImageWindow, which returns a window already open, queues the
// request while the frame is busy, or makes room, shows a new window and enters it in m_imageDocs.
// OpenPendingImageWindows works off the queue later. Calls into a window can close it or others,
// so the refreshing loops walk a copy of the list and ask IsListed before using an entry. The last
// part keeps one HTML preview window and reuses it.
constexpr int32_t kMessageInternalError = 10574;
constexpr int32_t kMessagePictureError = 10337;

Vantor::CSerialNumber SerialOf(const IImageWindow& window)
{
    const Vantor::CImage* image = window.GetImage();
    return image ? image->GetSerialNumber() : Vantor::kNoImageSerial;
}

// The image's number with row and column exchanged (one-column panoramas number along the column).
Vantor::CImageNumber Swapped(const Vantor::CImageNumber& number)
{
    return Vantor::CImageNumber(number.GetKind(), number.GetColumnIndex(), number.GetRowIndex());
}

} // namespace

// Returns the image's window, new or already open. Null means that the request was queued or that
// no window could be made, so a caller cannot take it for an error.
IImageWindow* CMainFrame::CreateImageWindow(Vantor::CImage* image, int flags, Vantor::IProgressHandler* handler,
                                            const QRect* rectangle)
{
    if (!image || !m_view || IsGone()) return nullptr;
    // Noted before the busy check, so the image becomes the current one even if its window has to
    // wait. For one column the number is exchanged: row index 0, column index 3 becomes row index
    // 3, column index 0.
    if (flags & kImageWindowMakeCurrent) {
        const Vantor::IProject* project = GetActiveProject();
        m_currentImageNumber = image->GetImageNumber();
        if (project && project->GetPanoramaSubtype() == Vantor::kSubtypeOneColumn)
            m_currentImageNumber = Swapped(m_currentImageNumber);
        m_imageNumberFresh = true;
    }

    // Only the call that finds the frame idle sets the busy flag, and only that call clears it;
    // one made during a run leaves it alone.
    const bool wasBusy = m_busy;
    const CSerialNumber serial = image->GetSerialNumber();
    // While the frame is busy, an image without a bitmap waits in the queue unless the caller
    // passes kImageWindowWhileBusy. The lock is the one OpenPendingImageWindows takes to read the
    // queue.
    if (m_busy && !(flags & kImageWindowWhileBusy) && !image->HasBitmap()) {
        Vantor::CCriticalSectionGuard guard(Vantor::ExecutionLock());
        m_pendingImageWindows.push_back(serial);
        return nullptr;
    }
    if (IImageWindow* open = FindImageDoc(serial)) {
        RestoreAndActivateImageWindow(serial);
        return open;
    }

    Vantor::CError report;
    if (!wasBusy) {
        m_busy = true;
        RefreshToolBar();
    }
    // Held for the whole call, because the notifier works with the project while the picture is
    // loaded.
    const CSmartPtr<Vantor::IProject> project = GetActiveProject();
    if (!project) {
        // This way out skips the clearing further down, so the flag is put back here.
        m_busy = wasBusy;
        return nullptr;
    }
    // A stop asked for earlier must not end this loading.
    project->Terminate(Vantor::kNotTerminated);
    IImageWindow* result = nullptr;
    {
        const CWaitCursor wait;
        const CSmartPtr<Vantor::IProgressHandler> progress = handler ? CSmartPtr<Vantor::IProgressHandler>(handler)
                                                                     : CreateProgressHandler();
        Vantor::CProgressNotifier notifier(project.Get(), progress.Get(), "");
        if (m_view && !IsGone()) {
            // Room is made before the new window exists, so it can never be picked as the one to
            // close.
            MakeRoomForImageWindow();
            IImageWindow* window = m_imageWindowFactory ? m_imageWindowFactory() : nullptr;
            if (window) {
                // Tells the clean-up whether the window must come off the list: RebuildMarkers can
                // still throw after AddImageDoc.
                bool listed = false;
                try {
                    window->SetImage(image, flags & kImageWindowResultTitle, flags & kImageWindowGroupMember);
                    if (window->ShowInWindow(notifier, report, rectangle)) {
                        AddImageDoc(window);
                        listed = true;
                        window->RebuildMarkers();
                        result = window;
                    }
                } catch (...) {
                    // An exception ends up in the report like a failed show, and the window is
                    // then destroyed below.
                    if (!Vantor::AddCurrentException(report)) report.AddError(kMessagePictureError);
                    result = nullptr;
                }
                if (!result && !IsGone()) {
                    if (listed) RemoveImageDoc(window);
                    try {
                        window->DestroyWindow();
                    } catch (...) {
                        report.AddErrorFormatted(kMessageInternalError, "pImageView->DestroyWindow() failed");
                    }
                }
            }
        }
        // A busy flag left on would hold every later request in the pending list.
        if (!wasBusy && !IsGone()) {
            // The flag is cleared before the queue is worked off, so that the opening of a queued
            // image counts as a run of its own.
            m_busy = false;
            OpenPendingImageWindows(nullptr);
            RefreshToolBar();
        }
    }
    // Shown after the block, when the wait cursor has gone and the queue has been worked off.
    ShowError(&report, false);
    return result;
}

IImageWindow* CMainFrame::OpenImageWindow(CSerialNumber serial, int flags, Vantor::IProgressHandler* handler,
                                          const QRect* rectangle)
{
    const Vantor::IProject* project = GetActiveProject();
    if (!project) return nullptr;
    return CreateImageWindow(project->FindImage(serial), flags, handler, rectangle);
}

IImageWindow* CMainFrame::OpenImageWindowByIndex(int32_t index, int flags, Vantor::IProgressHandler* handler,
                                                 const QRect* rectangle)
{
    const Vantor::CProject* project = GetActiveProjectBase();
    if (!project) return nullptr;
    return CreateImageWindow(project->GetImage(index), flags, handler, rectangle);
}

// Opens the queued images in the order they were asked for. A serial leaves the queue before its
// window is opened, so a failing image is not tried again, and a nested run started by
// CreateImageWindow goes on with the rest. The lock covers the queue alone and not the slow
// opening.
void CMainFrame::OpenPendingImageWindows(Vantor::IProgressHandler* handler)
{
    while (m_created) {
        CSerialNumber serial;
        {
            Vantor::CCriticalSectionGuard guard(Vantor::ExecutionLock());
            // Without an active project the serials refer to nothing, so the queue is emptied.
            if (!GetActiveProject()) m_pendingImageWindows.clear();
            if (m_pendingImageWindows.empty()) return;
            serial = m_pendingImageWindows.front();
            m_pendingImageWindows.erase(m_pendingImageWindows.begin());
        }
        // Without this flag a busy frame would put the serial back into the queue, and the loop
        // would not end.
        OpenImageWindow(serial, kImageWindowWhileBusy, handler, nullptr);
    }
}

IImageWindow* CMainFrame::FindImageDoc(CSerialNumber serial) const
{
    if (IsGone()) return nullptr;
    for (IImageWindow* window : m_imageDocs)
        if (SerialOf(*window) == serial) return window;
    return nullptr;
}

int CMainFrame::GetImageDocCount() const
{
    return IsGone() ? 0 : int(m_imageDocs.size());
}

// The limit depends on how much the tile memory manager has reserved; without a manager that
// counts as 0.
int CMainFrame::GetMaximumImageWindowCount() const
{
    Vantor::CTileMemoryManager* manager = m_application->GetTileMemoryManager();
    return MaximumImageWindowCount(manager ? manager->GetReservedCount() : 0);
}

IImageWindow* CMainFrame::RestoreAndActivateImageWindow(CSerialNumber serial)
{
    IImageWindow* window = FindImageDoc(serial);
    if (!window) return nullptr;
    if (QMdiSubWindow* frame = window->GetFrameWindow()) {
        // A maximized frame also goes back to its normal size, not just a minimized one.
        if (frame->isMinimized() || frame->isMaximized()) frame->showNormal();
        m_mdiArea->setActiveSubWindow(frame);
    }
    return window;
}

// False means either that the image has no window or that the save question was refused. A caller
// that must tell the two apart asks FindImageDoc first, as RelocateProjectImage does.
bool CMainFrame::CloseImageWindow(CSerialNumber serial)
{
    IImageWindow* window = FindImageDoc(serial);
    if (!window || !window->AskSaveModified(0, nullptr)) return false;
    if (!IsListed(window)) return true; // it went while the question was open
    RemoveImageDoc(window);
    window->DestroyWindow();
    return true;
}

bool CMainFrame::HasImageWindow(CSerialNumber serial)
{
    return FindImageDoc(serial) != nullptr;
}

// The result is not in the list and gets the index after the last image: 6 in a project of six
// images. -1 stands for no project or an unknown serial.
int32_t CMainFrame::FindImageIndex(CSerialNumber serial)
{
    const Vantor::CProject* project = GetActiveProjectBase();
    if (!project) return -1;
    if (serial == Vantor::kPreviewImageSerial) return project->GetImageCount();
    return project->FindImageIndexBySerial(serial);
}

// Closes windows whose image has no index any more, without a save question. The result's window
// stays, because FindImageIndex gives it an index while there is a project; without one, all
// windows go.
void CMainFrame::CloseWindowsOfRemovedImages()
{
    if (IsGone()) return;
    const std::vector<IImageWindow*> windows = m_imageDocs;
    for (IImageWindow* window : windows) {
        if (IsGone()) return;
        if (!IsListed(window) || FindImageIndex(SerialOf(*window)) >= 0) continue;
        RemoveImageDoc(window);
        window->DestroyWindow();
    }
}

void CMainFrame::AddImageDoc(IImageWindow* window)
{
    if (IsGone() || !window) return;
    if (!IsListed(window)) m_imageDocs.push_back(window);
}

// Compares pointers without following them, so it may be asked about a window that has been
// destroyed already.
bool CMainFrame::IsListed(const IImageWindow* window) const
{
    return std::find(m_imageDocs.begin(), m_imageDocs.end(), window) != m_imageDocs.end();
}

// Bookkeeping only: a closing document leaves the list also while the frame goes.
void CMainFrame::RemoveImageDoc(IImageWindow* window)
{
    std::erase(m_imageDocs, window);
}

void CMainFrame::RefreshImageDocTitles()
{
    if (IsGone()) return;
    for (IImageWindow* window : std::vector<IImageWindow*>(m_imageDocs))
        if (IsListed(window)) window->UpdateTitle();
}

void CMainFrame::ForEachImageViewer(const std::function<void(CBitmapViewer&)>& operation)
{
    if (IsGone()) return;
    for (IImageWindow* window : std::vector<IImageWindow*>(m_imageDocs))
        if (CBitmapViewer* viewer = IsListed(window) ? window->GetViewer() : nullptr) operation(*viewer);
}

void CMainFrame::UpdateImageViewOverlays()
{
    if (IsGone()) return;
    for (IImageWindow* window : std::vector<IImageWindow*>(m_imageDocs))
        if (IsListed(window)) window->UpdateOverlay();
}

void CMainFrame::RefreshImageWindows()
{
    if (IsGone()) return;
    UpdateImageViewOverlays();
    for (IImageWindow* window : std::vector<IImageWindow*>(m_imageDocs))
        if (IsListed(window)) window->UpdateAllViews();
}

// Stops at the first refused question; what was saved before that stays saved. True means that the
// caller may go on.
bool CMainFrame::SaveModifiedImageDocs()
{
    if (IsGone()) return true;
    for (IImageWindow* window : std::vector<IImageWindow*>(m_imageDocs))
        if (IsListed(window) && !window->AskSaveModified(0, nullptr)) return false;
    return true;
}

std::vector<bool> CMainFrame::GetImageDocModifiedFlags()
{
    std::vector<bool> flags;
    if (IsGone()) return flags;
    for (const IImageWindow* window : m_imageDocs) flags.push_back(window->IsModified());
    return flags;
}

// The flags belong to positions in m_imageDocs, as GetImageDocModifiedFlags read them. No window
// may be opened or closed in between, since the shorter length prevents an overrun but not a
// mix-up.
void CMainFrame::RestoreImageDocModifiedFlags(const std::vector<bool>& flags)
{
    if (IsGone()) return;
    for (size_t i = 0; i < std::min(flags.size(), m_imageDocs.size()); ++i) m_imageDocs[i]->SetModifiedFlag(flags[i]);
}

bool CMainFrame::IsImageWindowActive()
{
    if (IsGone()) return false;
    const QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    // active is tested first, because a window without a frame would compare equal to null.
    return active && std::any_of(m_imageDocs.begin(), m_imageDocs.end(),
                                 [active](const IImageWindow* window) { return window->GetFrameWindow() == active; });
}

// Closes windows until one more fits: with a limit of 8 and 8 open, one has to go. The result's
// window and those whose save question is refused stay, so the number can remain at the limit or
// above.
void CMainFrame::MakeRoomForImageWindow()
{
    if (IsGone()) return;
    const size_t limit = size_t(GetMaximumImageWindowCount());
    // Without this list the loop would ask about the same window again and again.
    std::vector<IImageWindow*> kept; // their save question refused
    while (m_imageDocs.size() >= limit && !IsGone()) {
        // AddImageDoc appends, so the first match is the window opened longest ago.
        const auto oldest = std::find_if(m_imageDocs.begin(), m_imageDocs.end(), [&kept](IImageWindow* window) {
            return SerialOf(*window) != Vantor::kPreviewImageSerial &&
                   std::find(kept.begin(), kept.end(), window) == kept.end();
        });
        if (oldest == m_imageDocs.end()) return;
        IImageWindow* window = *oldest;
        if (!window->AskSaveModified(0, nullptr)) {
            kept.push_back(window);
            continue;
        }
        if (!IsListed(window)) continue; // it went while the question was open
        RemoveImageDoc(window);
        window->DestroyWindow();
    }
}

namespace {

// Null when there is no template, no open document or one of another kind.
CHtmlPreviewDoc* FirstHtmlPreview(CDocTemplate* htmlPreviews)
{
    if (!htmlPreviews) return nullptr;
    const std::vector<CDocument*> documents = htmlPreviews->GetDocuments();
    return documents.empty() ? nullptr : dynamic_cast<CHtmlPreviewDoc*>(documents.front());
}

} // namespace

// A null path closes the preview. Otherwise the open preview is reused or a new one made, and a
// page that cannot be shown there goes to FollowLinkTarget instead.
void CMainFrame::ShowHtmlPreview(const std::string* path)
{
    if (IsGone()) return;
    CHtmlPreviewDoc* document = FirstHtmlPreview(m_htmlPreviewTemplate);
    if (!path) {
        if (CHtmlPreviewChildFrame* child = document ? document->GetChildFrame() : nullptr) child->DestroyWindow();
        return;
    }
    if (!document && m_htmlPreviewTemplate) {
        document = dynamic_cast<CHtmlPreviewDoc*>(m_htmlPreviewTemplate->OpenDocumentFile(std::string(), true));
        if (document) document->SetTitle(LoadResourceString(kMessageHtmlPreviewTitle));
    }
    CHtmlPreviewView* view = document ? document->GetFirstView() : nullptr;
    if (!view || !view->Navigate(*path)) {
        FollowLinkTarget(*path);
        return;
    }
    CHtmlPreviewChildFrame* child = document->GetChildFrame();
    if (child->isMinimized()) child->showNormal();
    child->show();
    m_mdiArea->setActiveSubWindow(child);
}

QMdiSubWindow* CMainFrame::GetHtmlPreviewWindow() const
{
    const CHtmlPreviewDoc* document = FirstHtmlPreview(m_htmlPreviewTemplate);
    return document ? document->GetChildFrame() : nullptr;
}

// False also when the window was put off because the frame is busy. The result is marked as
// modified because it still has to be saved; TakeResultForCropping goes by this mark when it opens
// the save dialog.
bool CMainFrame::OpenResultWindow(Vantor::CImage* preview, const CSmartPtr<Vantor::CImage::CImageState>& stateCopy)
{
    IImageWindow* window = CreateImageWindow(preview, kImageWindowResultTitle, nullptr, nullptr);
    if (!window) return false;
    window->SetModifiedFlag(true);
    if (stateCopy) window->SetStateCopy(stateCopy);
    return true;
}
