#include "app/dialogs/SaveImageAsAnswers.h"

#include "app/dialogs/FileDialogText.h"
#include "app/dialogs/SaveImageAsDialog.h"
#include "app/widgets/ControlId.h"
#include "engine/bitmapio/BitmapFileFormat.h"

#include <QComboBox>
#include <QFileInfo>

CRecordingUserInterface::DialogAnswer SaveImageAsFile(const QString& path, std::vector<SFileDialogSeen>* seen)
{
    return [path, seen](QDialog& dialog) {
        auto* save = dynamic_cast<CSaveImageAsDialog*>(&dialog);
        if (!save) return ChooseFile(path, seen)(dialog);
        if (seen) seen->push_back(DescribeFileDialog(dialog));
        const QString ext = FileExtension(QFileInfo(path).fileName());
        if (auto* types = FindControlAs<QComboBox>(save, kControlTypeCombo); types && !ext.isEmpty()) {
            for (int i = 0; i < types->count(); ++i) {
                const Vantor::CBitmapFileFormat* format = save->GetFormatOfType(types->itemText(i));
                if (format && format->defaultExtension &&
                    ext.compare(QLatin1String(format->defaultExtension), Qt::CaseInsensitive) == 0) {
                    types->setCurrentIndex(i);
                    break;
                }
            }
        }
        save->SetFileName(path);
        save->ClickOk();
        return dialog.result();
    };
}
