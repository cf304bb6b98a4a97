// CPropImages: the images page (template 134), second page of every project: the project's images
// and then the resulting image as thumbnails in a photo list (1162), facts about the selected image
// (file 1035, size 1036, bit depth 1149, rotation 1045), and buttons to open (1037, also a double
// click), close (1038), add (1040) and remove (1039) images, and to point an image whose file is
// missing or gives no picture at its file (1163, Locate File); such images are marked in their
// row's label and in the file text. The rows are reordered by dragging them or with Ctrl+X /
// Ctrl+C and Ctrl+V (Shift+Insert pastes too): a paste moves the remembered images before the last
// selected item. Insert adds images, Delete removes them.
//
// Thumbnails come from the bitmaps of open image windows (cached by image serial, never for the
// result); images without a window show the placeholder (bitmap 140). Hints: 0 forgets the cached
// thumbnails, 1 rebuilds the list (and forgets the cut or copied rows), 5 and the others keep it;
// the first selected row stays selected. Select All (0xE12A) selects every row and goes on to the
// other pages.
#pragma once

#include "app/pages/PropPM.h"
#include "app/widgets/PhotoListBox.h"
#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/project/SerialNumber.h"

#include <map>
#include <vector>

class QLabel;
class QPushButton;

inline constexpr int kControlImageList = 1162;
inline constexpr int kControlImageFile = 1035;
inline constexpr int kControlImageSize = 1036;
inline constexpr int kControlImageDepth = 1149;
inline constexpr int kControlImageRotation = 1045;
inline constexpr int kControlOpenImages = 1037;
inline constexpr int kControlCloseImages = 1038;
inline constexpr int kControlAddImages = 1040;
inline constexpr int kControlRemoveImages = 1039;
inline constexpr int kControlLocateImage = 1163;
inline constexpr int kCommandSelectAll = 0xE12A;
inline constexpr int32_t kBitmapImagePlaceholder = 140;
inline constexpr int32_t kMessageRemoveImages = 10018;
inline constexpr int32_t kMessageTooManyWindows = 10603;
inline constexpr int32_t kMessageResultWhileRunning = 10194;

// The bit-depth text of a file: b bits per pixel against the channels the file's kind expects;
// empty for 0 bits.
QString BitDepthText(const Vantor::CBitmapFileInformation& information);

class CPropImages;

// The images page's list: a drop moves the project's images through the main frame, and then the
// project's pages hear of it (hint 5).
class CPhotoListBoxPerso final : public CPhotoListBox {
public:
    explicit CPhotoListBoxPerso(CPropImages& page);

protected:
    void OnMoveItems(int insertion, std::span<const int> rows) override;
    void OnItemsChanged() override;

private:
    CPropImages& m_page;
};

class CPropImages : public CPropPM {
public:
    // Clipboard modes of the keys.
    enum EClipboard { kClipboardNone = 0, kClipboardCut = 1, kClipboardCopy = 2 };

    CPropImages(Vantor::CProject& project, CMainFrame* frame);

    void OnProjectChanged(int hint) override;
    bool RouteCommand(int id) override;

    CPhotoListBoxPerso& GetList() const { return *m_list; }
    void RebuildList();
    void ClearThumbnailCache() { m_thumbnails.clear(); }
    void UpdateSelectionInfo();
    void OnOpenWindows();
    void OnCloseWindows();
    void OnAddImages();
    void OnRemoveImages();
    // The selected source image whose file gives no picture, pointed at a file the user chooses.
    void OnLocateImage();
    int GetClipboardMode() const { return m_clipboardMode; }
    const std::vector<int>& GetRememberedRows() const { return m_remembered; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnListKey(const QKeyEvent& key);
    void Paste();
    // The image of a row: a project image, the resulting image after them; null for none.
    Vantor::CImage* ImageAt(int row) const;
    // The selected source image that gives no picture; null when not exactly one such is selected.
    Vantor::CImage* SelectedImageWithoutPicture() const;
    void AddImageItem(Vantor::CImage* image);

    CPhotoListBoxPerso* m_list;
    QLabel* m_texts[4];
    std::vector<int> m_remembered;
    int m_clipboardMode = kClipboardNone;
    Vantor::CSmartPtr<CPhotoListBox::CImage> m_placeholder;
    std::map<Vantor::CSerialNumber, Vantor::CSmartPtr<CPhotoListBox::CImage>> m_thumbnails;
};
