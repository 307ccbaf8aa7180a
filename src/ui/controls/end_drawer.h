#pragma once

#include <QWidget>

class QFrame;
class QVBoxLayout;

// A panel that slides over the right edge of its screen, above a dimmed backdrop.
// A click on the backdrop or Esc closes it.
class EndDrawer : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EndDrawer)

public:
    static constexpr int kWidth = 304;

    explicit EndDrawer(QWidget *host);

    void open();
    void close();
    bool isOpen() const { return isVisible(); }
    QVBoxLayout *panelLayout() const { return m_layout; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QFrame *m_panel;
    QVBoxLayout *m_layout;
};
