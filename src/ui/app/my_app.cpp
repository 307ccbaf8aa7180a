#include "ui/app/my_app.h"

#include "build_settings.h"
#include "core/project.h"
#include "core/survey.h"
#include "storage/database_helper.h"
#include "ui/app/app_routes.h"
#include "ui/app/button_keys.h"
#include "ui/app/toolkit_translations.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_bar.h"

#include <QApplication>

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

void MyApp::prepareToolkit(QApplication &app)
{
    QApplication::setApplicationName(u"Tamsel"_s);
    QApplication::setOrganizationName(u"Tamsel"_s);
    QApplication::setApplicationVersion(QString::fromUtf16(BuildSettings::kVersion));
    // Lets the desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf16(BuildSettings::kAppId));
    qRegisterMetaType<Project>();
    qRegisterMetaType<Survey>();
    ToolkitTranslations::install(app);
    Theme::apply(app);
}

MyApp::MyApp(ProjectProvider &projects, SurveyProvider &surveys, PlatformServices &platform, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"myApp"_s);
    setWindowTitle(u"Tamsel"_s);
    setWindowIcon(QIcon(u":/images/logo_icon.png"_s));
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
    if (DatabaseHelper::instance().isReadOnly()) {
        // Said before anything is typed: every save will fail, and each will say so again.
        m_context.messages->showMessage(u"La base de datos es de solo lectura: no se podrán guardar cambios"_s,
                                        2 * MessageBar::kDefaultMs);
    }
}
