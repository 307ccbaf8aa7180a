#include "gui_harness.h"

#include "core/project.h"
#include "core/survey.h"
#include "storage/database_helper.h"
#include "ui/widgets/export_dialog.h"

#include "ui/theme/theme.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

void resetDatabase(FakePlatform &platform)
{
    qRegisterMetaType<Project>();
    qRegisterMetaType<Survey>();
    DatabaseHelper &db = DatabaseHelper::instance();
    db.close();
    db.forgetName();
    db.setHost(&platform);
}

GuiHarness::GuiHarness()
{
    static bool themed = false;
    if (!themed) {
        Theme::apply(*qApp);
        themed = true;
    }
    resetDatabase(platform);
    DatabaseHelper::instance().database();
    projects = std::make_unique<ProjectProvider>();
    surveys = std::make_unique<SurveyProvider>();
    app = std::make_unique<MyApp>(*projects, *surveys, platform);
    QObject::connect(app->messages(), &MessageBar::messagePosted, app.get(),
                     [this](const QString &text) { messages.append(text); });
    app->show();
}

GuiHarness::~GuiHarness()
{
    app.reset();
    surveys.reset();
    projects.reset();
    DatabaseHelper::instance().close();
    DatabaseHelper::instance().setHost(nullptr);
}

QDialog *findDialog(const QString &objectName)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(widget);
            dialog != nullptr && dialog->isVisible() && dialog->objectName() == objectName) {
            return dialog;
        }
    }
    return nullptr;
}

void saveShot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("TAMSEL_SHOTS");
    if (folder.isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

ExportDialog *waitForExportDialog(QWidget *window)
{
    ExportDialog *dialog = nullptr;
    const bool open = QTest::qWaitFor([&] {
        dialog = window->findChild<ExportDialog *>();
        return dialog != nullptr && dialog->isOpen();
    });
    return open ? dialog : nullptr;
}

void pressEntry(ExportDialog *dialog, const QString &objectName)
{
    dialog->findChild<QPushButton *>(objectName)->click();
}
