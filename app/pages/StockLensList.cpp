/*
 * Keeps a list widget of stock lens names in order and carries its current entry over into the
 * project's lens. One comparison serves both the full sort and the single insertion, so a name
 * added later lands where a refill would put it. The functions that change the list block its
 * signals meanwhile, so handlers connected to it do not run halfway; whoever needs a load after
 * such a change must start it directly.
 */
#include "app/pages/StockLensList.h"

#include "app/services/ShowError.h"
#include "engine/foundation/Error.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/lens/Lens.h"

#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>
#include <string>

namespace {

bool ComesBefore(const QString& a, const QString& b)
{
    // Names that differ in case alone are told apart by the second comparison: "Wide" and "wide"
    // are equal when folded, then "Wide" comes first because 'W' sorts below 'w'. This keeps the
    // order the same however the names arrive.
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace

void FillStockLensList(QListWidget& list, Vantor::CProject& project)
{
    const QSignalBlocker quiet(&list);
    list.clear();
    QStringList names;
    for (const std::string& name : project.GetApplication().GetStockLensNames(&project))
        names << QString::fromStdString(name);
    std::sort(names.begin(), names.end(), ComesBefore);
    list.addItems(names);
}

void PutStockLensName(QListWidget& list, const QString& name)
{
    const QSignalBlocker quiet(&list);
    // findItems returns its own list of pointers, so deleting items inside the loop is fine, and a
    // deleted item takes itself out of the widget. The match respects case: "wide" stays when
    // "Wide" is put in.
    for (QListWidgetItem* item : list.findItems(name, Qt::MatchExactly)) delete item;
    // The scan stops at the first entry that does not come before the name. With "Macro" and
    // "Wide" listed, "Scanner" stops at row 1; in an empty list, or after the last name, row
    // equals count() and the name is appended.
    int row = 0;
    while (row < list.count() && ComesBefore(list.item(row)->text(), name)) ++row;
    list.insertItem(row, name);
    list.setCurrentRow(row);
}

QString SelectedStockLensName(const QListWidget& list)
{
    const QListWidgetItem* item = list.currentItem();
    return item ? item->text() : QString();
}

std::optional<QString> LoadSelectedStockLens(const QListWidget& list, Vantor::CProject& project)
{
    Vantor::CLens* lens = project.GetLens();
    if (!lens) return std::nullopt;
    Vantor::CError ignored; // a lens that cannot be read keeps its data
    project.GetApplication().LoadStockLens(SelectedStockLensName(list).toStdString(), *lens, &project, ignored);
    return QString::fromStdString(lens->GetDescription());
}

std::optional<QString> ChooseSelectedStockLens(const QListWidget& list, Vantor::CProject& project)
{
    // The lens takes the selected name whatever the load that follows reports.
    if (Vantor::CLens* lens = project.GetLens()) lens->SetName(SelectedStockLensName(list).toStdString());
    return LoadSelectedStockLens(list, project);
}

void TakeDialogStockLens(QListWidget& list, const Vantor::CLens& lens, Vantor::CProject& project)
{
    PutStockLensName(list, QString::fromStdString(lens.GetName()));
    Vantor::CError report;
    // PutStockLensName selects the entry with signals blocked, so no selection handler loads the
    // lens; it is done here.
    project.LoadLensByName(lens.GetName(), report);
    ShowError(&report, false);
}

EStockLensDeletion DeleteSelectedStockLens(QListWidget& list, Vantor::CProject& project)
{
    const int row = list.currentRow();
    if (row < 0) return EStockLensDeletion::None;
    Vantor::CError report;
    project.GetApplication().DeleteStockLens(SelectedStockLensName(list).toStdString(), &project, report);
    if (report.HasErrors()) { // the file is still there: so are its entry and the project's lens
        ShowError(&report, false);
        return EStockLensDeletion::None;
    }
    const QSignalBlocker quiet(&list);
    // takeItem passes ownership to the caller, so the item has to be deleted here.
    delete list.takeItem(row);
    if (list.count() == 0) return EStockLensDeletion::ListEmpty;
    // The entry above becomes current: after deleting row 2 it is row 1. After deleting row 0,
    // max(-1, 0) gives row 0, the former second entry.
    list.setCurrentRow(std::max(row - 1, 0));
    return EStockLensDeletion::OthersLeft;
}
