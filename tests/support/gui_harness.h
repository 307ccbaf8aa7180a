#pragma once

#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "scratch_database.h"
#include "ui/app/my_app.h"
#include "ui/navigation/navigator.h"
#include "ui/navigation/screen.h"
#include "ui/widgets/message_bar.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class ExportDialog;
class HomeScreen;

// The whole program as a user meets it, over a fake desktop: fresh documents folder and preferences,
// the database opened, both holders made and the root window shown.
class GuiHarness
{
public:
    GuiHarness();
    ~GuiHarness();

    // First: the database is closed after the window and the holders have gone.
    ScratchDatabase database;
    FakePlatform &platform = database.platform;
    std::unique_ptr<ProjectProvider> projects;
    std::unique_ptr<SurveyProvider> surveys;
    std::unique_ptr<MyApp> app;
    QStringList messages; // every message handed to the bar, in order (each is then shown in turn)

    Navigator *navigator() const { return app->navigator(); }
    template <typename T>
    T *top() const
    {
        return qobject_cast<T *>(navigator()->top());
    }
};

// Writes a picture of the widget to $TAMSEL_SHOTS/name.png when that variable is set.
void saveShot(QWidget *widget, const QString &name);

// The visible dialog with that object name, if any (dialogs are shown, never exec'ed).
QDialog *findDialog(const QString &objectName);

// The export dialog open over the window, once it shows (nothing when it does not).
ExportDialog *waitForExportDialog(QWidget *window);
// Clicks the dialog's entry of that object name.
void pressEntry(ExportDialog *dialog, const QString &objectName);

// Triggers the menu entry of that object name among the owner's descendants (a screen, or a menu), as choosing it
// does. False when there is no such entry or it is disabled.
bool chooseMenuEntry(QObject *owner, const QString &actionName);
// Opens the home screen's menu of the project's row as a user does (Shift+F10 on the row), then chooses the
// entry: the menu closes first, as after a click on it. False when the row, its menu or the entry is missing.
bool chooseRowMenuEntry(HomeScreen *home, const QString &projectId, const QString &actionName);
