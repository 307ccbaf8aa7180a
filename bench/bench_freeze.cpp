// The window's longest stall while 100,000 responses are imported from the home screen's row menu, as
// the user starts it, and the time from the menu entry to the outcome told (download, backup, storing and the
// screens' refresh); then the same for a re-import. Prints "gap", "sync", "gap_again" and "sync_again" (ms) per run.
// Usage: bench_freeze <sheet url> [runs]   (bench/run serves the sheet from another process)
#include "bench_support.h"
#include "core/project.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/projects/home_screen.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>

#include <cstdio>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct Import
{
    double longestGap = 0; // the longest time the event loop went without turning
    double ms = 0;         // from the menu entry to the outcome told, the screens' refresh handled
};

// Runs the row menu's "update_csv" as the user starts it. With the stalls watched, the event loop turns every
// millisecond, which costs the import a share of the processor: its time is measured without.
Import importFromMenu(GuiHarness &harness, const Project &project, bool watchStalls)
{
    const qsizetype before = harness.messages.size();
    // The row menu's real entry, built before the clock starts.
    std::unique_ptr<QMenu> menu(harness.top<HomeScreen>()->buildRowMenu(project));
    QAction *update = menu->findChild<QAction *>(u"updateCsvAction"_s);
    if (update == nullptr) {
        std::fprintf(stderr, "no updateCsvAction in the row menu\n");
        std::exit(1);
    }
    std::optional<StallProbe> stalls;
    if (watchStalls) {
        stalls.emplace();
    }
    QElapsedTimer clock;
    clock.start();
    update->trigger();
    while (harness.messages.size() == before) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // What the screens do on the import's notifications is handled in the same turn as the message.
    QCoreApplication::processEvents();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // The steps after the message (listeners refreshing) count too.
    settle(300);
    const double longest = stalls ? stalls->longestMs() : 0;
    if (harness.messages.last() != u"Datos actualizados desde CSV"_s) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(harness.messages.last()));
        std::exit(1);
    }
    return {longest, ms};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_freeze <url> [veces]\n");
        return 2;
    }
    const QString url = QString::fromUtf8(argv[1]);
    const int runs = intArgument(argc, argv, 2, 5);
    for (int r = 0; r < runs; ++r) {
        for (const bool watchStalls : {true, false}) {
            GuiHarness harness;
            Project project = sampleProject(u"Curso"_s);
            project.csvUrl = url;
            harness.projects->addProject(project);
            QCoreApplication::processEvents();
            const Import first = importFromMenu(harness, project, watchStalls);
            const Import again = importFromMenu(harness, project, watchStalls);
            if (watchStalls) {
                std::printf("gap %.1f\ngap_again %.1f\n", first.longestGap, again.longestGap);
            } else {
                std::printf("sync %.1f\nsync_again %.1f\n", first.ms, again.ms);
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
