/*
 * Shows queued messages one at a time in a band at the foot of the window. showMessage() queues
 * the text and, if the band is idle, calls showNext(), which fills the label, places the band and
 * starts the timer; when the timer ends, the next message follows or the band stays hidden.
 * m_showing ties these together and decides what currentText() and occupiedHeight() answer. A
 * filter on the window places the band anew when the window is resized.
 */
#include "ui/widgets/message_bar.h"

#include "ui/theme/theme.h"
#include "ui/widgets/wrapping_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPadH = 16;
constexpr int kPadV = 12;

// To a screen reader the band is an alert whose name is the message it shows.
class MessageBarAccessible final : public QAccessibleWidget
{
public:
    explicit MessageBarAccessible(MessageBar *bar)
        : QAccessibleWidget(bar, QAccessible::AlertMessage)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return static_cast<const MessageBar *>(widget())->currentText();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *messageBarAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(MessageBar::staticMetaObject.className())) {
        if (auto *bar = qobject_cast<MessageBar *>(object)) {
            return new MessageBarAccessible(bar);
        }
    }
    // Null tells Qt that this factory has nothing for the object, so it looks further.
    return nullptr;
}

} // namespace

MessageBar::MessageBar(QWidget *window)
    : QWidget(window)
    , m_label(new WrappingLabel(QString(), this))
    , m_timer(new QTimer(this))
    , m_background(Theme::messageBackground)
{
    // A static local is initialised once, so the factory is installed a single time however many
    // bars are made.
    static const bool accessibleAsAlert = [] {
        QAccessible::installFactory(&messageBarAccessible);
        return true;
    }();
    Q_UNUSED(accessibleAsAlert);
    setObjectName(u"messageBar"_s);
    // The band paints itself (paintEvent), so no style-sheet rule can take its background over.
    setFocusPolicy(Qt::NoFocus);
    m_label->setObjectName(u"messageText"_s);
    m_label->setFont(Theme::font(14));
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Cleared before showNext(), which sets it again if a message was waiting and then
        // announces the height itself. With an empty queue that signal is left to be sent here.
        m_showing = false;
        hide();
        showNext();
        if (!m_showing) {
            Q_EMIT occupiedHeightChanged();
        }
    });
    window->installEventFilter(this);
    hide();
}

void MessageBar::showMessage(const QString &text, int durationMs, std::optional<QColor> background,
                             std::optional<QColor> foreground)
{
    m_queue.enqueue({text, durationMs, std::move(background), std::move(foreground)});
    // Sent before showNext(), so a text is posted before it is reported as shown.
    Q_EMIT messagePosted(text);
    if (!m_showing) {
        showNext();
    }
}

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
    m_background = message.background.value_or(Theme::messageBackground);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, message.foreground.value_or(QColor(Qt::white)));
    m_label->setPalette(pal);
    m_label->setText(message.text);
    // Must be set before the accessibility events below: currentText(), the name a reader asks
    // for, is empty while this is false.
    m_showing = true;
    // Needs the new text in the label already, as its wrapped height decides the band's.
    place();
    show();
    raise();
    update();
    m_timer->start(message.durationMs);
    // A screen reader announces the message as it appears, not only a reader that happens to look at the band.
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    Q_EMIT occupiedHeightChanged();
    Q_EMIT messageShown(message.text);
}

void MessageBar::place()
{
    QWidget *window = parentWidget();
    // A window 1000 by 700 gives min(968, 600) = 600 wide at x = 200; a label 20 high makes the
    // band 44 high at y = 640. In windows narrower than 152 the band stays 120 wide.
    const int width = qMax(120, qMin(window->width() - 2 * kMargin, kMaxWidth));
    const int height = m_label->heightForWidth(width - 2 * kPadH) + 2 * kPadV;
    setGeometry((window->width() - width) / 2, window->height() - height - kMargin, width, height);
    m_label->setGeometry(kPadH, kPadV, width - 2 * kPadH, height - 2 * kPadV);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && m_showing) {
        if (event->type() == QEvent::Resize) {
            place();
            Q_EMIT occupiedHeightChanged();
        } else if (event->type() == QEvent::ChildAdded) {
            // Whatever the window gains later (an overlay, a page) must not cover the message.
            QTimer::singleShot(0, this, [this] {
                // The child is announced while it is still being built, so raising waits for the
                // event loop; the message may have ended by then.
                if (m_showing) {
                    raise();
                }
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}
