/*
 * Shows plain text wrapped to the label's width, measuring and painting it with the same
 * line-breaking routine so that the height reported to the layout is the height drawn. Size hints
 * start from the unwrapped width of the widest line, capped at the preferred width, and derive the
 * height from that.
 */
#include "ui/widgets/wrapping_label.h"

#include "core/visible_text.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int kMinimumWidth = 80;

} // namespace

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent)
    : QLabel(visibleText(text), parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingLabel::setPreferredWidth(int width)
{
    m_preferredWidth = width;
    updateGeometry();
}

qreal WrappingLabel::layOut(QTextLayout &layout, int width) const
{
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font());
    layout.beginLayout();
    qreal y = 0;
    // Added after each line, the last included: three lines of 16 with a leading of 2 need 54.
    const qreal leading = fontMetrics().leading();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // Margins wider than the label would make the width negative; one pixel is the least a
        // line gets.
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height() + leading;
    }
    layout.endLayout();
    return y;
}

int WrappingLabel::heightForWidth(int width) const
{
    QString shown = text();
    // QTextLayout lays out a single paragraph and breaks at a line separator, not at a newline
    // character.
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown);
    const QMargins margins = contentsMargins();
    return int(std::ceil(layOut(layout, width - margins.left() - margins.right()))) + margins.top()
        + margins.bottom();
}

QSize WrappingLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // The text's own width on one line, measured as it will be laid out (ceil, so it never wraps).
    int width = 0;
    for (const QString &line : text().split(u'\n')) {
        QTextLayout layout(line, font());
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        if (textLine.isValid()) {
            // One column more than the characters keeps the whole text on this line, so its
            // natural width is the unwrapped width.
            textLine.setNumColumns(int(line.size()) + 1);
            width = qMax(width, int(std::ceil(textLine.naturalTextWidth())) + 2);
        }
        layout.endLayout();
    }
    width = qMin(width, m_preferredWidth) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const
{
    // Lets a layout squeeze the label well below its hint, since the text can wrap; short texts
    // keep their smaller width.
    const int width = qMin(sizeHint().width(), kMinimumWidth);
    return {width, fontMetrics().height()};
}

void WrappingLabel::paintEvent(QPaintEvent *)
{
    QString shown = text();
    shown.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown);
    const QRect area = contentsRect();
    const qreal height = layOut(layout, area.width());
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter) {
        // Text 30 high in an area of 40 starts 5 down; without vertical centring it starts at the
        // top.
        top += (area.height() - height) / 2;
    }
    layout.draw(&painter, QPointF(area.left(), top));
}
