// The project screen of one large project as a user meets it, in a fresh process: the program starts on the
// home screen, then the project is opened as a click on its row opens it. Prints, in ms and MB:
//   first_frame <ms>   from the click to the first paint of the project screen (its loading state)
//   open <ms>          from the click to the painted panels and rows
//   open_gap <ms>      the longest time the window's event loop went without turning meanwhile
//   rss_home <MB>, rss_project <MB>, rss_closed <MB>   resident memory on the home screen, with the project
//                      screen open, and after it closed
// Usage: bench_open <database file> <project id>   (documents and preferences beside the file)
//        bench_open fill <folder> <surveys>         a database in the folder with one project of that many surveys,
//                                                   as an import of a sheet of as many responses leaves it; prints
//                                                   the project's id
#include "bench_support.h"
#include "core/group_values.h"
#include "core/isi_calculator.h"
#include "core/project.h"
#include "core/ulid.h"
#include "platform/desktop_platform.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "storage/database_helper.h"
#include "storage/group_store.h"
#include "support/samples.h"
#include "ui/app/my_app.h"
#include "ui/navigation/navigator.h"
#include "ui/projects/project_detail_screen.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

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

// Lets the event loop run for the given time, asleep between events as the window's loop is (settle() spins).
void rest(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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

// The rows an import of a sheet of `count` responses stores (one a second from 1 January 2020, two open answers,
// an e-mail column kept as group data), written straight through the storage layer: a database of a million
// surveys in seconds, without a sheet of a hundred megabytes to serve and read.
int fill(const QString &folder, int count)
{
    QDir().mkpath(folder);
    FolderHost host(folder);
    useDatabase(host, QDir(folder).filePath(u"tamsel_20240101_ABCDEFGH_20240101.db"_s));
    DatabaseHelper &db = DatabaseHelper::instance();
    const Project project = sampleProject(u"Proyecto grande"_s);
    try {
        db.insertProject(project);
        db.runTransaction([&](SQLite::Database &connection) {
            const std::string projectId = project.id.toStdString();
            DatabaseHelper::SurveyInserter surveys(connection);
            GroupStore::Inserter groups(connection);
            const QDate first(2020, 1, 1);
            std::string createdAt;
            std::string answer;
            std::string group;
            for (int i = 0; i < count; ++i) {
                const std::array<char, Ulid::kLength> id = Ulid::generateAscii();
                RowCodec::SurveyTexts survey;
                survey.id = std::string_view(id.data(), id.size());
                createdAt.clear();
                DateTime(first.addDays(i / 86400), qint64(i % 86400) * 1000000).appendIsoString(createdAt);
                survey.createdAt = createdAt;
                survey.projectId = projectId;
                survey.question1 = 1 + i % 3;
                survey.question2 = 1 + i / 3 % 3;
                survey.question3 = 1 + i / 9 % 6;
                survey.isi = calculateISI(survey.question1, survey.question2, survey.question3);
                answer = "Respuesta abierta, número " + std::to_string(i);
                survey.openAnswer1 = answer;
                survey.openAnswer2 = "sugerencia";
                survey.origin = "csv";
                surveys.insert(survey);
                group = "{\"Correo\":";
                GroupData::appendJsonString(group, "persona" + std::to_string(i) + "@ejemplo.org");
                group += '}';
                groups.insert(survey.id, group);
            }
            GroupStore::addFields(connection, project.id, {u"Correo"_s});
        });
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    db.close();
    std::printf("%s\n", qPrintable(project.id));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "fill") == 0) {
        QCoreApplication app(argc, argv);
        return fill(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_open <base de datos> <id del proyecto>\n"
                             "     bench_open fill <carpeta> <encuestas>\n");
        return 2;
    }
    MyApp::prepareToolkit(app);
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString projectId = QString::fromLocal8Bit(argv[2]);
    FolderHost host(QFileInfo(path).absolutePath());
    useDatabase(host, path);
    DatabaseHelper &db = DatabaseHelper::instance();
    DatabaseHelper::initializeEngine();
    db.database();

    DesktopPlatform platform;
    ProjectProvider projects;
    SurveyProvider surveys;
    MyApp window(projects, surveys, platform);
    window.resize(1100, 800);
    window.show();
    rest(300);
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
    // Waits as the window does, asleep in its event loop between events (the stall probe's tick among them), so
    // the worker has the processor.
    while (!screen->isLoaded()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    window.repaint();
    const double open = double(clock.nsecsElapsed()) / 1e6;
    rest(200);
    const double openGap = stalls.longestMs();
    const double shown = residentMb();
    screen->removeEventFilter(&firstFrame);
    window.navigator()->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rest(300);
    const double closed = residentMb();

    std::printf("first_frame %.1f\nopen %.1f\nopen_gap %.1f\nrss_home %.1f\nrss_project %.1f\nrss_closed %.1f\n",
                double(firstFrame.painted) / 1e6, open, openGap, home, shown, closed);
    return 0;
}
