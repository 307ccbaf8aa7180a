#include "database_helper.h"

#include "storage/bulk_job.h"

#include "answer_category_store.h"
#include "comparison_read.h"
#include "core/failure.h"
#include "core/survey_filter.h"
#include "engine_failure.h"
#include "group_store.h"
#include "preferences.h"
#include "questionnaire_store.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>

#include <exception>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const char *const kCreateProjects = "CREATE TABLE projects("
                                    "id TEXT PRIMARY KEY, "
                                    "createdAt TEXT NOT NULL, "
                                    "name TEXT NOT NULL, "
                                    "csvUrl TEXT DEFAULT \"\", "
                                    "factibilityQuestion TEXT, "
                                    "viabilityQuestion TEXT, "
                                    "qualityQuestion TEXT, "
                                    "openQuestion1 TEXT, "
                                    "openQuestion2 TEXT)";

const char *const kCreateSurveys = "CREATE TABLE IF NOT EXISTS surveys("
                                   "id TEXT PRIMARY KEY, "
                                   "createdAt TEXT NOT NULL, "
                                   "projectId TEXT NOT NULL, "
                                   "question1 INTEGER CHECK(question1 BETWEEN 1 AND 3), "
                                   "question2 INTEGER CHECK(question2 BETWEEN 1 AND 3), "
                                   "question3 INTEGER CHECK(question3 BETWEEN 1 AND 6), "
                                   "isi INTEGER CHECK(isi BETWEEN 1 AND 6), "
                                   "openAnswer1 TEXT, "
                                   "openAnswer2 TEXT, "
                                   "origin TEXT DEFAULT 'local', "
                                   "FOREIGN KEY(projectId) REFERENCES projects(id) ON DELETE CASCADE)";

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// How many rows a long read goes between asking whether it is still wanted.
constexpr int kRowsBetweenChecks = 4096;

// The window's connection waits for a lock at most kWindowBusyTimeoutMs: another program may hold the file for
// ever. Our own bulk job (an import storing its rows) holds it only until its commit, which the window may wait
// for, as a worker would, rather than lose a save.
// A save typed by the user is the exception: it is queued for after the import rather than waited for (see
// DatabaseHelper::UserSave).
int g_userSaves = 0;

int windowBusyHandler(void *, int attempt)
{
    static QElapsedTimer waited;
    if (attempt == 0) {
        waited.start();
    }
    int limit = DatabaseHelper::kWindowBusyTimeoutMs;
    if (BulkJob::running() > 0) {
        limit = g_userSaves > 0 ? DatabaseHelper::kUserSaveWaitMs : DatabaseHelper::kBusyTimeoutMs;
    }
    if (waited.elapsed() >= limit) {
        return 0;
    }
    sqlite3_sleep(attempt < 10 ? 2 : 10);
    return 1;
}

} // namespace

DatabaseHelper::UserSave::UserSave()
{
    ++g_userSaves;
}

DatabaseHelper::UserSave::~UserSave()
{
    --g_userSaves;
}

DatabaseHelper &DatabaseHelper::instance()
{
    static DatabaseHelper helper;
    return helper;
}

void DatabaseHelper::setHost(StorageHost *host)
{
    m_host = host;
}

StorageHost &DatabaseHelper::host() const
{
    if (m_host == nullptr) {
        throw Failure(u"Almacenamiento no configurado"_s);
    }
    return *m_host;
}

void DatabaseHelper::initializeEngine()
{
    setLibraryFailureWording(&describeEngineFailure);
    // The engine's count of its own memory takes a lock on every allocation of every connection; nothing here
    // reads it. Refused, and harmless, once the engine has started.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (sqlite3_initialize() != SQLITE_OK || sqlite3_libversion_number() < 3026000) {
        throw Failure(u"No se pudo iniciar el motor de base de datos"_s);
    }
}

QString DatabaseHelper::dbName()
{
    return m_names.dbName(host().preferences());
}

void DatabaseHelper::adoptName(const QString &name)
{
    m_names.adopt(host().preferences(), name);
}

void DatabaseHelper::setDbNameFromImport(const QString &importedFileName)
{
    adoptName(nameForImport(importedFileName));
}

QString DatabaseHelper::exportDbName()
{
    return DatabaseNameStore::exportName(host().preferences());
}

QString DatabaseHelper::databasePath()
{
    const QString name = dbName();
    const QString folder = host().documentsFolder();
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

std::unique_ptr<SQLite::Database> DatabaseHelper::openConnection(const QString &path, int flags)
{
    setLibraryFailureWording(&describeEngineFailure);
    auto db = std::make_unique<SQLite::Database>(utf8(path), flags);
    // A file may come from anywhere (database import): never let its schema run functions or
    // write to the schema tables behind the program's back.
    sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // An import writes on its own connection; a statement of another waits for it rather than failing.
    db->setBusyTimeout(kBusyTimeoutMs);
    db->exec("PRAGMA trusted_schema=OFF");
    db->exec("PRAGMA foreign_keys=ON");
    return db;
}

void DatabaseHelper::createSchema(SQLite::Database &db, int version)
{
    db.exec(kCreateProjects);
    if (version >= 2) {
        db.exec(kCreateSurveys);
    }
}

std::unique_ptr<SQLite::Database> DatabaseHelper::openWorkerConnection(const QString &path)
{
    // The engine's own cache size: a long read reuses its pages rather than taking fresh memory for each one.
    // A bulk write makes room for its changes with ChangesHeldInMemory. Only the thread that opened it uses it,
    // so the engine's lock around every call is left out.
    return openConnection(path, SQLite::OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
}

DatabaseHelper::ChangesHeldInMemory::ChangesHeldInMemory(SQLite::Database &db)
    : m_db(db)
    , m_cacheSize(db.execAndGet("PRAGMA cache_size").getInt64())
{
    m_db.exec("PRAGMA cache_size = -" + std::to_string(kHeldKiB));
}

DatabaseHelper::ChangesHeldInMemory::~ChangesHeldInMemory()
{
    try {
        m_db.exec("PRAGMA cache_size = " + std::to_string(m_cacheSize));
    } catch (const std::exception &) {
        // The connection keeps the larger cache; nothing is lost.
    }
}

DatabaseHelper::ParentChecksOff::ParentChecksOff(SQLite::Database &db)
    : m_db(db)
{
    m_db.exec("PRAGMA foreign_keys=OFF");
}

DatabaseHelper::ParentChecksOff::~ParentChecksOff()
{
    try {
        m_db.exec("PRAGMA foreign_keys=ON");
    } catch (const std::exception &) {
        // Only a worker's own connection is used this way, and it is closed after its job.
    }
}

std::unique_ptr<SQLite::Database> DatabaseHelper::openReadConnection(const QString &path)
{
    // Each read connection serves one thread at a time, so the engine's lock around every call (a long read
    // makes millions of them) guards nothing.
    return openConnection(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
}

void DatabaseHelper::applyVersionHandling(SQLite::Database &db)
{
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    if (version == kSchemaVersion) {
        return;
    }
    if (version > kSchemaVersion) {
        // Stamping it with our version would let this program write into a layout it does not know.
        throw Failure(u"La base de datos es de una versión más nueva de Tamsel"_s);
    }
    db.exec("BEGIN EXCLUSIVE");
    try {
        if (version == 0) {
            createSchema(db, kSchemaVersion);
        } else if (version < kSchemaVersion) {
            db.exec(kCreateSurveys);
        }
        db.exec("PRAGMA user_version = 2");
        db.exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

StorageBlock DatabaseHelper::writeBlock(SQLite::Database &db)
{
    if (sqlite3_db_readonly(db.getHandle(), "main") == 1) {
        return StorageBlock::ReadOnly;
    }
    // A writable file in a read-only folder, or on a full disk, opens fine, but its first change needs a journal
    // beside it: start one and roll it back.
    try {
        db.exec("BEGIN IMMEDIATE");
        db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        db.exec("ROLLBACK");
        return StorageBlock::None;
    } catch (const SQLite::Exception &error) {
        sqlite3_exec(db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
        switch (const StorageBlock block = storageBlockOf(error)) {
        case StorageBlock::InUse: // held by another program: nothing known yet; its saves will say so
            return StorageBlock::None;
        case StorageBlock::DiskFull:
            return block;
        default:
            return StorageBlock::ReadOnly;
        }
    }
}

SQLite::Database &DatabaseHelper::database()
{
    if (m_db) {
        return *m_db;
    }
    const QString path = databasePath();
    initializeEngine();
    auto db = openConnection(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    sqlite3_busy_handler(db->getHandle(), &windowBusyHandler, nullptr);
    // Our own journal mode, whatever the file came with: in WAL mode the newest changes would sit in a file
    // beside the database, which a plain copy of it misses. Only another program holding the file, or a file
    // that cannot be written, keeps it from being set.
    try {
        db->exec("PRAGMA journal_mode=DELETE");
    } catch (const SQLite::Exception &error) {
        const int code = error.getErrorCode() & 0xff;
        if (code != SQLITE_BUSY && code != SQLITE_LOCKED && code != SQLITE_READONLY) {
            throw;
        }
    }
    applyVersionHandling(*db);
    const StorageBlock block = writeBlock(*db);
    if (block == StorageBlock::None) {
        // A project's surveys are found without reading the whole table. Not part of the version: files with
        // or without it read the same everywhere.
        db->exec(std::string("CREATE INDEX IF NOT EXISTS ") + kSurveysProjectIndex + " ON surveys(projectId)");
        // The study's own tables: a file written before them gets them now, empty.
        GroupStore::createTables(*db);
        QuestionnaireStore::createTables(*db);
        AnswerCategoryStore::createTables(*db);
        ComparisonRead::ensureIndex(*db);
    }
    m_db = std::move(db);
    m_writeBlock = block;
    return *m_db;
}

void DatabaseHelper::close()
{
    m_db.reset();
    m_writeBlock = StorageBlock::None;
}

QList<Project> DatabaseHelper::readProjects(SQLite::Database &db)
{
    SQLite::Statement query(db, RowCodec::selectSql(RowCodec::Table::Projects));
    const RowCodec::Reader row(query, RowCodec::Table::Projects);
    QList<Project> projects;
    // Sized once: grown row by row, the list of a thousand projects was copied into fresh memory again and again.
    projects.reserve(db.execAndGet("SELECT count(*) FROM projects").getInt());
    while (query.executeStep()) {
        projects.append(row.project());
    }
    return projects;
}

std::optional<Project> DatabaseHelper::readProject(SQLite::Database &db, const QString &projectId)
{
    SQLite::Statement query(db, RowCodec::selectSql(RowCodec::Table::Projects, "id = ? LIMIT 1"));
    query.bind(1, projectId.toStdString());
    const RowCodec::Reader row(query, RowCodec::Table::Projects);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return row.project();
}

namespace {

// How many surveys the project has: what a long read of its rows reserves room for, or counts up to.
qint64 projectSurveyCount(SQLite::Database &db, const QString &projectId)
{
    SQLite::Statement count(db, "SELECT count(*) FROM surveys WHERE projectId = ?");
    count.bind(1, utf8(projectId));
    return count.executeStep() ? count.getColumn(0).getInt64() : 0;
}

// expected: how many rows the list makes room for before the first (a list grown row by row copies every
// survey at each growth).
std::optional<QList<Survey>> readSurveyRecords(SQLite::Database &db, const char *condition, const QString &bound,
                                               const std::function<bool()> &stillWanted, qint64 expected = 0)
{
    SQLite::Statement query(db, RowCodec::selectSql(RowCodec::Table::Surveys, condition));
    if (condition != nullptr) {
        query.bind(1, utf8(bound));
    }
    const RowCodec::Reader row(query, RowCodec::Table::Surveys);
    QList<Survey> surveys;
    surveys.reserve(qsizetype(expected));
    int sinceCheck = 0;
    while (query.executeStep()) {
        if (stillWanted && ++sinceCheck == kRowsBetweenChecks) {
            sinceCheck = 0;
            if (!stillWanted()) {
                return std::nullopt;
            }
        }
        surveys.append(row.survey());
    }
    return surveys;
}

QList<Survey> readSurveyRecords(SQLite::Database &db, const char *condition, const QString &bound,
                                qint64 expected = 0)
{
    return *readSurveyRecords(db, condition, bound, {}, expected);
}

} // namespace

QList<Survey> DatabaseHelper::readSurveys(SQLite::Database &db)
{
    return readSurveyRecords(db, nullptr, {});
}

std::optional<SurveyRows> DatabaseHelper::readSurveyRows(SQLite::Database &db, const QString &projectId,
                                                         const std::function<bool()> &stillWanted)
{
    try {
        SurveyRows read;
        read.rows.reserve(size_t(projectSurveyCount(db, projectId)));
        SQLite::Statement query(db, "SELECT id, createdAt, isi, origin FROM surveys WHERE projectId = ?");
        query.bind(1, utf8(projectId));
        const RowCodec::Reader row(query, RowCodec::Table::Surveys);
        int sinceCheck = 0;
        while (query.executeStep()) {
            if (++sinceCheck == kRowsBetweenChecks) {
                sinceCheck = 0;
                if (!stillWanted()) {
                    return std::nullopt;
                }
            }
            const std::string_view id = row.requireUtf8(RowCodec::SId);
            const DateTime created = row.created(RowCodec::SCreatedAt);
            const int isi = row.requireInt(RowCodec::SIsi);
            const std::optional<std::string_view> origin = row.optionalUtf8(RowCodec::SOrigin);
            read.append(localTimeKey(created), id, isi, !origin || *origin == "local");
        }
        read.finish();
        return read;
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}

std::optional<QList<Survey>> DatabaseHelper::readProjectSurveys(SQLite::Database &db, const QString &projectId,
                                                               const std::function<bool()> &stillWanted)
{
    try {
        return readSurveyRecords(db, "projectId = ?", projectId, stillWanted, projectSurveyCount(db, projectId));
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}

qint64 DatabaseHelper::countSurveys(SQLite::Database &db, const QString &projectId)
{
    try {
        return projectSurveyCount(db, projectId);
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}

QList<Project> DatabaseHelper::getProjects()
{
    try {
        return readProjects(database());
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo proyectos: "_s + describeFailure(error));
    }
}

namespace {

// A write of one record through the codec: an insert, or an update that binds the id once more.
template <typename Record>
void writeRecord(SQLite::Database &db, const std::string &sql, const Record &record, bool update)
{
    RowCodec codec; // outlives the statement, whose texts it holds
    SQLite::Statement statement(db, sql);
    codec.bind(statement, record, update);
    statement.exec();
}

} // namespace

void DatabaseHelper::insertProject(const Project &project)
{
    try {
        writeRecord(database(), RowCodec::insertSql(RowCodec::Table::Projects, true), project, false);
    } catch (const std::exception &error) {
        std::throw_with_nested(Failure(u"Error insertando proyecto: "_s + describeFailure(error)));
    }
}

void DatabaseHelper::updateProject(const Project &project)
{
    try {
        writeRecord(database(), RowCodec::updateSql(RowCodec::Table::Projects), project, true);
    } catch (const std::exception &error) {
        std::throw_with_nested(Failure(u"Error actualizando proyecto: "_s + describeFailure(error)));
    }
}

void DatabaseHelper::deleteProject(const QString &projectId)
{
    SQLite::Statement statement(database(), "DELETE FROM projects WHERE id = ?");
    statement.bind(1, utf8(projectId));
    statement.exec();
}

QList<Survey> DatabaseHelper::getSurveysByProject(const QString &projectId)
{
    try {
        return readSurveyRecords(database(), "projectId = ?", projectId, projectSurveyCount(database(), projectId));
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}

namespace {

// The keys of the times the query gives, added to keys; gives how many rows it read.
qint64 readTimeKeys(SQLite::Statement &query, std::vector<qint64> &keys)
{
    const RowCodec::Reader row(query, RowCodec::Table::Surveys);
    qint64 rows = 0;
    while (query.executeStep()) {
        ++rows;
        // Whatever form an outside tool left, a time is compared as the value the program would store.
        if (const std::optional<qint64> key = row.created(RowCodec::SCreatedAt).exactKey()) {
            keys.push_back(*key);
        }
    }
    return rows;
}

} // namespace

std::vector<qint64> DatabaseHelper::surveyTimeKeys(SQLite::Database &db, const QString &projectId)
{
    try {
        const std::string project = utf8(projectId);
        const qint64 count = projectSurveyCount(db, projectId);
        std::vector<qint64> keys;
        keys.reserve(size_t(count));
        // Every survey the program stores has an index of 1 to 6, so the comparisons' index on (isi, projectId,
        // createdAt) holds all the project's times: read there, a re-import never touches the surveys' rows.
        SQLite::Statement indexed(db,
                                  "SELECT createdAt FROM surveys WHERE isi IN (1, 2, 3, 4, 5, 6) AND projectId = ?");
        indexed.bind(1, project);
        if (readTimeKeys(indexed, keys) != count) {
            // A row an outside tool left without such an index is not missed: read them all from the rows.
            keys.clear();
            SQLite::Statement all(db, "SELECT createdAt FROM surveys WHERE projectId = ?");
            all.bind(1, project);
            readTimeKeys(all, keys);
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}

Survey DatabaseHelper::getSurveyById(const QString &surveyId)
{
    const QList<Survey> found = readSurveyRecords(database(), "id = ? LIMIT 1", surveyId);
    if (found.isEmpty()) {
        throw Failure(u"Encuesta no encontrada"_s);
    }
    return found.first();
}

void DatabaseHelper::insertSurvey(const Survey &survey)
{
    try {
        writeRecord(database(), RowCodec::insertSql(RowCodec::Table::Surveys, true), survey, false);
    } catch (const std::exception &error) {
        std::throw_with_nested(Failure(u"Error insertando encuesta: "_s + describeFailure(error)));
    }
}

void DatabaseHelper::insertSurvey(const Survey &survey, const GroupValues &groups)
{
    insertSurvey(survey, groups, std::nullopt);
}

void DatabaseHelper::insertSurvey(const Survey &survey, const GroupValues &groups, std::optional<int> formNumber)
{
    try {
        runTransaction([&](SQLite::Database &db) {
            writeRecord(db, RowCodec::insertSql(RowCodec::Table::Surveys, true), survey, false);
            GroupStore::writeSurveyValues(db, survey.id, survey.projectId, groups);
            if (formNumber) {
                QuestionnaireStore::writeSurveyForm(db, survey.id, survey.projectId, *formNumber);
            }
        });
    } catch (const std::exception &error) {
        std::throw_with_nested(Failure(u"Error insertando encuesta: "_s + describeFailure(error)));
    }
}

void DatabaseHelper::updateSurvey(const Survey &survey)
{
    writeRecord(database(), RowCodec::updateSql(RowCodec::Table::Surveys), survey, true);
}

void DatabaseHelper::updateSurvey(const Survey &survey, const GroupValues &groups)
{
    runTransaction([&](SQLite::Database &db) {
        writeRecord(db, RowCodec::updateSql(RowCodec::Table::Surveys), survey, true);
        GroupStore::writeSurveyValues(db, survey.id, survey.projectId, groups);
    });
}

QStringList DatabaseHelper::getGroupFields(const QString &projectId)
{
    try {
        return GroupStore::readFields(database(), projectId);
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo los datos de grupo: "_s + describeFailure(error));
    }
}

GroupValues DatabaseHelper::getSurveyGroups(const QString &surveyId, const QString &projectId)
{
    try {
        return GroupStore::readSurveyValues(database(), surveyId, projectId);
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo los datos de grupo: "_s + describeFailure(error));
    }
}

void DatabaseHelper::deleteSurvey(const QString &surveyId)
{
    SQLite::Statement statement(database(), "DELETE FROM surveys WHERE id = ?");
    statement.bind(1, utf8(surveyId));
    statement.exec();
}

DatabaseHelper::SurveyInserter::SurveyInserter(SQLite::Database &db)
    : m_statement(db, RowCodec::insertSql(RowCodec::Table::Surveys, false))
{
}

void DatabaseHelper::SurveyInserter::insert(const Survey &survey)
{
    m_codec.bind(m_statement, survey);
    m_statement.exec();
    m_statement.reset();
}

void DatabaseHelper::SurveyInserter::insert(const RowCodec::SurveyTexts &survey)
{
    m_codec.bind(m_statement, survey);
    m_statement.exec();
    m_statement.reset();
}

void DatabaseHelper::insertSurveys(SQLite::Database &db, const QList<Survey> &surveys)
{
    SurveyInserter inserter(db);
    for (const Survey &survey : surveys) {
        inserter.insert(survey);
    }
}
