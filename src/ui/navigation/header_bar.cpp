/*
 * Draws the strip above a screen from what that screen reports about itself. The bar stores no
 * header text of its own: it holds a pointer to the screen, and each headerChanged signal makes it
 * read title, subtitle and actions again. The back arrow just emits a signal, and whoever built
 * the bar decides what going back means.
 */
#include "ui/navigation/header_bar.h"

#include "ui/navigation/screen.h"
#include "ui/theme/theme.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/widgets.h"

#include <QHBoxLayout>
#include <QLabel>

#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HeaderBar::HeaderBar(Screen *screen, bool showBack, QWidget *parent)
    : QFrame(parent)
    , m_screen(screen)
    , m_title(new ElidedLabel(this))
    , m_subtitle(new ElidedLabel(this))
    , m_actions(new QHBoxLayout)
{
    setObjectName(u"headerBar"_s);
    setMinimumHeight(64);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    if (showBack) {
        m_back = Widgets::iconButton(u"arrow_back"_s, u"Volver"_s, this);
        m_back->setObjectName(u"backButton"_s);
        connect(m_back, &QToolButton::clicked, this, &HeaderBar::backRequested);
        row->addWidget(m_back);
    } else {
        row->addSpacing(8);
    }
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title->setObjectName(u"headerTitle"_s);
    // A long name ends in an ellipsis, never cut mid-letter; the whole name shows in its tooltip.
    m_title->setFont(Theme::font(20, QFont::Medium));
    m_subtitle->setObjectName(u"headerSubtitle"_s);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    m_actions->setSpacing(4);
    row->addLayout(m_actions);
    connect(screen, &Screen::headerChanged, this, &HeaderBar::refresh);
    // The screen may have set its title and actions before this bar existed, so those signals were
    // missed; this first call picks them up.
    refresh();
}

void HeaderBar::refresh()
{
    m_title->setText(m_screen->title());
    m_title->setAlignment(m_screen->centerTitle() ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    const QString sub = m_screen->subtitle();
    m_subtitle->setVisible(!sub.isEmpty());
    m_subtitle->setFont(m_screen->subtitleFont());
    m_subtitle->setText(sub);
    QPalette pal = m_subtitle->palette();
    pal.setColor(QPalette::WindowText, Theme::darkGrey);
    m_subtitle->setPalette(pal);
    for (QWidget *action : m_screen->headerActions()) {
        // Once adopted, an action has this bar as its parent, so later refreshes don't add it to
        // the layout again. setParent hides a widget, which is why show follows.
        if (action->parentWidget() != this) {
            action->setParent(this);
            m_actions->addWidget(action);
            action->show();
        }
    }
    // A centred title stays centred when only one side has a button.
    if (!m_balanced && m_screen->centerTitle() && m_screen->headerActions().isEmpty() && m_back != nullptr) {
        // Spacers pile up and refresh runs many times, so m_balanced lets in just one. With an
        // arrow 40 wide, 40 is reserved on the right.
        m_actions->addSpacing(m_back->sizeHint().width());
        m_balanced = true;
    }
}
