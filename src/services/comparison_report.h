#pragma once

#include "core/comparison.h"
#include "services/pdf_export.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// A comparison as it leaves the program: a CSV table and a PDF report drawn by the project report's painter.
namespace ComparisonReport {

// One row per item (name, period, N, ISG, interval bounds, counts of ISI 1..6), an empty row, then one row per
// test and one per note. Cells are separated by ","; rows by CR LF, none after the last.
QString csvText(const Comparison &comparison);
// The saved CSV file: always UTF-8 with a byte-order mark, so that spreadsheets read every name as typed.
QByteArray csvFileBytes(const Comparison &comparison);

// The table, the charts two by two, the tests with their wording and the notes.
PdfExport::ReportLayout layout(const Comparison &comparison, const QImage &logo);

// comparacion_<milliseconds>.csv / .pdf
QString proposedSaveName(qint64 msSinceEpoch, const QString &extension);

} // namespace ComparisonReport
