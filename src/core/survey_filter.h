#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class DateTime;

// What the project screen's survey list is narrowed to. The dates are calendar days taken at 00:00 local
// time, and a survey passes only when created strictly after "Desde" and strictly before "Hasta".
struct SurveyFilter
{
    // In the order the values were chosen; empty means every ISI.
    QList<int> selectedIsis;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;

    bool isActive() const { return !selectedIsis.isEmpty() || startDate || endDate; }
    // The summary chip's label: "ISI: 5, 2 | Fechas: 01/03 - 15/03", only the parts that apply.
    QString summary() const;

    friend bool operator==(const SurveyFilter &, const SurveyFilter &) = default;
};

// A local wall-clock instant as one ordered number (microseconds since the Julian epoch), so the list can be
// sorted and filtered without building date objects. A UTC time is moved to local time first.
qint64 localTimeKey(const DateTime &time);
qint64 localMidnightKey(QDate day);
