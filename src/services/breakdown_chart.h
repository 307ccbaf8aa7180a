#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;
struct Breakdown;

// One bar per group, each the group's surveys split by ISI category as shares of 100 %, under a legend of the six
// categories: the same picture on the project screen and in the report, readable at two groups and at eight.
struct BreakdownChartStyle
{
    QFont font;
    QColor text;
};

qreal breakdownChartHeight(const Breakdown &breakdown, const QFont &font, qreal width);
void paintBreakdownChart(QPainter &painter, const QRectF &rect, const Breakdown &breakdown,
                         const BreakdownChartStyle &style);
