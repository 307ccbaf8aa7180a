#include "ui/navigation/screen.h"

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
