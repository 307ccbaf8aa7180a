#pragma once

#include "core/comparison.h"
#include "core/project_results.h"
#include "core/survey.h"
#include "services/word_document.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The results section of a thesis or a paper, as an editable Word document: the project's figures as the reports
// share them (ProjectResults, Comparison), each section made by its own function into the document's blocks.
namespace WordReport {

using Progress = WordDocument::Progress;

// The project's report: title, method, results, one part per breakdown, and, when appendix is given, every
// survey's two open answers. made is the report's date.
WordDocument::Document projectDocument(const ProjectResults &results, const QList<Survey> &appendix,
                                       const QDateTime &made);
// A comparison's report: title, method, the comparison's table, its tests and their reading.
WordDocument::Document comparisonDocument(const Comparison &comparison, const QDateTime &made);

// The .docx bytes of either. Fails with a Spanish message; ReportCancelled when progress answers false.
QByteArray projectDocx(const ProjectResults &results, const QList<Survey> &appendix, const Progress &progress = {});
QByteArray comparisonDocx(const Comparison &comparison);

// The charts as pictures at print resolution (300 dpi, 16 cm wide).
WordDocument::Picture isiChartPicture(const IsiDistribution &distribution);
WordDocument::Picture breakdownChartPicture(const Breakdown &breakdown);

// name_id.docx and name_informe.docx, from the project's name made safe for a file name.
QString proposedSaveName(const Project &project);
QString shareFileName(const QString &projectName);

} // namespace WordReport
