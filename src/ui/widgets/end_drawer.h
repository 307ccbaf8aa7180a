#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;
class QVBoxLayout;

// A panel that slides over the right edge of its screen and the screen's header, above a dimmed backdrop.
// A click on the backdrop or Esc closes it. While it is open the keyboard stays inside it; on closing, the
// focus goes back to where it was when the drawer opened (the button that opened it).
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
    // The entries that take the keyboard focus, top to bottom.
    QList<QWidget *> focusableEntries() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place();
    QWidget *coveredArea() const;

    QWidget *m_host;
    QFrame *m_panel;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_returnFocus;
};
