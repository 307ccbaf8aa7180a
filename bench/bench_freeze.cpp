// The window's longest stall while 100,000 responses are imported from the home screen's row menu, as
// the user starts it; then the same for a re-import. Prints "gap <ms>" and "gap_again <ms>" per run.
// Usage: bench_freeze <sheet url> [runs]   (bench/run serves the sheet from another process)
#include "bench_support.h"
#include "core/project.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/projects/home_screen.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs the row menu's "update_csv" and gives the longest time the event loop went without turning.
double longestGap(GuiHarness &harness, const Project &project)
{
    const qsizetype before = harness.messages.size();
    // The row menu's real entry, built before the clock starts.
    std::unique_ptr<QMenu> menu(harness.top<HomeScreen>()->buildRowMenu(project));
    QAction *update = menu->findChild<QAction *>(u"updateCsvAction"_s);
    if (update == nullptr) {
        std::fprintf(stderr, "no updateCsvAction in the row menu\n");
        std::exit(1);
    }
    const StallProbe stalls;
    update->trigger();
    while (harness.messages.size() == before) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // The steps after the message (listeners refreshing) count too.
    settle(300);
    const double longest = stalls.longestMs();
    if (harness.messages.last() != u"Datos actualizados desde CSV"_s) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(harness.messages.last()));
        std::exit(1);
    }
    return longest;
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
        GuiHarness harness;
        Project project = sampleProject(u"Curso"_s);
        project.csvUrl = url;
        harness.projects->addProject(project);
        QCoreApplication::processEvents();
        std::printf("gap %.1f\n", longestGap(harness, project));
        std::printf("gap_again %.1f\n", longestGap(harness, project));
        std::fflush(stdout);
    }
    return 0;
}
