/*
 * Shows messages one at a time near the bottom of a window, in the order they were posted.
 * showMessage() queues each one and calls showNext() if the bar is idle; when the timer ends, the
 * bar hides and showNext() takes the following one. m_showing tells the two cases apart, so it is
 * set and cleared together with the bar's visibility. The bar positions itself, and an event
 * filter on the window moves it again after a resize.
 */
#include "ui/frame/message_bar.h"

#include "ui/frame/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

using namespace Qt::StringLiterals;

MessageBar::MessageBar(QWidget *window)
    : QFrame(window)
    , m_label(new QLabel(this))
    , m_timer(new QTimer(this))
{
    setObjectName(u"messageBar"_s);
    setAutoFillBackground(true);
    m_label->setObjectName(u"messageText"_s);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->addWidget(m_label);
    m_timer->setSingleShot(true);
    // The flag is cleared first because showNext() returns early on an empty queue; left set, it
    // would keep later messages waiting with no timer running.
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_showing = false;
        hide();
        showNext();
    });
    window->installEventFilter(this);
    hide();
}

void MessageBar::showMessage(const QString &text, int durationMs, std::optional<QColor> background,
                             std::optional<QColor> foreground)
{
    m_queue.enqueue({text, durationMs, std::move(background), std::move(foreground)});
    Q_EMIT messagePosted(text);
    if (!m_showing) {
        showNext();
    }
}

// The label keeps its last text after the bar hides, so the flag decides whether that text still
// counts.
QString MessageBar::currentText() const
{
    return m_showing ? m_label->text() : QString();
}

void MessageBar::showNext()
{
    if (m_queue.isEmpty()) {
        return;
    }
    const Message message = m_queue.dequeue();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, message.background.value_or(Theme::messageBackground));
    setPalette(pal);
    m_label->setStyleSheet(u"color: %1;"_s.arg(message.foreground.value_or(QColor(Qt::white)).name()));
    m_label->setText(message.text);
    m_showing = true;
    place();
    show();
    raise();
    m_timer->start(message.durationMs);
    Q_EMIT messageShown(message.text);
}

// A window 500 wide gives a bar of 468, a label of 436 (16 of margin on each side) and a left edge
// at 16; from 632 up the bar stays at 600. The label's width is fixed first so that the height
// follows its wrapped text.
void MessageBar::place()
{
    QWidget *window = parentWidget();
    const int width = qMin(window->width() - 32, 600);
    m_label->setFixedWidth(qMax(100, width - 32));
    adjustSize();
    setFixedWidth(qMax(132, width));
    adjustSize();
    move((window->width() - this->width()) / 2, window->height() - height() - 16);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_showing) {
        place();
    }
    return QFrame::eventFilter(watched, event);
}
