// CFileSaveProjectDialog: the file dialog of project files (open and save). Choosing another type
// rewrites the extension of the typed name at once: ".zeb" or ".xqv" as the type's text names it
// (".zeb" looked for first); a name without extension gets it appended.
#pragma once

#include "app/dialogs/ZebFileDialog.h"

class CFileSaveProjectDialog : public CZebFileDialog {
    Q_OBJECT

public:
    explicit CFileSaveProjectDialog(bool open, QWidget* parent = nullptr);

    // ".zeb", ".xqv" or empty, from the chosen type's text (case-sensitive).
    QString GetSelectedExtension() const;

protected:
    void OnTypeChange() override;
};
