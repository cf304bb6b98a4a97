// CPropertyPageWithValidation: a page of a tabbed sheet (a QTabWidget) with CDlgValidation. Its
// checks run when the page's owner calls ValidateAll; a failure first brings the page to the
// front: the window around the sheet (an MDI child frame) is restored from the minimised or
// maximised state, and the page becomes the sheet's current page.
#pragma once

#include "app/widgets/DlgValidation.h"

#include <QWidget>

class QTabWidget;

class CPropertyPageWithValidation : public QWidget, public CDlgValidation {
public:
    explicit CPropertyPageWithValidation(QWidget* parent = nullptr);

    // The sheet the page is in; null while it is in none.
    QTabWidget* GetSheet() const;

protected:
    void OnValidationFailed() override;
};
