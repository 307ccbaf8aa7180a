#include "ui/app/my_app.h"

#include "build_settings.h"
#include "core/failure.h"
#include "core/project.h"
#include "core/survey.h"
#include "core/worker.h"
#include "platform/desktop_platform.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "services/backups.h"
#include "services/database_transfer.h"
#include "services/download_spool.h"
#include "storage/database_helper.h"
#include "ui/app/app_routes.h"
#include "ui/app/button_keys.h"
#include "ui/app/single_instance.h"
#include "ui/app/toolkit_translations.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_bar.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFirstFrameAtTheLatestMs = 1000;

// The first start of each day backs the database up, on a worker: the window is usable meanwhile.
QCoro::Task<> backUpDaily(QPointer<MessageBar> messages)
{
    try {
        co_await Backups::backUpDaily();
    } catch (...) {
        if (messages) {
            messages->showMessage(u"No se pudo hacer la copia de seguridad diaria: "_s + describeCurrentFailure());
        }
    }
}

} // namespace

void MyApp::setIdentity()
{
    QApplication::setApplicationName(u"Tamsel"_s);
    QApplication::setOrganizationName(u"Tamsel"_s);
    QApplication::setApplicationVersion(QString::fromUtf16(BuildSettings::kVersion));
    // Lets the desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf16(BuildSettings::kAppId));
}

void MyApp::prepareLook(QApplication &app)
{
    qRegisterMetaType<Project>();
    qRegisterMetaType<Survey>();
    ToolkitTranslations::install(app);
    Theme::apply(app);
}

void MyApp::prepareToolkit(QApplication &app)
{
    setIdentity();
    prepareLook(app);
}

int MyApp::run(QApplication &app, const std::function<void(MyApp &)> &painted)
{
    setIdentity();
    // A second copy would keep its own idea of the current database file and of the imports running. Taking the
    // lock waits for its file to reach the disk, and opening the database and reading its projects take as long
    // as preparing the fonts and the theme: a worker does them meanwhile, the database only once the lock is
    // ours. The names they read are set before and not touched again, and the window's connection is the worker's
    // alone until the window thread has the result.
    SingleInstance instance(SingleInstance::defaultLockPath(), SingleInstance::defaultServerName());
    DesktopPlatform platform;
    DatabaseHelper &database = DatabaseHelper::instance();
    database.setHost(&platform);
    struct Opened
    {
        bool locked = false;
        std::exception_ptr databaseFailure;
        ProjectProvider::Stored projects;
    };
    QFuture<Opened> opening = QtConcurrent::run(&Worker::pool(), [&instance, &database] {
        Opened opened;
        opened.locked = instance.takeLock();
        if (!opened.locked) {
            return opened;
        }
        // What an import, a restore or a backup killed midway left behind (no other copy of the program runs now).
        Backups::removeLeftovers();
        DatabaseTransfer::removeLeftovers();
        DownloadSpool::removeLeftovers();
        try {
            DatabaseHelper::initializeEngine();
            database.database();
        } catch (...) {
            opened.databaseFailure = std::current_exception();
            return opened;
        }
        opened.projects = ProjectProvider::readStored();
        return opened;
    });
    prepareLook(app);
    Opened opened = opening.takeResult();
    if (!opened.locked) {
        if (instance.handOver()) {
            return 0;
        }
        QMessageBox box(QMessageBox::Warning, u"Tamsel"_s,
                        u"Tamsel ya está abierto, pero no responde. Ciérrelo e inténtelo de nuevo."_s,
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }
    instance.listen();
    if (opened.databaseFailure) {
        // Without its database the program cannot work; say why instead of vanishing.
        QString reason;
        try {
            std::rethrow_exception(opened.databaseFailure);
        } catch (...) {
            reason = describeCurrentFailure();
        }
        QMessageBox box(QMessageBox::Critical, u"Tamsel"_s, u"No se pudo abrir la base de datos.\n\n"_s + reason,
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }

    ProjectProvider projects(std::move(opened.projects));
    SurveyProvider surveys;
    MyApp window(projects, surveys, platform);
    // The window's icon (decoding it is the first use of the image code) and the daily backup (a file read, a
    // worker thread, then the copy) wait until the window is up, out of the way of the first frame. A window not
    // painted soon (started minimised) gets them anyway.
    bool firstFrameDone = false;
    const auto afterFirstFrame = [&window, &firstFrameDone] {
        if (!std::exchange(firstFrameDone, true)) {
            window.setWindowIcon(QIcon(QPixmap::fromImage(Theme::pngResource(u":/images/logo_icon.png"_s))));
            backUpDaily(window.messages());
        }
    };
    connect(&window, &MyApp::firstPainted, &window, afterFirstFrame);
    QTimer::singleShot(kFirstFrameAtTheLatestMs, &window, afterFirstFrame);
    if (painted) {
        connect(&window, &MyApp::firstPainted, &window, [&window, &painted] { painted(window); });
    }
    window.show();
    connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });
    const int status = QApplication::exec();
    if (surveys.pendingChanges() > 0) {
        // Changes queued behind an import are stored once it is over, even when the window closed before.
        Worker::pool().waitForDone();
        surveys.storePending();
    }
    return status;
}

MyApp::MyApp(ProjectProvider &projects, SurveyProvider &surveys, PlatformServices &platform, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"myApp"_s);
    setWindowTitle(u"Tamsel"_s);
    resize(1100, 760);
    setMinimumSize(420, 480);
    ButtonKeys::install();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new Navigator(this);
    column->addWidget(navigator);

    m_context.projects = &projects;
    m_context.surveys = &surveys;
    m_context.platform = &platform;
    m_context.navigator = navigator;
    m_context.messages = new MessageBar(this);
    navigator->setContext(m_context);
    navigator->setRoutes(&AppRoutes::generateRoute);
    navigator->pushNamed(u"/"_s);
    connect(&surveys, &SurveyProvider::pendingReport, m_context.messages,
            [messages = m_context.messages](const QString &text) { messages->showMessage(text); });
    // Said before anything is typed: every save will fail while this lasts, and each will say so again.
    switch (DatabaseHelper::instance().writeBlockAtOpening()) {
    case StorageBlock::ReadOnly:
        m_context.messages->showMessage(u"La base de datos es de solo lectura: no se podrán guardar cambios"_s,
                                        2 * MessageBar::kDefaultMs);
        break;
    case StorageBlock::DiskFull:
        m_context.messages->showMessage(
            u"No queda espacio en el disco: no se podrán guardar cambios hasta que se libere espacio"_s,
            2 * MessageBar::kDefaultMs);
        break;
    default:
        break;
    }
}

bool MyApp::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        // Told once the whole frame is done: the paint of the children follows this one.
        m_painted = true;
        QMetaObject::invokeMethod(this, &MyApp::firstPainted, Qt::QueuedConnection);
    }
    return handled;
}
