// The small text rules of the file dialogs, apart from any widget: the engine's filter text
// ("name|patterns|name|patterns||", patterns separated by ';') as named Qt name filters, the
// extension of a name, and where a window goes so that it lies inside the available screen area.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

struct SFileFilter {
    QString name;         // as the filter text gives it
    QStringList patterns; // Qt name filters; "*.*" becomes "*" (every file)
};

// The filters of the text in order; an empty name ends the list. A blank pattern list matches no
// file.
std::vector<SFileFilter> ParseFileFilters(const QString& filterText);

// The extension of the name's last part (from its last dot, the dot included); empty when none.
QString FileExtension(const QString& name);
// The name with its extension replaced by ext (ext appended when it has none).
QString ReplaceExtension(const QString& name, const QString& ext);

// How far a window with this frame moves so that its right and bottom edges lie inside the area:
// left by the right overhang, up by the bottom overhang; (0, 0) for a window inside.
QPoint OverhangShift(const QRect& frame, const QRect& area);
