#pragma once

#include "core/comparison.h"
#include "ui/flows/project_service.h"
#include "ui/navigation/app_context.h"

#include <QCoroTask>
#include <QString>

class QWidget;

// Comparing projects: the chooser, the read of every item on a worker, the comparison screen, and the
// comparison's ways out. Started without waiting, so each catches and reports its own failures.
namespace CompareFlow {

// Shows the chooser (with firstProjectId ticked when given) and, once the items are read, opens "/compare".
void start(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, QString firstProjectId);

// Reads the items one by one on a worker; the chooser's checks for items without surveys follow from it.
QCoro::Task<QList<ComparedItem>> readItems(QList<ComparisonItem> items);

QCoro::Task<> exportPdf(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Comparison comparison);
QCoro::Task<> exportCsv(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Comparison comparison);
// Every item's surveys in one labelled SPSS file, a variable naming the item of each.
QCoro::Task<> exportSav(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Comparison comparison);

// The comparison as an editable Word document: its method, table, tests and their reading.
QCoro::Task<> exportWord(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Comparison comparison);

} // namespace CompareFlow
