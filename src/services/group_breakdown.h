#pragma once

#include "core/breakdown.h"
#include "core/survey_filter.h"
#include "storage/group_store.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A project's group data as the breakdown, the filter and the reports read it.
namespace GroupBreakdown {

struct ProjectGroups
{
    QList<GroupFieldInfo> fields;
    std::vector<GroupStore::GroupRow> rows;

    // The fields a breakdown can be made by (not free text).
    QStringList breakdownFields() const;
    // For a writer's group columns: the fields' names, and each survey's stored values by survey id, moved out of
    // the rows (their ids and values are empty afterwards).
    void takeColumns(QStringList &fieldNames, std::unordered_map<std::string, std::string> &encodedById);
};

// Reads every survey of the project with its group values, and what each field holds; nothing once stillWanted
// answers false.
std::optional<ProjectGroups> read(SQLite::Database &db, const QString &projectId,
                                  const std::function<bool()> &stillWanted = {});

// The same read on a worker with its own connection to the program's file: the window never waits for it. Nothing
// once stale() answers true; fails with the database's message.
QCoro::Task<std::optional<ProjectGroups>> readInBackground(QString projectId, std::function<bool()> stale);
// Only what each field holds, as the same read finds it: the surveys' values are looked through one at a time,
// nothing kept, and no further than needed (once every field is found to be free text, the rest cannot change it).
QCoro::Task<std::optional<QList<GroupFieldInfo>>> readFieldsInBackground(QString projectId,
                                                                        std::function<bool()> stale);

// What each field holds among the rows, fields in the given order (values of fields not given are not looked at).
QList<GroupFieldInfo> describeFields(const QStringList &fieldNames, const std::vector<GroupStore::GroupRow> &rows);

// Whether the survey passes the filter, group conditions included.
bool passes(const SurveyFilter &filter, const GroupStore::GroupRow &row);

// The project's results by the field's values, among the surveys that pass the filter. Groups in the order of
// the field's values; "(sin dato)" last.
Breakdown compute(const QString &field, const std::vector<GroupStore::GroupRow> &rows, const SurveyFilter &filter = {});

// The ids of the surveys whose group values pass the filter's group conditions.
std::unordered_set<std::string> matchingIds(const SurveyFilter &filter, const std::vector<GroupStore::GroupRow> &rows);

// Values in the order the breakdown and the choices show them: as a person sorts them (numbers by value,
// without regard to case or accents), "(sin dato)" last.
void sortValues(QStringList &values);

} // namespace GroupBreakdown
