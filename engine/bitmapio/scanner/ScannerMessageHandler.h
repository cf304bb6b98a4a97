// IScannerMessageHandler: what scanning asks of the desktop frame, which implements it. Called on
// the frame's thread.
#pragma once

#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/RefCount.h"

namespace Vantor {

class CBitmapFileSaveArguments;

class IScannerMessageHandler {
public:
    // Whether a project is open to take pages (false while the program quits or has no window).
    virtual bool HasProject() = 0;
    // Adds the saved file to the active project as a new image; false without a project.
    virtual bool AddImageFile(const char* path) = 0;
    // A progress handler of the frame's progress display, for the save of a page.
    virtual CSmartPtr<IProgressHandler> CreateProgressHandler() = 0;
    // The image save dialog on the arguments (file name, format and options come back in them);
    // false when the user declined.
    virtual bool AskSaveImageAs(CBitmapFileSaveArguments& arguments) = 0;

protected:
    ~IScannerMessageHandler() = default;
};

} // namespace Vantor
