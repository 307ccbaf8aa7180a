// The project screen of one large project as a user meets it, in a fresh process: the program starts on the
// home screen, then the project is opened as a click on its row opens it. Prints, in ms and MB:
//   first_frame <ms>   from the click to the first paint of the project screen (its loading state)
//   open <ms>          from the click to the painted panels and rows
//   open_gap <ms>      the longest time the window's event loop went without turning meanwhile
//   rss_home <MB>, rss_project <MB>, rss_closed <MB>   resident memory on the home screen, with the project
//                      screen open, and after it closed
// Usage: bench_open <database file> <project id>   (documents and preferences beside the file)
#include "bench_support.h"
#include "core/project.h"
#include "platform/desktop_platform.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "storage/database_helper.h"
#include "ui/app/my_app.h"
#include "ui/navigation/navigator.h"
#include "ui/projects/project_detail_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Resident memory in MB, as the system counts it (Linux; 0 elsewhere).
double residentMb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Remembers when a widget was first painted after start().
class PaintWatch final : public QObject
{
public:
    qint64 painted = -1;
    const QElapsedTimer *clock = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && painted < 0 && clock != nullptr) {
            painted = clock->nsecsElapsed();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_open <base de datos> <id del proyecto>\n");
        return 2;
    }
    MyApp::prepareToolkit(app);
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString projectId = QString::fromLocal8Bit(argv[2]);
    FolderHost host(QFileInfo(path).absolutePath());
    DatabaseHelper &db = DatabaseHelper::instance();
    db.setHost(&host);
    db.adoptName(QFileInfo(path).fileName());
    DatabaseHelper::initializeEngine();
    db.database();

    DesktopPlatform platform;
    ProjectProvider projects;
    SurveyProvider surveys;
    MyApp window(projects, surveys, platform);
    window.resize(1100, 800);
    window.show();
    settle(300);
    const std::optional<Project> project = projects.getProjectById(projectId);
    if (!project) {
        std::fprintf(stderr, "no such project\n");
        return 1;
    }
    const double home = residentMb();

    QElapsedTimer clock;
    clock.start();
    const StallProbe stalls;
    auto *screen = static_cast<ProjectDetailScreen *>(
        window.navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(*project)));
    PaintWatch firstFrame;
    firstFrame.clock = &clock;
    screen->installEventFilter(&firstFrame);
    while (!screen->isLoaded()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    window.repaint();
    const double open = double(clock.nsecsElapsed()) / 1e6;
    settle(200);
    const double openGap = stalls.longestMs();
    const double shown = residentMb();
    screen->removeEventFilter(&firstFrame);
    window.navigator()->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle(300);
    const double closed = residentMb();

    std::printf("first_frame %.1f\nopen %.1f\nopen_gap %.1f\nrss_home %.1f\nrss_project %.1f\nrss_closed %.1f\n",
                double(firstFrame.painted) / 1e6, open, openGap, home, shown, closed);
    return 0;
}
