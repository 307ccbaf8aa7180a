#pragma once

#include "core/date_time.h"

#include <QString>

#include <optional>

// Which forms of "d/M/yyyy H:mm:ss" a reading accepts beyond the published sheet's own.
struct ResponseTimestampRules
{
    // "d/M/yyyy H:mm" is read as the minute's first second (a spreadsheet saved as CSV by hand drops them).
    bool secondsOptional = false;
    // Only a year of four digits: "1/1/24 0:00" is a shortened year, not the year 24. A time with a 12-hour
    // marker after it ("2:30 p. m.") is refused too, rather than read as the wrong half of the day.
    bool fourDigitYear = false;
    // Every field within its range: 31/02/2024 is no date, rather than 2 March (the published sheet carries over).
    bool exactFields = false;

    // What a CSV file picked by the user may hold.
    static ResponseTimestampRules forFiles() { return {true, true, true}; }
};

// The time stamp of a response sheet row: "d/M/yyyy H:mm:ss" read leniently (any number of digits per
// field, overflow carried into the next unit, text after the seconds ignored), else ISO-8601. A time whose
// year falls outside 1..9999 is unreadable.
std::optional<DateTime> readResponseTimestamp(const QString &text, const ResponseTimestampRules &rules = {});
