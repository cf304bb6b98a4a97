/*
 * Keeps the typed file name in step with the chosen project type, reading the extension out of the
 * type's display text.
 */
#include "app/dialogs/FileSaveProjectDialog.h"

#include "app/dialogs/FileDialogText.h"

CFileSaveProjectDialog::CFileSaveProjectDialog(bool open, QWidget* parent)
    : CZebFileDialog(open, QString(), QString(), kOverwritePrompt, QString(), parent)
{
}

QString CFileSaveProjectDialog::GetSelectedExtension() const
{
    const QString type = GetFilterName();
    for (const QString& ext : {QStringLiteral(".zeb"), QStringLiteral(".xqv")})
        if (type.contains(ext)) return ext;
    return {};
}

void CFileSaveProjectDialog::OnTypeChange()
{
    const QString ext = GetSelectedExtension();
    const QString name = GetFileNameText();
    // An empty name must stay empty; it would otherwise turn into a bare ".zeb".
    if (ext.isEmpty() || name.isEmpty()) return;
    SetFileNameText(ReplaceExtension(name, ext));
}
