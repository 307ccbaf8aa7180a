#pragma once

#include "ui/navigation/app_context.h"

#include <QWidget>

// The root window: title "Tamsel", the stack of screens starting at "/", and the message bar.
class QApplication;

class MyApp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyApp)

public:
    // What the toolkit needs before the first window: names, record types for queued calls, Qt's own Spanish
    // texts, the theme. The program and its start-up benchmark share it, so the benchmark measures the same.
    static void prepareToolkit(QApplication &app);

    MyApp(ProjectProvider &projects, SurveyProvider &surveys, PlatformServices &platform,
          QWidget *parent = nullptr);

    Navigator *navigator() const { return m_context.navigator; }
    MessageBar *messages() const { return m_context.messages; }
    const AppContext &context() const { return m_context; }

private:
    AppContext m_context;
};
