#pragma once

#include "core/comparison_statistics.h"
#include "core/isi_distribution.h"

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// One column of a comparison: a project, whole or narrowed to a range of days. The days follow the project
// screen's filter: taken at 00:00 local time, a survey counts when created strictly after "Desde" and strictly
// before "Hasta".
struct ComparisonItem
{
    QString projectId;
    QString name;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;

    // "Todas las encuestas", "Desde 01/03/2024", "Hasta 15/03/2024" or both joined by " · ".
    QString periodText() const;
    // Whether a survey created at this local instant (see localTimeKey) belongs to the item.
    bool includes(qint64 localKey) const;
    bool hasPeriod() const { return startDate || endDate; }

    friend bool operator==(const ComparisonItem &, const ComparisonItem &) = default;
};

struct ComparedItem
{
    ComparisonItem item;
    IsiDistribution distribution;
};

// Two to four items side by side with the tests that apply to them and, for every test or interval left out,
// a sentence saying why.
struct Comparison
{
    static constexpr int kMinItems = 2;
    static constexpr int kMaxItems = 4;

    QList<ComparedItem> items;
    // Only with exactly two items.
    std::optional<ComparisonStatistics::WelchResult> welch;
    std::optional<ComparisonStatistics::HomogeneityResult> homogeneity;
    QStringList notes;

    // Runs the tests over the items; items with fewer than two surveys take part in none.
    static Comparison build(const QList<ComparedItem> &items);

    // The largest share of any ISI in any item, 0..100: the common full length of the items' bars.
    double largestPercent() const;
    // "Pocas respuestas para esta prueba" when the chi-square approximation is doubtful, else empty.
    QString homogeneityWarning() const;
    // "Diferencia: 0.12 (IC 95 %: 0.03 a 0.21) · t = 2.61 · gl = 187.3"
    QString welchDetails() const;
    // "χ² = 12.40 · gl = 4"
    QString homogeneityDetails() const;
};

Q_DECLARE_METATYPE(Comparison)

// "0.45 - Neutral"
QString comparisonIsgText(const IsiDistribution &distribution);
// "0.31 a 0.59", empty without an interval.
QString comparisonIntervalText(const IsiDistribution &distribution);
// Share of the surveys with ISI 6: "3.5 %".
QString contradictoryShareText(const IsiDistribution &distribution);
