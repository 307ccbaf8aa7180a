// Measures comparing four large projects: from "Comparar" until the comparison screen has been painted, with
// the read of every item on a worker (one read each) and the statistics in one pass over the counts.
// Usage: bench_compare [surveys per project] [repeats]
#include "bench_support.h"
#include "core/comparison.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "ui/flows/compare_flow.h"
#include "ui/projects/compare_screen.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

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

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int count = intArgument(argc, argv, 1, 100000);
    const int repeats = std::max(1, intArgument(argc, argv, 2, 5));

    GuiHarness h;
    h.app->resize(1100, 800);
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
