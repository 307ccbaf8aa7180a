#pragma once

#include "core/project.h"
#include "core/survey.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

class StorageHost;

// Owner of the one database file and the window thread's connection to it, for the whole process.
// Calls are synchronous: a local SQLite file answers fast enough for the UI thread. Bulk work (an import)
// runs on a worker with a connection of its own (openWorkerConnection), one job at a time (bulkJobs).
class DatabaseHelper final
{
public:
    static constexpr int kSchemaVersion = 2;
    // The index on surveys(projectId) made when a file is opened.
    static constexpr const char *kSurveysProjectIndex = "surveys_projectId";
    // How long a worker's statement waits for another connection's write to end.
    static constexpr int kBusyTimeoutMs = 10000;
    // The window's connection gives up sooner: a locked file must not freeze the window for more than half a
    // second, the engine's sleeps between tries included.
    static constexpr int kWindowBusyTimeoutMs = 400;

    static DatabaseHelper &instance();
    Q_DISABLE_COPY_MOVE(DatabaseHelper)

    // Where the documents folder and the preferences come from; set once at start-up (tests set a fake).
    void setHost(StorageHost *host);
    StorageHost &host() const;

    // Loads the SQL engine and proves it usable; harmless to repeat.
    static void initializeEngine();

    QString dbName();
    QString databasePath();
    SQLite::Database &database();
    void close();
    // True when the open file cannot be written (a read-only file or folder): every change will fail.
    bool isReadOnly() const { return m_readOnly; }
    // Forgets the remembered name, so the next dbName reads the preferences again.
    void forgetName() { m_name.reset(); }

    // The name under which an imported file is kept: its creation date when its name has one, else today,
    // a fresh code and today. Writes nothing.
    static QString nameForImport(const QString &importedFileName);
    // Stores a name and its creation date in the preferences and makes it the remembered name.
    void adoptName(const QString &name);
    void setDbNameFromImport(const QString &importedFileName);
    // A fresh name to suggest for an export; writes "db_creation_date" only when it is missing.
    QString exportDbName();

    QList<Project> getProjects();
    void insertProject(const Project &project);
    void updateProject(const Project &project);
    QList<Survey> getSurveysByProject(const QString &projectId);
    Survey getSurveyById(const QString &surveyId);
    // The stored creation times of a project's surveys (what an import compares): equal values here are
    // equal stored texts.
    QSet<DateTime> getSurveyTimesByProject(const QString &projectId);
    static QSet<DateTime> surveyTimesByProject(SQLite::Database &db, const QString &projectId);
    void insertSurvey(const Survey &survey);
    void updateSurvey(const Survey &survey);
    void deleteSurvey(const QString &surveyId);

    // Runs the action inside one transaction: committed when it returns, rolled back when it throws.
    template <typename Action>
    auto runTransaction(Action &&action)
    {
        SQLite::Database &db = database();
        SQLite::Transaction transaction(db);
        if constexpr (std::is_void_v<std::invoke_result_t<Action, SQLite::Database &>>) {
            action(db);
            transaction.commit();
        } else {
            auto result = action(db);
            transaction.commit();
            return result;
        }
    }

    // Plain inserts of many surveys with one prepared statement; meant for use inside runTransaction.
    static void insertSurveys(SQLite::Database &db, const QList<Survey> &surveys);

    // Opens a file the way the program opens its own (defensive flags, foreign keys on).
    static std::unique_ptr<SQLite::Database> openConnection(const QString &path, int flags);
    // Held by bulk work on a worker thread (an import's store, a read of every survey) for its whole run:
    // one bulk job at a time, so two imports of one project can never both store a response.
    static QMutex &bulkJobs();
    // A second connection to the program's file, for bulk work on a worker thread (the file must already
    // have been opened by database(), so its tables are there).
    static std::unique_ptr<SQLite::Database> openWorkerConnection(const QString &path);
    // Every row of a statement over projects or surveys, read as records (the map readers' checks).
    static QList<Project> readProjects(SQLite::Database &db, const char *sql);
    static QList<Survey> readSurveys(SQLite::Database &db, const char *sql,
                                     const std::optional<QString> &bound = std::nullopt);
    // The tables of a schema version as this program creates them (1: projects only).
    static void createSchema(SQLite::Database &db, int version);

private:
    DatabaseHelper() = default;
    ~DatabaseHelper() = default;

    static void applyVersionHandling(SQLite::Database &db);
    static bool canWrite(SQLite::Database &db);

    StorageHost *m_host = nullptr;
    std::optional<QString> m_name;
    std::unique_ptr<SQLite::Database> m_db;
    bool m_readOnly = false;
};
