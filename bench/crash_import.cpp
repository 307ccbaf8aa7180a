// Helper of scripts/crash-test: prepares a database and a sheet, serves the sheet on 127.0.0.1, runs one
// import (to be killed at a random moment), and checks a database after the kill.
// Usage: crash_import prepare <dir> <responses>
//        crash_import serve <dir>                        (writes <dir>/port, serves /pub until killed)
//        crash_import import <db> <url> <project id>
//        crash_import check <db> <project id> <responses> (prints "intact <surveys>" or "broken ...")
#include "bench_support.h"
#include "core/failure.h"
#include "core/ulid.h"
#include "services/google_sheets_service.h"
#include "sheet_maker.h"
#include "storage/database_helper.h"
#include "support/run_sync.h"
#include "support/sheet_server.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Points the database singleton at the given file.
void useDatabase(FolderHost &host, const QString &path)
{
    DatabaseHelper &db = DatabaseHelper::instance();
    db.setHost(&host);
    db.adoptName(QFileInfo(path).fileName());
}

int prepare(const QString &dir, int responses)
{
    QFile sheet(QDir(dir).filePath(u"sheet.csv"_s));
    if (!sheet.open(QIODevice::WriteOnly) || sheet.write(makeSheet(responses)) < 0) {
        return 1;
    }
    FolderHost host(dir);
    useDatabase(host, QDir(dir).filePath(u"tamsel_20240101_ABCDEFGH_20240101.db"_s));
    Project project;
    project.id = Ulid::generate();
    project.createdAt = DateTime::now();
    project.name = u"Prueba de cortes"_s;
    project.factibilityQuestion = project.viabilityQuestion = project.qualityQuestion = u"p"_s;
    project.openQuestion1 = project.openQuestion2 = u"a"_s;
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
    std::fprintf(stderr, "uso: crash_import prepare|serve|import|check ...\n");
    return 2;
}
