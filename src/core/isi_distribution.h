#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

class Survey;

// How a project's surveys spread over the six ISI categories, with the ISG and its 95 % confidence interval,
// all from one walk over the surveys.
struct IsiDistribution
{
    // Surveys with ISI 1..6, at index isi - 1.
    std::array<qint64, 6> counts{};
    // Every survey, including any with an ISI outside 1..6 (they weigh 0 in the ISG, as ISI 3 and 6 do).
    qint64 total = 0;
    double isg = 0.0;
    // Mean of the per-survey weights +-1.96 sample standard deviations / sqrt(N), clipped to [-1, 1].
    // Only meaningful with two surveys or more.
    bool hasInterval = false;
    // Sample variance (divisor N - 1) of the per-survey weights, set along with the interval.
    double variance = 0.0;
    double intervalLow = 0.0;
    double intervalHigh = 0.0;

    qint64 count(int isi) const { return isi >= 1 && isi <= 6 ? counts[size_t(isi - 1)] : 0; }
    qint64 contradictory() const { return count(6); }
    // Share of all surveys with this ISI, 0..100.
    double percent(int isi) const { return total > 0 ? 100.0 * double(count(isi)) / double(total) : 0.0; }
};

// A survey's weight in the ISG: ISI 1..6 weigh +1, +0.5, 0, -0.5, -1 and 0 (contradictory); nothing outside.
std::optional<double> isgWeight(int isi);

IsiDistribution computeIsiDistribution(const QList<Survey> &surveys);
// The same figures from counts already taken: surveys per ISI 1..6 and every survey (total >= their sum).
IsiDistribution isiDistributionFromCounts(const std::array<qint64, 6> &counts, qint64 total);

// "IC 95 %: 0.61 a 0.78 (n = 240)"; empty when there is no interval (fewer than two surveys).
QString isgIntervalText(const IsiDistribution &distribution);
