#pragma once

#include "ui/navigation/app_context.h"

#include <QWidget>

#include <functional>

// The root window: title "Tamsel", the stack of screens starting at "/", and the message bar.
class QApplication;

class MyApp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyApp)

public:
    // What the toolkit needs before the first window: names, record types for queued calls, Qt's own Spanish
    // texts, the theme.
    static void prepareToolkit(QApplication &app);

    // The program once its application object exists, up to the end of its event loop: the toolkit, one copy per
    // user, the database, this window on the home screen, and the daily backup once the window is up. Gives the
    // exit status. `painted`, when given, runs from the event loop once the window has been painted the first
    // time: the start-up benchmark stops there, so it measures the program's own steps.
    static int run(QApplication &app, const std::function<void(MyApp &)> &painted = {});

    MyApp(ProjectProvider &projects, SurveyProvider &surveys, PlatformServices &platform,
          QWidget *parent = nullptr);

    Navigator *navigator() const { return m_context.navigator; }
    MessageBar *messages() const { return m_context.messages; }
    const AppContext &context() const { return m_context; }

Q_SIGNALS:
    // The first paint of the window has been made (emitted from the event loop, after it).
    void firstPainted();

protected:
    bool event(QEvent *event) override;

private:
    // The program's names and version, for the settings, the data folder and the desktop.
    static void setIdentity();
    // prepareToolkit() without the names.
    static void prepareLook(QApplication &app);

    AppContext m_context;
    bool m_painted = false;
};
