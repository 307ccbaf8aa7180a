/*
 * Draws a stacked bar chart of ISI shares under a wrapped legend, and tells beforehand how tall it
 * will be. The legend layout is shared: the height function only counts its rows, while the
 * painter also collects the place of each entry. Row spacing and margins are written out in both
 * functions, so a change to one must be made in the other, or the last bars leave the space
 * reserved for them.
 */
#include "breakdown_chart.h"

#include "core/brand_colors.h"
#include "core/breakdown.h"
#include "core/survey_isi_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kRowFactor = 1.9;

// The legend's entries, laid out left to right and wrapped; gives the rows it takes.
int legendRows(const QFontMetricsF &metrics, qreal width, QList<QRectF> *places = nullptr)
{
    // With entries 100 wide, a spacing of 15 and a width of 220, the second entry ends at 215 and
    // stays, while the third would end at 330 and wraps: six such entries take three rows.
    const qreal swatch = metrics.height() * 0.8;
    const qreal gap = metrics.horizontalAdvance(u'M');
    qreal x = 0;
    int rows = 1;
    for (int isi = 1; isi <= 6; ++isi) {
        const qreal entry = swatch + gap / 2 + metrics.horizontalAdvance(getISIText(isi));
        // The test for x > 0 keeps an entry wider than the whole width on its row, instead of
        // leaving an empty row above it.
        if (x > 0 && x + entry > width) {
            x = 0;
            ++rows;
        }
        if (places != nullptr) {
            places->append(QRectF(x, (rows - 1) * metrics.height() * 1.3, entry, metrics.height()));
        }
        x += entry + gap * 1.5;
    }
    return rows;
}

QString groupLabel(const Breakdown::Group &group)
{
    return group.value + u" (n = "_s + QString::number(group.distribution.total) + u')';
}

} // namespace

// With a font height of 10, two legend rows and four groups this gives 26 + 6 + 76 = 108.
qreal breakdownChartHeight(const Breakdown &breakdown, const QFont &font, qreal width)
{
    const QFontMetricsF metrics(font);
    return legendRows(metrics, width) * metrics.height() * 1.3 + metrics.height() * 0.6
           + qreal(breakdown.groups.size()) * metrics.height() * kRowFactor;
}

void paintBreakdownChart(QPainter &painter, const QRectF &rect, const Breakdown &breakdown,
                         const BreakdownChartStyle &style)
{
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    painter.save();
    painter.setFont(style.font);
    // Measured for the painter's own device, so that wrapping and eliding follow the resolution
    // being drawn at.
    const QFontMetricsF metrics(style.font, painter.device());
    painter.setRenderHint(QPainter::Antialiasing, true);

    QList<QRectF> legend;
    const int rows = legendRows(metrics, rect.width(), &legend);
    const qreal swatch = metrics.height() * 0.8;
    for (int isi = 1; isi <= 6; ++isi) {
        const QRectF place = legend[isi - 1].translated(rect.topLeft());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(BrandColors::isiCategory[isi - 1]));
        const QRectF box(place.left(), place.top() + (place.height() - swatch) / 2, swatch, swatch);
        painter.drawRoundedRect(box, 2, 2);
        painter.setPen(style.text);
        painter.drawText(QRectF(place.left() + swatch + metrics.horizontalAdvance(u'M') / 2, place.top(),
                                place.width(), place.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, getISIText(isi));
    }

    const qreal top = rect.top() + rows * metrics.height() * 1.3 + metrics.height() * 0.6;
    qreal labelWidth = 0;
    for (const Breakdown::Group &group : breakdown.groups) {
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(groupLabel(group)));
    }
    const qreal gap = metrics.horizontalAdvance(u'M');
    // Long names give way to the bars: at a width of 500 the labels get at most 200, and longer
    // ones are elided in the middle, which keeps the "(n = …)" at their end.
    labelWidth = std::min(labelWidth, rect.width() * 0.4);
    const qreal barLeft = rect.left() + labelWidth + gap;
    const qreal barWidth = std::max<qreal>(1, rect.right() - barLeft);
    const qreal rowHeight = metrics.height() * kRowFactor;
    const qreal barHeight = metrics.height() * 1.2;
    for (qsizetype i = 0; i < breakdown.groups.size(); ++i) {
        const Breakdown::Group &group = breakdown.groups[i];
        const qreal y = top + qreal(i) * rowHeight;
        painter.setPen(style.text);
        const QString label = metrics.elidedText(groupLabel(group), Qt::ElideMiddle, labelWidth);
        painter.drawText(QRectF(rect.left(), y, labelWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
        const qreal barTop = y + (rowHeight - barHeight) / 2;
        qreal x = barLeft;
        const qint64 total = group.distribution.total;
        painter.setPen(Qt::NoPen);
        // The track lies under the whole bar, so a group without surveys still shows an empty one.
        painter.setBrush(QColor::fromRgba(BrandColors::track));
        painter.drawRect(QRectF(barLeft, barTop, barWidth, barHeight));
        // The test on total also keeps the division below from dividing by zero.
        for (int isi = 1; isi <= 6 && total > 0; ++isi) {
            const qreal share = qreal(group.distribution.count(isi)) / qreal(total);
            const qreal w = barWidth * share;
            if (w <= 0) {
                continue;
            }
            const QColor colour = QColor::fromRgba(BrandColors::isiCategory[isi - 1]);
            painter.setBrush(colour);
            painter.drawRect(QRectF(x, barTop, w, barHeight));
            // The share is written inside its segment where it fits.
            const QString percent = QString::number(share * 100.0, 'f', 0) + u" %"_s;
            // The 6 leaves a little air around the text; a narrower segment stays without a
            // number.
            if (metrics.horizontalAdvance(percent) + 6 < w) {
                painter.setPen(colour.lightness() > 150 ? QColor::fromRgba(BrandColors::nearBlack)
                                                        : QColor::fromRgba(BrandColors::surface));
                painter.drawText(QRectF(x, barTop, w, barHeight), Qt::AlignCenter, percent);
                // Without this the next segment would be drawn with an outline in the text colour.
                painter.setPen(Qt::NoPen);
            }
            x += w;
        }
    }
    painter.restore();
}
