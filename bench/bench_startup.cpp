// Start-up as the program runs it (the font configuration read ahead and MyApp::run, as in main()), up to the first
// paint of the window, then the process ends; bench/run times the whole process against bench_bare_window. Prints
// "first_paint <ms>": from the start of main() to the end of the first paint, which the whole process's time hides
// when work started before the paint goes on after it (the program's exit waits for its workers).
// Usage: bench_startup            (documents, data and preferences from HOME, as the program finds them)
//        bench_startup fill <n>   (stores n projects in that database first, and makes the day's backup)
#include "core/project.h"
#include "core/ulid.h"
#include "platform/desktop_platform.h"
#include "providers/project_provider.h"
#include "services/backups.h"
#include "storage/database_helper.h"
#include "ui/app/my_app.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> backUpToday(bool *done, bool *failed)
{
    try {
        co_await Backups::backUpDaily();
    } catch (...) {
        *failed = true;
    }
    *done = true;
}

int fill(int count)
{
    DesktopPlatform platform;
    DatabaseHelper &database = DatabaseHelper::instance();
    database.setHost(&platform);
    database.runTransaction([count](SQLite::Database &) {
        for (int i = 0; i < count; ++i) {
            Project p;
            p.id = Ulid::generate();
            p.createdAt = DateTime::now();
            p.name = u"Proyecto de investigación número "_s + QString::number(i);
            p.factibilityQuestion = p.viabilityQuestion = p.qualityQuestion = u"¿Pregunta?"_s;
            p.openQuestion1 = p.openQuestion2 = u"¿Abierta?"_s;
            DatabaseHelper::instance().insertProject(p);
        }
    });
    // The day's backup is made here, so that the timed starts are the usual ones, not the first of the day.
    bool done = false;
    bool failed = false;
    backUpToday(&done, &failed);
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    // As main() does.
    Theme::FontConfigPreload fonts;
    QApplication app(argc, argv);
    if (app.arguments().value(1) == u"fill"_s) {
        QApplication::setApplicationName(u"Tamsel"_s);
        QApplication::setOrganizationName(u"Tamsel"_s);
        return fill(app.arguments().value(2).toInt());
    }
    qsizetype shown = 0;
    const int status = MyApp::run(app, [&shown, &sinceMain](MyApp &window) {
        std::printf("first_paint %.1f\n", double(sinceMain.nsecsElapsed()) / 1e6);
        shown = window.context().projects->projects().size();
        QCoreApplication::quit();
    });
    if (status == 0 && shown == 0) {
        std::fprintf(stderr, "no projects were loaded\n");
        return 1;
    }
    return status;
}
