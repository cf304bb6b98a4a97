// Answers of the recording user-interface service (tests, screenshots) for the program's file
// dialogs: what the dialog offered when it ran, and a user who names a file and presses OK, or
// cancels. The dialog's own OK runs, so its checks and questions take part.
#pragma once

#include "app/services/RecordingUserInterface.h"

#include <QString>
#include <QStringList>

#include <vector>

struct SFileDialogSeen {
    QString title;
    bool open = true;
    QStringList filters;  // the type names in order
    int filterIndex = 0;  // the chosen one, from 1
    QString defaultExtension;
    QString folder;       // the open folder
    QString name;         // the name edit's text
};

// Names path (a whole path, or a name in the open folder) and presses OK; the dialog's result.
CRecordingUserInterface::DialogAnswer ChooseFile(const QString& path, std::vector<SFileDialogSeen>* seen = nullptr);
// Presses Cancel.
CRecordingUserInterface::DialogAnswer CancelFileDialog(std::vector<SFileDialogSeen>* seen = nullptr);
// What a file dialog shows now.
SFileDialogSeen DescribeFileDialog(QDialog& dialog);
