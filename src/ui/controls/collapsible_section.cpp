/*
 * Shows a title button that opens and closes the body beneath it. The button's checked state is
 * the one record of whether the section is open. A click flips that state, and the toggled signal
 * then has setExpanded() bring arrow and body into line.
 */
#include "ui/controls/collapsible_section.h"

#include "ui/frame/theme.h"

#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CollapsibleSection::CollapsibleSection(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new QToolButton(this))
    , m_body(new QWidget(this))
    , m_bodyLayout(new QVBoxLayout(m_body))
{
    setObjectName(u"helpSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title->setObjectName(u"sectionTitleButton"_s);
    m_title->setText(title);
    m_title->setFont(Theme::font(15, QFont::Bold));
    m_title->setCheckable(true);
    m_title->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_title->setArrowType(Qt::RightArrow);
    m_title->setAutoRaise(true);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_title->setMinimumHeight(48);
    m_title->setCursor(Qt::PointingHandCursor);
    m_title->setAccessibleName(title);
    m_bodyLayout->setContentsMargins(16, 4, 16, 16);
    m_bodyLayout->setSpacing(6);
    // Matches the unchecked button: toggled fires only on a change, so nothing else would hide the
    // body at the start.
    m_body->hide();
    column->addWidget(m_title);
    column->addWidget(m_body);
    connect(m_title, &QToolButton::toggled, this, &CollapsibleSection::setExpanded);
}

bool CollapsibleSection::isExpanded() const
{
    return m_title->isChecked();
}

void CollapsibleSection::setExpanded(bool expanded)
{
    // From code, a change here emits toggled and re-enters this method once; the inner call finds
    // the state already set, so it stops there.
    m_title->setChecked(expanded);
    m_title->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_body->setVisible(expanded);
}
