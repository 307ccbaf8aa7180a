/*
 * Counts surveys by ISI and derives from those counts the group index, its variance and its
 * confidence interval. Surveys are reduced to counts first, so callers that already have counts
 * get the same figures through the same arithmetic. The interval's text is made from the finished
 * result.
 */
#include "isi_distribution.h"

#include "decimal_text.h"
#include "survey.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Weights of ISI 1..6 in the ISG.
constexpr std::array<double, 6> kWeights{1.0, 0.5, 0.0, -0.5, -1.0, 0.0};

} // namespace

std::optional<double> isgWeight(int isi)
{
    if (isi < 1 || isi > 6) {
        return std::nullopt;
    }
    return kWeights[size_t(isi - 1)];
}

IsiDistribution computeIsiDistribution(const QList<Survey> &surveys)
{
    std::array<qint64, 6> counts{};
    for (const Survey &s : surveys) {
        // A survey outside 1..6 gets no count but stays in the total passed on below.
        if (s.isi >= 1 && s.isi <= 6) {
            ++counts[size_t(s.isi - 1)];
        }
    }
    return isiDistributionFromCounts(counts, surveys.size());
}

IsiDistribution isiDistributionFromCounts(const std::array<qint64, 6> &counts, qint64 total)
{
    IsiDistribution d;
    d.counts = counts;
    d.total = total;
    // Leaves every figure at zero and avoids dividing by zero.
    if (d.total == 0) {
        return d;
    }
    // Same operations, in the same order, as the group index itself, so both give the same double.
    const double numerator =
        double(d.counts[0]) + 0.5 * double(d.counts[1]) - 0.5 * double(d.counts[3]) - double(d.counts[4]);
    const double n = double(d.total);
    d.isg = numerator / n;
    // One survey has an index but no sample variance, since the divisor N - 1 would be zero;
    // hasInterval stays false.
    if (d.total < 2) {
        return d;
    }
    // Squared deviations summed per category; surveys outside 1..6 weigh 0.
    qint64 inCategories = 0;
    double squares = 0.0;
    for (size_t i = 0; i < d.counts.size(); ++i) {
        const double deviation = kWeights[i] - d.isg;
        squares += double(d.counts[i]) * deviation * deviation;
        inCategories += d.counts[i];
    }
    // Surveys without a category weigh 0, so each deviates from the mean by the index itself.
    squares += double(d.total - inCategories) * d.isg * d.isg;
    // With one survey of ISI 1 and one of ISI 2 the index is 0.75, the squares add to 0.125 and so
    // does the variance. The half width is 0.49, giving 0.26 to 1.24, cut to 1.
    d.variance = squares / (n - 1.0);
    const double halfWidth = 1.96 * std::sqrt(d.variance) / std::sqrt(n);
    d.hasInterval = true;
    d.intervalLow = std::clamp(d.isg - halfWidth, -1.0, 1.0);
    d.intervalHigh = std::clamp(d.isg + halfWidth, -1.0, 1.0);
    return d;
}

QString isgIntervalText(const IsiDistribution &distribution)
{
    if (!distribution.hasInterval) {
        return {};
    }
    return u"IC 95 %: "_s + decimalText(distribution.intervalLow, 2) + u" a "_s
           + decimalText(distribution.intervalHigh, 2) + u" (n = "_s + QString::number(distribution.total) + u")"_s;
}
