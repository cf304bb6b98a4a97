// The dialogs that project pages open and that other parts of the desktop provide: the new-lens
// dialog of the run page (1116) and the automatic positioning settings (1115). The program
// installs their factories; a page makes the dialog and runs it through the user-interface service
// (GetUserInterface().ExecDialog), so tests answer it like any other dialog. Without a factory the
// page opens nothing.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace Vantor {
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

struct SPageDialogs {
    std::function<std::unique_ptr<INewLensDialog>(Vantor::CProject& project, QWidget* parent)> newLens;
    std::function<std::unique_ptr<QDialog>(Vantor::CProject& project, QWidget* parent)> autoStitchSettings;
};

// Process-wide, set by the program (tests set their own).
void SetPageDialogs(SPageDialogs dialogs);
const SPageDialogs& GetPageDialogs();
