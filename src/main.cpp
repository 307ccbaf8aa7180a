#include "core/failure.h"
#include "platform/desktop_platform.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "services/backups.h"
#include "storage/database_helper.h"
#include "ui/app/command_line.h"
#include "ui/app/my_app.h"
#include "ui/app/single_instance.h"
#include "ui/widgets/message_bar.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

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

int main(int argc, char *argv[])
{
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    if (commandLine.action() != CommandLine::Action::Run) {
        return commandLine.answer();
    }

    QApplication app(argc, argv);
    MyApp::prepareToolkit(app);

    // A second copy would keep its own idea of the current database file and of the imports running.
    SingleInstance instance(SingleInstance::defaultLockPath(), SingleInstance::defaultServerName());
    if (!instance.claim()) {
        if (instance.handOver()) {
            return 0;
        }
        QMessageBox box(QMessageBox::Warning, u"Tamsel"_s,
                        u"Tamsel ya está abierto, pero no responde. Ciérrelo e inténtelo de nuevo."_s,
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }

    DesktopPlatform platform;
    DatabaseHelper &database = DatabaseHelper::instance();
    database.setHost(&platform);
    try {
        DatabaseHelper::initializeEngine();
        database.database();
    } catch (...) {
        // Without its database the program cannot work; say why instead of vanishing.
        QMessageBox box(QMessageBox::Critical, u"Tamsel"_s,
                        u"No se pudo abrir la base de datos.\n\n"_s + describeCurrentFailure(), QMessageBox::Ok);
        box.exec();
        return 1;
    }

    ProjectProvider projects;
    SurveyProvider surveys;
    MyApp window(projects, surveys, platform);
    window.show();
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });
    backUpDaily(window.messages());
    return QApplication::exec();
}
