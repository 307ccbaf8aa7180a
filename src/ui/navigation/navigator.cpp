/*
 * Keeps screens as pages of a stacked layout, the last one in the list being the top. Each push
 * wraps the screen and a new header bar in a page widget, and the back arrow and Esc lead to
 * remove. Removing a screen destroys its whole page, shows the new top and hands the keyboard back
 * to it. Both directions end with topChanged.
 */
#include "ui/navigation/navigator.h"

#include "ui/navigation/header_bar.h"
#include "ui/navigation/screen.h"

#include <QApplication>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

Navigator::Navigator(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedLayout(this))
{
}

Screen *Navigator::pushNamed(const QString &name, const QVariant &argument)
{
    Screen *screen = m_routes(name, argument, m_context);
    push(screen);
    return screen;
}

// Adding the screen to the page's layout makes the page its parent. The rest of the class relies
// on this: parentWidget() finds the page, and deleting the page deletes the screen.
void Navigator::push(Screen *screen)
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool canGoBack = !m_screens.isEmpty();
    if (Screen *below = top()) {
        // Coming back to this screen puts the keyboard where it was (a row, a drawer entry).
        QWidget *focused = QApplication::focusWidget();
        m_returnFocus.insert(below, below->parentWidget()->isAncestorOf(focused) ? focused : nullptr);
    }
    auto *header = new HeaderBar(screen, canGoBack, page);
    column->addWidget(header);
    column->addWidget(screen, 1);
    if (canGoBack) {
        connect(header, &HeaderBar::backRequested, this, [this, screen] { remove(screen); });
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
        // The shortcut fires while the keyboard is inside this page, so covered pages don't react
        // to Esc.
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, [this, screen] {
            if (!screen->handleEscape()) {
                remove(screen);
            }
        });
    }
    m_screens.append(screen);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    screen->setFocus();
    Q_EMIT topChanged();
}

void Navigator::pop()
{
    if (Screen *screen = top()) {
        remove(screen);
    }
}

void Navigator::remove(Screen *screen)
{
    // A screen already removed isn't found, so a second request while its page awaits deletion
    // does nothing.
    const qsizetype index = m_screens.indexOf(screen);
    if (index < 0) {
        return;
    }
    m_screens.removeAt(index);
    m_returnFocus.remove(screen);
    QWidget *page = screen->parentWidget();
    m_stack->removeWidget(page);
    page->hide();
    // The call may come from the arrow or shortcut inside this very page, so deletion waits until
    // control is back in the event loop.
    page->deleteLater();
    if (Screen *current = top()) {
        m_stack->setCurrentWidget(current->parentWidget());
        // The pointer is null if the widget has died since or focus was elsewhere; the screen
        // itself then gets the keyboard.
        const QPointer<QWidget> focus = m_returnFocus.take(current);
        if (focus != nullptr && focus->isVisible() && focus->isEnabled()) {
            focus->setFocus(Qt::OtherFocusReason);
        } else {
            current->setFocus();
        }
    }
    Q_EMIT topChanged();
}

Screen *Navigator::top() const
{
    return m_screens.isEmpty() ? nullptr : m_screens.last().data();
}
