/*
 * Draws the six-row chart of surveys per ISI with a QPainter and answers the sizing questions a
 * caller has before painting. The widest label, the widest value text and the largest count are
 * found over all rows first, so that the bars start at one x and share one scale. The capped label
 * column serves both the line count given to callers and the painting, which keeps the two in
 * agreement. Nothing is kept between calls.
 */
#include "isi_distribution_chart.h"

#include "core/isi_distribution.h"
#include "core/survey_isi_text.h"
#include "services/text_wrap.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRows = 6;
// Row height in line heights of the font. A line of 20 gives rows of 36 and a preferred height of
// 216. Such a row has room for one whole label line, as int(1.8) is 1; two lines need a taller
// rectangle.
constexpr qreal kRowFactor = 1.8;

QString valueText(const IsiDistribution &d, int isi)
{
    return QString::number(d.count(isi)) + u" ("_s + QString::number(d.percent(isi), 'f', 1) + u" %)"_s;
}

} // namespace

qreal isiChartPreferredHeight(const QFont &font)
{
    return kRows * QFontMetricsF(font).height() * kRowFactor;
}

namespace {

qreal widestLabel(const QFontMetricsF &metrics)
{
    qreal widest = 0;
    for (int isi = 1; isi <= kRows; ++isi) {
        widest = std::max(widest, metrics.horizontalAdvance(getISIText(isi)));
    }
    return widest;
}

// Labels give way first on a narrow rectangle: at most this share of its width.
qreal labelColumn(qreal widest, qreal width)
{
    // For a width of 200 the column is at most 90; a negative width gives 0, not a negative
    // column.
    return std::min(widest, std::max<qreal>(0, width * 0.45));
}

} // namespace

int isiChartLabelLines(const QFontMetricsF &metrics, qreal width)
{
    const qreal widest = widestLabel(metrics);
    // labelColumn hands widest back unchanged unless the cap cuts it, so the comparison holds just
    // when the longest name fits.
    return widest <= labelColumn(widest, width) ? 1 : 2;
}

void paintIsiDistribution(QPainter &painter, const QRectF &rect, const IsiDistribution &distribution,
                          const IsiChartStyle &style)
{
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    painter.save();
    painter.setFont(style.font);
    const QFontMetricsF metrics(style.font, painter.device());
    const qreal gap = metrics.horizontalAdvance(u'M');

    qreal valueWidth = 0;
    qint64 largest = 0;
    for (int isi = 1; isi <= kRows; ++isi) {
        valueWidth = std::max(valueWidth, metrics.horizontalAdvance(valueText(distribution, isi)));
        largest = std::max(largest, distribution.count(isi));
    }
    // The bars keep at least a fifth of the width.
    const qreal labelWidth = labelColumn(widestLabel(metrics), rect.width());
    // With width 100, labels 45, values 40 and a gap of 10 the remainder is -5, so the floor of 20
    // applies.
    const qreal barArea = std::max<qreal>(rect.width() * 0.2, rect.width() - labelWidth - valueWidth - 2 * gap);
    const qreal rowHeight = rect.height() / kRows;
    const qreal barHeight = std::min(rowHeight * 0.6, metrics.height() * 1.1);

    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int isi = 1; isi <= kRows; ++isi) {
        const qreal top = rect.top() + (isi - 1) * rowHeight;
        painter.setPen(style.text);
        // Broken over the lines the row has room for; what still does not fit is cut with an ellipsis.
        const QStringList label = wrapWords(getISIText(isi), metrics, labelWidth, int(rowHeight / metrics.height()));
        const qreal labelTop = top + (rowHeight - qreal(label.size()) * metrics.height()) / 2;
        for (qsizetype line = 0; line < label.size(); ++line) {
            painter.drawText(QRectF(rect.left(), labelTop + qreal(line) * metrics.height(), labelWidth, metrics.height()),
                             Qt::AlignVCenter | Qt::AlignLeft, label[line]);
        }

        const QColor colour = isi == 6 ? style.contradictoryBar : style.bar;
        const qreal barLeft = rect.left() + labelWidth + gap;
        const qreal barTop = top + (rowHeight - barHeight) / 2;
        QColor track = colour;
        track.setAlphaF(0.10f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(barLeft, barTop, barArea, barHeight), 3, 3);
        // A 20 % category on a full scale of 40 fills half its track, as does a count of 30 when
        // the largest is 60. Without surveys the last branch avoids dividing by zero and just the
        // track shows.
        const qreal share = style.fullScalePercent > 0 ? distribution.percent(isi) / style.fullScalePercent
                            : largest > 0                ? qreal(distribution.count(isi)) / qreal(largest)
                                                         : 0;
        // A share above the full scale is capped, so the bar ends with its track.
        const qreal length = barArea * std::min<qreal>(share, 1);
        if (length > 0) {
            painter.setBrush(colour);
            painter.drawRoundedRect(QRectF(barLeft, barTop, length, barHeight), 3, 3);
        }
        painter.setPen(style.text);
        painter.drawText(QRectF(barLeft + barArea + gap, top, std::max<qreal>(0, rect.right() - barLeft - barArea - gap),
                                rowHeight),
                         Qt::AlignVCenter | Qt::AlignLeft, valueText(distribution, isi));
    }
    painter.restore();
}
