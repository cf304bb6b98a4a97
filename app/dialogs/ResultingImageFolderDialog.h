// CResultingImageFolderDialog: the choice of the folder where resulting images go (help 234). The
// file dialog shows folders only, without name and type; a double click or Enter opens a folder,
// OK chooses the folder selected in the view, else the open folder. GetFolder gives the chosen
// folder without trailing separator ("/" stays "/").
#pragma once

#include "app/dialogs/ZebFileDialog.h"

#include <string>

inline constexpr int kResultingImageFolderTemplate = 234;

class CResultingImageFolderDialog : public CZebFileDialog {
    Q_OBJECT

public:
    explicit CResultingImageFolderDialog(QWidget* parent = nullptr);

    QString GetFolder() const { return m_chosen; }
    void ClickOk() override;

private:
    QString m_chosen;
};

// The dialog through the user-interface service, starting in the folder; on OK the folder becomes
// the chosen one. False when cancelled.
bool ChooseResultingImageFolder(std::string& folder);
