// The list of stock lens names the lens pages show: by name, upper and lower case alike. Changes
// made here send no selection signal (the pages react to the user's choices only). The steps the
// lens pages share to read, take in and delete the listed lenses are here too.
#pragma once

#include <QString>

#include <optional>

class QListWidget;

namespace Vantor {
class CLens;
class CProject;
}

// The stock lenses of the project's kind.
void FillStockLensList(QListWidget& list, Vantor::CProject& project);
// The name listed once, in its place, and selected.
void PutStockLensName(QListWidget& list, const QString& name);
// The text of the current entry; empty without one.
QString SelectedStockLensName(const QListWidget& list);

// The selected stock lens read into the project's lens (a lens that cannot be read keeps its
// data). Its description; none without a project lens.
std::optional<QString> LoadSelectedStockLens(const QListWidget& list, Vantor::CProject& project);
// The project's lens renamed after the selected entry, then loaded as above.
std::optional<QString> ChooseSelectedStockLens(const QListWidget& list, Vantor::CProject& project);
// After the lens dialog's OK: its lens listed and selected, then loaded into the project by name
// (errors shown).
void TakeDialogStockLens(QListWidget& list, const Vantor::CLens& lens, Vantor::CProject& project);

enum class EStockLensDeletion {
    None,       // no selection, or the file stays (its error shown): list and project unchanged
    ListEmpty,  // the last stock lens is gone
    OthersLeft, // the entry before it (or the first) is selected
};
// The selected stock lens's file deleted and its entry taken out of the list.
EStockLensDeletion DeleteSelectedStockLens(QListWidget& list, Vantor::CProject& project);
