// CDlgWizardResult (template 153): the confirmation after a lens-wizard run that the measured lens
// can be kept; OK (1) goes on, Cancel (2) does not.
//
// KeepWizardLens: what follows a lens-wizard run: this confirmation, then CDlgNewLens on the project;
// when both are accepted, the project's effective lens is saved under the name given (SaveNewLens).
// A project without an effective lens offers nothing. The dialogs run through the user-interface
// service. True when a stock lens was saved.
#pragma once

#include <QDialog>

namespace Vantor {
class CProject;
}

inline constexpr int kTemplateWizardResult = 153;

class CDlgWizardResult : public QDialog {
public:
    explicit CDlgWizardResult(QWidget* parent = nullptr);
};

bool KeepWizardLens(Vantor::CProject& project, QWidget* parent);
