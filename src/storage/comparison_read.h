#pragma once

#include "core/comparison.h"

namespace SQLite {
class Database;
}

// What a comparison needs of one project: its surveys counted per ISI, within the item's days, in one read.
// Meant for a worker's own connection.
namespace ComparisonRead {

// An index that answers a comparison's counts without visiting the table: ISI first, so that no lookup by
// project alone (whose rows come in the table's order) is ever served by it. Made when a file is opened, like
// the index on surveys(projectId), and not part of the version.
inline constexpr const char *kIndexName = "surveys_isi_projectId";
void ensureIndex(SQLite::Database &db);

IsiDistribution readItem(SQLite::Database &db, const ComparisonItem &item);
// Every item over one connection of its own to the file at path (for a worker thread, which alone may use it),
// all in one read transaction.
QList<ComparedItem> readItems(const QString &path, const QList<ComparisonItem> &items);

} // namespace ComparisonRead
