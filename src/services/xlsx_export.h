#pragma once

#include "core/breakdown.h"
#include "core/open_answers.h"
#include "core/project.h"
#include "core/survey.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

// A project's results as an Excel workbook: a "Resumen" sheet with the project, its group index and a native
// chart of the ISI categories, and an "Encuestas" sheet with one row per survey. Every text goes in as a text
// cell, never as a formula. Rows are streamed to disk as they are written, so memory stays flat however
// many surveys there are.
namespace XlsxExport {

// Called now and then with the number of surveys written; false stops the work (ReportCancelled is thrown).
using Progress = std::function<bool(qint64 done)>;

// The project's group data: a column per field on "Encuestas" (values in stored form by survey id), and a
// "Desglose" sheet with a table per breakdown.
struct WorkbookGroups
{
    QStringList fields;
    std::unordered_map<std::string, std::string> encodedById;
    QList<Breakdown> breakdowns;
    // The filter the surveys passed, said on "Resumen"; empty for every survey.
    QString filterSummary;
    // The open answers' categories: a "Respuestas abiertas" sheet, and each survey's categories on "Encuestas".
    std::optional<OpenAnswers::ProjectResults> openAnswers;
};

// Writes the workbook to path (replaced if it exists). Fails with a Spanish message.
void writeWorkbook(const QString &path, const Project &project, const QList<Survey> &surveys,
                   const Progress &progress = {}, const WorkbookGroups &groups = {});

// The workbook's bytes, written through a temporary file (the library writes only to files).
QByteArray workbookBytes(const Project &project, const QList<Survey> &surveys, const Progress &progress = {},
                         const WorkbookGroups &groups = {});

// name_id.xlsx and name_surveys.xlsx, from the project's name made safe for a file name.
QString proposedSaveName(const Project &project);
QString shareFileName(const QString &projectName);

// The longest text a cell holds; longer texts are cut there, as the spreadsheet programs would.
inline constexpr qsizetype kMaxCellText = 32767;

} // namespace XlsxExport
