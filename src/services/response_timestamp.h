#pragma once

#include "core/date_time.h"

#include <QString>

#include <optional>

// The time stamp of a response sheet row: "d/M/yyyy H:mm:ss" read leniently (any number of digits per
// field, overflow carried into the next unit, text after the seconds ignored), else ISO-8601. A time whose
// year falls outside 1..9999 is unreadable.
std::optional<DateTime> readResponseTimestamp(const QString &text);
