#include "ui/widgets/end_drawer.h"

#include "ui/theme/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

EndDrawer::EndDrawer(QWidget *host)
    : QWidget(host)
    , m_host(host)
    , m_panel(new QFrame(this))
    , m_layout(new QVBoxLayout(m_panel))
{
    setObjectName(u"endDrawerScrim"_s);
    m_panel->setObjectName(u"endDrawer"_s);
    m_panel->setAutoFillBackground(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    hide();
}

QWidget *EndDrawer::coveredArea() const
{
    // The screen's page holds its header too; the drawer and its backdrop cover both.
    QWidget *page = m_host->parentWidget();
    return page != nullptr && m_host->window() != m_host ? page : m_host;
}

void EndDrawer::open()
{
    QWidget *area = coveredArea();
    if (parentWidget() != area) {
        if (parentWidget() != nullptr) {
            parentWidget()->removeEventFilter(this);
        }
        setParent(area);
        area->installEventFilter(this);
    }
    // The window's own focus widget when the window is not the active one (a dialog just closed and no window
    // manager handed the activation back), so the focus still returns to the button on closing.
    QWidget *focused = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window()->focusWidget();
    if (!isVisible()) {
        m_returnFocus = (focused != nullptr && !isAncestorOf(focused)) ? focused : nullptr;
    }
    place();
    show();
    raise();
    const QList<QWidget *> entries = focusableEntries();
    if (!entries.isEmpty()) {
        entries.first()->setFocus(Qt::PopupFocusReason);
    } else {
        setFocus();
    }
}

void EndDrawer::close()
{
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    if (!hadFocus && QApplication::focusWidget() != nullptr) {
        return;
    }
    if (m_returnFocus != nullptr && m_returnFocus->isVisible() && m_returnFocus->isEnabled()) {
        m_returnFocus->setFocus(Qt::PopupFocusReason);
    } else {
        m_host->setFocus();
    }
}

QList<QWidget *> EndDrawer::focusableEntries() const
{
    QList<QWidget *> entries;
    for (QWidget *w = m_panel->nextInFocusChain(); w != m_panel && m_panel->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if (w->isVisibleTo(m_panel) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            entries.append(w);
        }
    }
    return entries;
}

bool EndDrawer::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab go round the drawer's entries; the screen below is out of reach while it is open.
    const QList<QWidget *> entries = focusableEntries();
    if (entries.isEmpty()) {
        return true;
    }
    const qsizetype at = entries.indexOf(QApplication::focusWidget());
    qsizetype target = 0;
    if (at < 0) {
        target = next ? 0 : entries.size() - 1;
    } else {
        target = (at + (next ? 1 : -1) + entries.size()) % entries.size();
    }
    entries.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void EndDrawer::place()
{
    QWidget *area = parentWidget();
    setGeometry(area->rect());
    const int width = qMin(kWidth, area->width());
    m_panel->setGeometry(area->width() - width, 0, width, area->height());
}

bool EndDrawer::eventFilter(QObject *watched, QEvent *event)
{
    // Open but out of sight (a screen pushed on top) counts too: the covered page is resized while hidden
    // and hears of it only as it shows again, before the drawer is visible once more.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden()) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void EndDrawer::showEvent(QShowEvent *event)
{
    // Shown again with its page: fit the window as it is now, whatever happened while it was out of sight.
    if (!event->spontaneous() && parentWidget() != nullptr) {
        place();
        raise();
    }
    QWidget::showEvent(event);
}

void EndDrawer::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        close();
    }
}

void EndDrawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EndDrawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::withAlpha(Theme::black, 84));
}
