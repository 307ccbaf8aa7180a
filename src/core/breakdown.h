#pragma once

#include "core/comparison_statistics.h"
#include "core/isi_distribution.h"

#include <QList>
#include <QString>

#include <optional>

// A project's results group by group for one group field (sex, year…): what the project screen, the PDF report
// and the workbook show. Computed once; every writer renders it as it is.
struct Breakdown
{
    struct Group
    {
        QString value;
        IsiDistribution distribution;
    };

    QString field;
    QList<Group> groups;
    // Surveys counted in all (the filter's, when one applies).
    qint64 total = 0;
    // Whether the groups' ISI distributions differ, and for exactly two groups the difference of their ISG.
    std::optional<ComparisonStatistics::HomogeneityResult> homogeneity;
    std::optional<ComparisonStatistics::WelchResult> welch;
    // For each test or interval left out, a sentence saying why.
    QStringList notes;

    // Runs the tests over the groups; groups with fewer than two surveys take part in none.
    static Breakdown build(QString field, QList<Group> groups);

    // In the comparison's wording: "Diferencia: 0.12 (IC 95 %: …) · t = … · gl = …", "χ² = 12.40 · gl = 4",
    // "Pocas respuestas para esta prueba" (or empty).
    QString welchDetails() const;
    QString homogeneityDetails() const;
    QString homogeneityWarning() const;
    // The largest share of any ISI in any group, 0..100.
    double largestPercent() const;
};

// A group field of a project as the breakdown choice offers it.
struct GroupFieldInfo
{
    QString name;
    // Its values in the breakdown's order.
    QStringList values;
    // More values than a breakdown can show (a column of free text): kept, not offered.
    bool freeText = false;
};
