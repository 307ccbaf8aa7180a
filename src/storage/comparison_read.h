#pragma once

#include "core/comparison.h"

namespace SQLite {
class Database;
}

// What a comparison needs of one project: its surveys counted per ISI, within the item's days, in one read.
// Meant for a worker's own connection.
namespace ComparisonRead {

IsiDistribution readItem(SQLite::Database &db, const ComparisonItem &item);
// Every item over one connection of its own to the file at path (for a worker thread), one read each.
QList<ComparedItem> readItems(const QString &path, const QList<ComparisonItem> &items);

} // namespace ComparisonRead
