/*
 * Builds a section from a checkable title button above a body widget that is shown or hidden. The
 * button's checked state is the one record of whether the section is open: isExpanded() reads it,
 * and a press changes it and reaches setExpanded() through toggled. Content goes into the layout
 * that body() returns.
 */
#include "ui/widgets/collapsible_section.h"

#include "ui/theme/theme.h"
#include "ui/widgets/widgets.h"
#include "ui/widgets/wrapping_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kArrowSize = 12;

// A small filled triangle pointing right (closed) or down (open).
QPixmap arrowPixmap(bool open, qreal ratio)
{
    QPixmap pixmap = Widgets::transparentPixmap(QSize(kArrowSize, kArrowSize), ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::darkGrey);
    // The corners are fractions of the 12-pixel side: closed, the triangle runs from x = 4.2 to
    // its tip at x = 9, halfway down at y = 6.
    const qreal s = kArrowSize;
    const QPolygonF closed {QPointF(s * 0.35, s * 0.2), QPointF(s * 0.75, s * 0.5), QPointF(s * 0.35, s * 0.8)};
    const QPolygonF opened {QPointF(s * 0.2, s * 0.35), QPointF(s * 0.8, s * 0.35), QPointF(s * 0.5, s * 0.75)};
    p.drawPolygon(open ? opened : closed);
    return pixmap;
}

} // namespace

CollapsibleSection::CollapsibleSection(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new QToolButton(this))
    , m_arrow(new QLabel(m_title))
    , m_body(new QWidget(this))
    , m_bodyLayout(new QVBoxLayout(m_body))
{
    setObjectName(u"helpSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title->setObjectName(u"sectionTitleButton"_s);
    m_title->setCheckable(true);
    m_title->setAutoRaise(true);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_title->setMinimumHeight(48);
    m_title->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, so assistive tools get its name from here.
    m_title->setAccessibleName(title);
    // The title wraps on narrow windows (a tool button's own text cannot), so the button carries a row of
    // its own: the arrow and the wrapped title, both letting clicks through to the button.
    auto *row = new QHBoxLayout(m_title);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_arrow->setFixedSize(kArrowSize, kArrowSize);
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *text = new WrappingLabel(title, m_title);
    text->setObjectName(u"sectionTitleText"_s);
    text->setFont(Theme::font(15, QFont::Bold));
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_arrow, 0, Qt::AlignVCenter);
    row->addWidget(text, 1);
    m_bodyLayout->setContentsMargins(16, 4, 16, 16);
    m_bodyLayout->setSpacing(6);
    m_body->hide();
    column->addWidget(m_title);
    column->addWidget(m_body);
    connect(m_title, &QToolButton::toggled, this, &CollapsibleSection::setExpanded);
    // The button starts unchecked, so toggled would not fire for false; this direct call draws the
    // first arrow.
    setExpanded(false);
}

bool CollapsibleSection::isExpanded() const
{
    return m_title->isChecked();
}

void CollapsibleSection::setExpanded(bool expanded)
{
    // When this changes the state, toggled calls setExpanded() again with the same value; that
    // inner call finds nothing to change, so the recursion stops there. After a press the button
    // is already switched and this line does nothing.
    m_title->setChecked(expanded);
    m_arrow->setPixmap(arrowPixmap(expanded, devicePixelRatioF()));
    m_body->setVisible(expanded);
}
