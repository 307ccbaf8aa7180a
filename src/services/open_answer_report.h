#pragma once

#include "core/breakdown.h"
#include "core/open_answers.h"
#include "core/project.h"
#include "core/survey.h"
#include "storage/group_store.h"

#include <QList>

#include <array>

#include <string>
#include <vector>

namespace SQLite {
class Database;
}

// The open answers' results as the reports show them, computed once from the surveys a report covers.
namespace OpenAnswerReport {

// Both questions' categories among the surveys, with the project's coding read from db; for each breakdown, both
// questions' tables group by group (the surveys' values from groupRows).
OpenAnswers::ProjectResults compute(SQLite::Database &db, const Project &project, const QList<Survey> &surveys,
                                    const std::vector<GroupStore::GroupRow> &groupRows = {},
                                    const QList<Breakdown> &breakdowns = {});

// The same on a read connection of its own to the program's file (for a report's worker).
OpenAnswers::ProjectResults read(const Project &project, const QList<Survey> &surveys,
                                 const std::vector<GroupStore::GroupRow> &groupRows = {},
                                 const QList<Breakdown> &breakdowns = {});

// The project's categories of both questions, on a read connection of its own.
std::array<OpenAnswers::Coding, OpenAnswers::kQuestions> readCodings(const QString &projectId);

// Each survey's value of the field, survey by survey as the ids come ("(sin dato)" when it has none).
QList<QString> valuesOf(const QString &field, const std::vector<std::string> &surveyIds,
                        const std::vector<GroupStore::GroupRow> &groupRows);

// The wording of open question 0 or 1, or its usual title when the project has none.
QString wording(const Project &project, int question);

} // namespace OpenAnswerReport
