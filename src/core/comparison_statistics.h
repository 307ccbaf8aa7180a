#pragma once

#include <QList>
#include <QString>

#include <optional>

struct IsiDistribution;

// The two tests a comparison of groups rests on. Distributions come from Boost.Math.
namespace ComparisonStatistics {

inline constexpr double kSignificance = 0.05;

// Welch's t-test on the difference of two ISGs, each the mean of its surveys' weights (+1, +0.5, 0, -0.5, -1),
// with their sample variances and unequal sizes.
struct WelchResult
{
    double difference = 0.0; // ISG of the first minus ISG of the second
    double low = 0.0;        // 95 % interval of the difference
    double high = 0.0;
    double t = 0.0;
    double degreesOfFreedom = 0.0;
    double p = 1.0; // two-sided
};

// Nothing when either group has fewer than two surveys or neither varies (no standard error).
std::optional<WelchResult> welchTest(const IsiDistribution &first, const IsiDistribution &second);

// Pearson's chi-square test of homogeneity of the ISI 1..6 distributions (no continuity correction).
// Categories empty in every group are left out and the degrees of freedom follow.
struct HomogeneityResult
{
    double chiSquare = 0.0;
    int degreesOfFreedom = 0;
    double p = 1.0;
    int categories = 0;
    // More than 20 % of the expected counts are below 5: the chi-square approximation is doubtful.
    bool fewExpected = false;
};

// Nothing with fewer than two groups holding answers in ISI 1..6, or when every answer falls in one category.
std::optional<HomogeneityResult> homogeneityTest(const QList<IsiDistribution> &groups);

// "p = 0.41", "p = 0.003", "p < 0.001"; never a rounding that crosses the 5 % line.
QString pValueText(double p);
// "Diferencia significativa (p = 0.003)" or "Sin diferencia significativa (p = 0.41)", at the 5 % level.
QString verdict(double p);

} // namespace ComparisonStatistics
