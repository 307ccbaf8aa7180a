#pragma once

#include <QColor>
#include <QQueue>
#include <QStringList>
#include <QWidget>

#include <optional>

class QTimer;
class WrappingLabel;

// The transient message at the foot of the window: a rounded dark band above everything else in the
// window, its text wrapped inside it. Messages that arrive while one is shown wait their turn, so two
// messages in a row are both seen. It belongs to the root window, so a message outlives the screen that
// showed it.
class MessageBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageBar)

public:
    static constexpr int kDefaultMs = 4000;
    static constexpr int kMaxWidth = 600;
    static constexpr int kMargin = 16;

    explicit MessageBar(QWidget *window);

    void showMessage(const QString &text, int durationMs = kDefaultMs, std::optional<QColor> background = {},
                     std::optional<QColor> foreground = {});
    QString currentText() const;
    bool isShowing() const { return m_showing; }
    QColor background() const { return m_background; }
    // How far up from the window's foot the band reaches while it shows (0 when hidden), so floating
    // buttons can stand clear of it.
    int occupiedHeight() const { return m_showing ? height() + kMargin : 0; }

Q_SIGNALS:
    // Emitted when a message is handed over, and again as it appears on screen.
    void messagePosted(const QString &text);
    void messageShown(const QString &text);
    void occupiedHeightChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Message
    {
        QString text;
        int durationMs;
        std::optional<QColor> background;
        std::optional<QColor> foreground;
    };

    void showNext();
    void place();

    WrappingLabel *m_label;
    QTimer *m_timer;
    QQueue<Message> m_queue;
    QColor m_background;
    bool m_showing = false;
};
