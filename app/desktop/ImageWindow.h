// An image window as the frame's window management sees it: the document of one image of the
// active project, or of the project's preview image (the result window), with its view and MDI
// child frame. The frame makes one per image through an ImageWindowFactory, keeps the loaded ones
// in its list (oldest first) and drops a window from the list when its document closes
// (IImageWindows::RemoveImageWindow). Main thread only.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/project/Image.h"

#include <QString>

#include <functional>

class CBitmapViewer;
class QMdiSubWindow;
class QRect;

namespace Vantor {
class CError;
class CProgressNotifier;
} // namespace Vantor

// What a turn of the source images keeps of a window, to give it back when the turn is undone.
struct SImageWindowState {
    Vantor::CSmartPtr<Vantor::CImage::CImageState> stateCopy;
    double scale = 1.0;
    Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> bitmap;
};

class IImageWindow {
public:
    // Takes the image (a reference) with the creation flags and titles the window.
    virtual void SetImage(Vantor::CImage* image, bool resultTitle, bool groupMember) = 0;
    // Loads the image's bitmap and shows the window (placed at the rectangle when given); false
    // when loading failed, with the reasons in the error report.
    virtual bool ShowInWindow(Vantor::CProgressNotifier& notifier, Vantor::CError& error, const QRect* rectangle) = 0;

    virtual Vantor::CImage* GetImage() const = 0;
    virtual bool IsGroupMember() const = 0;
    // The child frame in the MDI area; null before the window was shown.
    virtual QMdiSubWindow* GetFrameWindow() const = 0;
    // The bitmap viewer of the first view.
    virtual CBitmapViewer* GetViewer() const = 0;

    // The save question (restriction bits of the save-as dialog; text: shown first on No); true
    // when the window may close.
    virtual bool AskSaveModified(int restrictionBits, const QString* text) = 0;
    // The save command (the save-as dialog with those restriction bits); false when nothing was saved.
    virtual bool SaveImageAs(int restrictionBits) = 0;
    virtual bool IsModified() const = 0;
    virtual void SetModifiedFlag(bool modified) = 0;
    // The image's state before the first change (a run put a new result into the preview image).
    virtual void SetStateCopy(const Vantor::CSmartPtr<Vantor::CImage::CImageState>& state) = 0;
    virtual void UpdateTitle() = 0;
    // After loading: the markers from the image's flags, invalidated, and the crop size computed.
    virtual void RebuildMarkers() = 0;
    // The markers and the overlay drawn again (a project setting they show changed).
    virtual void UpdateOverlay() = 0;
    // Every view of the document repaints.
    virtual void UpdateAllViews() = 0;
    // The state copy, scale and bitmap of the document; a window without a bitmap of its own keeps
    // none. Setting them back (the bitmap only with withBitmap) fits the view and repaints it.
    virtual SImageWindowState GetWindowState() const { return {}; }
    virtual void SetWindowState(const SImageWindowState&, bool /*withBitmap*/) {}
    // Loads the image again after the source images were turned: the view fits and shows the
    // markers. False when loading failed (the reasons in the report); the window stays.
    virtual bool ReloadImage(Vantor::CProgressNotifier&, Vantor::CError&) { return true; }
    // The window goes without a question; its document closes (and leaves the frame's list).
    virtual void DestroyWindow() = 0;

protected:
    ~IImageWindow() = default;
};

// A new, visible document of the image template (108); null when none could be made.
using ImageWindowFactory = std::function<IImageWindow*()>;
