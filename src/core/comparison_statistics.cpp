#include "core/comparison_statistics.h"

#include "core/isi_distribution.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ComparisonStatistics {

std::optional<WelchResult> welchTest(const IsiDistribution &first, const IsiDistribution &second)
{
    if (first.total < 2 || second.total < 2) {
        return std::nullopt;
    }
    const double n1 = double(first.total);
    const double n2 = double(second.total);
    const double v1 = first.variance / n1;
    const double v2 = second.variance / n2;
    const double se2 = v1 + v2;
    if (!(se2 > 0.0)) {
        return std::nullopt;
    }
    WelchResult r;
    r.difference = first.isg - second.isg;
    const double se = std::sqrt(se2);
    r.t = r.difference / se;
    // Welch-Satterthwaite.
    r.degreesOfFreedom = se2 * se2 / (v1 * v1 / (n1 - 1.0) + v2 * v2 / (n2 - 1.0));
    const boost::math::students_t distribution(r.degreesOfFreedom);
    r.p = 2.0 * boost::math::cdf(boost::math::complement(distribution, std::fabs(r.t)));
    const double critical = boost::math::quantile(boost::math::complement(distribution, 0.025));
    r.low = r.difference - critical * se;
    r.high = r.difference + critical * se;
    return r;
}

std::optional<HomogeneityResult> homogeneityTest(const QList<IsiDistribution> &groups)
{
    QList<std::array<double, 6>> rows;
    QList<double> rowTotals;
    std::array<double, 6> columns{};
    for (const IsiDistribution &g : groups) {
        std::array<double, 6> row{};
        double sum = 0.0;
        for (size_t k = 0; k < 6; ++k) {
            row[k] = double(g.counts[k]);
            sum += row[k];
        }
        if (sum <= 0.0) {
            continue;
        }
        for (size_t k = 0; k < 6; ++k) {
            columns[k] += row[k];
        }
        rows.append(row);
        rowTotals.append(sum);
    }
    int used = 0;
    double grand = 0.0;
    for (const double c : columns) {
        used += c > 0.0 ? 1 : 0;
        grand += c;
    }
    if (rows.size() < 2 || used < 2) {
        return std::nullopt;
    }
    HomogeneityResult r;
    r.categories = used;
    r.degreesOfFreedom = int(rows.size() - 1) * (used - 1);
    int cells = 0;
    int small = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (size_t k = 0; k < 6; ++k) {
            if (columns[k] <= 0.0) {
                continue;
            }
            const double expected = rowTotals[i] * columns[k] / grand;
            const double deviation = rows[i][k] - expected;
            r.chiSquare += deviation * deviation / expected;
            ++cells;
            small += expected < 5.0 ? 1 : 0;
        }
    }
    r.fewExpected = double(small) > 0.2 * double(cells);
    const boost::math::chi_squared distribution(r.degreesOfFreedom);
    r.p = boost::math::cdf(boost::math::complement(distribution, r.chiSquare));
    return r;
}

QString pValueText(double p)
{
    if (p < 0.001) {
        return u"p < 0.001"_s;
    }
    const bool significant = p < kSignificance;
    QString digits = QString::number(p, 'f', p < 0.01 ? 3 : 2);
    // Two decimals must not show 0.05 for a significant p, nor 0.04 for one that is not.
    if (significant != (digits.toDouble() < kSignificance)) {
        digits = QString::number(p, 'f', 3);
        if (significant != (digits.toDouble() < kSignificance)) {
            return significant ? u"p < 0.05"_s : u"p = 0.050"_s;
        }
    }
    return u"p = "_s + digits;
}

QString verdict(double p)
{
    const QString text = u" ("_s + pValueText(p) + u")"_s;
    return (p < kSignificance ? u"Diferencia significativa"_s : u"Sin diferencia significativa"_s) + text;
}

} // namespace ComparisonStatistics
