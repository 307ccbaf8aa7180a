#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class ElidedLabel;
class QToolButton;
class Screen;

// The bar above a screen: back arrow (when a screen lies below), title, optional second line, actions.
class HeaderBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeaderBar)

public:
    HeaderBar(Screen *screen, bool showBack, QWidget *parent = nullptr);

Q_SIGNALS:
    void backRequested();

private:
    void refresh();

    Screen *m_screen;
    QToolButton *m_back = nullptr;
    ElidedLabel *m_title;
    ElidedLabel *m_subtitle;
    QHBoxLayout *m_actions;
    bool m_balanced = false;
};
