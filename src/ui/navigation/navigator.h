#pragma once

#include "ui/navigation/app_context.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QStackedLayout;
class Screen;

// The stack of full-window screens. pushNamed asks the route table for a new screen and shows it on top;
// pop closes (and destroys) the top one.
class Navigator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Navigator)

public:
    explicit Navigator(QWidget *parent = nullptr);

    // Builds the screen for a route name; the application hands in its route table.
    using RouteFactory = std::function<Screen *(const QString &name, const QVariant &argument, const AppContext &)>;

    void setContext(const AppContext &context) { m_context = context; }
    void setRoutes(RouteFactory routes) { m_routes = std::move(routes); }

    // Fails (Failure) when the route's argument is of the wrong type; nothing is pushed then.
    Screen *pushNamed(const QString &name, const QVariant &argument = {});
    void push(Screen *screen);
    void pop();
    // Removes a given screen wherever it stands in the stack.
    void remove(Screen *screen);
    Screen *top() const;
    int depth() const { return int(m_screens.size()); }

Q_SIGNALS:
    void topChanged();

private:
    QStackedLayout *m_stack;
    QList<QPointer<Screen>> m_screens;
    // Where the keyboard was on a screen when another one covered it.
    QHash<const Screen *, QPointer<QWidget>> m_returnFocus;
    AppContext m_context;
    RouteFactory m_routes;
};
