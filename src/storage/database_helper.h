#pragma once

#include "core/group_values.h"
#include "core/project.h"
#include "core/survey.h"
#include "core/survey_rows.h"
#include "database_name_store.h"
#include "engine_failure.h"
#include "row_codec.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class StorageHost;

// Owner of the one database file and the window thread's connection to it, for the whole process.
// Calls are synchronous: a local SQLite file answers fast enough for the UI thread. Bulk work (an import)
// runs on a worker with a connection of its own (openWorkerConnection), one job at a time (BulkJob).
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
    // A user's save on the window's connection while our own import stores its rows: the window is never held
    // for more than a tenth of a second (the last of the engine's sleeps included); the save is queued instead.
    static constexpr int kUserSaveWaitMs = 70;

    // While it lives, a change made on the window's thread is a user's save: see kUserSaveWaitMs.
    class UserSave
    {
    public:
        UserSave();
        ~UserSave();
        Q_DISABLE_COPY_MOVE(UserSave)
    };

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
    // Why the open file could not be written when it was opened (a read-only file or folder, a full disk), as
    // the engine answered a trial change then; None when it could, or when another program held it.
    StorageBlock writeBlockAtOpening() const { return m_writeBlock; }
    // True when the open file cannot be written (a read-only file or folder): every change will fail.
    bool isReadOnly() const { return m_writeBlock == StorageBlock::ReadOnly; }
    // Forgets the remembered name, so the next dbName reads the preferences again.
    void forgetName() { m_names.forget(); }

    static QString nameForImport(const QString &importedFileName) { return DatabaseNameStore::nameForImport(importedFileName); }
    void adoptName(const QString &name);
    void setDbNameFromImport(const QString &importedFileName);
    QString exportDbName();

    QList<Project> getProjects();
    void insertProject(const Project &project);
    void updateProject(const Project &project);
    // Deletes the project's row; the engine's cascade takes its surveys with it.
    void deleteProject(const QString &projectId);
    QList<Survey> getSurveysByProject(const QString &projectId);
    Survey getSurveyById(const QString &surveyId);
    void insertSurvey(const Survey &survey);
    // The survey and its group values in one transaction.
    void insertSurvey(const Survey &survey, const GroupValues &groups);
    // The same, typed from the paper form of that number (nothing: not from a numbered form).
    void insertSurvey(const Survey &survey, const GroupValues &groups, std::optional<int> formNumber);
    void updateSurvey(const Survey &survey);
    void updateSurvey(const Survey &survey, const GroupValues &groups);
    // The project's group fields in their order, and a survey's values of them.
    QStringList getGroupFields(const QString &projectId);
    GroupValues getSurveyGroups(const QString &surveyId, const QString &projectId);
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

    // Plain inserts of surveys, one after another through one prepared statement; meant for use inside a
    // transaction.
    class SurveyInserter
    {
    public:
        explicit SurveyInserter(SQLite::Database &db);
        void insert(const Survey &survey);
        void insert(const RowCodec::SurveyTexts &survey);

    private:
        // Declared first: the texts it binds without copying outlive the statement.
        RowCodec m_codec;
        SQLite::Statement m_statement;
    };
    static void insertSurveys(SQLite::Database &db, const QList<Survey> &surveys);

    // Every row of a table, read as records: what a file must pass before the program adopts it.
    static QList<Project> readProjects(SQLite::Database &db);
    static std::optional<Project> readProject(SQLite::Database &db, const QString &projectId);
    static QList<Survey> readSurveys(SQLite::Database &db);
    // A project's surveys as its list shows them, with their statistics, in one pass. stillWanted is asked now
    // and then; when it answers false the read stops and gives nothing.
    static std::optional<SurveyRows> readSurveyRows(SQLite::Database &db, const QString &projectId,
                                                    const std::function<bool()> &stillWanted);
    // A project's surveys as records, as getSurveysByProject reads them, for a connection of a worker. stillWanted
    // is asked now and then; when it answers false the read stops and gives nothing.
    static std::optional<QList<Survey>> readProjectSurveys(SQLite::Database &db, const QString &projectId,
                                                           const std::function<bool()> &stillWanted);
    static qint64 countSurveys(SQLite::Database &db, const QString &projectId);
    // The stored creation times of a project's surveys as sorted keys (DateTime::exactKey), what an import
    // compares: equal keys are equal stored texts. Read from an index, not from the surveys' rows.
    static std::vector<qint64> surveyTimeKeys(SQLite::Database &db, const QString &projectId);

    // Opens a file the way the program opens its own (defensive flags, foreign keys on).
    static std::unique_ptr<SQLite::Database> openConnection(const QString &path, int flags);
    // A second connection to the program's file, for bulk writes on a worker thread (the file must already
    // have been opened by database(), so its tables are there).
    static std::unique_ptr<SQLite::Database> openWorkerConnection(const QString &path);
    // While it lives, a connection's transaction keeps its changed pages in memory (up to 64 MiB, the changes of
    // about 150,000 surveys) rather than spilling them to the file before the commit: spilling takes the
    // exclusive lock, which keeps other connections from reading until the commit. Larger changes (a study of a
    // million responses) do spill, so that an import's memory stays bounded whatever its size. Made before the
    // transaction starts; the cache is given back to its former size when it goes, after the commit.
    class ChangesHeldInMemory
    {
    public:
        static constexpr int kHeldKiB = 64 * 1024;
        explicit ChangesHeldInMemory(SQLite::Database &db);
        ~ChangesHeldInMemory();
        Q_DISABLE_COPY_MOVE(ChangesHeldInMemory)

    private:
        SQLite::Database &m_db;
        qint64 m_cacheSize;
    };
    // While it lives, the connection's writes skip the engine's look-up of each new row's project and survey: for
    // an import that has checked them itself, inside a transaction that holds the file for writing, so that they
    // cannot go meanwhile. Made before the transaction starts; checking is back on when it goes, after the commit.
    class ParentChecksOff
    {
    public:
        explicit ParentChecksOff(SQLite::Database &db);
        ~ParentChecksOff();
        Q_DISABLE_COPY_MOVE(ParentChecksOff)

    private:
        SQLite::Database &m_db;
    };
    // The same for reads on a worker thread: no large cache, so nothing is held after the read.
    static std::unique_ptr<SQLite::Database> openReadConnection(const QString &path);
    // The tables of a schema version as this program creates them (1: projects only).
    static void createSchema(SQLite::Database &db, int version);

private:
    DatabaseHelper() = default;
    ~DatabaseHelper() = default;

    static void applyVersionHandling(SQLite::Database &db);
    static StorageBlock writeBlock(SQLite::Database &db);

    StorageHost *m_host = nullptr;
    DatabaseNameStore m_names;
    std::unique_ptr<SQLite::Database> m_db;
    StorageBlock m_writeBlock = StorageBlock::None;
};
