#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

class QFontMetricsF;
class QPainter;
struct IsiDistribution;

// Horizontal bar chart of surveys per ISI category, drawn the same on the project screen and in the report.
struct IsiChartStyle
{
    QFont font;
    QColor text;
    QColor bar;
    QColor contradictoryBar;
    // When above 0, bars show each category's share of all surveys against this share as the full length, so
    // that charts of groups of different size side by side compare; else they scale to the largest count.
    qreal fullScalePercent = 0;
};

// Height that gives every one of the six rows room for its label in this font.
qreal isiChartPreferredHeight(const QFont &font);

// Lines the longest category name takes in a chart this wide: 1, or 2 where it must be broken (the chart breaks
// a name over as many lines as its rows have room for).
int isiChartLabelLines(const QFontMetricsF &metrics, qreal width);

// Draws one row per ISI 1..6 inside rect: the category label, a bar scaled to the largest count, and the count
// with its share of all surveys at the bar's end.
void paintIsiDistribution(QPainter &painter, const QRectF &rect, const IsiDistribution &distribution,
                          const IsiChartStyle &style);
