#include "date_time.h"

#include <QDateTime>
#include <QRegularExpression>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

QString pad(qint64 value, int width)
{
    return u"%1"_s.arg(value, width, 10, QLatin1Char('0'));
}

// Fields larger than this cannot be meant as a date and would overflow the arithmetic.
constexpr qint64 kFieldLimit = 1'000'000'000;

} // namespace

DateTime::DateTime(QDate date, qint64 microsecondOfDay, bool utc)
    : m_date(date)
    , m_usecOfDay(microsecondOfDay)
    , m_utc(utc)
{
}

DateTime DateTime::now()
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    const qint64 msecs = floorDiv(sinceEpoch, 1000);
    const qint64 micros = sinceEpoch - msecs * 1000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs);
    return DateTime(local.date(), qint64(local.time().msecsSinceStartOfDay()) * 1000 + micros);
}

DateTime DateTime::fromLenientFields(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute,
                                     qint64 second)
{
    for (qint64 field : {year, month, day, hour, minute, second}) {
        if (field < -kFieldLimit || field > kFieldLimit) {
            return {};
        }
    }
    const qint64 monthIndex = month - 1;
    const qint64 fullYear = year + floorDiv(monthIndex, 12);
    const int monthOfYear = int(monthIndex - floorDiv(monthIndex, 12) * 12) + 1;
    if (fullYear == 0 || fullYear < -kFieldLimit || fullYear > kFieldLimit) {
        return {};
    }
    const qint64 usec = hour * kUsecPerHour + minute * kUsecPerMinute + second * kUsecPerSecond;
    const qint64 extraDays = floorDiv(usec, kUsecPerDay);
    const QDate date = QDate(int(fullYear), monthOfYear, 1).addDays(day - 1 + extraDays);
    if (!date.isValid()) {
        return {};
    }
    return DateTime(date, usec - extraDays * kUsecPerDay);
}

std::optional<DateTime> DateTime::parseIso(const QString &text)
{
    static const QRegularExpression pattern(
        uR"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"_s);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const auto number = [&m](int group) { return m.captured(group).isEmpty() ? 0 : m.captured(group).toLongLong(); };
    DateTime result = fromLenientFields(number(1), number(2), number(3), number(4), number(5), number(6));
    if (!result.isValid()) {
        return std::nullopt;
    }
    qint64 fraction = 0;
    if (const QString digits = m.captured(7); !digits.isEmpty()) {
        fraction = digits.left(6).leftJustified(6, QLatin1Char('0')).toLongLong();
    }
    qint64 usec = result.m_usecOfDay + fraction;
    if (!m.captured(8).isEmpty()) {
        if (!m.captured(9).isEmpty()) {
            const qint64 offset = (number(10) * 60 + number(11)) * kUsecPerMinute;
            usec += (m.captured(9) == u"-"_s) ? offset : -offset;
        }
        result.m_utc = true;
    }
    const qint64 days = floorDiv(usec, kUsecPerDay);
    result.m_date = result.m_date.addDays(days);
    result.m_usecOfDay = usec - days * kUsecPerDay;
    // Overflow can carry past the widest year the stored form writes; such a value could never be read back.
    if (!result.isValid() || qAbs(result.m_date.year()) > kMaxIsoYear) {
        return std::nullopt;
    }
    return result;
}

QString DateTime::yearText() const
{
    const int year = m_date.year();
    if (year >= 0 && year <= 9999) {
        return pad(year, 4);
    }
    return (year < 0 ? u"-"_s : u"+"_s) + pad(qAbs(year), 6);
}

QString DateTime::fractionText() const
{
    QString text = u"."_s + pad(millisecond(), 3);
    if (microsecond() != 0) {
        text += pad(microsecond(), 3);
    }
    return text;
}

QString DateTime::toIsoString() const
{
    return yearText() % u'-' % pad(m_date.month(), 2) % u'-' % pad(m_date.day(), 2) % u'T' % pad(hour(), 2) % u':'
        % pad(minute(), 2) % u':' % pad(second(), 2) % fractionText() % (m_utc ? u"Z"_s : QString());
}

QString DateTime::toReportString() const
{
    return yearText() % u'-' % pad(m_date.month(), 2) % u'-' % pad(m_date.day(), 2) % u' ' % pad(hour(), 2) % u':'
        % pad(minute(), 2) % u':' % pad(second(), 2) % fractionText() % (m_utc ? u"Z"_s : QString());
}

QString DateTime::toDayMonthYear() const
{
    return pad(m_date.day(), 2) % u'/' % pad(m_date.month(), 2) % u'/' % pad(m_date.year(), 4);
}

QString DateTime::toDayMonth() const
{
    return pad(m_date.day(), 2) % u'/' % pad(m_date.month(), 2);
}

QString DateTime::toYearMonthDay() const
{
    return pad(m_date.year(), 4) % u'-' % pad(m_date.month(), 2) % u'-' % pad(m_date.day(), 2);
}

QString DateTime::toDayMonthYearTime() const
{
    return toDayMonthYear() % u' ' % pad(hour(), 2) % u':' % pad(minute(), 2);
}
