// The dialogs that project pages open and that other parts of the desktop provide: the new-lens
// dialog of the run page (1116), the automatic positioning settings (1115), the lens add and edit
// dialog of the lens pages (1068, 1114), the lens creator (1068) and the camera position search (1179). The program
// installs them; a page makes the dialog and runs it through the user-interface service
// (GetUserInterface().ExecDialog), so tests answer it like any other dialog. Without one the page
// opens nothing (and the lens page keeps the camera position button disabled).
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace Vantor {
class CError;
class CLens;
class CProject;
}

// The new-lens dialog: after it was accepted, the name and description the user gave.
class INewLensDialog {
public:
    virtual ~INewLensDialog() = default;
    virtual QDialog& GetDialog() = 0;
    virtual QString GetName() const = 0;
    virtual QString GetDescription() const = 0;
};

enum class ELensDialogMode { New, Edit };

// How the lens dialog shows: in Edit mode the name cannot be changed; reduced hides tilt and roll;
// with checkBoxGatesValues the fisheye box enables the field of view (the mosaic's correction lens).
struct SLensDialogOptions {
    ELensDialogMode mode = ELensDialogMode::New;
    bool reduced = false;
    bool checkBoxGatesValues = false;
};

// The lens add and edit dialog, run modally on a copy of lens. On OK the dialog has saved the
// stock lens and given the project a new lens made from it; edited then receives the dialog's
// lens (its name and description as the user left them) and the function returns true. Cancel:
// false, nothing changed.
using EditLensDialog = std::function<bool(const Vantor::CLens& lens, const SLensDialogOptions& options,
                                          Vantor::CProject& project, QWidget* parent, Vantor::CLens& edited)>;

// The lens creator (the mosaic lens page's new lens, 1068), run modally on lens: true on OK, with
// lens measured from the markers the user set; Cancel: false, lens unchanged.
using CreateLensDialog = std::function<bool(Vantor::CLens& lens, Vantor::CProject& project, QWidget* parent)>;

// The camera position search: true when it found the position, with the roll and tilt (degrees, not
// clamped). report receives the search's messages, found or not (none after the user stopped it).
using FindCameraPositionDialog = std::function<bool(Vantor::CProject& project, QWidget* parent, double& roll,
                                                    double& tilt, Vantor::CError& report)>;

struct SPageDialogs {
    std::function<std::unique_ptr<INewLensDialog>(Vantor::CProject& project, QWidget* parent)> newLens;
    std::function<std::unique_ptr<QDialog>(Vantor::CProject& project, QWidget* parent)> autoStitchSettings;
    EditLensDialog editLens;
    FindCameraPositionDialog findCameraPosition;
    CreateLensDialog createLens;
};

// Process-wide, set by the program (tests set their own).
void SetPageDialogs(SPageDialogs dialogs);
const SPageDialogs& GetPageDialogs();
