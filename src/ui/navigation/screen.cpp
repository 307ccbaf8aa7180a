/*
 * Holds the header data of a page and announces each change through headerChanged, so setters may
 * be called at any time after construction.
 */
#include "ui/navigation/screen.h"

#include "ui/widgets/message_bar.h"

Screen::Screen(AppContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setAutoFillBackground(true);
}

void Screen::setTitle(const QString &title, bool centered)
{
    m_title = title;
    m_centerTitle = centered;
    Q_EMIT headerChanged();
}

void Screen::setSubtitle(const QString &subtitle, const QFont &font)
{
    m_subtitle = subtitle;
    m_subtitleFont = font;
    Q_EMIT headerChanged();
}

void Screen::addHeaderAction(QWidget *action)
{
    m_actions.append(action);
    Q_EMIT headerChanged();
}

// In an 800 by 600 screen, a 200 by 40 button with margin 16 lands at (300, 544), or at y 496
// under a 48-high message.
void Screen::placeAtFoot(QWidget *button, int margin)
{
    button->adjustSize();
    const int lift = m_context.messages != nullptr ? m_context.messages->occupiedHeight() : 0;
    button->move((width() - button->width()) / 2, height() - button->height() - margin - lift);
    button->raise();
}
