#pragma once

#include "core/project.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Which column of a response sheet holds which answer, by the columns' headings: what the user chose in
// "Columnas de la hoja", kept with the project.
struct ColumnChoice
{
    QString timestamp;
    // Questions 1 to 3 and the two open answers; an empty heading for an open answer means the sheet has none.
    std::array<QString, 5> answers;
    // The other columns kept as group data.
    QStringList groups;

    QString toJson() const;
    static std::optional<ColumnChoice> fromJson(const QString &json);

    friend bool operator==(const ColumnChoice &, const ColumnChoice &) = default;
};

// The columns of one sheet by position, as its rows are read.
struct SheetLayout
{
    int timestamp = 0;
    // -1: the sheet has no such column (an open answer then reads "").
    std::array<int, 5> answers {1, 2, 3, 4, 5};
    QList<int> groupColumns;
    // One unique name per group column.
    QStringList groupNames;
    // Found by the headings or a saved choice, not by today's fixed positions.
    bool byHeading = false;

    // The cells a row needs for its answers to be read.
    int requiredCells() const;
};

namespace SheetColumns {

// The layout of a sheet with these headings for the project: the saved choice when there is one (every column
// it names must be there, once); otherwise the headings that equal the project's wordings (compared trimmed,
// without regard to case, accents or a closing "?" / ":"), when the three closed questions are all named; otherwise
// the fixed positions: the time stamp, the five answers, and every further column as group data. Fails with a
// Spanish message naming the heading at fault.
SheetLayout resolve(const QStringList &headings, const Project &project, const std::optional<ColumnChoice> &saved);

// The choice a layout amounts to, as "Columnas de la hoja" starts from it.
ColumnChoice choiceOf(const SheetLayout &layout, const QStringList &headings);

// Checks a choice against the sheet's headings: each heading it names is there once, and no column is given two
// answers. Fails with a Spanish message naming the heading.
void check(const ColumnChoice &choice, const QStringList &headings);

// A column's name as a group field: its heading, or "Columna N" when it has none.
QString fieldName(const QStringList &headings, int column);

} // namespace SheetColumns
