// Measures comparing four large projects: from "Comparar" until the comparison screen has been painted, with
// the read of every item on a worker (one read each) and the statistics in one pass over the counts.
// Usage: bench_compare [surveys per project] [repeats]
//        bench_compare counts [surveys per project] [repeats]: the comparison's figures (read on the worker and
//        tests) with and without date ranges, each against the engine's own counts of the same figures, as
//        "key value" lines, one per repeat.
#include "bench_support.h"
#include "core/comparison.h"
#include "core/date_time.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "ui/flows/compare_flow.h"
#include "ui/projects/compare_screen.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// From the chooser's "Comparar" to the painted screen: read, tests, screen.
double compareOnce(GuiHarness &h, const QList<ComparisonItem> &items, qint64 expected)
{
    double ms = timeMs([&] {
        const QList<ComparedItem> read = runSync(CompareFlow::readItems(items));
        qint64 total = 0;
        for (const ComparedItem &entry : read) {
            total += entry.distribution.total;
        }
        if (expected >= 0 && total != expected) {
            std::fprintf(stderr, "read %lld surveys, expected %lld\n", static_cast<long long>(total),
                         static_cast<long long>(expected));
            std::exit(1);
        }
        h.navigator()->pushNamed(u"/compare"_s, QVariant::fromValue(Comparison::build(read)));
        h.app->repaint();
    });
    h.navigator()->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return ms;
}

// The figures straight from the engine, as one would ask for them with its shell: per project, the surveys of
// each ISI within the days and those without one, counted in the index on ISI, project and time, on a connection
// of its own. Stored times are compared as texts: the program's own form orders like the times it writes. (One
// count per ISI is faster than one grouped count of all six.)
QList<IsiDistribution> engineCounts(const QString &path, const QList<ComparisonItem> &items)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    QList<IsiDistribution> counted;
    for (const ComparisonItem &item : items) {
        std::string days;
        if (item.startDate) {
            days += " AND createdAt > ?3";
        }
        if (item.endDate) {
            days += " AND createdAt < ?4";
        }
        SQLite::Statement query(db, "SELECT count(*) FROM surveys WHERE isi IS ?1 AND projectId = ?2" + days);
        query.bind(2, item.projectId.toStdString());
        if (item.startDate) {
            query.bind(3, DateTime(*item.startDate, 0).toIsoString().toStdString());
        }
        if (item.endDate) {
            query.bind(4, DateTime(*item.endDate, 0).toIsoString().toStdString());
        }
        IsiDistribution d;
        for (int isi = 0; isi <= 6; ++isi) {
            query.reset();
            if (isi == 0) {
                query.bind(1);
            } else {
                query.bind(1, isi);
            }
            query.executeStep();
            const qint64 n = query.getColumn(0).getInt64();
            if (isi > 0) {
                d.counts[size_t(isi - 1)] = n;
            }
            d.total += n;
        }
        counted.append(d);
    }
    return counted;
}

// The comparison's figures: the items read on the worker, as "Comparar" does, and the tests over them.
Comparison compareFigures(const QList<ComparisonItem> &items)
{
    return Comparison::build(runSync(CompareFlow::readItems(items)));
}

void requireSameFigures(const Comparison &comparison, const QList<IsiDistribution> &counted)
{
    for (qsizetype i = 0; i < counted.size(); ++i) {
        const IsiDistribution &read = comparison.items[i].distribution;
        if (read.counts != counted[i].counts || read.total != counted[i].total) {
            std::fprintf(stderr, "item %lld: the comparison and the engine's counts differ\n",
                         static_cast<long long>(i));
            std::exit(1);
        }
    }
}

// Four projects of `count` surveys each, as items of a comparison of whole projects and of one over date ranges.
std::pair<QList<ComparisonItem>, QList<ComparisonItem>> storeProjects(GuiHarness &h, int count)
{
    QList<ComparisonItem> whole;
    QList<ComparisonItem> periods;
    for (int p = 0; p < 4; ++p) {
        const Project project = sampleProject(u"Bench "_s + QString::number(p + 1));
        h.projects->addProject(project);
        const QList<Survey> surveys = spreadSurveys(project.id, count, p * 7);
        DatabaseHelper::instance().runTransaction(
            [&surveys](SQLite::Database &db) { DatabaseHelper::insertSurveys(db, surveys); });
        whole.append(ComparisonItem {project.id, project.name, {}, {}});
        periods.append(ComparisonItem {project.id, project.name, QDate(2022, 1, 1), QDate(2023, 7, 1)});
    }
    return {whole, periods};
}

// The comparison against the engine's counts, whole projects and over date ranges, alternating so that a
// loaded machine weighs on both alike.
int countsMode(int argc, char *argv[])
{
    const int count = intArgument(argc, argv, 2, 100000);
    const int repeats = std::max(1, intArgument(argc, argv, 3, 5));
    GuiHarness h;
    const auto projects = storeProjects(h, count);
    const QList<ComparisonItem> &whole = projects.first;
    const QList<ComparisonItem> &periods = projects.second;
    const QString path = DatabaseHelper::instance().databasePath();
    // Once each before timing: the file's pages in the system's cache for both, and the figures checked equal.
    requireSameFigures(compareFigures(whole), engineCounts(path, whole));
    requireSameFigures(compareFigures(periods), engineCounts(path, periods));
    std::printf("surveys %d\n", count);
    for (int r = 0; r < repeats; ++r) {
        std::printf("compare_whole %.2f\n", timeMs([&] { compareFigures(whole); }));
        std::printf("floor_whole %.2f\n", timeMs([&] { engineCounts(path, whole); }));
        std::printf("compare_ranges %.2f\n", timeMs([&] { compareFigures(periods); }));
        std::printf("floor_ranges %.2f\n", timeMs([&] { engineCounts(path, periods); }));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "counts") == 0) {
        return countsMode(argc, argv);
    }
    const int count = intArgument(argc, argv, 1, 100000);
    const int repeats = std::max(1, intArgument(argc, argv, 2, 5));

    GuiHarness h;
    h.app->resize(1100, 800);
    const auto projects = storeProjects(h, count);
    const QList<ComparisonItem> &whole = projects.first;
    const QList<ComparisonItem> &periods = projects.second;
    std::printf("4 projects of %d surveys, repeats: %d (median shown)\n", count, repeats);

    std::vector<double> wholeMs, periodMs, readMs, screenMs;
    for (int r = 0; r < repeats; ++r) {
        wholeMs.push_back(compareOnce(h, whole, 4LL * count));
        periodMs.push_back(compareOnce(h, periods, -1));
        QList<ComparedItem> read;
        readMs.push_back(timeMs([&] { read = runSync(CompareFlow::readItems(whole)); }));
        screenMs.push_back(timeMs([&] {
            h.navigator()->pushNamed(u"/compare"_s, QVariant::fromValue(Comparison::build(read)));
            h.app->repaint();
        }));
        h.navigator()->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    std::printf("whole projects, read until painted:      %8.1f ms\n", median(wholeMs));
    std::printf("  of which the read of the four items:   %8.1f ms\n", median(readMs));
    std::printf("  of which tests and screen painted:     %8.1f ms\n", median(screenMs));
    std::printf("date ranges, read until painted:         %8.1f ms\n", median(periodMs));
    std::printf("database file: %s\n", qPrintable(DatabaseHelper::instance().databasePath()));
    if (qEnvironmentVariableIsSet("BENCH_KEEP")) {
        // Kept open for a look with the engine's own shell.
        std::getchar();
    }
    return 0;
}
