#pragma once

#include "core/group_values.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The study's own tables beside projects and surveys: each project's group fields, each survey's group values,
// and the columns of the last sheet a project imported with the user's choice of which column is which.
// Files written before them get them when opened; readers treat a file without them as one without group data.
class GroupStore final
{
public:
    GroupStore() = delete;

    static void createTables(SQLite::Database &db);
    static bool hasTables(SQLite::Database &db);

    // The project's group fields in their order.
    static QStringList readFields(SQLite::Database &db, const QString &projectId);
    // Adds the fields the project does not have yet, after the ones it has.
    static void addFields(SQLite::Database &db, const QString &projectId, const QStringList &fields);

    // A survey's values, in the order of the project's fields (values of fields no longer listed come last).
    static GroupValues readSurveyValues(SQLite::Database &db, const QString &surveyId, const QString &projectId);
    // Replaces a survey's values (none: removes them) and adds their fields to the project.
    static void writeSurveyValues(SQLite::Database &db, const QString &surveyId, const QString &projectId,
                                  const GroupValues &values);

    // Bulk inserts of already encoded values through one prepared statement, inside an import's transaction.
    class Inserter
    {
    public:
        explicit Inserter(SQLite::Database &db);
        void insert(std::string_view surveyId, const std::string &encoded);

    private:
        std::string m_id;
        SQLite::Statement m_statement;
    };

    // The last imported sheet's headings, a sample value of each, and the saved choice of columns (JSON text, see
    // SheetColumns), when the project has imported one.
    struct SheetRecord
    {
        QStringList headings;
        QStringList samples;
        QString columnMap;
    };
    static std::optional<SheetRecord> readSheet(SQLite::Database &db, const QString &projectId);
    // Keeps the headings of a sheet just read (the saved choice stays).
    static void writeSheetHeadings(SQLite::Database &db, const QString &projectId, const QStringList &headings,
                                   const QStringList &samples);
    // Saves the user's choice of columns; an empty text forgets it, so the headings decide again.
    static void writeColumnMap(SQLite::Database &db, const QString &projectId, const QString &columnMap);

    // One survey of a project as a breakdown or a filter reads it.
    struct GroupRow
    {
        qint64 timeKey = 0;
        int isi = 0;
        bool local = true;
        std::string surveyId;
        std::string encoded; // the survey's values in stored form; empty when it has none
    };
    // Every survey of the project with its stored values, on a worker's connection; nothing once stillWanted
    // answers false.
    static std::optional<std::vector<GroupRow>> readGroupRows(SQLite::Database &db, const QString &projectId,
                                                              const std::function<bool()> &stillWanted);
    // The stored values of the project's surveys one survey at a time (empty for a survey without any), for as
    // long as visit answers true; nothing is kept. False when stillWanted answered false first.
    static bool forEachStoredValues(SQLite::Database &db, const QString &projectId,
                                    const std::function<bool()> &stillWanted,
                                    const std::function<bool(std::string_view encoded)> &visit);
};
