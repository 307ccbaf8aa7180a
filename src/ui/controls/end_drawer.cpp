/*
 * Covers the host widget with a translucent scrim and puts a panel against its right edge. The
 * drawer is a child of the host and follows its size through an event filter, but only while
 * visible, so open() places it afresh before showing it. Closing hides it and gives the host the
 * keyboard focus.
 */
#include "ui/controls/end_drawer.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

EndDrawer::EndDrawer(QWidget *host)
    : QWidget(host)
    , m_panel(new QFrame(this))
    , m_layout(new QVBoxLayout(m_panel))
{
    setObjectName(u"endDrawerScrim"_s);
    m_panel->setObjectName(u"endDrawer"_s);
    m_panel->setAutoFillBackground(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    host->installEventFilter(this);
    hide();
}

void EndDrawer::open()
{
    place();
    show();
    raise();
    // With no child in the panel, the next widget in the chain lies outside it; the drawer then
    // takes the focus itself, so that Esc still arrives.
    if (QWidget *first = m_panel->nextInFocusChain(); first != nullptr && m_panel->isAncestorOf(first)) {
        first->setFocus(Qt::PopupFocusReason);
    } else {
        setFocus();
    }
}

void EndDrawer::close()
{
    hide();
    if (parentWidget() != nullptr) {
        parentWidget()->setFocus();
    }
}

void EndDrawer::place()
{
    QWidget *host = parentWidget();
    setGeometry(host->rect());
    // A 1000-pixel host puts the panel at x = 696; a 200-pixel host is covered entirely.
    const int width = qMin(kWidth, host->width());
    m_panel->setGeometry(host->width() - width, 0, width, host->height());
}

bool EndDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void EndDrawer::mousePressEvent(QMouseEvent *event)
{
    // Presses that the panel leaves unhandled also come up to here, so the position decides.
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
    p.fillRect(rect(), QColor(0, 0, 0, 84));
}
