// Saving an image window's image (CImageDoc::SaveImageAs, AskSaveImageAs, SaveImage) and the
// steps around it.
#include "app/desktop/ImageDocSave.h"

#include "app/desktop/ImageDoc.h"
#include "app/desktop/ImageView.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/ProjectDoc.h"
#include "app/dialogs/SaveImageAsDialog.h"
#include "app/services/OptOutMessageBox.h"
#include "app/services/ShowError.h"
#include "app/services/UserInterface.h"
#include "app/widgets/WaitCursor.h"
#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/project/Application.h"
#include "engine/project/ApplicationConfiguration.h"
#include "engine/project/ProjectBase.h"
#include "platform/crash/CrashHandler.h"
#include "platform/sysinfo/SystemInfo.h"

#include <QString>

#include <algorithm>
#include <optional>

using Vantor::CBitmapFileFormat;
using Vantor::CBitmapFileSaveArguments;
using Vantor::CError;

namespace {

// Ignores case and looks only at the beginning, so "FAT", "fat32" and "FAT16" all match the prefix
// "FAT".
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    return QString::fromStdString(text).startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    return QString::fromStdString(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The kind of the saved picture as the arguments describe it.
struct SSaveKind {
    // AskSaveImageAs takes one of these before the dialog and one after it, and compares them
    // member by member. Compression is not part of it and is tested separately there.
    int32_t colourType;
    bool sixteenBits;
    bool alpha;
    bool operator==(const SSaveKind&) const = default;
};

SSaveKind KindOf(const CBitmapFileSaveArguments& arguments)
{
    return {arguments.colourType, arguments.sixteenBits, arguments.alpha};
}

// Where the last result was saved (the registry beside the image folder); empty: never.
constexpr char kResultDirectoryValue[] = "ResultDirectory";

std::string ReadResultDirectory(Vantor::CApplicationConfiguration& configuration)
{
    return configuration.GetStore().ReadString(Vantor::kConfigCurrentUser, Vantor::kFolderSelectionKey,
                                               kResultDirectoryValue, "");
}

bool HoldsSixteenBits(Vantor::PixelKind kind)
{
    // Decides the depth first offered in the save dialog; other pixel kinds count as 8 bits a
    // channel.
    return kind == Vantor::kPixelGrey16 || kind == Vantor::kPixelRGBA16;
}

// The file title of the active project: of its document's file, else of the file it was loaded
// from; empty for a project never saved.
std::string ActiveProjectTitle(CMainFrame* frame)
{
    if (!frame) return {};
    std::filesystem::path path;
    if (auto* document = dynamic_cast<CDocument*>(frame->GetActiveProjectDocument())) path = document->GetPathName();
    if (path.empty())
        if (const auto* project = dynamic_cast<const Vantor::CProject*>(frame->GetActiveProject()))
            path = project->GetProjectPath().GetFullPath();
    // Only the last extension goes: "trip.v2.abc" gives "trip.v2". An empty path gives an empty
    // title, and the caller then keeps the name it had.
    return path.stem().string();
}

} // namespace

// Only informs: nothing is returned and the save goes on whatever the user answers. The two checks
// are independent, so one picture can bring up both messages.
void WarnAboutLargeImage(int64_t width, int64_t height, const std::string& formatName,
                         const std::filesystem::path& path,
                         const std::function<std::string(const std::filesystem::path&)>& fileSystemName)
{
    // Negative sides are raised to 0 first, as a cast to unsigned would turn them into huge
    // numbers. The size is counted at 8 bytes a pixel whatever depth is saved: 20000 x 15000 gives
    // 2,400,000,000 bytes. The volume is looked up only above the limit.
    if (uint64_t(std::max<int64_t>(0, width)) * uint64_t(std::max<int64_t>(0, height)) * 8 > kFatLargestImageBytes) {
        // The file does not exist yet: its folder tells the volume.
        const std::filesystem::path volume = path.has_parent_path() ? path.parent_path() : path;
        const std::string system = fileSystemName ? fileSystemName(volume) : Platform::GetFileSystemName(volume);
        if (StartsWithNoCase(system, "FAT"))
            OptOutMessageBox(kMessageFatTooLarge, kMessageFatTooLargeCaption, 0, kOptOutFatWarning);
    }
    // One long side is enough, however small the other is, and a side exactly at the limit counts.
    // TIF files are exempt.
    if ((width >= kLargeImageSide || height >= kLargeImageSide) && !EqualsNoCase(formatName, "TIF") &&
        !IsOptedOut(kOptOutLargeNonTiff, true))
        OptOutMessageBox(kMessageLargeNonTiff, kMessageLargeNonTiffCaption, 0, kOptOutLargeNonTiff, true);
}

bool CImageDoc::SaveImageAs(int restrictionBits)
{
    // Refused before any question is asked, so that a second save cannot start while a load, edit
    // or save is still running.
    if (m_busy) {
        ShowBusyMessage();
        return false;
    }
    if (!m_image) return false;
    CMainFrame* frame = Frame();
    Vantor::CProgressNotifier notifier(GetActiveProject(), frame ? frame->CreateProgressHandler().Get() : nullptr, "");
    CBitmapFileSaveArguments arguments;
    m_image->GetSaveArguments(arguments);
    // The caller's restrictions reach the dialog through the arguments; the Save Image As command
    // passes 0.
    arguments.dialogOptions = uint32_t(restrictionBits);
    // The depth the image has (an 8-bit picture is not offered at twice its size), and for an
    // unsaved result the project's name.
    if (m_bitmap) arguments.sixteenBits = HoldsSixteenBits(m_bitmap->GetPixelKind());
    if (m_image->IsPreviewImage() && m_image->GetFilePath().empty())
        if (const std::string title = ActiveProjectTitle(frame); !title.empty()) arguments.fileName = title;
    // Cancelling, or a format that cannot take the size, ends here with no file written.
    if (!AskSaveImageAs(arguments)) return false;
    try {
        return SaveImage(&notifier, arguments);
    } catch (...) {
        // Unwinding has already ended SaveImage's guard, so the document is no longer busy at this
        // point.
        Platform::HandleUnrecoverableError("SaveImage");
        return false;
    }
}

bool CImageDoc::AskSaveImageAs(CBitmapFileSaveArguments& arguments)
{
    // Taken before the dialog writes the user's choices into the same arguments.
    const SSaveKind before = KindOf(arguments);
    Vantor::CApplicationConfiguration& configuration = m_application.GetConfiguration();
    // A result is offered where the last result went; a source image in the image folder.
    const bool result = m_image && m_image->IsPreviewImage();
    std::string start = result ? ReadResultDirectory(configuration) : std::string();
    std::error_code error;
    // Covers a folder that was never stored as well as one deleted since. The error code overload
    // reports an unreachable path as no directory instead of throwing.
    if (start.empty() || !std::filesystem::is_directory(start, error)) start = configuration.GetImageDirectory();
    if (!RunSaveImageAsDialog(arguments, start)) return false;
    const std::string format = arguments.GetFormatName();
    // 2048 on each side still passes and 2049 on either is refused. This comes before the folders
    // are stored, so a refused save leaves them unchanged.
    if (EqualsNoCase(format, "fpx") && (arguments.width > 2048 || arguments.height > 2048)) {
        std::string text;
        Vantor::FormatMessageText(text, kMessageFpxTooLarge, 2048, 2048);
        SMessageBox box;
        box.text = QString::fromStdString(text);
        box.icon = EBoxIcon::Warning;
        box.ownedByMainWindow = true;
        GetUserInterface().MessageBox(box);
        return false;
    }
    WarnAboutLargeImage(arguments.width, arguments.height, format, arguments.fileName, m_fileSystemQuery);
    // Cleared before the save, because UpdateTitle in SaveImage would otherwise go on showing
    // "(unsaved)" instead of the new file's name.
    m_resultTitle = false;
    const std::filesystem::path folder = std::filesystem::path(arguments.fileName).parent_path();
    // The image folder follows every accepted choice, and a result stores its own folder as well.
    // A bare file name has no parent folder and changes neither.
    if (!folder.empty()) configuration.SetImageDirectory(folder.string());
    if (!folder.empty() && result)
        configuration.GetStore().WriteString(Vantor::kConfigCurrentUser, Vantor::kFolderSelectionKey,
                                             kResultDirectoryValue, folder.string().c_str());
    // Any named compression counts as a change, even if the image had the same one before.
    // SaveImage uses this to decide whether the thumbnails need refreshing.
    m_saveChangedKind = !(KindOf(arguments) == before) || *arguments.GetCompressionName() != '\0';
    return true;
}

bool CImageDoc::SaveImage(Vantor::IProgressNotifier2* notifier, CBitmapFileSaveArguments& arguments)
{
    // Optional, so that it can be ended early: the failure branch below must release it before
    // DestroyWindow, as its destructor writes to a member of this document.
    std::optional<CBusyGuard> busy(std::in_place, m_busy);
    CWaitCursor wait;
    CError report;
    bool unreadable = false;
    const bool ok = m_image->SaveBitmap(notifier, arguments, report, unreadable);
    // The lookup can return null for an unknown name, so both uses of the format test it first.
    const CBitmapFileFormat* format = Vantor::BitmapIO::FindFormat(arguments.GetFormatName());
    const bool templateFormat = format && format->formatTemplate;
    CMainFrame* frame = Frame();
    // Comes before both the success and the failure handling: while quitting no message is shown,
    // and the code below can rely on having a frame.
    if (!MainWindowExists()) return false;
    if (!ok) {
        ShowError(&report, false);
        return false;
    }
    if (!unreadable) {
        SetModifiedFlag(false);
        // Called in its own right because SetModifiedFlag rebuilds the title only when the flag
        // changes, while the file name may be new in either case.
        UpdateTitle();
        // Takes the bitmap and colour profile from the image again, so that the view does not go
        // on with those from before the save.
        if (!LoadImage(notifier, report)) {
            busy.reset();
            DestroyWindow(); // ends this document
            // Works on the local report only, so it may run after the document has ended.
            ShowError(&report, false);
            return false;
        }
        if (IProjectDocument* project = frame->GetActiveProjectDocument()) {
            if (m_saveChangedKind && project->GetView()) project->GetView()->RefreshPages(kHintThumbnails);
        }
        frame->PostRefreshImageList();
        MarkActiveProjectModified(frame);
        if (CImageView* view = GetFirstView()) view->UpdateBitmap();
        UpdateAllViews();
    } else if (!templateFormat) {
        // A file that cannot be read back leaves the flag, title and bitmap as they are; the user
        // only gets a note, and template formats skip even that.
        OptOutMessageBox(kMessageSavedUnreadable, kMessageSavedUnreadableCaption, 0, kOptOutUnreadable);
    }
    if (format && (format->flags & Vantor::kFormatWritesHtml)) {
        std::string page;
        // The page is shown only if the user asked for it and its name can be worked out.
        // Otherwise null is passed, which closes a page left open by an earlier save.
        const bool hasPage = arguments.showPage && Vantor::BitmapIO::GetOutputFileName(page, arguments);
        if (const HtmlPreview& preview = GetHtmlPreview(); preview) preview(hasPage ? &page : nullptr);
    }
    return true;
}
