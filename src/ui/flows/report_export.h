#pragma once

#include "core/project.h"
#include "core/survey_filter.h"
#include "ui/flows/project_service.h"
#include "ui/navigation/app_context.h"

#include <QCoroTask>

class QWidget;

// The ways a project's results leave the program: a CSV file, a PDF report, an Excel workbook, an SPSS file and a Word
// document. Each is
// started from the project screen's menu without waiting, so each catches and reports its own failures.
namespace ReportExport {

QCoro::Task<> exportToCSV(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project);
// The PDF report and the workbook cover the surveys that pass the filter (all of them without one), and say so.
QCoro::Task<> exportToPDF(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project,
                          SurveyFilter filter = {});
QCoro::Task<> exportToXLSX(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project,
                           SurveyFilter filter = {});
// The project's questionnaire on paper, after asking how (copies, numbers, order, paper): saved, shared or printed.
QCoro::Task<> printQuestionnaire(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project);
// The labelled SPSS data file (.sav) of the surveys that pass the filter, for SPSS, PSPP, JASP or jamovi.
QCoro::Task<> exportToSAV(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project,
                          SurveyFilter filter = {});

// The editable Word report of the surveys that pass the filter, after asking for its group breakdowns and whether to
// add the appendix of open answers.
QCoro::Task<> exportToWord(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project,
                           SurveyFilter filter = {});

} // namespace ReportExport
