#include "database_helper.h"

#include "comparison_read.h"
#include "core/failure.h"
#include "database_names.h"
#include "engine_failure.h"
#include "preferences.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>

#include <exception>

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

void bindValue(SQLite::Statement &statement, int index, const QVariant &value)
{
    if (value.isNull()) {
        statement.bind(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
        break;
    case QMetaType::Double:
        statement.bind(index, value.toDouble());
        break;
    default:
        statement.bind(index, utf8(value.toString()));
        break;
    }
}

void bindMap(SQLite::Statement &statement, const QStringList &keys, const QVariantMap &map)
{
    int index = 1;
    for (const QString &key : keys) {
        bindValue(statement, index++, map.value(key));
    }
}

QString insertSql(const QString &table, const QStringList &keys, bool replace)
{
    QStringList marks;
    marks.fill(u"?"_s, keys.size());
    return (replace ? u"INSERT OR REPLACE INTO "_s : u"INSERT INTO "_s) + table + u" ("_s + keys.join(u", "_s)
        + u") VALUES ("_s + marks.join(u", "_s) + u')';
}

QString updateSql(const QString &table, const QStringList &keys)
{
    QStringList sets;
    for (const QString &key : keys) {
        sets << key + u" = ?"_s;
    }
    return u"UPDATE "_s + table + u" SET "_s + sets.join(u", "_s) + u" WHERE id = ?"_s;
}

// Runs a write of one record's map; the map's id is bound once more for "WHERE id = ?" on updates.
void writeRecord(SQLite::Database &db, const QString &sql, const QStringList &keys, const QVariantMap &map,
                 bool bindIdAgain)
{
    SQLite::Statement statement(db, utf8(sql));
    bindMap(statement, keys, map);
    if (bindIdAgain) {
        bindValue(statement, int(keys.size()) + 1, map.value(u"id"_s));
    }
    statement.exec();
}

// A prepared statement on the engine's own interface, for the loops over many rows. Failures are the
// engine's exceptions, as everywhere else.
class Query
{
public:
    Query(SQLite::Database &db, const char *sql)
        : m_db(db.getHandle())
    {
        if (const int rc = sqlite3_prepare_v2(m_db, sql, -1, &m_statement, nullptr); rc != SQLITE_OK) {
            throw SQLite::Exception(m_db, rc);
        }
    }
    ~Query() { sqlite3_finalize(m_statement); }
    Q_DISABLE_COPY_MOVE(Query)

    bool step()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            throw SQLite::Exception(m_db, rc);
        }
        return false;
    }
    void reset() { sqlite3_reset(m_statement); }
    sqlite3_stmt *get() const { return m_statement; }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

// Reads rows straight from a statement's columns into records, with the same checks and messages as the
// records' map readers (Project::fromMap, Survey::fromMap), without a map per row.
class ColumnReader
{
public:
    ColumnReader(const Query &query, const QStringList &keys)
        : m_statement(query.get())
    {
        const int count = sqlite3_column_count(m_statement);
        for (const QString &key : keys) {
            int found = -1;
            for (int i = 0; i < count && found < 0; ++i) {
                if (QLatin1StringView(sqlite3_column_name(m_statement, i)) == key) {
                    found = i;
                }
            }
            m_columns.append(found);
        }
    }

    bool present(int key) const { return m_columns[key] >= 0; }
    int type(int key) const { return present(key) ? sqlite3_column_type(m_statement, m_columns[key]) : SQLITE_NULL; }

    QString text(int key) const
    {
        const int column = m_columns[key];
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
    }

    qint64 integer(int key) const { return sqlite3_column_int64(m_statement, m_columns[key]); }

private:
    sqlite3_stmt *m_statement;
    QList<int> m_columns;
};

[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    throw Failure(u"Tipo incorrecto para "_s + key + u". Se esperaba "_s + QLatin1StringView(expected));
}

DateTime readCreated(const QString &text)
{
    const std::optional<DateTime> created = DateTime::parseIso(text);
    if (!created) {
        throw Failure(u"Fecha no válida: "_s + quotedInMessage(text));
    }
    return *created;
}

Project readProject(const ColumnReader &row)
{
    const QStringList &keys = Project::keys();
    for (int k = 0; k < keys.size(); ++k) {
        if (!row.present(k)) {
            throw Failure(u"Campo faltante: "_s + keys[k]);
        }
        if (row.type(k) != SQLITE_TEXT) {
            wrongType(keys[k], "String");
        }
    }
    Project p;
    p.createdAt = readCreated(row.text(1));
    p.id = row.text(0);
    p.name = row.text(2);
    p.csvUrl = row.text(3);
    p.factibilityQuestion = row.text(4);
    p.viabilityQuestion = row.text(5);
    p.qualityQuestion = row.text(6);
    p.openQuestion1 = row.text(7);
    p.openQuestion2 = row.text(8);
    return p;
}

// Column positions of Survey::keys().
enum SurveyKey { SId, SCreatedAt, SProjectId, SQuestion1, SQuestion2, SQuestion3, SIsi, SOpen1, SOpen2, SOrigin };

Survey readSurvey(const ColumnReader &row)
{
    const QStringList &keys = Survey::keys();
    const auto requireText = [&](int k) {
        if (row.type(k) != SQLITE_TEXT) {
            wrongType(keys[k], "String");
        }
        return row.text(k);
    };
    const auto requireInt = [&](int k) {
        if (row.type(k) != SQLITE_INTEGER) {
            wrongType(keys[k], "int");
        }
        return int(row.integer(k));
    };
    const auto optionalText = [&](int k) -> std::optional<QString> {
        switch (row.type(k)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_TEXT:
            return row.text(k);
        default:
            wrongType(keys[k], "String");
        }
    };
    Survey s;
    s.createdAt = readCreated(requireText(SCreatedAt));
    s.id = requireText(SId);
    s.projectId = requireText(SProjectId);
    s.question1 = requireInt(SQuestion1);
    s.question2 = requireInt(SQuestion2);
    s.question3 = requireInt(SQuestion3);
    s.isi = requireInt(SIsi);
    s.openAnswer1 = optionalText(SOpen1);
    s.openAnswer2 = optionalText(SOpen2);
    s.origin = optionalText(SOrigin).value_or(u"local"_s);
    return s;
}

void bindText(sqlite3_stmt *statement, int index, const QByteArray &utf8)
{
    // The bytes outlive the step that uses them: no copy by the engine.
    if (const int rc = sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        rc != SQLITE_OK) {
        throw SQLite::Exception(sqlite3_db_handle(statement), rc);
    }
}

// The window's connection waits for a lock at most kWindowBusyTimeoutMs: another program may hold the file for
// ever. Our own bulk job (an import storing its rows) holds it only until its commit, which the window may wait
// for, as a worker would, rather than lose a save.
int windowBusyHandler(void *, int attempt)
{
    static QElapsedTimer waited;
    if (attempt == 0) {
        waited.start();
    }
    const bool ownJob = !DatabaseHelper::bulkJobs().tryLock();
    if (!ownJob) {
        DatabaseHelper::bulkJobs().unlock();
    }
    if (waited.elapsed() >= (ownJob ? DatabaseHelper::kBusyTimeoutMs : DatabaseHelper::kWindowBusyTimeoutMs)) {
        return 0;
    }
    sqlite3_sleep(attempt < 10 ? 2 : 10);
    return 1;
}

} // namespace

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
    if (sqlite3_initialize() != SQLITE_OK || sqlite3_libversion_number() < 3026000) {
        throw Failure(u"No se pudo iniciar el motor de base de datos"_s);
    }
}

QString DatabaseHelper::dbName()
{
    if (m_name) {
        return *m_name;
    }
    Preferences &prefs = host().preferences();
    const std::optional<QString> stored = prefs.getString(u"db_name"_s);
    const std::optional<QString> created = prefs.getString(u"db_creation_date"_s);
    if (stored && created) {
        m_name = *stored;
        return *m_name;
    }
    const QString today = DatabaseNames::todayDigits();
    const QString name = DatabaseNames::compose(today, DatabaseNames::freshCode(), today);
    prefs.setString(u"db_name"_s, name);
    prefs.setString(u"db_creation_date"_s, today);
    m_name = name;
    return name;
}

QString DatabaseHelper::nameForImport(const QString &importedFileName)
{
    QString created = DatabaseNames::creationDateFromName(importedFileName);
    const QString today = DatabaseNames::todayDigits();
    if (created.isEmpty()) {
        created = today;
    }
    return DatabaseNames::compose(created, DatabaseNames::freshCode(), today);
}

void DatabaseHelper::adoptName(const QString &name)
{
    Preferences &prefs = host().preferences();
    prefs.setString(u"db_name"_s, name);
    prefs.setString(u"db_creation_date"_s, DatabaseNames::creationDateFromName(name));
    m_name = name;
}

void DatabaseHelper::setDbNameFromImport(const QString &importedFileName)
{
    adoptName(nameForImport(importedFileName));
}

QString DatabaseHelper::exportDbName()
{
    Preferences &prefs = host().preferences();
    std::optional<QString> created = prefs.getString(u"db_creation_date"_s);
    if (!created) {
        created = DatabaseNames::todayDigits();
        prefs.setString(u"db_creation_date"_s, *created);
    }
    return DatabaseNames::compose(*created, DatabaseNames::freshCode(), DatabaseNames::todayDigits());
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

QMutex &DatabaseHelper::bulkJobs()
{
    static QMutex lock;
    return lock;
}

std::unique_ptr<SQLite::Database> DatabaseHelper::openWorkerConnection(const QString &path)
{
    auto db = openConnection(path, SQLite::OPEN_READWRITE);
    // Enough cache that a large transaction never spills to the file early: spilling takes the exclusive
    // lock, which would keep the window's connection from reading until the commit.
    db->exec("PRAGMA cache_size = -262144");
    return db;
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

bool DatabaseHelper::canWrite(SQLite::Database &db)
{
    if (sqlite3_db_readonly(db.getHandle(), "main") == 1) {
        return false;
    }
    // A writable file in a read-only folder opens fine, but its first change needs a journal beside it:
    // start one and roll it back.
    try {
        db.exec("BEGIN IMMEDIATE");
        db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        db.exec("ROLLBACK");
        return true;
    } catch (const SQLite::Exception &error) {
        sqlite3_exec(db.getHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
        // Held by another program: nothing known yet; its saves will say so.
        const int code = error.getErrorCode() & 0xff;
        return code == SQLITE_BUSY || code == SQLITE_LOCKED;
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
    const bool readOnly = !canWrite(*db);
    if (!readOnly) {
        // A project's surveys are found without reading the whole table. Not part of the version: files with
        // or without it read the same everywhere.
        db->exec(std::string("CREATE INDEX IF NOT EXISTS ") + kSurveysProjectIndex + " ON surveys(projectId)");
        ComparisonRead::ensureIndex(*db);
    }
    m_db = std::move(db);
    m_readOnly = readOnly;
    return *m_db;
}

void DatabaseHelper::close()
{
    m_db.reset();
    m_readOnly = false;
}

QList<Project> DatabaseHelper::readProjects(SQLite::Database &db, const char *sql)
{
    Query query(db, sql);
    const ColumnReader row(query, Project::keys());
    QList<Project> projects;
    while (query.step()) {
        projects.append(readProject(row));
    }
    return projects;
}

QList<Survey> DatabaseHelper::readSurveys(SQLite::Database &db, const char *sql, const std::optional<QString> &bound)
{
    Query query(db, sql);
    const QByteArray value = bound ? bound->toUtf8() : QByteArray();
    if (bound) {
        bindText(query.get(), 1, value);
    }
    const ColumnReader row(query, Survey::keys());
    QList<Survey> surveys;
    while (query.step()) {
        surveys.append(readSurvey(row));
    }
    return surveys;
}

QList<Project> DatabaseHelper::getProjects()
{
    try {
        return readProjects(database(), "SELECT * FROM projects");
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo proyectos: "_s + describeFailure(error));
    }
}

void DatabaseHelper::insertProject(const Project &project)
{
    try {
        writeRecord(database(), insertSql(u"projects"_s, Project::keys(), true), Project::keys(), project.toMap(),
                    false);
    } catch (const std::exception &error) {
        std::throw_with_nested(Failure(u"Error insertando proyecto: "_s + describeFailure(error)));
    }
}

void DatabaseHelper::updateProject(const Project &project)
{
    try {
        writeRecord(database(), updateSql(u"projects"_s, Project::keys()), Project::keys(), project.toMap(), true);
    } catch (const std::exception &error) {
        std::throw_with_nested(Failure(u"Error actualizando proyecto: "_s + describeFailure(error)));
    }
}

QList<Survey> DatabaseHelper::getSurveysByProject(const QString &projectId)
{
    try {
        return readSurveys(database(), "SELECT * FROM surveys WHERE projectId = ?", projectId);
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}

QSet<DateTime> DatabaseHelper::getSurveyTimesByProject(const QString &projectId)
{
    return surveyTimesByProject(database(), projectId);
}

QSet<DateTime> DatabaseHelper::surveyTimesByProject(SQLite::Database &db, const QString &projectId)
{
    try {
        QSet<DateTime> times;
        {
            Query count(db, "SELECT count(*) FROM surveys WHERE projectId = ?");
            const QByteArray id = projectId.toUtf8();
            bindText(count.get(), 1, id);
            if (count.step()) {
                times.reserve(qsizetype(sqlite3_column_int64(count.get(), 0)));
            }
        }
        Query query(db, "SELECT createdAt FROM surveys WHERE projectId = ?");
        const QByteArray id = projectId.toUtf8();
        bindText(query.get(), 1, id);
        while (query.step()) {
            const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(query.get(), 0));
            const QString text = QString::fromUtf8(data, sqlite3_column_bytes(query.get(), 0));
            // Whatever form an outside tool left, a time is compared as the value the program would store.
            const std::optional<DateTime> parsed = DateTime::parseIso(text);
            if (!parsed) {
                throw Failure(u"Fecha no válida: "_s + quotedInMessage(text));
            }
            times.insert(*parsed);
        }
        return times;
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}

Survey DatabaseHelper::getSurveyById(const QString &surveyId)
{
    const QList<Survey> found = readSurveys(database(), "SELECT * FROM surveys WHERE id = ? LIMIT 1", surveyId);
    if (found.isEmpty()) {
        throw Failure(u"Encuesta no encontrada"_s);
    }
    return found.first();
}

void DatabaseHelper::insertSurvey(const Survey &survey)
{
    try {
        writeRecord(database(), insertSql(u"surveys"_s, Survey::keys(), true), Survey::keys(), survey.toMap(), false);
    } catch (const std::exception &error) {
        std::throw_with_nested(Failure(u"Error insertando encuesta: "_s + describeFailure(error)));
    }
}

void DatabaseHelper::updateSurvey(const Survey &survey)
{
    writeRecord(database(), updateSql(u"surveys"_s, Survey::keys()), Survey::keys(), survey.toMap(), true);
}

void DatabaseHelper::deleteSurvey(const QString &surveyId)
{
    SQLite::Statement statement(database(), "DELETE FROM surveys WHERE id = ?");
    statement.bind(1, utf8(surveyId));
    statement.exec();
}

void DatabaseHelper::insertSurveys(SQLite::Database &db, const QList<Survey> &surveys)
{
    Query statement(db, utf8(insertSql(u"surveys"_s, Survey::keys(), false)).c_str());
    sqlite3_stmt *const raw = statement.get();
    // Bound by position in the order of Survey::keys(), each text converted once.
    QByteArray projectId;
    QString boundProject;
    for (const Survey &survey : surveys) {
        const QByteArray id = survey.id.toUtf8();
        const QByteArray created = survey.createdAt.toIsoString().toUtf8();
        if (projectId.isNull() || survey.projectId != boundProject) {
            boundProject = survey.projectId;
            projectId = boundProject.toUtf8();
        }
        const QByteArray open1 = survey.openAnswer1 ? survey.openAnswer1->toUtf8() : QByteArray();
        const QByteArray open2 = survey.openAnswer2 ? survey.openAnswer2->toUtf8() : QByteArray();
        const QByteArray origin = survey.origin.toUtf8();
        bindText(raw, 1, id);
        bindText(raw, 2, created);
        bindText(raw, 3, projectId);
        sqlite3_bind_int64(raw, 4, survey.question1);
        sqlite3_bind_int64(raw, 5, survey.question2);
        sqlite3_bind_int64(raw, 6, survey.question3);
        sqlite3_bind_int64(raw, 7, survey.isi);
        survey.openAnswer1 ? bindText(raw, 8, open1) : void(sqlite3_bind_null(raw, 8));
        survey.openAnswer2 ? bindText(raw, 9, open2) : void(sqlite3_bind_null(raw, 9));
        bindText(raw, 10, origin);
        statement.step();
        statement.reset();
    }
}
