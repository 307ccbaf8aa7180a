// Helper of scripts/crash-test: prepares a database and a sheet, serves the sheet on 127.0.0.1, runs one
// import (to be killed at a random moment), and checks a database after the kill.
// Usage: crash_import prepare <dir> <responses>
//        crash_import serve <dir>                        (writes <dir>/port, serves /pub until killed)
//        crash_import import <db> <url> <project id>
//        crash_import check <db> <project id> <responses> (prints "intact <surveys>" or "broken ...")
//        crash_import prepare-combine <dir> <surveys>   (a database and a collector's file "aula.db" beside it)
//        crash_import combine <db> <file>
//        crash_import check-combine <db> <surveys>       (as before the combine or as after it, nothing between)
#include "bench_support.h"
#include "core/failure.h"
#include "core/ulid.h"
#include "services/database_combine.h"
#include "services/google_sheets_service.h"
#include "sheet_maker.h"
#include "storage/database_copy.h"
#include "storage/database_helper.h"
#include "storage/group_store.h"
#include "storage/row_codec.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "support/sheet_server.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int prepare(const QString &dir, int responses)
{
    QFile sheet(QDir(dir).filePath(u"sheet.csv"_s));
    if (!sheet.open(QIODevice::WriteOnly) || sheet.write(makeSheet(responses)) < 0) {
        return 1;
    }
    FolderHost host(dir);
    useDatabase(host, QDir(dir).filePath(u"tamsel_20240101_ABCDEFGH_20240101.db"_s));
    const Project project = sampleProject(u"Prueba de cortes"_s);
    DatabaseHelper::instance().insertProject(project);
    DatabaseHelper::instance().close();
    std::printf("%s\n", qPrintable(project.id));
    return 0;
}

int serve(const QString &dir)
{
    QFile sheet(QDir(dir).filePath(u"sheet.csv"_s));
    if (!sheet.open(QIODevice::ReadOnly)) {
        return 1;
    }
    SheetServer server;
    server.serveCsv(u"/pub"_s, sheet.readAll());
    QFile port(QDir(dir).filePath(u"port"_s));
    if (!port.open(QIODevice::WriteOnly)) {
        return 1;
    }
    port.write(server.url(u"/pub"_s).toString().toUtf8());
    port.close();
    return QCoreApplication::exec();
}

int import(const QString &path, const QString &url, const QString &projectId)
{
    FolderHost host(QFileInfo(path).absolutePath());
    useDatabase(host, path);
    try {
        runSync(GoogleSheetsService::importSurveysFromCSV(url, projectId));
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(describeCurrentFailure()));
        return 1;
    }
    std::printf("peak_mb %.1f\n", peakMemoryMiB());
    return 0;
}

int check(const QString &path, const QString &projectId, int responses)
{
    try {
        // Opened for writing, as the program opens it: a journal left by the kill is rolled back first.
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        const std::string integrity = db.execAndGet("PRAGMA integrity_check").getString();
        SQLite::Statement count(db, "SELECT count(*) FROM surveys WHERE projectId = ?");
        count.bind(1, projectId.toStdString());
        count.executeStep();
        const int surveys = count.getColumn(0).getInt();
        if (integrity != "ok" || (surveys != 0 && surveys != responses)) {
            std::printf("broken %s %d\n", integrity.c_str(), surveys);
            return 1;
        }
        std::printf("intact %d\n", surveys);
        return 0;
    } catch (const std::exception &error) {
        std::printf("broken %s\n", error.what());
        return 1;
    }
}

// Here: one project with `surveys` surveys. The collector's file: the same project with the same surveys and as many
// again of its own, each with a group value, and a project of its own with a tenth as many.
int prepareCombine(const QString &dir, int surveys)
{
    FolderHost host(dir);
    useDatabase(host, QDir(dir).filePath(u"tamsel_20240101_ABCDEFGH_20240101.db"_s));
    DatabaseHelper &helper = DatabaseHelper::instance();
    const Project project = sampleProject(u"Estudio"_s);
    helper.insertProject(project);
    const QList<Survey> mine = spreadSurveys(project.id, surveys);
    helper.runTransaction([&mine](SQLite::Database &db) { DatabaseHelper::insertSurveys(db, mine); });
    const QString collector = QDir(dir).filePath(u"aula.db"_s);
    DatabaseCopy::copyFile(helper.databasePath(), collector);
    helper.close();

    SQLite::Database file(collector.toStdString(), SQLite::OPEN_READWRITE);
    Project own = project;
    own.id = Ulid::generate();
    own.name = u"Aula"_s;
    SQLite::Statement insert(file, RowCodec::insertSql(RowCodec::Table::Projects, false));
    RowCodec codec;
    codec.bind(insert, own);
    insert.exec();
    QList<Survey> theirs = spreadSurveys(project.id, surveys, 1);
    theirs += spreadSurveys(own.id, surveys / 10, 2);
    SQLite::Transaction transaction(file);
    DatabaseHelper::insertSurveys(file, theirs);
    GroupStore::Inserter groups(file);
    for (const Survey &s : theirs) {
        groups.insert(s.id.toStdString(), GroupData::encode({{u"Grupo"_s, QString::number(s.question3)}}));
    }
    GroupStore::addFields(file, project.id, {u"Grupo"_s});
    GroupStore::addFields(file, own.id, {u"Grupo"_s});
    transaction.commit();
    return 0;
}

int combine(const QString &path, const QString &file)
{
    FolderHost host(QFileInfo(path).absolutePath());
    useDatabase(host, path);
    try {
        DatabaseHelper::instance().database();
        const DatabaseCombine::Preview seen = DatabaseCombine::preview(file, path);
        DatabaseCombine::combine(seen.source, path, false);
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(describeCurrentFailure()));
        return 1;
    }
    return 0;
}

int checkCombine(const QString &path, int surveys)
{
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        const std::string integrity = db.execAndGet("PRAGMA integrity_check").getString();
        const qint64 stored = db.execAndGet("SELECT count(*) FROM surveys").getInt64();
        const qint64 projects = db.execAndGet("SELECT count(*) FROM projects").getInt64();
        const bool hasGroups =
            db.execAndGet("SELECT count(*) FROM sqlite_master WHERE name = 'survey_groups'").getInt() > 0;
        const qint64 grouped = hasGroups ? db.execAndGet("SELECT count(*) FROM survey_groups").getInt64() : 0;
        const qint64 added = surveys + surveys / 10;
        const bool before = stored == surveys && projects == 1 && grouped == 0;
        const bool after = stored == surveys + added && projects == 2 && grouped == added;
        if (integrity != "ok" || (!before && !after)) {
            std::printf("broken %s surveys %lld projects %lld groups %lld\n", integrity.c_str(), qlonglong(stored),
                        qlonglong(projects), qlonglong(grouped));
            return 1;
        }
        std::printf("intact %s %lld\n", before ? "before" : "after", qlonglong(stored));
        return 0;
    } catch (const std::exception &error) {
        std::printf("broken %s\n", error.what());
        return 1;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == u"prepare"_s && args.size() == 4) {
        return prepare(args[2], args[3].toInt());
    }
    if (mode == u"serve"_s && args.size() == 3) {
        return serve(args[2]);
    }
    if (mode == u"import"_s && args.size() == 5) {
        return import(args[2], args[3], args[4]);
    }
    if (mode == u"check"_s && args.size() == 5) {
        return check(args[2], args[3], args[4].toInt());
    }
    if (mode == u"prepare-combine"_s && args.size() == 4) {
        return prepareCombine(args[2], args[3].toInt());
    }
    if (mode == u"combine"_s && args.size() == 4) {
        return combine(args[2], args[3]);
    }
    if (mode == u"check-combine"_s && args.size() == 4) {
        return checkCombine(args[2], args[3].toInt());
    }
    std::fprintf(stderr, "uso: crash_import prepare|serve|import|check|prepare-combine|combine|check-combine ...\n");
    return 2;
}
