// An answer of the recording user-interface service (tests, screenshots) for the save-image-as
// dialog: a user who picks the type of the name's extension, names the file and presses OK.
#pragma once

#include "app/dialogs/FileDialogAnswers.h"

// Picks the first type whose format saves with the extension of path (the chosen type stays when
// none does), names path and presses OK; the dialog's result. Another dialog: as ChooseFile.
CRecordingUserInterface::DialogAnswer SaveImageAsFile(const QString& path, std::vector<SFileDialogSeen>* seen = nullptr);
