#include "database_helper.h"

#include "core/failure.h"
#include "database_names.h"
#include "engine_failure.h"
#include "preferences.h"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDir>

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

SQLite::Database &DatabaseHelper::database()
{
    if (m_db) {
        return *m_db;
    }
    const QString path = databasePath();
    initializeEngine();
    auto db = openConnection(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    applyVersionHandling(*db);
    m_db = std::move(db);
    return *m_db;
}

void DatabaseHelper::close()
{
    m_db.reset();
}

QVariantMap DatabaseHelper::readRow(SQLite::Statement &statement)
{
    QVariantMap row;
    const int columns = statement.getColumnCount();
    for (int i = 0; i < columns; ++i) {
        const SQLite::Column column = statement.getColumn(i);
        QVariant value;
        if (column.isInteger()) {
            value = QVariant::fromValue<qint64>(column.getInt64());
        } else if (column.isFloat()) {
            value = column.getDouble();
        } else if (column.isText()) {
            value = QString::fromUtf8(column.getText(), column.getBytes());
        } else if (column.isBlob()) {
            value = QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
        }
        row.insert(QString::fromUtf8(statement.getColumnName(i)), value);
    }
    return row;
}

QList<QVariantMap> DatabaseHelper::readRows(SQLite::Statement &statement)
{
    QList<QVariantMap> rows;
    while (statement.executeStep()) {
        rows.append(readRow(statement));
    }
    return rows;
}

QList<Project> DatabaseHelper::getProjects()
{
    try {
        SQLite::Statement query(database(), "SELECT * FROM projects");
        QList<Project> projects;
        for (const QVariantMap &row : readRows(query)) {
            projects.append(Project::fromMap(row));
        }
        return projects;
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
        throw Failure(u"Error insertando proyecto: "_s + describeFailure(error));
    }
}

void DatabaseHelper::updateProject(const Project &project)
{
    try {
        writeRecord(database(), updateSql(u"projects"_s, Project::keys()), Project::keys(), project.toMap(), true);
    } catch (const std::exception &error) {
        throw Failure(u"Error actualizando proyecto: "_s + describeFailure(error));
    }
}

QList<Survey> DatabaseHelper::getSurveysByProject(const QString &projectId)
{
    try {
        SQLite::Statement query(database(), "SELECT * FROM surveys WHERE projectId = ?");
        query.bind(1, utf8(projectId));
        QList<Survey> surveys;
        for (const QVariantMap &row : readRows(query)) {
            surveys.append(Survey::fromMap(row));
        }
        return surveys;
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}

QSet<QString> DatabaseHelper::getSurveyTimesByProject(const QString &projectId)
{
    try {
        SQLite::Statement query(database(), "SELECT createdAt FROM surveys WHERE projectId = ?");
        query.bind(1, utf8(projectId));
        QSet<QString> times;
        while (query.executeStep()) {
            const SQLite::Column column = query.getColumn(0);
            const QString text = QString::fromUtf8(column.getText(), column.getBytes());
            // Compared in the form the program writes, whatever form an outside tool left.
            const std::optional<DateTime> parsed = DateTime::parseIso(text);
            if (!parsed) {
                throw Failure(u"Fecha no válida: "_s + quotedInMessage(text));
            }
            times.insert(parsed->toIsoString());
        }
        return times;
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}

Survey DatabaseHelper::getSurveyById(const QString &surveyId)
{
    SQLite::Statement query(database(), "SELECT * FROM surveys WHERE id = ? LIMIT 1");
    query.bind(1, utf8(surveyId));
    const QList<QVariantMap> rows = readRows(query);
    if (rows.isEmpty()) {
        throw Failure(u"Encuesta no encontrada"_s);
    }
    return Survey::fromMap(rows.first());
}

void DatabaseHelper::insertSurvey(const Survey &survey)
{
    try {
        writeRecord(database(), insertSql(u"surveys"_s, Survey::keys(), true), Survey::keys(), survey.toMap(), false);
    } catch (const std::exception &error) {
        throw Failure(u"Error insertando encuesta: "_s + describeFailure(error));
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
    SQLite::Statement statement(db, utf8(insertSql(u"surveys"_s, Survey::keys(), false)));
    for (const Survey &survey : surveys) {
        bindMap(statement, Survey::keys(), survey.toMap());
        statement.exec();
        statement.reset();
    }
}
