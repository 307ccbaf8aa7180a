#pragma once

#include <QString>
#include <QtGlobal>

// What an import did with the rows after the headings.
struct ImportSummary
{
    qint64 dataRows = 0;   // rows that hold anything
    qint64 added = 0;      // stored as new surveys
    qint64 known = 0;      // time stamps the project already held
    qint64 unreadable = 0; // skipped: a time stamp, an answer or a column that could not be read
    // The first skipped row, numbered as a spreadsheet shows it (the headings are row 1), and why.
    qint64 firstUnreadableRow = 0;
    QString firstUnreadableReason;
};
