// CMainFrame: the active project's image list: adding, moving, removing and turning images, the
// crop flags of batch cropping and a batch cropping project on the saved result.
#include "app/desktop/MainFrame.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/services/ShowError.h"
#include "app/services/UserInterface.h"
#include "app/widgets/DlgKodakDimension.h"
#include "app/widgets/WaitCursor.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/Exception.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/foundation/files/PathName.h"
#include "engine/project/Application.h"
#include "engine/project/FlagSet.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <filesystem>
#include <new>

using Vantor::CImageListEntry;
using Vantor::CIntPoint;
using Vantor::CSerialNumber;
using Vantor::CSmartPtr;

namespace {

// Changes the active project's image list and then brings the frame up to date. Additions from the
// dialog or from a single path run a list of entries through PrepareImageEntries, which settles
// sizes and grid, and hand it to CProject::SetImages; moving reorders such a list and numbers it
// anew. A turn saves the state of the open windows, reloads them and can go back. Dialogs,
// questions and loading can end the frame or a window while they run, so IsGone and IsListed are
// asked again afterwards.
constexpr int32_t kMessageRemoveResult = 10017;
constexpr int32_t kMessageRemoveImage = 10022;
constexpr int32_t kMessageCropResultUnsaved = 10190;
constexpr int32_t kMessageFileGivesNoPicture = 10955;
constexpr int32_t kMessageFileNotAdded = 11460;
constexpr int32_t kMessageFilesNotAdded = 11461;
constexpr int32_t kMessageFileNotThere = 11462;
constexpr int32_t kMessageImageKeepsItsFile = 11463;
// Flag checks after a turn: the locations are kept inside their images.
constexpr int32_t kCheckFlagsAfterTurn = 4;

// The stored size the user picks in the stored-size dialog; false when cancelled.
bool AskStoredResolution(const std::string& path, const Vantor::CBitmapFileInformation& information,
                         CIntPoint& chosen)
{
    CDlgKodakDimension dialog(path, information, GetUserInterface().GetMainWindow());
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted) return false;
    chosen = dialog.GetSelectedSize();
    return true;
}

bool SameSize(CIntPoint a, CIntPoint b)
{
    return a.x == b.x && a.y == b.y;
}

void AppendDistinct(std::vector<CIntPoint>& sizes, CIntPoint size)
{
    if (std::none_of(sizes.begin(), sizes.end(), [size](CIntPoint s) { return SameSize(s, size); }))
        sizes.push_back(size);
}

// Why each file gives no picture, one line each.
std::string NoPictureLines(const std::vector<std::string>& paths)
{
    std::string lines;
    for (const std::string& path : paths) {
        std::error_code error;
        // The overload with an error code does not throw: a path that cannot be examined counts as
        // not there and gets that message.
        const Vantor::CMessageText line = std::filesystem::exists(path, error)
                                              ? Vantor::CMessageText(kMessageFileGivesNoPicture, path,
                                                                     Vantor::BitmapIO::GetFileInformationFailure(path))
                                              : Vantor::CMessageText(kMessageFileNotThere, path);
        // The break goes in front of each line but the first, so the text has no empty line at its
        // end.
        if (!lines.empty()) lines += '\n';
        lines += line.c_str();
    }
    return lines;
}

// One warning box naming the files and what became of them.
void ShowNoPicture(const Vantor::CMessageText& text)
{
    SMessageBox box;
    box.text = QString::fromUtf8(text.c_str());
    box.caption = LoadResourceString(kMessageWarningCaption);
    box.icon = EBoxIcon::Warning;
    box.ownedByMainWindow = true;
    GetUserInterface().MessageBox(box);
}

} // namespace

// Callers need not check for a view or a closing frame themselves; in both cases the hint is
// dropped.
void CMainFrame::RefreshPages(int hint)
{
    if (m_view && !IsGone()) m_view->RefreshPages(hint);
}

void CMainFrame::MarkDocumentModified()
{
    if (m_document && !IsGone()) m_document->SetModifiedFlag(true);
}

// Order matters here: the windows of removed images close first, then the new entries get their
// sizes, then SetImages changes the project, and windows for new images open last, because they
// need the serials the project has given by then.
void CMainFrame::OnAddImages()
{
    Vantor::CProject* project = GetActiveProjectBase();
    if (!project || !m_imageListDialogs.openImages) return;
    Vantor::CApplicationConfiguration& configuration = m_application->GetConfiguration();
    SOpenImagesRequest request;
    int32_t formats = 0;
    // The call also counts the formats, which the first filter index needs: with 12 formats it is
    // 13. A remembered index of 0 means that none has been chosen yet.
    request.filterText = Vantor::BitmapIO::GetOpenFilter(true, formats);
    // At first all files (the entry after the formats'), so that photographs of every kind show.
    request.filterIndex = m_filterIndex != 0 ? m_filterIndex : formats + 1;
    request.folder = configuration.GetImageDirectory();
    SOpenImagesChoice choice;
    // The project is used again after the dialog, so this reference keeps it alive even if the
    // frame lets go of it meanwhile.
    const CSmartPtr<Vantor::CProject> hold(project);
    if (!m_imageListDialogs.openImages(*project, request, choice) || IsGone()) return;

    m_filterIndex = choice.filterIndex;
    // The folder to start from next time is that of the list's first entry, which may be an image
    // the project held before.
    if (!choice.entries.empty())
        configuration.SetImageDirectory(
            std::filesystem::path(choice.entries.front().filePath.GetFullPath()).parent_path().string());
    for (CSerialNumber serial : choice.removedSerials) {
        // Closing a window can ask about unsaved changes, and the frame may go while that question
        // is open.
        if (IsGone()) return;
        CloseImageWindow(serial);
    }
    std::vector<CImageListEntry>& entries = choice.entries;
    int32_t rows = choice.rows;
    // This may open the stored-size dialog and may shorten the list, so it has to run before the
    // list is handed over.
    PrepareImageEntries(entries, rows, false);
    Vantor::CError report;
    // When the project refuses the list, the method ends before the document is marked as modified
    // or a page is refreshed.
    if (!project->SetImages(entries, report)) {
        ShowError(&report, false);
        return;
    }
    if (choice.openAddedImages)
        for (const CImageListEntry& entry : entries) {
            if (IsGone()) break;
            // An entry without a serial is one added now. The serial its image got is looked up in
            // the project through the image number.
            if (entry.serial == Vantor::kNoImageSerial)
                OpenImageWindow(project->GetImageSerial(entry.imageNumber), 0, nullptr, nullptr);
        }
    if (!m_view || IsGone()) return;
    PostRefreshImageList();
    RefreshImageDocTitles();
    MarkDocumentModified();
    RefreshPages(kHintImageList);
    UpdateImageViewOverlays();
    RefreshImageDocTitles();
}

// Completes the entries that have no serial yet: reads the file's size, settles on one of several
// stored sizes, drops files that give no picture or whose size choice was cancelled, and then lays
// out the whole list in the grid. The list is changed in place. With automatic set, the largest
// stored size is taken and nobody is asked. Without an active project the list stays as it was.
void CMainFrame::PrepareImageEntries(std::vector<CImageListEntry>& entries, int32_t& rows, bool automatic)
{
    Vantor::CProject* project = GetActiveProjectBase();
    if (!project) return;
    // The sizes chosen already for the images the project holds.
    std::vector<CIntPoint> remembered;
    for (const CImageListEntry& entry : entries)
        if (entry.serial != Vantor::kNoImageSerial)
            if (const Vantor::CImage* image = project->FindImage(entry.serial)) {
                // An image whose size is not known yet has nothing to offer for the match below.
                const CIntPoint size = image->GetOriginalSize();
                if (size.x > 0 && size.y > 0) AppendDistinct(remembered, size);
            }

    const auto& readInformation = m_imageListDialogs.fileInformation;
    // Indices to drop are only noted during the loop: erasing at once would shift the entries
    // behind and make the loop skip one.
    std::vector<size_t> dropped;
    std::vector<std::string> unreadable;
    for (size_t i = 0; i < entries.size(); ++i) {
        CImageListEntry& entry = entries[i];
        // An image the project already holds keeps its size, and its file is not read again.
        if (entry.serial != Vantor::kNoImageSerial) continue;
        const std::string path = entry.filePath.GetFullPath();
        Vantor::CBitmapFileInformation information;
        const bool known = readInformation ? readInformation(path, information)
                                           : Vantor::BitmapIO::TryGetFileInformation(path, information);
        if (!known || information.width <= 0 || information.height <= 0) {
            // Never an image without a picture: the user hears of it now, once.
            unreadable.push_back(path);
            dropped.push_back(i);
            continue;
        }
        entry.originalWidth = information.width;
        entry.originalHeight = information.height;
        const std::vector<CIntPoint>& stored = information.storedResolutions;
        // With fewer than two stored sizes there is nothing to choose, and the size just read
        // stays.
        if (stored.size() < 2) continue;
        // Unless automatic is set, the first stored size that was used before is taken, in the
        // file's order, and the user is asked only when none matches. A picked size is remembered:
        // of ten new files that all store 1536 x 1024, the first raises the question, and once
        // that size is picked the other nine follow without one.
        CIntPoint chosen;
        if (automatic) {
            chosen = information.GetLargestResolution();
            remembered.push_back(chosen);
        } else if (const auto found = std::find_if(stored.begin(), stored.end(),
                                                   [&remembered](CIntPoint size) {
                                                       return std::any_of(remembered.begin(), remembered.end(),
                                                                          [size](CIntPoint r) { return SameSize(r, size); });
                                                   });
                   found != stored.end()) {
            chosen = *found;
        } else if (AskStoredResolution(path, information, chosen)) {
            remembered.push_back(chosen);
        } else {
            // A cancelled choice leaves out this file alone and gives no warning, since the user
            // decided it.
            dropped.push_back(i);
            continue;
        }
        entry.originalWidth = chosen.x;
        entry.originalHeight = chosen.y;
    }
    // Erasing from the back keeps the remaining indices right. With 1 and 3 dropped out of five
    // entries, 3 goes first and 1 still fits; the other way round, 3 would by then mean the former
    // entry 4.
    for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) entries.erase(entries.begin() + std::ptrdiff_t(*it));
    int32_t columns = 0;
    // The grid is laid out after the drops, so that it has no place for a file that was left out.
    project->SplitImagesIntoGrid(entries, rows, columns);
    // One box at the end names all files without a picture, instead of a box for each during the
    // loop.
    if (unreadable.size() == 1) ShowNoPicture(Vantor::CMessageText(kMessageFileNotAdded, NoPictureLines(unreadable)));
    else if (unreadable.size() > 1) ShowNoPicture(Vantor::CMessageText(kMessageFilesNotAdded, NoPictureLines(unreadable)));
}

// Appends one file to the list, with its largest stored size, and opens its window. Null comes
// back when there is no project, when the file gives no picture or when the project refuses the
// list; in the last two cases the user has been told already.
Vantor::CImage* CMainFrame::AddImageFile(const std::string& path)
{
    Vantor::CProject* project = GetActiveProjectBase();
    if (!project) return nullptr;
    const CSmartPtr<Vantor::CProject> hold(project);
    Vantor::CImage* added = nullptr;
    {
        // The block ends the wait cursor before the window is opened; CreateImageWindow sets one
        // of its own.
        const CWaitCursor wait;
        const uint32_t n = uint32_t(project->GetImageCount());
        Vantor::CImageNumber number(Vantor::EImageNumberKind::Number, 0, n);
        // With several rows the image takes the next place row by row: with 4 columns and 10
        // images held, the new one gets row 10 / 4 = 2 and column 10 % 4 = 2, both counted from 0.
        // Otherwise it goes to column n of row 0.
        if (project->GetPanoramaSubtype() == Vantor::kSubtypeSeveralRows) {
            const uint32_t rows = project->GetRowCount();
            // A project without columns yet counts as having one, because n is divided by this
            // number below.
            const uint32_t columns = std::max(project->GetColumnCount(), 1u);
            number = rows > 1 ? Vantor::CImageNumber(n / columns, n % columns) : Vantor::CImageNumber(0, n);
        }
        std::vector<CImageListEntry> entries;
        project->GetImageList(entries);
        // PrepareImageEntries returns nothing and simply drops an unreadable file. An unchanged
        // count afterwards is how the failure shows.
        const size_t held = entries.size();
        entries.emplace_back(path, number, Vantor::kNoImageSerial);
        int32_t rows = int32_t(project->GetRowCount());
        PrepareImageEntries(entries, rows, true);
        if (entries.size() == held) return nullptr; // the file gives no picture: said already
        Vantor::CError report;
        if (!project->SetImages(entries, report)) {
            ShowError(&report, false);
            return nullptr;
        }
        // The new entry was put at the end of the list, so its image is looked for at the last
        // index.
        added = project->GetImage(project->GetImageCount() - 1);
    }
    if (added) OpenImageWindow(added->GetSerialNumber(), 0, nullptr, nullptr);
    // Opening the window can end the frame. The image has been added all the same, so it is
    // returned and only the refreshing is left out.
    if (IsGone()) return added;
    PostRefreshImageList();
    RefreshImageDocTitles();
    if (m_document) {
        MarkDocumentModified();
        RefreshPages(kHintImageList);
        UpdateImageViewOverlays();
        RefreshImageDocTitles();
    }
    return added;
}

// Puts the images at the given indices, in their list order, in front of the image now at target.
// The target counts in the list before the move, and n or more means the end. Example: A B C D E
// with target 4 and indices 0 and 2 becomes B D A C E.
void CMainFrame::MoveProjectImages(uint32_t target, std::span<const uint32_t> indices)
{
    Vantor::CProject* project = GetActiveProjectBase();
    if (!project) return;
    std::vector<CImageListEntry> entries;
    project->GetImageList(entries);
    const uint32_t n = uint32_t(entries.size());
    std::vector<uint32_t> selected(indices.begin(), indices.end());
    std::sort(selected.begin(), selected.end());
    // unique removes equal neighbours only, hence the sort before it. An index left in twice would
    // erase a second image that was not selected.
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    std::erase_if(selected, [n](uint32_t index) { return index >= n; });
    if (selected.empty()) return;

    uint32_t position = std::min(target, n);
    std::vector<CImageListEntry> moved;
    // Going from the highest index down keeps the lower ones valid while entries are erased;
    // inserting at the front of moved brings the images back into rising order.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        moved.insert(moved.begin(), entries[*it]);
        entries.erase(entries.begin() + std::ptrdiff_t(*it));
        // An image taken out before the target moves the target one place down. In the example
        // above 4 becomes 3 after index 2 and 2 after index 0. Comparing with the lowered position
        // is right because the indices fall by at least one at each step.
        if (*it < position) --position;
    }
    entries.insert(entries.begin() + std::ptrdiff_t(position), moved.begin(), moved.end());

    // The length of one line of the grid. One-column panoramas number along the column, so there
    // it is the row count: with 5 rows the entry at i = 3 gets row index 0 and column index 3. The
    // lower limit of 1 avoids a division by zero.
    const uint32_t per = std::max(project->GetPanoramaSubtype() == Vantor::kSubtypeOneColumn ? project->GetRowCount()
                                                                                             : project->GetColumnCount(),
                                  1u);
    for (uint32_t i = 0; i < entries.size(); ++i) {
        Vantor::CImageNumber& number = entries[i].imageNumber;
        // The kind moves along with its entry; row and column follow from the new position alone.
        number = Vantor::CImageNumber(number.GetKind(), i / per, i % per);
    }
    Vantor::CError report;
    // The reordering was done on a copy of the list, so after a refusal that copy is simply
    // discarded.
    if (!project->SetImages(entries, report)) {
        ShowError(&report, false);
        return;
    }
    RefreshPages(kHintImageList);
    UpdateImageViewOverlays();
    RefreshImageDocTitles();
    MarkDocumentModified();
}

// Takes away the image's window, if it has one, and then the image. Unlike CloseImageWindow it
// does not ask about unsaved changes; OnRemoveActiveImage puts its own question before calling.
void CMainFrame::RemoveProjectImage(CSerialNumber serial)
{
    if (IsGone()) return;
    if (IImageWindow* window = RestoreAndActivateImageWindow(serial)) {
        // Off the list first, so that whatever runs while the window is destroyed no longer
        // reaches it through m_imageDocs.
        RemoveImageDoc(window);
        window->DestroyWindow();
    }
    if (Vantor::CProject* project = GetActiveProjectBase()) project->RemoveImage(serial);
    if (serial != Vantor::kPreviewImageSerial) {
        UpdateImageViewOverlays();
        RefreshImageDocTitles();
    }
    PostRefreshImageList();
    MarkDocumentModified();
}

void CMainFrame::OnRemoveActiveImage()
{
    const QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    const auto found = std::find_if(m_imageDocs.begin(), m_imageDocs.end(),
                                    [active](const IImageWindow* window) { return window->GetFrameWindow() == active; });
    // An active window that shows no image, such as the HTML preview, is not found and ends the
    // method. active is tested as well, because a window without a frame would compare equal to
    // null.
    if (!active || found == m_imageDocs.end() || !(*found)->GetImage()) return;
    // The serial is kept rather than the window, which might go while the question is open;
    // RemoveProjectImage looks the window up afresh.
    CSerialNumber serial;
    {
        const CWaitCursor wait;
        serial = (*found)->GetImage()->GetSerialNumber();
    }
    const int32_t question = serial == Vantor::kPreviewImageSerial ? kMessageRemoveResult : kMessageRemoveImage;
    if (MessageBoxById(question, 0, EBoxIcon::Question, EBoxButtons::YesNo, false) != kAnswerYes) return;
    RemoveProjectImage(serial);
    RefreshPages(kHintImageList);
}

// Adds degrees to the turn the source images have already and reloads the open windows. It works
// as a whole or not at all: if one window fails to reload, the former rotation, image states and
// window states are put back.
void CMainFrame::RotateSourceImages(int32_t degrees)
{
    Vantor::CProject* project = GetActiveProjectBase();
    if (!project) return;
    const CSmartPtr<Vantor::CProject> hold(project);
    // What the way back needs for one window. The smart pointers keep the image and its state
    // alive even if the window goes during the reload.
    struct SSaved {
        IImageWindow* window;
        CSmartPtr<Vantor::CImage> image;
        CSmartPtr<Vantor::CImage::CImageState> imageState;
        SImageWindowState windowState;
    };
    Vantor::CError report;
    {
        const CWaitCursor wait;
        std::vector<SSaved> saved;
        // All states are copied before the rotation changes, as a later copy would no longer be
        // the old state. A window without an image is saved too, for its window state.
        for (IImageWindow* window : m_imageDocs) {
            Vantor::CImage* image = window->GetImage();
            saved.push_back({window, image, image ? image->GetStateCopy() : nullptr, window->GetWindowState()});
        }
        const int32_t rotation = project->GetSourceImageRotation();
        // A stop asked for during an earlier run must not count for this reload.
        project->Terminate(Vantor::kNotTerminated);
        // The sum is handed over as it is: 270 turned by another 90 gives 360, not 0.
        project->SetSourceImageRotation(rotation + degrees);

        bool reloaded = true;
        const CSmartPtr<Vantor::IProgressHandler> handler = CreateProgressHandler();
        Vantor::CProgressNotifier notifier(project, handler.Get(), "");
        try {
            // Loading can close windows, so the saved pointer is looked for in the list before it
            // is used. The first failure ends the loop, since everything is put back then anyway.
            for (const SSaved& entry : saved)
                if (IsListed(entry.window) && !entry.window->ReloadImage(notifier, report)) {
                    reloaded = false;
                    break;
                }
        } catch (...) {
            // Whatever was thrown counts as a failed reload, so the way back below still runs and
            // the report has an entry to show.
            if (!Vantor::AddCurrentException(report)) Vantor::AddUnexpectedErrorIfNone(report, "RotateSourceImages");
            reloaded = false;
        }
        if (reloaded) {
            for (const SSaved& entry : saved)
                if (entry.windowState.stateCopy && IsListed(entry.window)) {
                    // The saved state copy dates from before the turn. Its bitmap is taken out, so
                    // that restoring the window state does not bring back the unturned picture.
                    entry.windowState.stateCopy->SetBitmap(nullptr);
                    entry.window->SetWindowState(entry.windowState, false);
                }
        } else {
            project->SetSourceImageRotation(rotation);
            for (const SSaved& entry : saved) {
                // The image gets its state back even when its window has gone, as other windows or
                // pages may still use the image.
                if (entry.image) entry.image->SetState(entry.imageState.Get());
                if (IsListed(entry.window)) entry.window->SetWindowState(entry.windowState, true);
            }
        }
    }
    if (IsGone()) return;
    // A quarter turn exchanges width and height: in an image turned from 3000 x 2000 to 2000 x
    // 3000, a location with x = 2500 would lie outside.
    project->CheckFlagsNoReport(kCheckFlagsAfterTurn);
    RefreshImageWindows();
    RefreshPages(kHintThumbnails);
    RefreshPages(kHintImageList);
    MarkDocumentModified();
    ShowError(&report, false);
}

// Gives one flag of the source image the same place in the project's other images. Flags are
// matched by their index in the image's flag list, so images with a different number of flags are
// passed over. A missing image, an index outside the list or a flag without a location changes
// nothing.
void CMainFrame::CopyFlagToOtherImages(int32_t imageIndex, int32_t flagIndex)
{
    Vantor::CProject* project = GetActiveProjectBase();
    Vantor::CImage* source = project ? project->GetImage(imageIndex) : nullptr;
    if (!source || flagIndex < 0) return;
    const Vantor::CFlagSet& flags = project->GetFlags();
    Vantor::FlagLocationList list;
    flags.GetFlagsOfImage(source->GetSerialNumber(), list);
    if (size_t(flagIndex) >= list.size() || !list[size_t(flagIndex)].location) return;
    const Vantor::CDoublePoint position = list[size_t(flagIndex)].location->GetPosition();
    const int32_t sourceHeight = source->GetRotatedSize().y;

    // Equal length also makes flagIndex a valid index into the other list, which the loop below
    // relies on.
    auto sameFlagCount = [&](const Vantor::CImage& image, Vantor::FlagLocationList& other) {
        flags.GetFlagsOfImage(image.GetSerialNumber(), other);
        return other.size() == list.size();
    };
    for (int32_t i = 0; i < project->GetImageCount(); ++i) {
        Vantor::CImage* image = project->GetImage(i);
        Vantor::FlagLocationList other;
        if (i == imageIndex || !image || !sameFlagCount(*image, other)) continue;
        Vantor::CFlagLocation* location = other[size_t(flagIndex)].location.Get();
        if (!location) continue;
        // Locations count y from the bottom: the shift keeps the distance from the top edge.
        const CIntPoint size = image->GetRotatedSize();
        // The upper bound is kept at 0 or more because std::clamp requires that it is not below
        // the lower one.
        const double x = std::clamp(position.x, 0.0, double(std::max(size.x, 0)));
        // Example: in a source 2000 high, y = 1900 lies 100 below the top. In an image 1500 high
        // it becomes 1900 + 1500 - 2000 = 1400, again 100 below the top. A result outside the
        // image is moved to its edge.
        const double y = std::clamp(position.y + double(size.y - sourceHeight), 0.0, double(std::max(size.y, 0)));
        location->SetPosition({x, y}, 0);
    }
    for (IImageWindow* window : std::vector<IImageWindow*>(m_imageDocs)) {
        Vantor::CImage* image = IsListed(window) ? window->GetImage() : nullptr;
        // The source's own flag has not moved, and an image outside the project's list was not
        // touched above, so their markers can stay.
        if (!image || image == source || project->FindImageIndexBySerial(image->GetSerialNumber()) < 0) continue;
        Vantor::FlagLocationList other;
        if (sameFlagCount(*image, other)) window->RebuildMarkers();
    }
}

// Works on batch cropping projects only. Index 2 is left out, so the flag there keeps its own
// place in each image.
void CMainFrame::CopyCropFlagsFromFirstImage()
{
    const Vantor::CProject* project = GetActiveProjectBase();
    if (!project || Vantor::GetProjectFamily(project->GetProjectType()) != Vantor::kFamilyBatchCropping) return;
    for (int32_t flag : {0, 1, 3}) CopyFlagToOtherImages(0, flag);
}

// Collects the result's file path and crop corners and then closes the project. They are copied
// before CloseProject because they come from the project itself. True means that the project is
// closed and both outputs are filled; after false they must not be used.
bool CMainFrame::TakeResultForCropping(std::string& path, SCropCorners& corners, const QString& text)
{
    // The crop works on the result's file: an unsaved result goes straight to the save dialog
    // (there is no answer but saving it); when it is not saved, the text says why nothing happens.
    if (IImageWindow* result = FindImageDoc(Vantor::kPreviewImageSerial); result && result->IsModified()) {
        if (!result->SaveImageAs(0)) {
            if (!IsGone()) {
                SMessageBox note;
                note.text = text;
                note.ownedByMainWindow = true;
                GetUserInterface().MessageBox(note);
            }
            return false;
        }
        // The result is in its file now, so no later question about unsaved changes should come up
        // for it.
        result->SetModifiedFlag(false);
    }
    // Looked up after the save dialog rather than before it, so that no pointer has to outlast the
    // dialog.
    const Vantor::CProject* project = GetActiveProjectBase();
    const Vantor::CImage* image = project ? project->FindImage(Vantor::kPreviewImageSerial) : nullptr;
    if (!image || image->GetFilePath().empty()) return false;
    path = image->GetFilePath();
    // The crop the run left to be had of its result; without one the new project's flags start at
    // their default places.
    const Vantor::SCropPlacement& crop = project->GetResult().crop;
    corners = SCropCorners();
    corners.set = crop.valid;
    if (crop.valid)
        corners.corners = {crop.quadrilateral.topLeft, crop.quadrilateral.topRight, crop.quadrilateral.bottomLeft,
                           crop.quadrilateral.bottomRight};
    return CloseProject();
}

// Makes a new batch cropping project of the saved result: takes path and corners, closes the old
// project, creates the new one with its document, adds the file and sets the crop flags. From the
// handover on, the old project is closed, and a later failure does not bring it back.
void CMainFrame::OnCropResult()
{
    // Without a way to make the new project's window the project must not be closed.
    if (IsGone() || !m_imageListDialogs.newProjectDocument) return;
    std::string path;
    SCropCorners corners;
    if (!TakeResultForCropping(path, corners, LoadResourceString(kMessageCropResultUnsaved))) return;
    Vantor::CError errors;
    const CSmartPtr<Vantor::IProject> project =
        m_application->CreateProject(Vantor::PT_BATCH_CROPPING, true, errors);
    ShowError(&errors, false);
    if (!project || IsGone()) return;
    // The document has to come before AddImageFile, which adds to the active project, and this
    // call makes the new project the active one.
    IProjectDocument* document = m_imageListDialogs.newProjectDocument(project.Get());
    if (!document || IsGone()) return;
    Vantor::CImage* image = AddImageFile(path);
    // Without kept corners the flags stay at the places they got when the image was added.
    if (auto* base = dynamic_cast<Vantor::CProject*>(project.Get()); base && image && corners.set) {
        PlaceCropCorners(*base, *image, corners);
        // AddImageFile has opened the window already, so its overlay must catch up with the moved
        // flags.
        UpdateImageViewOverlays();
    }
    // The image's window may have come to the front when it was opened; the project's window is
    // made the active one again.
    if (m_childFrame) {
        QMdiSubWindow* window = m_childFrame->GetWindow();
        window->show();
        m_mdiArea->setActiveSubWindow(window);
    }
    if (m_application->IsAcquiringImages()) RefreshToolBar();
}

// The caller has to check corners.set first. As TakeResultForCropping fills them, top left goes to
// flag 2, top right to 3, bottom left to 0 and bottom right to 1. A flag or location that is not
// found is passed over.
void CMainFrame::PlaceCropCorners(Vantor::CProject& project, Vantor::CImage& image, const SCropCorners& corners)
{
    // Corner 1 (the first) becomes flag 2, then flags 3, 0 and 1.
    constexpr uint32_t kFlagOfCorner[4] = {2, 3, 0, 1};
    const Vantor::CImageNumber number = image.GetImageNumber();
    for (size_t corner = 0; corner < 4; ++corner) {
        Vantor::CFlag* flag = project.GetFlags().FindFlag(Vantor::CFlagID(number, kFlagOfCorner[corner]));
        if (Vantor::CFlagLocation* location = flag ? flag->FindLocation(image.GetSerialNumber()) : nullptr)
            location->SetPosition(corners.corners[corner], 0);
    }
}

// The dialog starts from the current folder and changes a copy of it, so cancelling leaves the
// project as it was.
void CMainFrame::ChooseResultingImageFolder()
{
    Vantor::CProject* project = GetActiveProjectBase();
    if (!project || !m_imageListDialogs.resultFolder) return;
    std::string folder = project->GetOutputFolder();
    if (!m_imageListDialogs.resultFolder(folder) || !m_document || IsGone()) return;
    project->SetOutputFolder(folder);
    RefreshPages(kHintOutputFolder);
    MarkDocumentModified();
}

// Gives an image of the list another file while its serial stays the same. The new file is
// examined before anything changes. False comes back for an unknown serial, for the result, for a
// file without a picture and when the image's window is not closed.
bool CMainFrame::RelocateProjectImage(CSerialNumber serial, const std::string& path)
{
    Vantor::CProject* project = GetActiveProjectBase();
    Vantor::CImage* image = project ? project->FindImage(serial) : nullptr;
    if (!image || serial == Vantor::kPreviewImageSerial) return false;
    const CSmartPtr<Vantor::CProject> hold(project);
    Vantor::CBitmapFileInformation information;
    const auto& readInformation = m_imageListDialogs.fileInformation;
    const bool known = readInformation ? readInformation(path, information)
                                       : Vantor::BitmapIO::TryGetFileInformation(path, information);
    if (!known || information.width <= 0 || information.height <= 0) {
        ShowNoPicture(Vantor::CMessageText(kMessageImageKeepsItsFile, NoPictureLines({path})));
        return false;
    }
    // A window of the old file must not show it under the new name.
    if (FindImageDoc(serial) && !CloseImageWindow(serial)) return false;
    if (IsGone()) return false;
    {
        const CWaitCursor wait;
        image->SetFileName(path);
        // A size that the new file stores too is kept, so an earlier choice survives: an image
        // used at 1536 x 1024 stays so if the new file has that size among others. Otherwise the
        // file's own size takes over, and the flags are checked afterwards because they are
        // measured against it.
        if (!information.HasResolution(image->GetOriginalSize())) {
            image->SetOriginalSize(information.width, information.height);
            project->CheckFlagsNoReport(kCheckFlagsAfterTurn);
        }
    }
    m_application->GetConfiguration().SetImageDirectory(std::filesystem::path(path).parent_path().string());
    PostRefreshImageList();
    RefreshImageDocTitles();
    MarkDocumentModified();
    RefreshPages(kHintImageList);
    UpdateImageViewOverlays();
    return true;
}
