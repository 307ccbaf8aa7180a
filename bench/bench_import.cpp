// In-process measures for bench/run, each printed as "name value-in-ms" lines, one per run.
// Usage: bench_import reads [responses] [runs]   reads of a project's surveys, and a raw C API loop over them
//        bench_import parse [responses] [runs]   the sheet reader alone (for profiles)
#include "bench_timing.h"
#include "core/ulid.h"
#include "services/csv_reader.h"
#include "services/google_sheets_service.h"
#include "sheet_maker.h"
#include "storage/database_helper.h"
#include "support/fake_platform.h"
#include "support/gui_harness.h"
#include "support/samples.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>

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

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    const int responses = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    std::fflush(stdout);
    if (mode == u"reads"_s) {
        return reads(responses, runs);
    }
    if (mode == u"parse"_s) {
        return parse(responses, runs);
    }
    std::fprintf(stderr, "uso: bench_import reads|parse [respuestas] [veces]\n");
    return 2;
}
