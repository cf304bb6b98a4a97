/*
 * Pure functions on strings and rectangles that keep no state. ReplaceExtension builds on
 * FileExtension, so both agree on what counts as an extension.
 */
#include "app/dialogs/FileDialogText.h"

std::vector<SFileFilter> ParseFileFilters(const QString& filterText)
{
    std::vector<SFileFilter> filters;
    const QStringList parts = filterText.split(QLatin1Char('|'));
    // Parts are taken in pairs: "A|*.a;*.b||" splits into "A", "*.a;*.b", "" and "", giving one
    // filter before the empty name stops the loop. A last name without a pattern part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        SFileFilter filter;
        filter.name = parts[i];
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'))) {
            const QString trimmed = pattern.trimmed();
            if (trimmed.isEmpty()) continue;
            filter.patterns << (trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed);
        }
        filters.push_back(filter);
    }
    return filters;
}

QString FileExtension(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A missing character gives -1, so a name without a dot fails the test. In "a.b/c" the dot (1)
    // lies before the slash (3) and belongs to the folder.
    return dot > slash ? name.mid(dot) : QString();
}

QString ReplaceExtension(const QString& name, const QString& ext)
{
    return name.left(name.size() - FileExtension(name).size()) + ext;
}

QPoint OverhangShift(const QRect& frame, const QRect& area)
{
    // Without a valid area there is nothing to fit into, so the window stays put.
    if (!area.isValid()) return {};
    const int dx = frame.x() + frame.width() - (area.x() + area.width());
    const int dy = frame.y() + frame.height() - (area.y() + area.height());
    return {dx > 0 ? -dx : 0, dy > 0 ? -dy : 0};
}
