/*
 * Gathers what a report needs from its surveys: the ISI distribution and the first and last local
 * day, next to the project, breakdowns and filter text handed in. openAnswers keeps its default
 * value here.
 */
#include "core/project_results.h"

#include "core/survey.h"
#include "core/survey_filter.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kUsecPerDay = 86400LL * 1000000LL;

} // namespace

ProjectResults ProjectResults::compute(Project project, const QList<Survey> &surveys, QList<Breakdown> breakdowns,
                                       QString filterSummary)
{
    ProjectResults results;
    results.project = std::move(project);
    results.distribution = computeIsiDistribution(surveys);
    results.breakdowns = std::move(breakdowns);
    results.filterSummary = std::move(filterSummary);
    if (!surveys.isEmpty()) {
        // The surveys may come in any order, so both ends are searched for.
        qint64 first = std::numeric_limits<qint64>::max();
        qint64 last = std::numeric_limits<qint64>::min();
        for (const Survey &s : surveys) {
            const qint64 key = localTimeKey(s.createdAt);
            first = std::min(first, key);
            last = std::max(last, key);
        }
        // Integer division drops the time of day: noon on Julian day 2460000 gives 2460000.
        results.firstDay = QDate::fromJulianDay(first / kUsecPerDay);
        results.lastDay = QDate::fromJulianDay(last / kUsecPerDay);
    }
    return results;
}
