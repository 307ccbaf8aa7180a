#pragma once

#include "core/breakdown.h"
#include "core/isi_distribution.h"
#include "core/open_answers.h"
#include "core/project.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class Survey;

// A project's results as its reports say them: computed once from the surveys a report covers, then rendered as
// they are by each writer (the PDF report, the Word document). No writer computes a figure of its own.
struct ProjectResults
{
    Project project;
    IsiDistribution distribution;
    // The local days of the earliest and the latest survey; nothing without surveys.
    std::optional<QDate> firstDay;
    std::optional<QDate> lastDay;
    QList<Breakdown> breakdowns;
    // The filter the surveys passed; empty for every survey.
    QString filterSummary;
    // The open answers' categories among the surveys (by group for the breakdowns), when the report shows them.
    OpenAnswers::ProjectResults openAnswers;

    static ProjectResults compute(Project project, const QList<Survey> &surveys, QList<Breakdown> breakdowns = {},
                                  QString filterSummary = {});
};
