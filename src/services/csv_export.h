#pragma once

#include "core/survey.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The CSV text of a project's surveys and the two byte forms it leaves the program in.
namespace CsvExport {

// Called now and then with the number of surveys written; false stops the work (ReportCancelled is thrown).
using Progress = std::function<bool(qint64 done)>;

// Heading row, then one row per survey in the given order; "," between cells, CR LF between rows and none
// after the last; a cell is quoted only when it holds a comma, a quote, CR or LF.
QString buildCsvText(const QList<Survey> &surveys, const Progress &progress = {});

// The saved file: one byte per character (ISO-8859-1) when every character fits, else UTF-8 with a
// byte-order mark so that nothing is lost and spreadsheets still read it.
QByteArray savedFileBytes(const QString &text);
// The shared file: UTF-8 without a byte-order mark.
QByteArray sharedFileBytes(const QString &text);

// name_<milliseconds>.csv and name_surveys.csv, from the project's name made safe for a file name.
QString proposedSaveName(const QString &projectName, qint64 msSinceEpoch);
QString shareFileName(const QString &projectName);

} // namespace CsvExport
