#pragma once

#include <QDate>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>

// A calendar date and time of day with microsecond precision, either local wall-clock time or UTC.
// QDateTime keeps milliseconds only, which would lose the clock's microseconds on a round trip.
class DateTime
{
public:
    DateTime() = default;
    DateTime(QDate date, qint64 microsecondOfDay, bool utc = false);

    // The current local time, to the microsecond.
    static DateTime now();
    // Local time built from fields that may exceed their range; the excess carries into larger units.
    static DateTime fromLenientFields(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute,
                                      qint64 second);
    // Reads the ISO-8601 forms; gives nothing for a value whose stored form could not be read back.
    static std::optional<DateTime> parseIso(const QString &text);
    // The same from UTF-8 bytes; the stored form is read without building a string.
    static std::optional<DateTime> parseIsoUtf8(std::string_view text);

    // The widest year the stored form writes (six digits and a sign).
    static constexpr int kMaxIsoYear = 999999;

    bool isValid() const { return m_date.isValid(); }
    bool isUtc() const { return m_utc; }
    QDate date() const { return m_date; }
    int hour() const { return int(m_usecOfDay / kUsecPerHour); }
    int minute() const { return int(m_usecOfDay / kUsecPerMinute % 60); }
    int second() const { return int(m_usecOfDay / kUsecPerSecond % 60); }
    int millisecond() const { return int(m_usecOfDay / 1000 % 1000); }
    int microsecond() const { return int(m_usecOfDay % 1000); }
    qint64 microsecondOfDay() const { return m_usecOfDay; }
    // One number per value (equal for equal values only), for times within about 140,000 years of the calendar's
    // start; nothing outside, where no sheet time can be.
    std::optional<qint64> exactKey() const;

    // Stored form: 2024-03-15T10:23:45.123 (.123456 when microseconds are set), "Z" for UTC.
    QString toIsoString() const;
    // The stored form's ASCII characters added to the end of out, for writes that bind UTF-8.
    void appendIsoString(std::string &out) const;
    // Report form: 2024-03-15 10:23:45.123, the same fraction rule, "Z" for UTC.
    QString toReportString() const;
    QString toDayMonthYear() const;     // dd/MM/yyyy
    QString toDayMonth() const;         // dd/MM
    QString toYearMonthDay() const;     // yyyy-MM-dd
    QString toDayMonthYearTime() const; // dd/MM/yyyy HH:mm

    friend bool operator==(const DateTime &, const DateTime &) = default;
    // Equal values have equal stored forms and the reverse, so sets of values compare like sets of texts.
    friend size_t qHash(const DateTime &value, size_t seed = 0) noexcept
    {
        return qHashMulti(seed, value.m_date.toJulianDay(), value.m_usecOfDay, value.m_utc);
    }
    friend auto operator<=>(const DateTime &a, const DateTime &b)
    {
        if (auto c = a.m_date.toJulianDay() <=> b.m_date.toJulianDay(); c != 0) {
            return c;
        }
        return a.m_usecOfDay <=> b.m_usecOfDay;
    }

private:
    static constexpr qint64 kUsecPerSecond = 1000000;
    static constexpr qint64 kUsecPerMinute = 60 * kUsecPerSecond;
    static constexpr qint64 kUsecPerHour = 60 * kUsecPerMinute;
    static constexpr qint64 kUsecPerDay = 24 * kUsecPerHour;

    // The stored form read without the general parser: nothing unless the text is in that form.
    template <typename Text>
    static std::optional<DateTime> parseStoredForm(Text text);
    // Writes the stored form with the given separator of date and time, at most kMaxWritten characters, and
    // gives how many it wrote.
    static constexpr int kMaxWritten = 32;
    template <typename Char>
    qsizetype writeDateTime(Char *out, char16_t separator) const;

    QDate m_date;
    qint64 m_usecOfDay = 0;
    bool m_utc = false;
};
