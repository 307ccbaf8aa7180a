#include "database_transfer.h"

#include "core/failure.h"
#include "core/file_error_text.h"
#include "core/project.h"
#include "core/survey.h"
#include "core/ulid.h"
#include "core/worker.h"
#include "services/backups.h"
#include "services/google_sheets_service.h"
#include "storage/bulk_job.h"
#include "storage/comparison_read.h"
#include "storage/database_copy.h"
#include "storage/database_helper.h"
#include "storage/database_names.h"
#include "storage/engine_failure.h"
#include "storage/answer_category_store.h"
#include "storage/group_store.h"
#include "storage/questionnaire_store.h"
#include "storage/preferences.h"

#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace DatabaseTransfer {

namespace {

const QString kNotOurs = u"El archivo elegido no es una base de datos de Tamsel"_s;
// A sheet import is under way: what waits for it to end.
QString importUnderWay(bool restoring)
{
    return u"Hay una importación de respuestas en curso; espere a que termine para "_s
           + (restoring ? u"restaurar una copia de seguridad"_s : u"importar una base de datos"_s);
}

// One line per column, foreign key and schema entry, comparable between two files.
QStringList pragmaRows(SQLite::Database &db, const std::string &sql)
{
    SQLite::Statement query(db, sql);
    QStringList rows;
    while (query.executeStep()) {
        QStringList cells;
        for (int i = 0; i < query.getColumnCount(); ++i) {
            const SQLite::Column column = query.getColumn(i);
            cells << (column.isNull() ? u"NULL"_s : QString::fromUtf8(column.getText()));
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// Everything in a file's schema: kind, name and table, apart from the indexes the engine and this program
// make on their own.
QStringList schemaEntries(SQLite::Database &db)
{
    return pragmaRows(db, "SELECT type, name, tbl_name FROM sqlite_master "
                          "WHERE NOT (type = 'index' AND (name LIKE 'sqlite\\_autoindex\\_%' ESCAPE '\\' OR name = '" +
                              std::string(DatabaseHelper::kSurveysProjectIndex) + "' OR name = '" +
                              ComparisonRead::kIndexName + "')) ORDER BY type, name");
}

QStringList tableShape(SQLite::Database &db, const std::string &table)
{
    // Column id, name, declared type, NOT NULL, default and key position; then the foreign keys.
    return pragmaRows(db, "PRAGMA table_info(" + table + ")") + pragmaRows(db, "PRAGMA foreign_key_list(" + table + ")");
}

void checkLayout(SQLite::Database &db, int version)
{
    SQLite::Database expected(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_MEMORY);
    DatabaseHelper::createSchema(expected, version);
    // The study's own tables may be there or not (files written before them); when there, as this program makes them.
    GroupStore::createTables(expected);
    QuestionnaireStore::createTables(expected);
    AnswerCategoryStore::createTables(expected);
    const QStringList entries = schemaEntries(db);
    const QStringList ours = schemaEntries(expected);
    for (const QString &entry : entries) {
        if (!ours.contains(entry)) {
            const bool ourTableName = entry == u"table|projects|projects"_s || entry == u"table|surveys|surveys"_s;
            throw Failure(ourTableName ? kNotOurs : u"El archivo elegido contiene elementos que Tamsel no crea"_s);
        }
    }
    for (const std::string table : {"projects", "surveys", "group_fields", "survey_groups", "sheet_columns",
                                    "questionnaires", "printed_forms", "survey_forms", "answer_categories",
                                    "answer_codes"}) {
        const QString entry = u"table|%1|%1"_s.arg(QString::fromStdString(table));
        if (!ours.contains(entry)) {
            continue;
        }
        const bool optional = table != "projects" && table != "surveys";
        if (optional && !entries.contains(entry)) {
            continue;
        }
        if (!entries.contains(entry) ||
            tableShape(db, table) != tableShape(expected, table)) {
            throw Failure(kNotOurs);
        }
    }
}

// Every record must read through the program's own readers, or the project list would fail after the switch.
void checkRecords(SQLite::Database &db, int version)
{
    try {
        DatabaseHelper::readProjects(db);
        if (version >= 2) {
            DatabaseHelper::readSurveys(db);
        }
    } catch (const Failure &) {
        throw Failure(u"El archivo elegido tiene registros que no se pueden leer"_s);
    }
}

} // namespace

void checkTamselDatabase(const QString &path)
{
    try {
        // Opened as the program opens its own file, read-only: nothing in it runs or changes.
        auto db = DatabaseHelper::openConnection(path, SQLite::OPEN_READONLY);
        const std::string integrity = db->execAndGet("PRAGMA quick_check").getString();
        if (integrity != "ok") {
            throw Failure(u"La base de datos elegida está dañada"_s);
        }
        const int version = db->execAndGet("PRAGMA user_version").getInt();
        if (version > DatabaseHelper::kSchemaVersion) {
            throw Failure(u"El archivo elegido es de una versión más nueva de Tamsel"_s);
        }
        if (version < 1) {
            throw Failure(kNotOurs);
        }
        checkLayout(*db, version);
        checkRecords(*db, version);
    } catch (const Failure &) {
        throw;
    } catch (const std::exception &error) {
        if (isEngineCorruption(error)) {
            throw Failure(u"La base de datos elegida está dañada"_s);
        }
        if (isEngineNotADatabase(error)) {
            throw Failure(kNotOurs);
        }
        throw Failure(kNotOurs + u" ("_s + describeFailure(error) + u')');
    }
}

void copyChosenFile(const QString &chosenPath, const QString &target)
{
    try {
        try {
            DatabaseCopy::copyFile(chosenPath, target);
        } catch (const Failure &) {
            throw;
        } catch (const std::exception &error) {
            if (DatabaseCopy::isInUse(error)) {
                throw Failure(
                    u"La base de datos elegida está en uso por otro programa; ciérrela e inténtelo de nuevo"_s);
            }
            if (isEngineCorruption(error)) {
                throw Failure(u"La base de datos elegida está dañada"_s);
            }
            if (isEngineNotADatabase(error)) {
                throw Failure(kNotOurs);
            }
            throw Failure(u"No se pudo copiar el archivo: "_s + describeFailure(error));
        }
        checkTamselDatabase(target);
    } catch (...) {
        QFile::remove(target);
        throw;
    }
}

namespace {

// The file an import copies into until it is adopted: "<new name>.partial", so that a copy killed midway is
// known at the next start by its name alone.
const QString kPendingSuffix = u".partial"_s;
const QRegularExpression
    kPendingName(u"^tamsel_\\d{8}_[0-9A-Za-z]{8}_\\d{8}\\.db\\.partial(\\.partial)?(-journal)?$"_s);

struct ImportPlan
{
    bool restoring = false;
    QString chosenPath;
    QString newName;
    QString target;
    QString currentPath; // the database in use, backed up before the switch

    QString pending() const { return target + kPendingSuffix; }
};

ImportPlan planImport(const QString &chosenPath, bool restoring)
{
    // The running import would store its responses in whichever file is in use when it commits, and its link
    // may already be in the old one: the swap waits until it is done.
    if (BulkJob::running() > 0) {
        throw Failure(importUnderWay(restoring));
    }
    DatabaseHelper &helper = DatabaseHelper::instance();
    if (!QFileInfo(chosenPath).isFile()) {
        throw Failure(u"El archivo elegido no existe"_s);
    }
    const QString folder = helper.host().documentsFolder();
    QDir().mkpath(folder);
    QString newName = DatabaseHelper::nameForImport(QFileInfo(chosenPath).fileName());
    // The code of a name comes from the clock and is shared by names made close together: never let an
    // import take the name of a file that is already there (the database in use among them).
    const auto taken = [&folder](const QString &name) {
        return QFileInfo::exists(QDir(folder).filePath(name))
            || QFileInfo::exists(QDir(folder).filePath(name + kPendingSuffix));
    };
    while (taken(newName)) {
        newName = DatabaseNames::compose(DatabaseNames::creationDateFromName(newName),
                                         Ulid::generate().right(8).toUpper(), DatabaseNames::todayDigits());
    }
    Backups::folder(); // storage must be set up before the worker asks for it
    return ImportPlan {restoring, chosenPath, newName, QDir(folder).filePath(newName), helper.databasePath()};
}

// The slow part, safe on a worker: nothing here touches the preferences or the open connection.
void copyCheckAndBackUp(const ImportPlan &plan)
{
    // Copied and checked as a combine copies and checks a file, under the name that marks it unfinished.
    copyChosenFile(plan.chosenPath, plan.pending());
    try {
        try {
            Backups::backUpFile(plan.currentPath);
        } catch (const std::exception &error) {
            throw Failure(u"No se pudo hacer la copia de seguridad de la base de datos en uso: "_s
                          + describeFailure(error));
        }
        // The file about to be adopted has no copy of its own yet (a restored one has one under another name):
        // made now, so that what is done to it from its first use can be undone.
        try {
            Backups::backUpFile(plan.pending(), plan.newName);
        } catch (const std::exception &error) {
            throw Failure(u"No se pudo hacer la copia de seguridad de la base de datos elegida: "_s
                          + describeFailure(error));
        }
    } catch (...) {
        QFile::remove(plan.pending());
        throw;
    }
}

void adopt(const ImportPlan &plan)
{
    if (BulkJob::running() > 0) {
        QFile::remove(plan.pending());
        throw Failure(importUnderWay(plan.restoring));
    }
    if (!QFile::rename(plan.pending(), plan.target)) {
        QFile::remove(plan.pending());
        throw Failure(u"No se pudo dar su nombre a la copia de la base de datos elegida"_s);
    }
    DatabaseHelper &helper = DatabaseHelper::instance();
    try {
        helper.adoptName(plan.newName);
    } catch (...) {
        QFile::remove(plan.target);
        throw;
    }
    helper.close();
}

} // namespace

QString importDatabase(const QString &chosenPath)
{
    const ImportPlan plan = planImport(chosenPath, false);
    copyCheckAndBackUp(plan);
    adopt(plan);
    return plan.newName;
}

QCoro::Task<QString> importDatabaseInBackground(QString chosenPath, bool restoring)
{
    static bool running = false;
    if (running) {
        throw Failure(u"Ya hay una importación de base de datos en curso"_s);
    }
    const ImportPlan plan = planImport(chosenPath, restoring);
    running = true;
    auto copy = [plan] { copyCheckAndBackUp(plan); };
    // A named task: a lambda built inside the awaited expression has its captures freed twice by GCC 12.
    QCoro::Task<> copying = Worker::run(std::move(copy));
    try {
        co_await copying;
    } catch (...) {
        running = false;
        throw;
    }
    running = false;
    adopt(plan);
    QString name = plan.newName;
    co_return name;
}

void removeLeftovers()
{
    QDir dir(DatabaseHelper::instance().host().documentsFolder());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (kPendingName.match(name).hasMatch()) {
            dir.remove(name);
        }
    }
}

QString shownDatabaseName()
{
    return DatabaseNames::shownName(DatabaseHelper::instance().dbName());
}

QString exportFileName()
{
    return DatabaseHelper::instance().exportDbName();
}

bool databaseFileExists()
{
    return QFileInfo::exists(DatabaseHelper::instance().databasePath());
}

QCoro::Task<QByteArray> exportSnapshot()
{
    DatabaseHelper &helper = DatabaseHelper::instance();
    helper.database();
    const QString source = helper.databasePath();
    auto snapshot = [source] {
        QTemporaryDir scratch;
        if (!scratch.isValid()) {
            throw Failure(u"No se pudo preparar la copia de la base de datos"_s);
        }
        const QString copy = scratch.filePath(u"copia.db"_s);
        DatabaseCopy::copyFile(source, copy);
        QFile file(copy);
        if (!file.open(QIODevice::ReadOnly)) {
            throw Failure(u"No se pudo leer la copia de la base de datos: "_s + fileErrorText(file));
        }
        return file.readAll();
    };
    // A named task: a lambda built inside the awaited expression has its captures freed twice by GCC 12.
    QCoro::Task<QByteArray> copying = Worker::run(std::move(snapshot));
    QByteArray bytes = co_await copying;
    co_return bytes;
}

} // namespace DatabaseTransfer
