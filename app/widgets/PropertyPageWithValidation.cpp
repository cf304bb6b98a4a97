/*
 * Finds the tab widget around the page by walking up its parents, and uses it to bring the page
 * into view before a failed check is told.
 */
#include "app/widgets/PropertyPageWithValidation.h"

#include <QMdiSubWindow>
#include <QTabWidget>

CPropertyPageWithValidation::CPropertyPageWithValidation(QWidget* parent) : QWidget(parent), CDlgValidation(this) {}

QTabWidget* CPropertyPageWithValidation::GetSheet() const
{
    // QTabWidget keeps its pages in an inner stacked widget, so the direct parent is not the
    // sheet.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sheet = qobject_cast<QTabWidget*>(w)) return sheet;
    return nullptr;
}

void CPropertyPageWithValidation::OnValidationFailed()
{
    QTabWidget* sheet = GetSheet();
    if (!sheet) return;
    for (QWidget* w = sheet->parentWidget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
            if (frame->isMinimized() || frame->isMaximized()) frame->showNormal();
            // Only the nearest frame around the sheet is restored.
            break;
        }
    for (int i = 0; i < sheet->count(); ++i)
        if (sheet->widget(i) == this) sheet->setCurrentIndex(i);
}
