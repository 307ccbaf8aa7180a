#pragma once

#include "ui/navigation/app_context.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

// A full-window page below a header bar. Screens say what their header shows; the navigator draws it.
class Screen : public QWidget
{
    Q_OBJECT

public:
    explicit Screen(AppContext context, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QFont subtitleFont() const { return m_subtitleFont; }
    bool centerTitle() const { return m_centerTitle; }
    const QList<QWidget *> &headerActions() const { return m_actions; }
    // Widgets that float over the screen (drawers) close on Esc before the screen does.
    virtual bool handleEscape() { return false; }

Q_SIGNALS:
    void headerChanged();

protected:
    void setTitle(const QString &title, bool centered = false);
    void setSubtitle(const QString &subtitle, const QFont &font);
    void addHeaderAction(QWidget *action);
    AppContext &context() { return m_context; }
    // Centres a floating button at the screen's foot, margin above it; while a message shows at the window's foot
    // the button moves up, so both stay usable.
    void placeAtFoot(QWidget *button, int margin);

private:
    AppContext m_context;
    QString m_title;
    QString m_subtitle;
    QFont m_subtitleFont;
    bool m_centerTitle = false;
    QList<QWidget *> m_actions;
};
