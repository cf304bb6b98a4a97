/*
 * Keeps an image's window, bitmap and unsaved edits in step. LoadImage takes the bitmap and colour
 * profile from the image, and ShowInWindow, Reload and ReloadImage pass them on to the view.
 * Sharpen and Resize put a new or altered bitmap into both image and document, after keeping the
 * earlier state that RevertImage restores. A shared busy flag stops these edits, reloads and saves
 * from overlapping. OnCloseDocument detaches the window first and ends the object last, so callers
 * must not touch a member once it has run.
 */
#include "app/desktop/ImageDoc.h"

#include "app/desktop/ImageChildFrame.h"
#include "app/desktop/ImageView.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/services/ShowError.h"
#include "app/services/UserInterface.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Exception.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMdiArea>

#include <filesystem>
#include <new>

using Vantor::CError;
using Vantor::CSmartPtr;

namespace {

CImageDoc::HtmlPreview& HtmlPreviewSeam()
{
    // Built on first use and shared by all image documents, so it can be set before any document
    // exists.
    static CImageDoc::HtmlPreview preview;
    return preview;
}

} // namespace

void CImageDoc::SetHtmlPreview(HtmlPreview preview)
{
    // An empty function switches the preview off again; SaveImage tests for one before it calls.
    HtmlPreviewSeam() = std::move(preview);
}

const CImageDoc::HtmlPreview& CImageDoc::GetHtmlPreview()
{
    return HtmlPreviewSeam();
}

CImageDoc::CImageDoc(FrameAccess frame, Vantor::CApplication& application)
    : m_frame(std::move(frame)), m_application(application)
{
    OnCommand(kCommandSaveImageAs, [this] { SaveImageAs(0); });
}

CImageDoc::~CImageDoc()
{
    // A window that outlives its document (its template went first) shows nothing of it.
    if (CImageChildFrame* child = m_childFrame.data()) {
        // Cleared before the window closes, so that anything asking this document for its window
        // or view meanwhile gets null instead of a closing window.
        m_childFrame = nullptr;
        child->ForgetDocument();
        child->close();
    }
}

CMainFrame* CImageDoc::Frame() const
{
    // Three cases end as null here: no accessor, an accessor that yields no frame, and a frame
    // that is already going away. Callers need only the one null test.
    CMainFrame* frame = m_frame ? m_frame() : nullptr;
    return frame && !frame->IsGone() ? frame : nullptr;
}

Vantor::CProject* CImageDoc::GetActiveProject() const
{
    CMainFrame* frame = Frame();
    return frame ? dynamic_cast<Vantor::CProject*>(frame->GetActiveProject()) : nullptr;
}

bool CImageDoc::IsBatchCropping() const
{
    const Vantor::CProject* project = GetActiveProject();
    return project && Vantor::GetProjectFamily(project->GetProjectType()) == Vantor::kFamilyBatchCropping;
}

bool CImageDoc::MainWindowExists() const
{
    // LoadImage and SaveImage ask this after their long calls, since the application may have
    // begun to quit or lost its frame while they ran.
    return !Vantor::MustQuit() && Frame() != nullptr;
}

void CImageDoc::SetChildFrame(CImageChildFrame* frame)
{
    // The pointer is a QPointer: it turns null by itself when Qt deletes the window, so the
    // getters below never return a deleted one.
    m_childFrame = frame;
}

CImageChildFrame* CImageDoc::GetChildFrame() const
{
    return m_childFrame.data();
}

QMdiSubWindow* CImageDoc::GetFrameWindow() const
{
    return m_childFrame.data();
}

CImageView* CImageDoc::GetFirstView() const
{
    return m_childFrame ? m_childFrame->GetView() : nullptr;
}

CBitmapViewer* CImageDoc::GetViewer() const
{
    return GetFirstView();
}

std::optional<std::span<const uint8_t>> CImageDoc::GetColorProfile() const
{
    // The span points into m_colorProfile, which the next successful LoadImage replaces; use it at
    // once or copy the bytes.
    if (!m_colorProfile) return std::nullopt;
    return std::span<const uint8_t>(*m_colorProfile);
}

void CImageDoc::SetImage(Vantor::CImage* image, bool resultTitle, bool groupMember)
{
    // Only the reference and the title change here; the bitmap comes with a later LoadImage. The
    // two flags are set before UpdateTitle because the result flag decides the name it shows.
    m_image = image;
    m_resultTitle = resultTitle;
    m_groupMember = groupMember;
    UpdateTitle();
}

void CImageDoc::SetTitle(const QString& title)
{
    CDocument::SetTitle(title);
    // The window gets the title only if it is already attached; SetChildFrame does not copy an
    // earlier title to it.
    if (m_childFrame) m_childFrame->setWindowTitle(title);
}

void CImageDoc::SetModifiedFlag(bool modified)
{
    // Compared before the base class stores the new value, as afterwards the two would always be
    // equal.
    const bool changed = modified != CDocument::IsModified();
    CDocument::SetModifiedFlag(modified);
    if (changed && m_image) UpdateTitle(); // the title marks a modified image
}

void CImageDoc::UpdateTitle()
{
    if (!m_image) return;
    std::string name = std::filesystem::path(m_image->GetFilePath()).filename().string();
    // A result kept in a format that cannot be read back still has no file of its own.
    if (m_resultTitle || name.empty()) {
        // This branch comes first, so an unsaved result carries no star even when modified. An
        // image from "scans/a.tif" reads "a.tif", and "a.tif*" once changed.
        name = "(unsaved)";
    } else if (IsModified()) {
        name += "*";
    }
    const Vantor::CImageNumber number = m_image->GetImageNumber();
    const CImageView* view = GetFirstView();
    // Without a view, or before the view has a bitmap, the zoom part of the title stays empty.
    const std::string zoom = view && view->GetBitmap() ? view->GetZoomText().toStdString() : std::string();
    std::string title;
    Vantor::FormatMessageText(title, kMessageImageTitle, number.GetText(Vantor::CImageNumber::kLongText), name, zoom);
    SetTitle(QString::fromStdString(title));
}

bool CImageDoc::LoadImage(Vantor::IProgressNotifier2* notifier, CError& error)
{
    // Fails without adding a reason to the report, so a caller that shows the report cannot count
    // on finding an error in it.
    if (!m_image) return false;
    CSmartPtr<Vantor::CMultiResolutionBitmap> bitmap = m_image->GetBitmap(notifier, error);
    // Members change only below this line: a failed load, or one that ends while quitting, leaves
    // the previous bitmap and profile in place.
    if (!bitmap || !MainWindowExists()) return false;
    m_bitmap = bitmap;
    // Reset first, so that a file without a profile does not inherit the one of the file loaded
    // before.
    m_colorProfile.reset();
    const Vantor::CBitmapFileInformation information = m_image->GetFileInformation();
    if (const Vantor::CTag* tag = information.metadata.GetTag(kTagIccProfile)) {
        const std::span<const uint8_t> bytes = tag->GetBytes();
        // Copied, because the tag is reached through the local file information, which ends with
        // this function.
        m_colorProfile.emplace(bytes.begin(), bytes.end());
    }
    return true;
}

bool CImageDoc::ShowInWindow(Vantor::CProgressNotifier& notifier, CError& error, const QRect* rectangle)
{
    if (!LoadImage(&notifier, error)) return false;
    CMainFrame* frame = Frame();
    CImageChildFrame* child = m_childFrame.data();
    // Still a success: the image is loaded, there is just no window to show it in.
    if (!MainWindowExists() || !frame || !child) return true;
    CImageView* view = child->GetView();
    // The placement is set before the window is shown and the zoom fitted after, so the fit works
    // on the final size. A caller's rectangle stands, and the layout is recalculated only when
    // none was given.
    if (rectangle) child->setGeometry(*rectangle);
    child->show();
    view->ZoomToFit();
    if (!rectangle) view->RecalcLayout();
    frame->MdiArea()->setActiveSubWindow(child);
    view->RebuildMarkers();
    UpdateAllViews();
    RefreshToolBarWhileAcquiring();
    return true;
}

bool CImageDoc::Reload(Vantor::IProgressNotifier2* notifier, CError& error)
{
    if (m_busy) return false;
    bool loaded = false;
    {
        // The inner block ends the guard before DestroyWindow below. Its destructor writes m_busy,
        // which must not happen once the document has ended.
        CBusyGuard busy(m_busy);
        loaded = LoadImage(notifier, error);
    }
    if (!loaded) {
        // A caller that gets false must not use the document again unless it knows that it was
        // merely busy or the application is quitting.
        if (MainWindowExists()) DestroyWindow(); // ends this document
        return false;
    }
    if (CImageView* view = GetFirstView()) {
        view->ZoomToFit();
        view->RebuildMarkers();
    }
    UpdateAllViews();
    return true;
}

bool CImageDoc::ReloadImage(Vantor::CProgressNotifier& notifier, CError& error)
{
    // Unlike Reload, a failure here leaves the document open with its old bitmap, and the caller
    // decides what follows.
    if (m_busy) return false;
    {
        CBusyGuard busy(m_busy);
        if (!LoadImage(&notifier, error)) return false;
    }
    if (CImageView* view = GetFirstView()) {
        view->ZoomToFit();
        view->RebuildMarkers();
    }
    UpdateAllViews();
    return true;
}

void CImageDoc::SetWindowState(const SImageWindowState& state, bool withBitmap)
{
    // The kept state and the scale belong together, because RevertImage uses both; they are taken
    // over even when the caller leaves the bitmap alone.
    m_stateCopy = state.stateCopy;
    m_scale = state.scale;
    if (!withBitmap) return;
    m_bitmap = state.bitmap;
    if (CImageView* view = GetFirstView()) {
        view->ZoomToFit();
        view->RebuildMarkers();
    }
    UpdateAllViews();
}

void CImageDoc::RebuildMarkers()
{
    if (CImageView* view = GetFirstView()) view->RebuildMarkers();
}

void CImageDoc::UpdateOverlay()
{
    if (CImageView* view = GetFirstView()) view->UpdateOverlay();
}

void CImageDoc::UpdateAllViews()
{
    if (CImageView* view = GetFirstView()) view->OnUpdate();
}

void CImageDoc::Sharpen(int32_t strength, Vantor::IProgressNotifier* notifier)
{
    if (m_busy || !m_bitmap || !m_image) return;
    CBusyGuard busy(m_busy);
    // No kept state means the document still shares the image's unchanged bitmap, so a copy is
    // needed. Copying then takes the progress from 0 to 0.04 and sharpening the rest; later calls
    // skip the copy and sharpening fills the whole range from 0 to 1.
    const bool firstChange = !m_stateCopy;
    Vantor::CFractionalProgressNotifier copying(notifier, 0, firstChange ? 0.04 : 0);
    Vantor::CFractionalProgressNotifier sharpening(notifier, firstChange ? 0.04 : 0, 1);
    // The image's own bitmap stays untouched until the first change is kept.
    CSmartPtr<Vantor::CMultiResolutionBitmap> work = m_bitmap;
    if (firstChange) {
        CError errors;
        // Cropping by zero on all four sides yields a full-size copy. If it fails, neither image
        // nor document has changed.
        work = m_bitmap->CropOrExtend(0, 0, 0, 0, m_bitmap->GetFlags(), errors, &copying);
        if (!work) return;
    }
    CSmartPtr<Vantor::CMultiResolutionBitmapView> view = work->CreateView(0, 4, 1);
    if (!view) return;
    view->Sharpen(strength, &sharpening);
    // The view is released before the bitmap is handed to the image.
    view = nullptr;
    // Must come before SetBitmap, or the kept state would already hold the sharpened picture and a
    // revert would bring nothing back.
    if (firstChange) m_stateCopy = m_image->GetStateCopy();
    m_image->SetBitmap(work.Get());
    m_bitmap = work;
    SetModifiedFlag(true);
    UpdateAllViews();
}

void CImageDoc::ScaleFlagLocations(double factor)
{
    // The caller makes sure that m_image is set. Positions are in image pixels: a factor of 0.5
    // moves a flag from (200, 100) to (100, 50), and its state is passed back unchanged.
    Vantor::FlagLocationList locations;
    m_image->GetFlagLocations(locations);
    for (const Vantor::CFlagLocationRef& ref : locations) {
        if (!ref.location) continue;
        const Vantor::CDoublePoint p = ref.location->GetPosition();
        ref.location->SetPosition({p.x * factor, p.y * factor}, ref.location->GetState());
    }
}

void CImageDoc::ResetResultLayers()
{
    if (Vantor::CProject* project = GetActiveProject()) project->GetResult().layers.Reset();
}

void CImageDoc::ScaleResultCrop(double factor)
{
    Vantor::CProject* project = GetActiveProject();
    // Only the preview image has a crop in the project's result; for a source photograph this does
    // nothing.
    if (!project || !m_image || !m_image->IsPreviewImage()) return;
    Vantor::SCropPlacement& crop = project->GetResult().crop;
    crop.quadrilateral.Scale(factor);
    // Adding 0.5 before the cast rounds to the nearest pixel: 1333 at 0.75 is 999.75, then
    // 1000.25, stored as 1000.
    crop.width = int32_t(crop.width * factor + 0.5);
    crop.height = int32_t(crop.height * factor + 0.5);
}

bool CImageDoc::Resize(double factor, Vantor::IProgressNotifier2* notifier)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (m_busy || !m_bitmap || !m_image || !(factor > 0)) return false;
    // Rounded to whole pixels: 1001 x 667 at 0.5 gives 500.5 x 333.5 and becomes 501 x 334.
    const Vantor::CIntPoint size{int32_t(m_bitmap->GetWidth() * factor + 0.5),
                                 int32_t(m_bitmap->GetHeight() * factor + 0.5)};
    // Held until the function returns, so the document also counts as busy while the error box
    // below is open.
    CBusyGuard busy(m_busy);
    CError report;
    CSmartPtr<Vantor::CMultiResolutionBitmap> resized;
    try {
        resized = m_bitmap->Rescale(size, 1, m_bitmap->GetFlags(), report, notifier);
    } catch (...) {
        // An exception becomes an entry in the report and leaves resized null, so thrown and
        // returned failures meet in the same test below.
        if (!Vantor::AddCurrentException(report)) Vantor::AddUnexpectedErrorIfNone(report, "CImageDoc::Resize");
    }
    if (!resized) {
        if (!report.HasErrors()) Vantor::AddUnexpectedErrorIfNone(report, "CImageDoc::Resize");
        ShowError(&report, false);
        return false;
    }
    // Flags, crop and image change only after the resampling has succeeded; a failure leaves them
    // all as they were.
    ScaleFlagLocations(factor);
    ScaleResultCrop(factor);
    if (m_image->IsPreviewImage()) ResetResultLayers();
    // Kept once and before SetBitmap, so further edits cannot replace the earliest state.
    if (!m_stateCopy) m_stateCopy = m_image->GetStateCopy();
    // Factors multiply up: two steps of 0.5 leave 0.25, and RevertImage undoes both at once with 1
    // / 0.25 = 4.
    m_scale *= factor;
    m_image->SetBitmap(resized.Get());
    m_bitmap = resized;
    if (CImageView* view = GetFirstView()) view->ZoomToFit();
    UpdateAllViews();
    SetModifiedFlag(true);
    return true;
}

void CImageDoc::RevertImage()
{
    if (!m_image) return;
    if (m_stateCopy) {
        m_image->SetState(m_stateCopy.Get());
        if (!m_stateCopy->bitmap) {
            // Never loaded: the size comes from the file again.
            const std::string path = m_image->GetFilePath();
            if (!path.empty()) m_image->SetFileName(path);
            const Vantor::CBitmapFileInformation information = m_image->GetFileInformation();
            m_image->SetOriginalSize(information.width, information.height);
        }
    }
    // A scale of 1 has nothing to undo, and 0 would divide by zero. At 0.25 a flag at (50, 25)
    // returns to (200, 100).
    if (m_scale != 1 && m_scale != 0) {
        ScaleFlagLocations(1 / m_scale);
        ScaleResultCrop(1 / m_scale);
    }
    // The document matches the image again: a second revert (after the project's question was
    // cancelled and the flags came back) changes nothing.
    m_scale = 1;
    m_stateCopy = nullptr;
    // Asked first so that a revert does not start a load from the file.
    if (m_image->HasBitmap()) {
        CError ignored;
        if (CSmartPtr<Vantor::CMultiResolutionBitmap> bitmap = m_image->GetBitmap(nullptr, ignored)) m_bitmap = bitmap;
    }
    if (CImageView* view = GetFirstView()) {
        view->UpdateBitmap();
        view->RebuildMarkers();
    }
    UpdateAllViews();
}

void CImageDoc::ShowBusyMessage()
{
    MessageBoxById(kMessageImageBusy, 0, EBoxIcon::Information);
}

bool CImageDoc::AskSaveModified(int restrictionBits, const QString* text)
{
    // False tells the caller to keep the window open, here as after a cancel or a failed save.
    if (m_busy) {
        ShowBusyMessage();
        return false;
    }
    if (!IsModified()) return true;
    std::string name = m_image ? std::filesystem::path(m_image->GetFilePath()).filename().string() : std::string();
    if (name.empty()) Vantor::LoadMessage(name, kMessageUnsavedName);
    std::string question;
    Vantor::FormatMessageText(question, kMessageAskSaveImage, name);
    SMessageBox box;
    box.text = QString::fromStdString(question);
    box.icon = EBoxIcon::Warning;
    box.buttons = EBoxButtons::YesNoCancel;
    box.ownedByMainWindow = true;
    switch (GetUserInterface().MessageBox(box)) {
    case kAnswerYes:
        // A failed or cancelled save keeps the window: its changes would be lost.
        if (!SaveImageAs(restrictionBits)) return false;
        // SaveImage clears the flag itself except for a format that cannot be read back; clearing
        // it here covers that case too, so the same changes are not asked about again.
        SetModifiedFlag(false);
        return true;
    case kAnswerNo: {
        // The first No shows the caller's note and asks again. That second call passes no text, so
        // its No is final and the recursion goes one level deep at most.
        if (text) {
            SMessageBox note;
            note.text = *text;
            note.ownedByMainWindow = true;
            GetUserInterface().MessageBox(note);
            return AskSaveModified(restrictionBits, nullptr);
        }
        // Discarding clears the flag first, then drops the result layers of a preview image, then
        // puts the image back.
        SetModifiedFlag(false);
        if (m_image && m_image->IsPreviewImage()) ResetResultLayers();
        RevertImage();
        return true;
    }
    default: return false;
    }
}

void CImageDoc::RefreshToolBarWhileAcquiring()
{
    if (!m_application.IsAcquiringImages() || Vantor::MustQuit()) return;
    if (CMainFrame* frame = Frame()) frame->RefreshToolBar();
}

void CImageDoc::OnCloseDocument()
{
    // Frame and project are fetched into locals now, because the members behind them are out of
    // reach once the base class has ended the document.
    CMainFrame* frame = Frame();
    Vantor::CProject* project = GetActiveProject();
    // An image without a file leaves the project together with its window.
    if (project && m_image && m_image->GetFilePath().empty()) project->RemoveImage(m_image->GetSerialNumber());
    if (project && frame) {
        // Taken off the frame's list before the document ends, so that the list keeps no pointer
        // to it.
        if (IImageWindows* windows = frame->GetImageWindows()) windows->RemoveImageWindow(this);
        frame->PostRefreshImageList();
    }
    if (CImageChildFrame* child = m_childFrame.data()) {
        // With the pointer cleared here, the destructor finds no window and does not close it a
        // second time.
        m_childFrame = nullptr;
        child->ForgetDocument();
        child->close();
    }
    // Worked out before the base call, as it reads m_application; after that call only locals may
    // be used.
    const bool refresh = project && m_application.IsAcquiringImages() && !Vantor::MustQuit();
    CDocument::OnCloseDocument(); // ends this document
    if (refresh && frame) frame->RefreshToolBar();
}

void CImageDoc::DestroyWindow()
{
    OnCloseDocument(); // ends this document
}

namespace {

bool IsProjectSaveCommand(int id)
{
    // Saving the project stays possible while an image window is active: RouteCommand, RouteUpdate
    // and HandlesCommand all send these two ids to the active project document. Change the three
    // together, or a command could look enabled and then go nowhere.
    return id == kCommandFileSave || id == kCommandFileSaveAs;
}

} // namespace

bool CImageDoc::RouteCommand(int id)
{
    if (IsProjectSaveCommand(id)) {
        CMainFrame* frame = Frame();
        auto* target = frame ? dynamic_cast<CCommandTarget*>(frame->GetActiveProjectDocument()) : nullptr;
        // Without a project document, or with one that is no command target, the command counts as
        // not handled; it does not fall back to the image's own handlers.
        return target && target->RouteCommand(id);
    }
    return CCommandTarget::RouteCommand(id);
}

bool CImageDoc::RouteUpdate(CCmdUI& ui)
{
    if (IsProjectSaveCommand(ui.id)) {
        CMainFrame* frame = Frame();
        auto* target = frame ? dynamic_cast<CCommandTarget*>(frame->GetActiveProjectDocument()) : nullptr;
        return target && target->RouteUpdate(ui);
    }
    return CCommandTarget::RouteUpdate(ui);
}

bool CImageDoc::HandlesCommand(int id) const
{
    if (IsProjectSaveCommand(id)) {
        CMainFrame* frame = Frame();
        auto* target = frame ? dynamic_cast<CCommandTarget*>(frame->GetActiveProjectDocument()) : nullptr;
        return target && target->HandlesCommand(id);
    }
    return CCommandTarget::HandlesCommand(id);
}
