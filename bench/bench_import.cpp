// Measures the sheet import and the reads that follow it at research-group sizes.
// Usage: bench_import [responses] [repeats]
#include "core/ulid.h"
#include "providers/project_provider.h"
#include "services/csv_reader.h"
#include "services/google_sheets_service.h"
#include "storage/database_helper.h"
#include "support/fake_platform.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "support/run_sync.h"
#include "support/sheet_server.h"
#include "sheet_maker.h"
#include "ui/controls/project_list_model.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename F>
double timeMs(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

Project newProject()
{
    return sampleProject(u"Bench"_s);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int responses = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    const QByteArray csv = makeSheet(responses);
    std::printf("responses: %d, sheet: %.1f MiB, repeats: %d (median shown)\n", responses,
                double(csv.size()) / (1024 * 1024), repeats);

    std::vector<double> parse, firstImport, repeatImport, read, httpImport;
    for (int r = 0; r < repeats; ++r) {
        FakePlatform platform;
        resetDatabase(platform);
        DatabaseHelper &db = DatabaseHelper::instance();
        const Project project = newProject();
        db.insertProject(project);

        parse.push_back(timeMs([&] { (void)CsvReader::parse(QString::fromUtf8(csv)); }));
        firstImport.push_back(timeMs([&] { GoogleSheetsService::storeSheet(csv, project.id); }));
        repeatImport.push_back(timeMs([&] { GoogleSheetsService::storeSheet(csv, project.id); }));
        size_t count = 0;
        read.push_back(timeMs([&] { count = size_t(db.getSurveysByProject(project.id).size()); }));
        if (count != size_t(responses)) {
            std::fprintf(stderr, "stored %zu of %d responses\n", count, responses);
            return 1;
        }

        // The whole import as a user runs it: download over loopback, read, store.
        const Project second = newProject();
        db.insertProject(second);
        SheetServer server;
        server.serveCsv(u"/pub"_s, csv);
        httpImport.push_back(timeMs([&] {
            runSync(GoogleSheetsService::importSurveysFromCSV(server.url(u"/pub"_s).toString(), second.id));
        }));
        db.close();
        db.setHost(nullptr);
    }
    std::printf("csv read:                   %9.1f ms\n", median(parse));
    std::printf("import, all new:            %9.1f ms\n", median(firstImport));
    std::printf("import again, nothing new:  %9.1f ms\n", median(repeatImport));
    std::printf("read the project's surveys: %9.1f ms\n", median(read));
    std::printf("import over HTTP, all new:  %9.1f ms\n", median(httpImport));

    // The home list: filtering 1,000 projects on each key press.
    {
        FakePlatform platform;
        resetDatabase(platform);
        DatabaseHelper &db = DatabaseHelper::instance();
        db.runTransaction([](SQLite::Database &) {});
        for (int i = 0; i < 1000; ++i) {
            Project p = newProject();
            p.name = u"Proyecto de investigación número "_s + QString::number(i);
            db.insertProject(p);
        }
        ProjectProvider projects;
        ProjectListModel model(projects);
        std::vector<double> filter;
        for (int r = 0; r < 21; ++r) {
            filter.push_back(timeMs([&] {
                model.setSearchText(u"número 9"_s);
                model.setSearchText(QString());
            }));
        }
        std::printf("home search, 1000 projects: %9.3f ms per two key presses\n", median(filter));
        db.close();
        db.setHost(nullptr);
    }
    return 0;
}
