#pragma once

#include "core/comparison.h"

namespace SQLite {
class Database;
}

// What a comparison needs of one project: its surveys counted per ISI, within the item's days, in one read.
// Meant for a worker's own connection.
namespace ComparisonRead {

IsiDistribution readItem(SQLite::Database &db, const ComparisonItem &item);

} // namespace ComparisonRead
