#include "core/comparison.h"

#include "core/date_time.h"
#include "core/decimal_text.h"
#include "core/isg.h"
#include "core/survey_filter.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString day(QDate date)
{
    return DateTime(date, 0).toDayMonthYear();
}

QString quoted(const QString &name)
{
    return u"«"_s + name + u"»"_s;
}

} // namespace

QString ComparisonItem::periodText() const
{
    QStringList parts;
    if (startDate) {
        parts << u"Desde "_s + day(*startDate);
    }
    if (endDate) {
        parts << u"Hasta "_s + day(*endDate);
    }
    return parts.isEmpty() ? u"Todas las encuestas"_s : parts.join(u" · "_s);
}

bool ComparisonItem::includes(qint64 localKey) const
{
    if (startDate && !(localKey > localMidnightKey(*startDate))) {
        return false;
    }
    if (endDate && !(localKey < localMidnightKey(*endDate))) {
        return false;
    }
    return true;
}

Comparison Comparison::build(const QList<ComparedItem> &items)
{
    Comparison c;
    c.items = items;
    QList<IsiDistribution> tested;
    for (const ComparedItem &entry : items) {
        if (entry.distribution.total < 2) {
            c.notes << quoted(entry.item.name) + u" ("_s + entry.item.periodText()
                           + u") tiene menos de 2 encuestas: no tiene intervalo y no entra en las pruebas."_s;
        } else {
            tested.append(entry.distribution);
        }
    }
    if (items.size() == 2 && tested.size() == 2) {
        c.welch = ComparisonStatistics::welchTest(tested[0], tested[1]);
        if (!c.welch) {
            c.notes << u"Las respuestas no varían en ninguno de los dos elementos: la prueba t de Welch no se "
                       u"puede calcular."_s;
        }
    } else if (items.size() > 2) {
        c.notes << u"La diferencia de ISG se prueba solo al comparar dos elementos."_s;
    }
    if (tested.size() >= 2) {
        c.homogeneity = ComparisonStatistics::homogeneityTest(tested);
        if (!c.homogeneity) {
            c.notes << u"Todas las respuestas están en la misma categoría de ISI: la prueba de homogeneidad no se "
                       u"puede calcular."_s;
        }
    } else {
        c.notes << u"Hacen falta al menos 2 elementos con 2 encuestas o más para comparar las distribuciones."_s;
    }
    return c;
}

double Comparison::largestPercent() const
{
    double largest = 0.0;
    for (const ComparedItem &entry : items) {
        for (int isi = 1; isi <= 6; ++isi) {
            largest = std::max(largest, entry.distribution.percent(isi));
        }
    }
    return largest;
}

QString Comparison::homogeneityWarning() const
{
    return homogeneity && homogeneity->fewExpected ? u"Pocas respuestas para esta prueba"_s : QString();
}

QString Comparison::welchDetails() const
{
    if (!welch) {
        return {};
    }
    return u"Diferencia: "_s + decimalText(welch->difference, 2) + u" (IC 95 %: "_s + decimalText(welch->low, 2)
           + u" a "_s + decimalText(welch->high, 2) + u") · t = "_s + decimalText(welch->t, 2) + u" · gl = "_s
           + QString::number(welch->degreesOfFreedom, 'f', 1);
}

QString Comparison::homogeneityDetails() const
{
    if (!homogeneity) {
        return {};
    }
    return u"χ² = "_s + decimalText(homogeneity->chiSquare, 2) + u" · gl = "_s
           + QString::number(homogeneity->degreesOfFreedom);
}

QString comparisonIsgText(const IsiDistribution &distribution)
{
    return decimalText(distribution.isg, 2) + u" - "_s + isgClassLabel(classifyISG(distribution.isg));
}

QString comparisonIntervalText(const IsiDistribution &distribution)
{
    if (!distribution.hasInterval) {
        return {};
    }
    return decimalText(distribution.intervalLow, 2) + u" a "_s + decimalText(distribution.intervalHigh, 2);
}

QString contradictoryShareText(const IsiDistribution &distribution)
{
    return QString::number(distribution.percent(6), 'f', 1) + u" %"_s;
}
