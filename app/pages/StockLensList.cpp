#include "app/pages/StockLensList.h"

#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"

#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>
#include <string>

namespace {

bool ComesBefore(const QString& a, const QString& b)
{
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
    for (QListWidgetItem* item : list.findItems(name, Qt::MatchExactly)) delete item;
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
