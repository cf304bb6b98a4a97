// What the main frame needs of the windows that later parts of the desktop add: the project
// document with its view (the project manager's pages) and child frame, the image windows, the
// schedule dialog and the scanner. The frame works without them (no project window: nothing to run; no image
// windows: nothing to close or show); tests fill them with fakes.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/project/FlagID.h"
#include "engine/project/Image.h"
#include "engine/project/SerialNumber.h"

#include <vector>

class CCommandTarget;
class IImageWindow;
class QMdiSubWindow;

namespace Vantor {
class CError;
class CFlagID;
class IProgressHandler;
class IProject;
} // namespace Vantor

// Change hints of the project view's pages.
inline constexpr int kHintThumbnails = 0;
inline constexpr int kHintImageList = 1;
inline constexpr int kHintRunState = 2;
inline constexpr int kHintOutputFolder = 3;
inline constexpr int kHintSchedule = 4;
inline constexpr int kHintImageWindows = 5;

// An MDI child window of the frame (project or image window): the command targets it routes
// through, in order (its active view, that view's document, the child frame itself).
class IChildFrame {
public:
    virtual std::vector<CCommandTarget*> GetCommandChain() = 0;

protected:
    ~IChildFrame() = default;
};

class IProjectView {
public:
    // False when a page holds invalid input (the page has told the user).
    virtual bool ValidatePages() = 0;
    virtual void RefreshPages(int hint) = 0;
    // The pages again in the current language.
    virtual void RebuildPages() = 0;

protected:
    ~IProjectView() = default;
};

class IProjectChildFrame : public IChildFrame {
public:
    // The frame's window in the MDI area.
    virtual QMdiSubWindow* GetWindow() = 0;

protected:
    ~IProjectChildFrame() = default;
};

class IProjectDocument {
public:
    virtual Vantor::IProject* GetProject() = 0;
    virtual void SetModifiedFlag(bool modified) = 0;
    // The save prompt; false when the user cancelled.
    virtual bool SaveModified() = 0;
    virtual IProjectView* GetView() = 0;
    virtual IProjectChildFrame* GetChildFrame() = 0;

protected:
    ~IProjectDocument() = default;
};

class IImageWindows {
public:
    // Closes the image's window after its save prompt; false when it stays open.
    virtual bool CloseImageWindow(Vantor::CSerialNumber serial) = 0;
    virtual bool HasImageWindow(Vantor::CSerialNumber serial) = 0;
    virtual void RefreshImageWindows() = 0;
    virtual void OpenPendingImageWindows(Vantor::IProgressHandler* handler) = 0;
    // The window of the project's preview image with the result title; the document is marked
    // modified and takes the state copy when there is one. False when no document came.
    virtual bool OpenResultWindow(Vantor::CImage* preview,
                                  const Vantor::CSmartPtr<Vantor::CImage::CImageState>& stateCopy) = 0;
    virtual int CountImageDocuments() = 0;
    // The active MDI child is an image window.
    virtual bool IsImageWindowActive() = 0;
    // The result image documents' modified flags, in order; their save questions (false when one
    // was cancelled); the noted flags put back.
    virtual std::vector<bool> GetImageDocModifiedFlags() { return {}; }
    virtual bool SaveModifiedImageDocs() { return true; }
    virtual void RestoreImageDocModifiedFlags(const std::vector<bool>&) {}

    // What the image windows ask of the frame's window management.
    // The open window of the image with that serial, null when none.
    virtual IImageWindow* FindImageWindow(Vantor::CSerialNumber) { return nullptr; }
    // A window's document closes: it leaves the list of open image windows.
    virtual void RemoveImageWindow(IImageWindow*) {}
    // The key of the flag whose marker was picked up last.
    virtual void SetCurrentFlagKey(const Vantor::CFlagID&) {}
    virtual const Vantor::CFlagID& GetCurrentFlagKey() const
    {
        static const Vantor::CFlagID none;
        return none;
    }

protected:
    ~IImageWindows() = default;
};

// The date-and-time dialog of a scheduled run: the fields are its start values and, on OK, the
// chosen ones (month 1 to 12, day 1 to 31, hour 0 to 23, minute 0 to 59).
struct SScheduleFields {
    int month = 1, day = 1, hour = 0, minute = 0;
};
class IScheduleDialog {
public:
    virtual bool Ask(SScheduleFields& fields) = 0;

protected:
    ~IScheduleDialog() = default;
};

// The scanner behind the frame's Acquire (32783) and Select Source (32789). Acquire runs until the
// acquisition has ended; every saved page goes to CMainFrame::AddImageFile. Problems go into the
// report (the frame shows it); either may also throw.
class IScanner {
public:
    virtual void SelectSource(Vantor::CError& report) = 0;
    virtual void Acquire(Vantor::CError& report) = 0;

protected:
    ~IScanner() = default;
};
