#include "core/breakdown.h"

#include "core/comparison.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The comparison's own wording of the same results.
Comparison asComparison(const Breakdown &breakdown)
{
    Comparison c;
    c.welch = breakdown.welch;
    c.homogeneity = breakdown.homogeneity;
    return c;
}

} // namespace

Breakdown Breakdown::build(QString field, QList<Group> groups)
{
    Breakdown b;
    b.field = std::move(field);
    b.groups = std::move(groups);
    QList<IsiDistribution> tested;
    for (const Group &group : std::as_const(b.groups)) {
        b.total += group.distribution.total;
        if (group.distribution.total < 2) {
            b.notes << u"«"_s + group.value + u"» tiene menos de 2 encuestas: no tiene intervalo y no entra en las "
                                                u"pruebas."_s;
        } else {
            tested.append(group.distribution);
        }
    }
    if (b.groups.size() == 2 && tested.size() == 2) {
        b.welch = ComparisonStatistics::welchTest(tested[0], tested[1]);
        if (!b.welch) {
            b.notes << u"Las respuestas no varían en ninguno de los dos grupos: la prueba t de Welch no se puede "
                       u"calcular."_s;
        }
    } else if (b.groups.size() > 2) {
        b.notes << u"La diferencia de ISG se prueba solo cuando hay dos grupos."_s;
    }
    if (tested.size() >= 2) {
        b.homogeneity = ComparisonStatistics::homogeneityTest(tested);
        if (!b.homogeneity) {
            b.notes << u"Todas las respuestas están en la misma categoría de ISI: la prueba de homogeneidad no se "
                       u"puede calcular."_s;
        }
    } else {
        b.notes << u"Hacen falta al menos 2 grupos con 2 encuestas o más para comparar las distribuciones."_s;
    }
    return b;
}

QString Breakdown::welchDetails() const
{
    return asComparison(*this).welchDetails();
}

QString Breakdown::homogeneityDetails() const
{
    return asComparison(*this).homogeneityDetails();
}

QString Breakdown::homogeneityWarning() const
{
    return asComparison(*this).homogeneityWarning();
}

double Breakdown::largestPercent() const
{
    double largest = 0.0;
    for (const Group &group : groups) {
        for (int isi = 1; isi <= 6; ++isi) {
            largest = std::max(largest, group.distribution.percent(isi));
        }
    }
    return largest;
}
