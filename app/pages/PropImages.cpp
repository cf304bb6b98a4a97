/*
 * Shows a project's images as rows with thumbnails and turns clicks, keys and drops on them into
 * requests to the main frame. Rows are positions: the project's images come first and the
 * resulting image after them, and the selection handlers translate rows through one lookup. The
 * page does not edit the project itself; the frame does, and the change comes back as a hint that
 * decides whether the list is rebuilt, the thumbnail cache is dropped or only the facts are
 * refreshed. Because dialogs and window operations can outlast the frame, handlers ask for it
 * again after them.
 */
#include "app/pages/PropImages.h"

#include "app/desktop/ImageDoc.h"
#include "app/desktop/MainFrame.h"
#include "app/dialogs/ZebFileDialog.h"
#include "app/pages/ProjectPages.h"
#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"
#include "app/widgets/BitmapResources.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/MessageString.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/CriticalSection.h"
#include "engine/foundation/Messages.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/Application.h"
#include "engine/project/ExecutionLock.h"
#include "engine/render/DisplayColorTransforms.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>

namespace {

// Items of the page's texts.
enum EItem { kItemListLabel = 1, kItemOpen, kItemClose, kItemAdd, kItemRemove, kItemLocate };

constexpr int32_t kTextFilePrefix = 10002;
constexpr int32_t kMessageImageSize = 10003;
constexpr int32_t kTextNotRotated = 10004;
constexpr int32_t kMessageDepth = 10036;
constexpr int32_t kMessageDepthUsed = 10047;
constexpr int32_t kTextRotated90 = 10231;
constexpr int32_t kTextRotated180 = 10232;
constexpr int32_t kTextRotated270 = 10233;
constexpr int32_t kMessageLabelFileNotFound = 11464;
constexpr int32_t kMessageLabelNoPicture = 11465;
constexpr int32_t kTextFileNotFound = 11466;
constexpr int32_t kTextFileGivesNoPicture = 11467;
constexpr int32_t kMessageLocateCaption = 11468;
// The thumbnails of the page: item box and thumbnail box.
constexpr int kItemWidth = 400, kItemHeight = 82, kThumbnailWidth = 120, kThumbnailHeight = 80;

// A path that may wrap after each folder separator.
QString WrappablePath(const std::string& path)
{
    // Adds a zero-width space after every slash, which lets a label break the line there. The
    // result is for display only, since with these characters it no longer names the file.
    QString text = QString::fromStdString(path);
    text.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
    return text;
}

// Anything but 90, 180 or 270, such as 0 or 360, reads as not rotated.
QString RotationText(int32_t degrees)
{
    switch (degrees) {
    case 90: return LoadResourceString(kTextRotated90);
    case 180: return LoadResourceString(kTextRotated180);
    case 270: return LoadResourceString(kTextRotated270);
    default: return LoadResourceString(kTextNotRotated);
    }
}

// NotThere means that nothing was found at the path, NoPicture that the path exists but its file
// information has no width.
enum class EImageFile { Picture, NotThere, NoPicture };

// What a source image's file gives; the resulting image and an image without a path count as a
// picture (nothing to mark).
EImageFile ImageFileState(Vantor::CImage& image)
{
    // The width is tested before the disk, so an image with known dimensions costs no file access.
    // The error_code overload does not throw; a path that cannot be examined counts as not there.
    const std::string path = image.GetFilePath();
    if (image.IsPreviewImage() || path.empty() || image.GetFileInformation().width > 0) return EImageFile::Picture;
    std::error_code error;
    return std::filesystem::exists(path, error) ? EImageFile::NoPicture : EImageFile::NotThere;
}

Vantor::CSmartPtr<Vantor::CMultiResolutionBitmapView> SmallestLevelView(Vantor::CMultiResolutionBitmap& bitmap)
{
    // With a pyramid of 5 levels this is level 4, the last one; without a pyramid it is level 0.
    // The max below keeps a level count of 0 from asking for level -1.
    const int32_t level = bitmap.KeepsPyramid() ? bitmap.GetLevelCount() - 1 : 0;
    return bitmap.CreateView(std::max(level, 0), Vantor::CMultiResolutionBitmap::kCacheOneTileRow, 0);
}

} // namespace

QString BitDepthText(const Vantor::CBitmapFileInformation& information)
{
    // Compares the file's bits with what its kind needs at 8 or 16 bits a channel. RGB with 48
    // bits in 3 channels gives 48 / 3 = 16, and 16 * 3 matches, so the plain text is used. RGB
    // with 36 bits gives 12, which is raised to 16; 48 differs from 36, so the text names both. A
    // grey file with 24 bits in 3 channels gives 24 and 8. The channel count is raised to at least
    // 1 to avoid dividing by zero.
    const int32_t bits = information.bitsPerPixel;
    if (bits == 0) return {};
    const int32_t channels = (information.grey ? 1 : 3) + (information.alpha ? 1 : 0);
    const int32_t fileChannels = std::max(information.channelCount, 1);
    const int32_t depth = bits / fileChannels > 8 ? 16 : 8;
    if (depth * channels == bits) return ToQString(Vantor::CMessageText(kMessageDepth, bits));
    return ToQString(Vantor::CMessageText(kMessageDepthUsed, bits, depth * channels));
}

CPhotoListBoxPerso::CPhotoListBoxPerso(CPropImages& page) : CPhotoListBox(&page), m_page(page) {}

void CPhotoListBoxPerso::OnMoveItems(int insertion, std::span<const int> rows)
{
    CMainFrame* frame = m_page.GetFrame();
    if (!frame || insertion < 0) return;
    // Negative rows are dropped because the cast to unsigned would turn them into huge indices; a
    // negative insertion point was refused above for the same reason.
    std::vector<uint32_t> indices;
    for (int row : rows)
        if (row >= 0) indices.push_back(uint32_t(row));
    frame->MoveProjectImages(uint32_t(insertion), indices);
}

void CPhotoListBoxPerso::OnItemsChanged()
{
    // A missing frame, active document or view ends this quietly, with no page refreshed.
    CMainFrame* frame = m_page.GetFrame();
    IProjectDocument* document = frame ? frame->GetActiveProjectDocument() : nullptr;
    if (IProjectView* view = document ? document->GetView() : nullptr) view->RefreshPages(kHintImageWindows);
}

// The order matters near the end: the placeholder must exist before RebuildList, whose rows take
// it, and the list must be filled before its first row is selected.
CPropImages::CPropImages(Vantor::CProject& project, CMainFrame* frame) : CPropPM(project, frame, kTemplateImages)
{
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* listLabel = new QLabel(Text(kItemListLabel), this);
    m_list = new CPhotoListBoxPerso(*this);
    SetControlId(m_list, kControlImageList);
    m_list->SetItemSize(kItemWidth, kItemHeight, kThumbnailWidth, kThumbnailHeight);
    m_list->setMinimumWidth(kThumbnailWidth + 160);
    listLabel->setBuddy(m_list);
    left->addWidget(listLabel);
    left->addWidget(m_list, 1);
    layout->addLayout(left, 3);

    auto* right = new QVBoxLayout;
    // The order fixes the meaning of m_texts: 0 is the file, 1 the size, 2 the depth and 3 the
    // rotation. UpdateSelectionInfo writes to them by these indices.
    const int textIds[] = {kControlImageFile, kControlImageSize, kControlImageDepth, kControlImageRotation};
    for (int i = 0; i < 4; ++i) {
        m_texts[i] = new QLabel(this);
        SetControlId(m_texts[i], textIds[i]);
        m_texts[i]->setWordWrap(true);
        m_texts[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        right->addWidget(m_texts[i]);
    }
    right->addSpacing(12);
    std::vector<QPushButton*> buttons;
    for (auto [id, item] : {std::pair{kControlOpenImages, kItemOpen}, std::pair{kControlCloseImages, kItemClose},
                            std::pair{kControlAddImages, kItemAdd}, std::pair{kControlRemoveImages, kItemRemove},
                            std::pair{kControlLocateImage, kItemLocate}}) {
        QPushButton* button = CreateButton(id, item);
        right->addWidget(button, 0, Qt::AlignLeft);
        // Clicks go through RouteCommand instead of calling a method directly, so a button and a
        // command with the same id take one path to the handlers registered below.
        connect(button, &QPushButton::clicked, this, [this, id = id] { RouteCommand(id); });
        buttons.push_back(button);
    }
    // One column of buttons of one width.
    int widest = 0;
    for (const QPushButton* button : buttons) widest = std::max(widest, button->sizeHint().width());
    for (QPushButton* button : buttons) button->setMinimumWidth(widest);
    right->addStretch(1);
    layout->addLayout(right, 2);

    OnCommand(kControlOpenImages, [this] { OnOpenWindows(); });
    OnCommand(kControlCloseImages, [this] { OnCloseWindows(); });
    OnCommand(kControlAddImages, [this] { OnAddImages(); });
    OnCommand(kControlRemoveImages, [this] { OnRemoveImages(); });
    OnCommand(kControlLocateImage, [this] { OnLocateImage(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateSelectionInfo(); });
    // Opens the whole selection, not just the row that was clicked.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnOpenWindows(); });
    // The filter sees key presses before the list does, which is what lets OnListKey replace the
    // list's own handling.
    m_list->installEventFilter(this);

    const QPixmap placeholder = LoadBitmapResource(kBitmapImagePlaceholder);
    // If the bitmap or its view cannot be made, m_placeholder stays null and rows without a
    // thumbnail of their own are added with null.
    if (const auto bitmap = BitmapFromImage(placeholder.toImage()))
        if (const auto view = bitmap->CreateView(0, Vantor::CMultiResolutionBitmap::kCacheOneTileRow, 0))
            m_placeholder = m_list->MakeThumbnail(view.Get(), nullptr);
    InitPage();
    RebuildList();
    m_list->SelectRow(0);
    // NoUpdate moves the current row without altering the selection just made.
    m_list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    UpdateSelectionInfo();
}

// With 3 project images, rows 0 to 2 are those images, row 3 is the result and row 4 gives null.
// Row 3 gives null as well while the project has no result. RebuildList must add its rows in this
// same order.
Vantor::CImage* CPropImages::ImageAt(int row) const
{
    Vantor::CProject& project = GetProject();
    if (row < 0 || row > project.GetImageCount()) return nullptr;
    if (row < project.GetImageCount()) return project.GetImage(row);
    return project.FindImage(Vantor::kPreviewImageSerial);
}

void CPropImages::RebuildList()
{
    // Painting is held back while rows are removed and added, and one repaint is requested at the
    // end. The selection goes with the old rows, so callers select again afterwards.
    m_list->setUpdatesEnabled(false);
    m_list->RemoveAllItems();
    Vantor::CProject& project = GetProject();
    for (int32_t i = 0; i < project.GetImageCount(); ++i) AddImageItem(project.GetImage(i));
    // The result comes last; if there is none, AddImageItem ignores the null and the list simply
    // ends with the project's images.
    AddImageItem(project.FindImage(Vantor::kPreviewImageSerial));
    m_list->setUpdatesEnabled(true);
    m_list->viewport()->update();
}

void CPropImages::AddImageItem(Vantor::CImage* image)
{
    if (!image) return;
    // The placeholder stays in use unless a window showing this very image, with a bitmap loaded,
    // is found below.
    Vantor::CSmartPtr<CPhotoListBox::CImage> thumbnail = m_placeholder;
    CMainFrame* frame = GetFrame();
    for (IImageWindow* window : frame ? frame->GetImageDocs() : std::vector<IImageWindow*>()) {
        auto* document = dynamic_cast<CImageDoc*>(window);
        if (!document || document->GetImage() != image || !document->GetBitmap()) continue;
        const Vantor::CSerialNumber serial = image->GetSerialNumber();
        const bool result = serial == Vantor::kPreviewImageSerial;
        // The result skips the cache both here and when storing, so its thumbnail is drawn anew at
        // each rebuild. Source images reuse their entry until ClearThumbnailCache, but only while
        // a window for them is open, since this lookup sits inside the window loop.
        if (const auto cached = m_thumbnails.find(serial); !result && cached != m_thumbnails.end()) {
            thumbnail = cached->second;
        } else {
            Vantor::CMultiResolutionBitmap& bitmap = *document->GetBitmap();
            const auto view = SmallestLevelView(bitmap);
            const bool grey = Vantor::IsGrayPixelKind(bitmap.GetPixelKind());
            const auto transform = Vantor::GetColorTransformForScreen(grey, document->GetColorProfile());
            // Without a view the placeholder stays and nothing is cached, so the next rebuild
            // tries again.
            if (view) thumbnail = m_list->MakeThumbnail(view.Get(), transform.Get());
            if (!result && view) m_thumbnails[serial] = thumbnail;
        }
        break;
    }
    const std::string number = image->GetImageNumber().GetText(Vantor::CImageNumber::kLongText);
    QString label = QString::fromStdString(number);
    switch (ImageFileState(*image)) {
    case EImageFile::NotThere: label = ToQString(Vantor::CMessageText(kMessageLabelFileNotFound, number)); break;
    case EImageFile::NoPicture: label = ToQString(Vantor::CMessageText(kMessageLabelNoPicture, number)); break;
    case EImageFile::Picture: break;
    }
    m_list->AddItem(label, thumbnail.Get());
}

void CPropImages::OnProjectChanged(int hint)
{
    // Read before the hint is handled, because a rebuild removes the rows that carry the
    // selection.
    const std::vector<int> selected = m_list->GetSelectedRows();
    if (hint == kHintThumbnails) {
        // Only the cache is emptied; rows already in the list keep their pictures until the next
        // rebuild.
        ClearThumbnailCache();
    } else if (hint == kHintImageList) {
        // The remembered rows named images by their old places.
        m_remembered.clear();
        m_clipboardMode = kClipboardNone;
        RebuildList();
    } else if (hint >= kHintRunState && hint <= kHintSchedule) {
        // These hints change nothing this page shows, so selection, texts and buttons are left
        // alone.
        return;
    }
    if (!selected.empty() && m_list->count() > 0) {
        // Clamped because the list may have shrunk: if row 5 was selected and 4 rows remain, row 3
        // is selected.
        const int row = std::min(selected.front(), m_list->count() - 1);
        m_list->SelectRow(row);
        m_list->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    }
    UpdateSelectionInfo();
}

bool CPropImages::RouteCommand(int id)
{
    if (id == kCommandSelectAll) {
        for (int row = m_list->count() - 1; row >= 0; --row) m_list->SelectRow(row);
        return false; // the other pages and the view hear of it too
    }
    return CPropPM::RouteCommand(id);
}

void CPropImages::UpdateSelectionInfo()
{
    const std::vector<int> selected = m_list->GetSelectedRows();
    // A single selected row is described itself. With several, the facts are those of the current
    // row: with rows 1 and 3 selected and 3 current, row 3 is shown. With no selection, image
    // becomes null below even if there is a current row.
    const int item = selected.size() == 1 ? selected.front() : m_list->currentRow();
    for (QLabel* text : m_texts) text->clear();
    const int buttons[] = {kControlOpenImages, kControlCloseImages, kControlRemoveImages, kControlLocateImage};
    // Everything that depends on a selection is switched off first, so the early return leaves
    // blank texts and disabled buttons. Add is not in the array because it needs no selection.
    EnableControls(false, buttons);
    Vantor::CImage* image = selected.empty() ? nullptr : ImageAt(item);
    if (!image) return;
    Vantor::CProject& project = GetProject();
    const bool result = image->GetSerialNumber() == Vantor::kPreviewImageSerial;
    QString file = LoadResourceString(kTextFilePrefix) + WrappablePath(image->GetFilePath());
    switch (ImageFileState(*image)) {
    case EImageFile::NotThere: file += QStringLiteral("\n") + LoadResourceString(kTextFileNotFound); break;
    case EImageFile::NoPicture: file += QStringLiteral("\n") + LoadResourceString(kTextFileGivesNoPicture); break;
    case EImageFile::Picture: break;
    }
    m_texts[0]->setText(file);
    const Vantor::CIntPoint size = image->GetRotatedSize();
    m_texts[1]->setText(ToQString(Vantor::CMessageText(kMessageImageSize, size.x, size.y)));
    m_texts[2]->setText(BitDepthText(image->GetFileInformation()));
    // The source images share one rotation stored in the project; it does not apply to the result,
    // which is shown as not rotated.
    m_texts[3]->setText(result ? LoadResourceString(kTextNotRotated) : RotationText(project.GetSourceImageRotation()));
    FindControl(this, kControlOpenImages)->setEnabled(true);
    FindControl(this, kControlRemoveImages)->setEnabled(true);
    CMainFrame* frame = GetFrame();
    // Depends only on the image described above, even when other selected images have windows
    // open.
    FindControl(this, kControlCloseImages)->setEnabled(frame && frame->FindImageDoc(image->GetSerialNumber()));
    // Checks the selection itself, not the image described above, so the button stays off while
    // several rows are selected.
    FindControl(this, kControlLocateImage)->setEnabled(SelectedImageWithoutPicture() != nullptr);
}

Vantor::CImage* CPropImages::SelectedImageWithoutPicture() const
{
    const std::vector<int> selected = m_list->GetSelectedRows();
    Vantor::CImage* image = selected.size() == 1 ? ImageAt(selected.front()) : nullptr;
    return image && ImageFileState(*image) != EImageFile::Picture ? image : nullptr;
}

void CPropImages::OnLocateImage()
{
    CMainFrame* frame = GetFrame();
    Vantor::CImage* image = SelectedImageWithoutPicture();
    if (!frame || !image) return;
    // The dialog runs its own event loop, in which the project could let go of the image. This
    // reference keeps it alive until its serial number is read at the end.
    const Vantor::CSmartPtr<Vantor::CImage> hold(image);
    const std::filesystem::path old(image->GetFilePath());
    int32_t formats = 0;
    const QString filter = QString::fromStdString(Vantor::BitmapIO::GetOpenFilter(true, formats));
    CZebFileDialog dialog(true, QString(), QString(), 0, filter, this);
    dialog.setWindowTitle(
        ToQString(Vantor::CMessageText(kMessageLocateCaption, image->GetImageNumber().GetText(Vantor::CImageNumber::kLongText))));
    // The old folder when it is still there, else the project's, else the last image folder.
    std::error_code error;
    // The is_directory calls take an error_code, so an unreachable folder moves on to the next
    // choice instead of throwing.
    std::filesystem::path folder = old.parent_path();
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        folder = std::filesystem::path(GetProject().GetProjectPath().GetFullPath()).parent_path();
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        folder = GetProject().GetApplication().GetConfiguration().GetImageDirectory();
    dialog.SetInitialFolder(QString::fromStdString(folder.string()));
    dialog.SetFileName(QString::fromStdString(old.filename().string())); // often the same name elsewhere
    dialog.SetFilterIndex(formats + 1); // all files: the file may have another extension now
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted || dialog.GetPathName().isEmpty()) return;
    // The frame is fetched again because the one from the start may have gone while the dialog was
    // open.
    if (CMainFrame* still = GetFrame()) still->RelocateProjectImage(image->GetSerialNumber(), dialog.GetPathName().toStdString());
}

void CPropImages::OnOpenWindows()
{
    CMainFrame* frame = GetFrame();
    if (!frame) return;
    const std::vector<int> selected = m_list->GetSelectedRows();
    std::vector<Vantor::CImage*> images;
    int closed = 0;
    for (int row : selected)
        if (Vantor::CImage* image = ImageAt(row)) {
            images.push_back(image);
            // Only images without a window count, since opening the others adds none.
            if (!frame->FindImageDoc(image->GetSerialNumber())) ++closed;
        }
    const int most = frame->GetMaximumImageWindowCount();
    // With a maximum of 10 and 8 windows open, selecting 2 images without a window gives 10 and
    // passes, while 3 give 11 and bring up the question. Any answer but Yes opens nothing.
    if (most < frame->GetImageDocCount() + closed) {
        SMessageBox box;
        box.text = ToQString(Vantor::CMessageText(kMessageTooManyWindows, most));
        box.icon = EBoxIcon::Information;
        box.buttons = EBoxButtons::YesNo;
        if (GetUserInterface().MessageBox(box) != kAnswerYes) return;
    }
    Vantor::CProject& project = GetProject();
    // Keeps the project alive through the loop, in which message boxes and window creation may let
    // other events run.
    const Vantor::CSmartPtr<Vantor::CProject> hold(&project);
    try {
        int opened = 0;
        for (int row : selected) {
            // Counts the selected rows handled, including those that already have a window, and
            // stops at the maximum. It also stops once the page has lost its frame.
            if (opened >= most || !GetFrame()) break;
            ++opened;
            if (row < project.GetImageCount()) {
                frame->OpenImageWindowByIndex(row, 0, nullptr, nullptr);
                continue;
            }
            // Rows beyond the project's images stand for the result, which is looked up again here
            // because it may have gone since the selection was read.
            if (!project.FindImage(Vantor::kPreviewImageSerial)) continue;
            bool running = false;
            {
                // The lock is held just long enough to read both states together. The message box
                // comes after its release, as holding the lock while waiting for the user would
                // block whoever else needs it.
                Vantor::CCriticalSectionGuard guard(Vantor::ExecutionLock());
                running = project.IsExecuting() || project.IsQueued();
            }
            if (running) MessageBoxById(kMessageResultWhileRunning, 0, EBoxIcon::Information);
            else frame->OpenImageWindow(Vantor::kPreviewImageSerial, 0, nullptr, nullptr);
        }
    } catch (const std::exception& exception) {
        // An exception ends the loop, so the remaining rows are not opened. Standard exceptions
        // are shown with their text, others are swallowed, and the refresh below is posted either
        // way.
        SMessageBox box;
        box.text = QString::fromUtf8(exception.what());
        box.icon = EBoxIcon::Critical;
        GetUserInterface().MessageBox(box);
    } catch (...) {
    }
    if (CMainFrame* still = GetFrame()) still->PostRefreshImageList();
}

void CPropImages::OnCloseWindows()
{
    CMainFrame* frame = GetFrame();
    IImageWindows* windows = frame ? frame->GetImageWindows() : nullptr;
    if (!windows) return;
    // Serial numbers are collected before the first window is closed, because they still name the
    // same images if closing changes the list or its selection.
    std::vector<Vantor::CSerialNumber> serials;
    for (int row : m_list->GetSelectedRows())
        if (const Vantor::CImage* image = ImageAt(row)) serials.push_back(image->GetSerialNumber());
    for (Vantor::CSerialNumber serial : serials)
        if (GetFrame()) windows->CloseImageWindow(serial);
    // Brings the Close button in line with the windows that are left.
    UpdateSelectionInfo();
}

void CPropImages::OnAddImages()
{
    if (CMainFrame* frame = GetFrame()) frame->OnAddImages();
}

void CPropImages::OnRemoveImages()
{
    if (MessageBoxById(kMessageRemoveImages, 0, EBoxIcon::Question, EBoxButtons::YesNo) != kAnswerYes) return;
    // Removal goes by serial number because rows shift: after row 1 is removed, the image that was
    // in row 2 is in row 1, and removing row 2 would hit the wrong one.
    std::vector<Vantor::CSerialNumber> serials;
    for (int row : m_list->GetSelectedRows())
        if (const Vantor::CImage* image = ImageAt(row)) serials.push_back(image->GetSerialNumber());
    for (Vantor::CSerialNumber serial : serials)
        if (CMainFrame* frame = GetFrame()) frame->RemoveProjectImage(serial);
}

bool CPropImages::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the event before the list sees it; a key that OnListKey declines goes
    // on to the list as usual.
    if (watched == m_list && event->type() == QEvent::KeyPress && OnListKey(static_cast<QKeyEvent&>(*event)))
        return true;
    return CPropPM::eventFilter(watched, event);
}

// True when the key was taken (the list's own handling would put the item's text on the clipboard).
bool CPropImages::OnListKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key.key()) {
    case Qt::Key_X:
    case Qt::Key_C:
        if (!ctrl) return false;
        // Cut and copy differ only in the recorded mode. Both just remember row numbers, and a
        // later paste moves the images in either case; the system clipboard is not touched.
        m_clipboardMode = key.key() == Qt::Key_X ? kClipboardCut : kClipboardCopy;
        m_remembered = m_list->GetSelectedRows();
        return true;
    case Qt::Key_V:
        if (!ctrl) return false;
        // After Insert, Delete or a rebuilt list the mode is none and nothing is pasted, but the
        // key still counts as taken.
        if (m_clipboardMode != kClipboardNone) Paste();
        return true;
    case Qt::Key_Insert:
        if (shift) {
            Paste();
        } else {
            m_clipboardMode = kClipboardNone;
            OnAddImages();
        }
        return true;
    case Qt::Key_Delete:
        m_clipboardMode = kClipboardNone;
        OnRemoveImages();
        return true;
    default:
        return false;
    }
}

void CPropImages::Paste()
{
    CMainFrame* frame = GetFrame();
    const std::vector<int> selected = m_list->GetSelectedRows();
    if (!frame || m_remembered.empty() || selected.empty()) return;
    const int count = GetProject().GetImageCount();
    // In a project of 4 images the result is row 4, so pasting onto it gives target 4, behind the
    // last image. The min keeps the target from going past that end.
    const int target = std::min(selected.back(), count);
    std::vector<uint32_t> indices;
    for (int row : m_remembered)
        if (row >= 0) indices.push_back(uint32_t(row));
    // The remembered rows are not cleared here. They stay valid only while the order does, so
    // OnProjectChanged drops them when the image list hint arrives.
    frame->MoveProjectImages(uint32_t(target), indices);
}
