/*
 * Starts the application's window over a scratch database and gives tests the moves of a user. The
 * constructor opens the database before it makes the two holders and the window that use it, and
 * the destructor takes these down in reverse. The free functions look up dialogs, buttons and menu
 * entries by object name or type. Those that wait run the event loop meanwhile, so the program can
 * go on and open what they wait for.
 */
#include "gui_harness.h"

#include "storage/database_helper.h"
#include "ui/projects/home_screen.h"
#include "ui/projects/project_list_model.h"
#include "ui/theme/theme.h"
#include "ui/widgets/export_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

GuiHarness::GuiHarness()
{
    // The theme is set on the QApplication, which outlives each harness, so once per process is
    // enough.
    static bool themed = false;
    if (!themed) {
        Theme::apply(*qApp);
        themed = true;
    }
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
    // Left to themselves, members would go in reverse order of declaration, messages before app,
    // and a message posted while the window closes would be appended to a destroyed list.
    app.reset();
    surveys.reset();
    projects.reset();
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
    // Handling one event can post others, such as layout requests, so a few rounds let the widget
    // settle before the picture.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

ExportDialog *waitForExportDialog(QWidget *window)
{
    ExportDialog *dialog = nullptr;
    // Searched again at each poll, since the dialog may be made only after the wait has begun.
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

bool chooseMenuEntry(QObject *owner, const QString &actionName)
{
    QAction *action = owner->findChild<QAction *>(actionName);
    if (action == nullptr || !action->isEnabled()) {
        return false;
    }
    action->trigger();
    return true;
}

bool chooseRowMenuEntry(HomeScreen *home, const QString &projectId, const QString &actionName)
{
    auto *list = home->findChild<QListView *>(QStringLiteral("projectList"));
    const int row = home->model()->rowOf(projectId);
    if (list == nullptr || row < 0) {
        return false;
    }
    // The key press carries no position, so the row has to be the current one first.
    list->setCurrentIndex(home->model()->index(row));
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = nullptr;
    const bool open = QTest::qWaitFor([&] {
        // Hidden menus of the same name may still be among the children; the visible one is the
        // menu just opened.
        const QList<QMenu *> menus = home->findChildren<QMenu *>(QStringLiteral("projectMenu"));
        const auto shown = std::find_if(menus.cbegin(), menus.cend(), [](QMenu *m) { return m->isVisible(); });
        menu = shown != menus.cend() ? *shown : nullptr;
        return menu != nullptr;
    });
    QPointer<QAction> action = open ? menu->findChild<QAction *>(actionName) : nullptr;
    if (action.isNull() || !action->isEnabled()) {
        return false;
    }
    menu->close();
    action->trigger();
    return true;
}
