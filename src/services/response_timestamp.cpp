#include "response_timestamp.h"

using namespace Qt::StringLiterals;

namespace {

// A response comes from a form filled in by a person: a year outside these is a misread cell, and the
// stored form of such a year could not be read back by every reader.
bool plausibleYear(const DateTime &when)
{
    return when.date().year() >= 1 && when.date().year() <= 9999;
}

// "a. m.", "p.m.", "PM" and the like.
bool twelveHourMarker(QStringView rest)
{
    if (rest.size() > 16) {
        return false;
    }
    QString letters;
    for (const QChar c : rest) {
        if (c != u'.' && !c.isSpace()) {
            letters += c.toLower();
        }
    }
    return letters == u"am"_s || letters == u"pm"_s;
}

// The sheet form "d/M/y H:m:s" at the start of the text: six runs of ASCII digits with these separators,
// anything after the seconds (or after the minutes, when the rules let the seconds out). fits is false when
// a run is too long to be a date field or the year is not of the digits the rules ask for.
bool matchSheetForm(QStringView text, const ResponseTimestampRules &rules, qint64 (&fields)[6], bool &fits)
{
    static constexpr char16_t separators[] = {u'/', u'/', u' ', u':', u':'};
    fits = true;
    qsizetype at = 0;
    for (int field = 0; field < 6; ++field) {
        if (field > 0) {
            if (field == 5 && rules.secondsOptional && (at >= text.size() || text[at] != u':')) {
                fields[5] = 0;
                break;
            }
            if (at >= text.size() || text[at] != separators[field - 1]) {
                return false;
            }
            ++at;
        }
        const qsizetype start = at;
        qint64 value = 0;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            if (at - start < 9) {
                value = value * 10 + (text[at].unicode() - u'0');
            }
            ++at;
        }
        if (at == start) {
            return false;
        }
        // Runs of digits longer than this cannot be a date; treat them as unreadable.
        fits = fits && at - start <= 9 && (field != 2 || !rules.fourDigitYear || at - start == 4);
        fields[field] = value;
    }
    if (rules.fourDigitYear && twelveHourMarker(text.sliced(at))) {
        fits = false;
    }
    return true;
}

} // namespace

std::optional<DateTime> readResponseTimestamp(const QString &text, const ResponseTimestampRules &rules)
{
    qint64 fields[6] {};
    bool fits = true;
    if (matchSheetForm(text, rules, fields, fits)) {
        const bool exact = QDate::isValid(int(fields[2]), int(fields[1]), int(fields[0])) && fields[3] < 24
                           && fields[4] < 60 && fields[5] < 60;
        if (rules.exactFields && fits && !exact) {
            return std::nullopt;
        }
        if (fits) {
            const DateTime result =
                DateTime::fromLenientFields(fields[2], fields[1], fields[0], fields[3], fields[4], fields[5]);
            if (result.isValid()) {
                return plausibleYear(result) ? std::optional(result) : std::nullopt;
            }
        }
    }
    const std::optional<DateTime> iso = DateTime::parseIso(text);
    return iso && plausibleYear(*iso) ? iso : std::nullopt;
}
