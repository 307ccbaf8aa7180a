#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DateTime;

// What the project screen's survey list is narrowed to. The dates are calendar days taken at 00:00 local
// time, and a survey passes only when created strictly after "Desde" and strictly before "Hasta".
struct SurveyFilter
{
    // Surveys whose value of the field is one of these.
    struct GroupCondition
    {
        QString field;
        QStringList values;
        friend bool operator==(const GroupCondition &, const GroupCondition &) = default;
    };

    // In the order the values were chosen; empty means every ISI.
    QList<int> selectedIsis;
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    // Group data: every condition must hold.
    QList<GroupCondition> groups;

    bool isActive() const { return !selectedIsis.isEmpty() || startDate || endDate || !groups.isEmpty(); }
    // The ISI and date conditions alone, as a survey's row carries them.
    bool passes(qint64 timeKey, int isi) const;
    // The summary chip's label: "ISI: 5, 2 | Fechas: 01/03 - 15/03", only the parts that apply.
    QString summary() const;

    friend bool operator==(const SurveyFilter &, const SurveyFilter &) = default;
};

// A local wall-clock instant as one ordered number (microseconds since the Julian epoch), so the list can be
// sorted and filtered without building date objects. A UTC time is moved to local time first.
qint64 localTimeKey(const DateTime &time);
qint64 localMidnightKey(QDate day);
