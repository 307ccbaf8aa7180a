#include "response_timestamp.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A response comes from a form filled in by a person: a year outside these is a misread cell, and the
// stored form of such a year could not be read back by every reader.
bool plausibleYear(const DateTime &when)
{
    return when.date().year() >= 1 && when.date().year() <= 9999;
}

} // namespace

std::optional<DateTime> readResponseTimestamp(const QString &text)
{
    static const QRegularExpression sheetPattern(uR"(^(\d+)/(\d+)/(\d+) (\d+):(\d+):(\d+))"_s);
    const QRegularExpressionMatch m = sheetPattern.match(text);
    if (m.hasMatch()) {
        bool fits = true;
        qint64 fields[6] {};
        for (int g = 1; g <= 6 && fits; ++g) {
            // Runs of digits longer than this cannot be a date; treat them as unreadable.
            fits = m.capturedLength(g) <= 9;
            fields[g - 1] = m.captured(g).toLongLong();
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
