// Start-up as main() runs it, up to the first paint of the window, then the process ends; bench/run times
// the whole process against bench_bare_window. Keep the steps in line with src/main.cpp.
// Usage: bench_startup            (documents and preferences from HOME, as the program finds them)
//        bench_startup fill <n>   (stores n projects in that database first)
#include "core/failure.h"
#include "core/project.h"
#include "core/survey.h"
#include "core/ulid.h"
#include "platform/desktop_platform.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "storage/database_helper.h"
#include "ui/app/my_app.h"

#include <QApplication>
#include <QEvent>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

class FirstPaint final : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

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
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tamsel"_s);
    QApplication::setOrganizationName(u"Tamsel"_s);
    if (app.arguments().value(1) == u"fill"_s) {
        return fill(app.arguments().value(2).toInt());
    }
    MyApp::prepareToolkit(app);

    DesktopPlatform platform;
    DatabaseHelper &database = DatabaseHelper::instance();
    database.setHost(&platform);
    try {
        DatabaseHelper::initializeEngine();
        database.database();
    } catch (...) {
        std::fprintf(stderr, "%s\n", qPrintable(describeCurrentFailure()));
        return 1;
    }

    ProjectProvider projects;
    SurveyProvider surveys;
    MyApp window(projects, surveys, platform);
    FirstPaint watcher;
    window.installEventFilter(&watcher);
    window.show();
    const int status = QApplication::exec();
    if (projects.projects().isEmpty()) {
        std::fprintf(stderr, "no projects were loaded\n");
        return 1;
    }
    return status;
}
