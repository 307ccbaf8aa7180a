// The automatic backups' cost with 100,000 surveys: the copy itself (on a worker), and the window thread's
// longest stall while the start-up copy runs and while a database import (which backs up the file in use
// first) runs, against the same loop left idle; then how long a save waits on a file another program holds.
// Prints, per run, "gap_idle", "backup", "gap_startup", "gap_db_import" and "lock_wait", each in ms.
// Usage: bench_backup [surveys] [runs]
#include "bench_support.h"
#include "core/failure.h"
#include "services/backups.h"
#include "services/database_transfer.h"
#include "services/google_sheets_service.h"
#include "sheet_maker.h"
#include "storage/database_helper.h"
#include "support/fake_platform.h"
#include "support/gui_harness.h"
#include "support/samples.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Runs the task from the event loop and gives the longest time the loop went without turning meanwhile.
// Its steps on the window's thread before the first wait count too: the task is started inside the measure.
QCoro::Task<> drive(std::function<QCoro::Task<>()> start, bool *finished, std::exception_ptr *error)
{
    try {
        co_await start();
    } catch (...) {
        *error = std::current_exception();
    }
    *finished = true;
}

double longestGap(const std::function<QCoro::Task<>()> &start)
{
    bool done = false;
    std::exception_ptr failure;
    const StallProbe stalls;
    auto driver = drive(start, &done, &failure);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const double longest = stalls.longestMs();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return longest;
}

// Starts the copy and reports the window's stall until it ends; the copy is counted from the call.
double startUpGap()
{
    QFile::remove(QDir(Backups::folder()).filePath(u"ultima-copia-diaria.txt"_s));
    return longestGap(&Backups::backUpDaily);
}

// The same measure while nothing but the timer runs: what the machine itself costs the loop.
QCoro::Task<> idle()
{
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(500);
    co_await qCoro(&wait, &QTimer::timeout);
}

QCoro::Task<> importAndForget(QString path)
{
    co_await DatabaseTransfer::importDatabaseInBackground(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int surveys = intArgument(argc, argv, 1, 100000);
    const int runs = intArgument(argc, argv, 2, 5);
    try {
        GuiHarness harness; // the window, as at start-up
        DatabaseHelper &db = DatabaseHelper::instance();
        const Project project = sampleProject(u"Bench"_s);
        db.insertProject(project);
        GoogleSheetsService::storeSheet(makeSheet(surveys), project.id);
        QDir(Backups::folder()).removeRecursively();
        for (int r = 0; r < runs; ++r) {
            // Each run changes the file, so no copy is skipped as identical.
            db.insertProject(sampleProject(u"Cambio"_s));
            std::printf("gap_idle %.1f\n", longestGap(&idle));
            // The file in use: each run's database import below switches to another one.
            const QString own = db.databasePath();
            std::printf("backup %.1f\n", timeMs([&] { Backups::backUpFile(own); }));
            db.insertProject(sampleProject(u"Cambio"_s));
            std::printf("gap_startup %.1f\n", startUpGap());
            // A database import of a copy of the same size, the file in use backed up first.
            const QString chosen = Backups::list().first().path;
            std::printf("gap_db_import %.1f\n", longestGap([chosen] { return importAndForget(chosen); }));
            harness.projects->loadProjects();
            // Another program holds the file: how long the window waits before the save fails.
            const QString path = db.databasePath();
            SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
            other.exec("BEGIN EXCLUSIVE");
            const double waited = timeMs([&] {
                try {
                    db.insertProject(sampleProject(u"Bloqueado"_s));
                } catch (const std::exception &) {
                }
            });
            other.exec("ROLLBACK");
            std::printf("lock_wait %.1f\n", waited);
            std::fflush(stdout);
        }
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(describeCurrentFailure()));
        return 1;
    }
    return 0;
}
