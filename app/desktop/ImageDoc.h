// CImageDoc: the document of an image window (template 108): one image of the active project, a
// source photograph or the project's preview image (the result window). It loads the image's
// bitmap and the colour profile of its file for the view, titles the window, sharpens and resizes
// the image while keeping its unchanged state for a revert, asks whether to save changes and
// saves the image through the image file libraries. The save offers the image's own depth (8 or
// 16 bits a channel); an unsaved result is offered under its project's file title in the folder
// where the last result went (else the image folder). Commands: 32793 Save Image As; Save and
// Save As go to the active project document.
//
// The document lives in its child frame (CImageChildFrame) with one view (CImageView). It is
// busy while a load, save, sharpen or resize runs: a second save or save question meanwhile says
// so (10622), the others are ignored. OnCloseDocument ends the document: nothing of it may be used
// afterwards. Main thread only.
#pragma once

#include "app/desktop/CommandTarget.h"
#include "app/desktop/Document.h"
#include "app/desktop/ImageWindow.h"
#include "engine/foundation/RefCount.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/project/Image.h"

#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CImageChildFrame;
class CImageView;
class CMainFrame;

namespace Vantor {
class CApplication;
class CBitmapFileSaveArguments;
class CProject;
class IProgressNotifier;
class IProgressNotifier2;
} // namespace Vantor

inline constexpr int kCommandSaveImageAs = 32793;
inline constexpr int32_t kMessageImageTitle = 10067;
inline constexpr int32_t kMessageAskSaveImage = 10045;
inline constexpr int32_t kMessageImageBusy = 10622;
inline constexpr int32_t kMessageFpxTooLarge = 10345;
inline constexpr int32_t kMessageUnsavedName = 10066;
inline constexpr int32_t kTagIccProfile = 34675;

class CImageDoc : public CDocument, public IImageWindow, public CCommandTarget {
public:
    using FrameAccess = std::function<CMainFrame*()>;
    // The name of the file system holding a path (Platform::GetFileSystemName; tests fake it).
    using FileSystemQuery = std::function<std::string(const std::filesystem::path&)>;
    // Shows a saved HTML page in the preview window (null: closes it); none until that window comes.
    using HtmlPreview = std::function<void(const std::string* file)>;

    CImageDoc(FrameAccess frame, Vantor::CApplication& application);
    ~CImageDoc() override;

    // IImageWindow.
    void SetImage(Vantor::CImage* image, bool resultTitle, bool groupMember) override;
    bool ShowInWindow(Vantor::CProgressNotifier& notifier, Vantor::CError& error, const QRect* rectangle) override;
    Vantor::CImage* GetImage() const override { return m_image.Get(); }
    bool IsGroupMember() const override { return m_groupMember; }
    QMdiSubWindow* GetFrameWindow() const override;
    CBitmapViewer* GetViewer() const override;
    bool AskSaveModified(int restrictionBits, const QString* text) override;
    bool SaveImageAs(int restrictionBits) override;
    bool IsModified() const override { return CDocument::IsModified(); }
    void SetModifiedFlag(bool modified) override;
    void SetStateCopy(const Vantor::CSmartPtr<Vantor::CImage::CImageState>& state) override { m_stateCopy = state; }
    void UpdateTitle() override;
    void RebuildMarkers() override;
    void UpdateOverlay() override;
    void UpdateAllViews() override;
    void DestroyWindow() override;
    SImageWindowState GetWindowState() const override { return {m_stateCopy, m_scale, m_bitmap}; }
    void SetWindowState(const SImageWindowState& state, bool withBitmap) override;
    bool ReloadImage(Vantor::CProgressNotifier& notifier, Vantor::CError& error) override;

    // The image's bitmap and its file's colour profile; false without a bitmap, while quitting or
    // without a main window (the reasons in the report).
    bool LoadImage(Vantor::IProgressNotifier2* notifier, Vantor::CError& error);
    // Loads again (after the frame turned the images); refused while busy; a failure closes the
    // document.
    bool Reload(Vantor::IProgressNotifier2* notifier, Vantor::CError& error);
    CImageView* GetFirstView() const;
    // Sharpens (positive strength) or softens a private copy; the first change keeps the state.
    void Sharpen(int32_t strength, Vantor::IProgressNotifier* notifier);
    // Resamples by the factor and scales the image's flag locations with it; false (the report
    // shown) when it failed or was refused.
    bool Resize(double factor, Vantor::IProgressNotifier2* notifier);
    // The image goes back to the state kept before the first change; the document then holds the
    // image's own bitmap at scale 1 and keeps no state, so a second revert changes nothing.
    void RevertImage();

    bool IsBusy() const { return m_busy; }
    double GetScale() const { return m_scale; }
    bool IsResultTitle() const { return m_resultTitle; }
    const Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap>& GetBitmap() const { return m_bitmap; }
    const Vantor::CSmartPtr<Vantor::CImage::CImageState>& GetStateCopy() const { return m_stateCopy; }
    // The ICC profile of the image's file; none when it has none.
    std::optional<std::span<const uint8_t>> GetColorProfile() const;

    // The save steps: the file and format question, then the save itself.
    bool AskSaveImageAs(Vantor::CBitmapFileSaveArguments& arguments);
    bool SaveImage(Vantor::IProgressNotifier2* notifier, Vantor::CBitmapFileSaveArguments& arguments);
    void SetFileSystemQuery(FileSystemQuery query) { m_fileSystemQuery = std::move(query); }
    static void SetHtmlPreview(HtmlPreview preview);
    static const HtmlPreview& GetHtmlPreview();

    // CDocument: the save question; the project's Save commands; closing.
    bool SaveModified() override { return AskSaveModified(0, nullptr); }
    bool OnOpenDocument(const std::string&) override { return false; }
    bool OnSaveDocument(const std::string&) override { return false; }
    void OnCloseDocument() override;
    void SetTitle(const QString& title) override;
    bool RouteCommand(int id) override;
    bool RouteUpdate(CCmdUI& ui) override;
    bool HandlesCommand(int id) const override;

    // The window made for the document by its template (null: none yet or gone).
    void SetChildFrame(CImageChildFrame* frame);
    CImageChildFrame* GetChildFrame() const;
    CMainFrame* Frame() const;
    // The frame's active project as the project base; null without one.
    Vantor::CProject* GetActiveProject() const;
    Vantor::CApplication& GetApplication() const { return m_application; }
    // A project of the batch cropping family is active.
    bool IsBatchCropping() const;

private:
    // Busy for the life of the object, also when an exception leaves the operation.
    class CBusyGuard {
    public:
        explicit CBusyGuard(bool& busy) : m_busy(busy) { m_busy = true; }
        ~CBusyGuard() { m_busy = false; }
        CBusyGuard(const CBusyGuard&) = delete;
        CBusyGuard& operator=(const CBusyGuard&) = delete;

    private:
        bool& m_busy;
    };
    void ScaleFlagLocations(double factor);
    void ResetResultLayers();
    // The result's crop follows a resized result image.
    void ScaleResultCrop(double factor);
    void RefreshToolBarWhileAcquiring();
    bool MainWindowExists() const;
    void ShowBusyMessage();

    FrameAccess m_frame;
    Vantor::CApplication& m_application;
    Vantor::CSmartPtr<Vantor::CImage::CImageState> m_stateCopy;
    double m_scale = 1.0;
    Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> m_bitmap;
    std::optional<std::vector<uint8_t>> m_colorProfile;
    Vantor::CSmartPtr<Vantor::CImage> m_image;
    bool m_resultTitle = false;
    bool m_groupMember = false;
    bool m_busy = false;
    bool m_saveChangedKind = false; // the save's kind or compression differs from the image's
    QPointer<CImageChildFrame> m_childFrame;
    FileSystemQuery m_fileSystemQuery;
};
