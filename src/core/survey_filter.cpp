/*
 * Tests surveys against the ISI and date conditions and describes the whole filter in one line.
 * Times are compared as plain numbers on one scale, Julian day times microseconds per day, so a
 * survey's time must come from localTimeKey to be comparable with localMidnightKey. The group
 * conditions appear in summary but play no part in passes.
 */
#include "core/survey_filter.h"

#include "core/date_time.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kUsecPerDay = 86400LL * 1000000LL;

QString dayMonth(QDate day)
{
    return DateTime(day, 0).toDayMonth();
}

} // namespace

QString SurveyFilter::summary() const
{
    QStringList parts;
    if (!selectedIsis.isEmpty()) {
        QStringList values;
        for (int isi : selectedIsis) {
            values << QString::number(isi);
        }
        parts << u"ISI: "_s + values.join(u", "_s);
    }
    if (startDate && endDate) {
        parts << u"Fechas: "_s + dayMonth(*startDate) + u" - "_s + dayMonth(*endDate);
    } else if (startDate) {
        parts << u"Desde: "_s + dayMonth(*startDate);
    } else if (endDate) {
        parts << u"Hasta: "_s + dayMonth(*endDate);
    }
    for (const GroupCondition &condition : groups) {
        parts << condition.field + u": "_s + condition.values.join(u", "_s);
    }
    return parts.join(u" | "_s);
}

bool SurveyFilter::passes(qint64 timeKey, int isi) const
{
    if (!selectedIsis.isEmpty() && !selectedIsis.contains(isi)) {
        return false;
    }
    // Both limits are strict: from 01/03, a survey at exactly 00:00 is refused and one a
    // microsecond later passes; until 15/03, all of that day is left out.
    if (startDate && timeKey <= localMidnightKey(*startDate)) {
        return false;
    }
    return !(endDate && timeKey >= localMidnightKey(*endDate));
}

qint64 localMidnightKey(QDate day)
{
    return day.toJulianDay() * kUsecPerDay;
}

qint64 localTimeKey(const DateTime &time)
{
    if (!time.isUtc()) {
        return time.date().toJulianDay() * kUsecPerDay + time.microsecondOfDay();
    }
    // QDateTime counts whole milliseconds, so the remainder is set aside and added back after the
    // conversion: 1234567 µs converts as 1234 ms and regains its 567.
    const qint64 msec = time.microsecondOfDay() / 1000;
    const QDateTime local =
        QDateTime(time.date(), QTime::fromMSecsSinceStartOfDay(int(msec)), Qt::UTC).toLocalTime();
    return local.date().toJulianDay() * kUsecPerDay + qint64(local.time().msecsSinceStartOfDay()) * 1000
        + time.microsecondOfDay() % 1000;
}
