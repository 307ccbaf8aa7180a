#include "core/failure.h"
#include "core/project.h"
#include "core/survey.h"
#include "platform/desktop_platform.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "storage/database_helper.h"
#include "ui/frame/my_app.h"
#include "ui/frame/theme.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace {

// The texts the toolkit draws itself (file and print dialogs, a field's context menu) in Spanish, when
// Qt's translations are installed; without them those texts simply stay in English.
void installToolkitTranslations(QApplication &app)
{
    auto *translator = new QTranslator(&app);
    const QLocale spanish(QLocale::Spanish);
    for (const QString &folder : QStringList {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                              QApplication::applicationDirPath() + u"/translations"_s}) {
        if (translator->load(spanish, u"qtbase"_s, u"_"_s, folder)) {
            QApplication::installTranslator(translator);
            return;
        }
    }
    delete translator;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tamsel"_s);
    QApplication::setOrganizationName(u"Tamsel"_s);
    qRegisterMetaType<Project>();
    qRegisterMetaType<Survey>();
    installToolkitTranslations(app);
    Theme::apply(app);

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
    return QApplication::exec();
}
