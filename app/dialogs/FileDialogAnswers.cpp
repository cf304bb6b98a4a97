/*
 * Makes callbacks that stand in for a user at a file dialog. A callback first records a snapshot
 * of the dialog if the caller passed a list, then acts on it and returns a dialog result code.
 */
#include "app/dialogs/FileDialogAnswers.h"

#include "app/dialogs/ZebFileDialog.h"
#include "app/widgets/ControlId.h"

#include <QComboBox>

SFileDialogSeen DescribeFileDialog(QDialog& dialog)
{
    SFileDialogSeen seen;
    seen.title = dialog.windowTitle();
    auto* file = dynamic_cast<CZebFileDialog*>(&dialog);
    // Another kind of dialog yields its title alone; the other fields keep their defaults, so open
    // stays true there.
    if (!file) return seen;
    seen.open = file->IsOpenDialog();
    if (auto* types = FindControlAs<QComboBox>(file, kControlTypeCombo))
        for (int i = 0; i < types->count(); ++i) seen.filters << types->itemText(i);
    seen.filterIndex = file->GetFilterIndex();
    seen.defaultExtension = file->GetDefaultExtension();
    seen.folder = file->GetFolderPath();
    seen.name = file->GetFileNameText();
    return seen;
}

CRecordingUserInterface::DialogAnswer ChooseFile(const QString& path, std::vector<SFileDialogSeen>* seen)
{
    // The path is copied into the callback but seen stays a bare pointer, so the vector must
    // outlive the answer.
    return [path, seen](QDialog& dialog) {
        // Recorded before the name is set, so the snapshot holds what the dialog offered by
        // itself.
        if (seen) seen->push_back(DescribeFileDialog(dialog));
        auto* file = dynamic_cast<CZebFileDialog*>(&dialog);
        if (!file) return int(QDialog::Rejected);
        file->SetFileName(path);
        file->ClickOk();
        return dialog.result();
    };
}

CRecordingUserInterface::DialogAnswer CancelFileDialog(std::vector<SFileDialogSeen>* seen)
{
    return [seen](QDialog& dialog) {
        if (seen) seen->push_back(DescribeFileDialog(dialog));
        return int(QDialog::Rejected);
    };
}
