// The list of stock lens names the lens pages show: by name, upper and lower case alike. Changes
// made here send no selection signal (the pages react to the user's choices only).
#pragma once

#include <QString>

class QListWidget;

namespace Vantor {
class CProject;
}

// The stock lenses of the project's kind.
void FillStockLensList(QListWidget& list, Vantor::CProject& project);
// The name listed once, in its place, and selected.
void PutStockLensName(QListWidget& list, const QString& name);
// The text of the current entry; empty without one.
QString SelectedStockLensName(const QListWidget& list);
