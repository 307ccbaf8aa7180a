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

// Writes value as exactly width decimal digits (value >= 0, fits in width) and moves past them.
template <typename Char>
void putDigits(Char *&out, qint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = Char(u'0' + char16_t(value % 10));
        value /= 10;
    }
    out += width;
}

char16_t unit(QChar c)
{
    return c.unicode();
}

char16_t unit(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

// Reads exactly width decimal digits at text[at], or -1.
template <typename Text>
int readDigits(Text text, qsizetype at, int width)
{
    int value = 0;
    for (int i = 0; i < width; ++i) {
        const char16_t c = unit(text[at + i]);
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + int(c - u'0');
    }
    return value;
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

template <typename Text>
std::optional<DateTime> DateTime::parseStoredForm(Text text)
{
    // yyyy-MM-ddTHH:mm:ss.fff, six fraction digits when microseconds are set, "Z" for UTC.
    const auto at = [&text](qsizetype i) { return unit(text[i]); };
    const qsizetype size = qsizetype(text.size());
    const bool utc = size > 0 && at(size - 1) == u'Z';
    const qsizetype body = utc ? size - 1 : size;
    if ((body != 23 && body != 26) || at(4) != u'-' || at(7) != u'-' || at(10) != u'T' || at(13) != u':'
        || at(16) != u':' || at(19) != u'.') {
        return std::nullopt;
    }
    const int year = readDigits(text, 0, 4);
    const int month = readDigits(text, 5, 2);
    const int day = readDigits(text, 8, 2);
    const int hour = readDigits(text, 11, 2);
    const int minute = readDigits(text, 14, 2);
    const int second = readDigits(text, 17, 2);
    const int fraction = readDigits(text, 20, int(body) - 20);
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59 || fraction < 0) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid()) {
        return std::nullopt;
    }
    const qint64 usec = hour * kUsecPerHour + minute * kUsecPerMinute + second * kUsecPerSecond
        + (body == 23 ? qint64(fraction) * 1000 : fraction);
    return DateTime(date, usec, utc);
}

std::optional<DateTime> DateTime::parseIso(const QString &text)
{
    // Stored times are nearly always in the program's own form: read that without the general pattern.
    if (std::optional<DateTime> stored = parseStoredForm(QStringView(text))) {
        return stored;
    }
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

std::optional<DateTime> DateTime::parseIsoUtf8(std::string_view text)
{
    if (std::optional<DateTime> stored = parseStoredForm(text)) {
        return stored;
    }
    return parseIso(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

template <typename Char>
qsizetype DateTime::writeDateTime(Char *const start, char16_t separator) const
{
    // Written by hand: this runs for every stored and every compared time of an import.
    Char *out = start;
    const int year = m_date.year();
    if (year >= 0 && year <= 9999) {
        putDigits(out, year, 4);
    } else {
        *out++ = Char(year < 0 ? u'-' : u'+');
        putDigits(out, qAbs(year), 6);
    }
    *out++ = Char(u'-');
    putDigits(out, m_date.month(), 2);
    *out++ = Char(u'-');
    putDigits(out, m_date.day(), 2);
    *out++ = Char(separator);
    putDigits(out, hour(), 2);
    *out++ = Char(u':');
    putDigits(out, minute(), 2);
    *out++ = Char(u':');
    putDigits(out, second(), 2);
    *out++ = Char(u'.');
    putDigits(out, millisecond(), 3);
    if (microsecond() != 0) {
        putDigits(out, microsecond(), 3);
    }
    if (m_utc) {
        *out++ = Char(u'Z');
    }
    return out - start;
}

std::optional<qint64> DateTime::exactKey() const
{
    constexpr qint64 kDayLimit = 50000000;
    const qint64 day = m_date.toJulianDay();
    if (!m_date.isValid() || day <= -kDayLimit || day >= kDayLimit) {
        return std::nullopt;
    }
    return (day * kUsecPerDay + m_usecOfDay) * 2 + (m_utc ? 1 : 0);
}

QString DateTime::toIsoString() const
{
    QString text(kMaxWritten, Qt::Uninitialized);
    text.truncate(writeDateTime(text.data(), u'T'));
    return text;
}

void DateTime::appendIsoString(std::string &out) const
{
    const size_t had = out.size();
    out.resize(had + kMaxWritten);
    out.resize(had + size_t(writeDateTime(out.data() + had, u'T')));
}

QString DateTime::toReportString() const
{
    QString text(kMaxWritten, Qt::Uninitialized);
    text.truncate(writeDateTime(text.data(), u' '));
    return text;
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
