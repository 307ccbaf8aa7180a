#pragma once

#include <QList>
#include <QString>

// Order of the project screen's survey list; the labels are those of its sort menu.
enum class SortOption { dateAsc, dateDesc, isiAsc, isiDesc };

// Every option, in menu order.
const QList<SortOption> &allSortOptions();
QString sortOptionLabel(SortOption option);
