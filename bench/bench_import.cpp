// In-process measures for bench/run, each printed as "name value-in-ms" lines, one per run.
// Usage: bench_import reads [responses] [runs]   reads of a project's surveys, and a raw C API loop over them
//        bench_import parse [responses] [runs]   the sheet reader alone (for profiles)
//        bench_import file [responses] [runs]    the same responses imported from the sheet served on
//                                                127.0.0.1 and from a file, each into an empty project
//        bench_import groups [responses] [runs]  an import with three group columns against one without, and
//                                                the breakdown of the first by a field of eight values
//        bench_import combine [responses] [runs] a collector's file of that many new surveys combined into a
//                                                database of as many (preview and commit), against the same number
//                                                of responses imported from the sheet into the same database
#include "bench_support.h"
#include "core/ulid.h"
#include "services/csv_reader.h"
#include "services/database_combine.h"
#include "services/google_sheets_service.h"
#include "services/group_breakdown.h"
#include "sheet_maker.h"
#include "storage/database_copy.h"
#include "storage/database_helper.h"
#include "support/fake_platform.h"
#include "support/gui_harness.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "support/sheet_server.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The floor of a read: every column of every row stepped through with the C API, texts copied out as
// UTF-8 bytes, nothing converted.
size_t rawRead(const QString &path, const QString &projectId)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM surveys WHERE projectId = ?", -1, &statement, nullptr);
    const QByteArray id = projectId.toUtf8();
    sqlite3_bind_text(statement, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    size_t rows = 0;
    size_t bytes = 0;
    std::string copy;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_INTEGER) {
                bytes += size_t(sqlite3_column_int64(statement, c));
            } else {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
                copy.assign(text != nullptr ? text : "", size_t(sqlite3_column_bytes(statement, c)));
                bytes += copy.size();
            }
        }
        ++rows;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows + (bytes == 0 ? 1 : 0);
}

int reads(int responses, int runs)
{
    FakePlatform platform;
    resetDatabase(platform);
    DatabaseHelper &db = DatabaseHelper::instance();
    const Project project = sampleProject(u"Bench"_s);
    const Project empty = sampleProject(u"Vacío"_s);
    db.insertProject(project);
    db.insertProject(empty);
    GoogleSheetsService::storeSheet(makeSheet(responses), project.id);
    const QString path = db.databasePath();
    for (int r = 0; r < runs; ++r) {
        size_t count = 0;
        std::printf("read %.3f\n", timeMs([&] { count = size_t(db.getSurveysByProject(project.id).size()); }));
        if (count != size_t(responses)) {
            std::fprintf(stderr, "read %zu of %d surveys\n", count, responses);
            return 1;
        }
        std::printf("read_raw %.3f\n", timeMs([&] { count = rawRead(path, project.id); }));
        if (count != size_t(responses)) {
            std::fprintf(stderr, "raw read %zu of %d surveys\n", count, responses);
            return 1;
        }
        std::printf("read_empty %.3f\n", timeMs([&] { count = size_t(db.getSurveysByProject(empty.id).size()); }));
    }
    db.close();
    db.setHost(nullptr);
    return 0;
}

int parse(int responses, int runs)
{
    const QByteArray csv = makeSheet(responses);
    for (int r = 0; r < runs; ++r) {
        std::printf("parse %.3f\n", timeMs([&] { (void)CsvReader::parse(QString::fromUtf8(csv)); }));
    }
    return 0;
}

// The whole import of the same bytes both ways, each run into fresh projects so every response is new.
int fileAgainstSheet(int responses, int runs)
{
    FakePlatform platform;
    resetDatabase(platform);
    DatabaseHelper &db = DatabaseHelper::instance();
    db.database();
    const QByteArray csv = makeSheet(responses);
    SheetServer server;
    server.serveCsv(u"/pub"_s, csv);
    const QString url = server.url(u"/pub"_s).toString();
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(u"respuestas.csv"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    file.close();
    for (int r = 0; r < runs; ++r) {
        const Project fromSheet = sampleProject(u"Hoja"_s);
        const Project fromFile = sampleProject(u"Archivo"_s);
        db.insertProject(fromSheet);
        db.insertProject(fromFile);
        std::printf("import_sheet %.3f\n",
                    timeMs([&] { runSync(GoogleSheetsService::importSurveysFromCSV(url, fromSheet.id)); }));
        ImportSummary summary;
        std::printf("import_file %.3f\n",
                    timeMs([&] { summary = runSync(GoogleSheetsService::importSurveysFromFile(path, fromFile.id)); }));
        if (summary.added != responses) {
            std::fprintf(stderr, "file import added %lld of %d\n", qlonglong(summary.added), responses);
            return 1;
        }
        std::fflush(stdout);
    }
    db.close();
    db.setHost(nullptr);
    return 0;
}

// An import with three columns of group data against the same rows without them, both from files into fresh
// projects, in turn; then the breakdown of the project with group data by its field of eight values: the read on
// a worker's connection and the figures.
int groups(int responses, int runs)
{
    FakePlatform platform;
    resetDatabase(platform);
    DatabaseHelper &db = DatabaseHelper::instance();
    db.database();
    QTemporaryDir folder;
    const auto write = [&folder](const QString &name, const QByteArray &bytes) {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        return path;
    };
    const QString plain = write(u"sin_grupos.csv"_s, makeGroupSheet(responses, false));
    const QString grouped = write(u"con_grupos.csv"_s, makeGroupSheet(responses, true));
    for (int r = 0; r < runs; ++r) {
        const Project without = sampleProject(u"Sin grupos"_s);
        const Project with = sampleProject(u"Con grupos"_s);
        db.insertProject(without);
        db.insertProject(with);
        std::printf("import_plain %.3f\n",
                    timeMs([&] { runSync(GoogleSheetsService::importSurveysFromFile(plain, without.id)); }));
        std::printf("import_groups %.3f\n",
                    timeMs([&] { runSync(GoogleSheetsService::importSurveysFromFile(grouped, with.id)); }));
        std::optional<GroupBreakdown::ProjectGroups> read;
        std::printf("breakdown_read %.3f\n", timeMs([&] {
                        read = runSync(GroupBreakdown::readInBackground(with.id, {}));
                    }));
        Breakdown breakdown;
        std::printf("breakdown_compute %.3f\n",
                    timeMs([&] { breakdown = GroupBreakdown::compute(u"Grupo"_s, read->rows); }));
        if (breakdown.groups.size() != 8 || breakdown.total != responses) {
            std::fprintf(stderr, "breakdown has %lld groups and %lld surveys\n", qlonglong(breakdown.groups.size()),
                         qlonglong(breakdown.total));
            return 1;
        }
        std::fflush(stdout);
    }
    db.close();
    db.setHost(nullptr);
    return 0;
}

int combineAgainstSheet(int responses, int runs)
{
    FakePlatform platform;
    resetDatabase(platform);
    DatabaseHelper &db = DatabaseHelper::instance();
    const Project here = sampleProject(u"Aquí"_s);
    db.insertProject(here);
    db.runTransaction([&](SQLite::Database &c) { DatabaseHelper::insertSurveys(c, spreadSurveys(here.id, responses)); });
    const QString base = db.databasePath();
    QTemporaryDir folder;
    // The collector's file: the same project, with as many surveys of its own (none of them here).
    const QString collector = QDir(folder.path()).filePath(u"aula.db"_s);
    DatabaseCopy::copyFile(base, collector);
    {
        SQLite::Database file(collector.toStdString(), SQLite::OPEN_READWRITE);
        file.exec("DELETE FROM surveys");
        SQLite::Transaction transaction(file);
        DatabaseHelper::insertSurveys(file, spreadSurveys(here.id, responses, 1));
        transaction.commit();
    }
    db.close();
    SheetServer server;
    server.serveCsv(u"/pub"_s, makeSheet(responses));
    const QString url = server.url(u"/pub"_s).toString();
    // Each measure on a fresh copy of the same database of `responses` surveys.
    const auto freshCopy = [&db, &base, &platform](const QString &name) {
        db.close();
        const QString path = QDir(platform.documentsFolder()).filePath(name);
        DatabaseCopy::copyFile(base, path);
        db.adoptName(name);
        db.database();
        return path;
    };
    for (int r = 0; r < runs; ++r) {
        freshCopy(u"hoja%1.db"_s.arg(r));
        const Project fromSheet = sampleProject(u"Hoja"_s);
        db.insertProject(fromSheet);
        std::printf("import_sheet_into %.3f\n",
                    timeMs([&] { runSync(GoogleSheetsService::importSurveysFromCSV(url, fromSheet.id)); }));
        const QString target = freshCopy(u"combinar%1.db"_s.arg(r));
        CombineSummary summary;
        std::printf("combine %.3f\n", timeMs([&] {
                        const DatabaseCombine::Preview seen = DatabaseCombine::preview(collector, target);
                        summary = DatabaseCombine::combine(seen.source, target, false);
                    }));
        if (summary.added() != responses) {
            std::fprintf(stderr, "combine added %lld of %d\n", qlonglong(summary.added()), responses);
            return 1;
        }
        std::fflush(stdout);
    }
    db.close();
    db.setHost(nullptr);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    const int responses = intArgument(argc, argv, 2, 100000);
    const int runs = intArgument(argc, argv, 3, 5);
    std::fflush(stdout);
    if (mode == u"reads"_s) {
        return reads(responses, runs);
    }
    if (mode == u"parse"_s) {
        return parse(responses, runs);
    }
    if (mode == u"file"_s) {
        return fileAgainstSheet(responses, runs);
    }
    if (mode == u"groups"_s) {
        return groups(responses, runs);
    }
    if (mode == u"combine"_s) {
        return combineAgainstSheet(responses, runs);
    }
    std::fprintf(stderr, "uso: bench_import reads|parse|file|groups|combine [respuestas] [veces]\n");
    return 2;
}
