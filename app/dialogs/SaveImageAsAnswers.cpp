/*
 * Builds a scripted answer that sets a save dialog's type from a path's extension before handing
 * over to the general file answer.
 */
#include "app/dialogs/SaveImageAsAnswers.h"

#include "app/dialogs/FileDialogText.h"
#include "app/dialogs/SaveImageAsDialog.h"
#include "engine/bitmapio/BitmapFileFormat.h"

#include <QFileInfo>

CRecordingUserInterface::DialogAnswer SaveImageAsFile(const QString& path, std::vector<SFileDialogSeen>* seen)
{
    // The path is copied into the answer but seen is kept as a pointer, so the vector must outlive
    // the answer.
    return [path, seen](QDialog& dialog) {
        auto* save = dynamic_cast<CSaveImageAsDialog*>(&dialog);
        if (!save) return ChooseFile(path, seen)(dialog);
        // Recorded before the type is changed, so the description shows the dialog as it opened.
        if (seen) seen->push_back(DescribeFileDialog(dialog));
        const QString ext = FileExtension(QFileInfo(path).fileName());
        if (!ext.isEmpty())
            save->ChooseType([&ext](const Vantor::CBitmapFileFormat& format) {
                return format.defaultExtension &&
                       ext.compare(QLatin1String(format.defaultExtension), Qt::CaseInsensitive) == 0;
            });
        // No vector is passed here, since the dialog has already been recorded above.
        return ChooseFile(path)(dialog);
    };
}
