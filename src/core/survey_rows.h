#pragma once

#include "core/isi_distribution.h"

#include <QString>
#include <QStringList>

#include <array>
#include <string_view>
#include <vector>

// One survey as a list shows it, in fixed-size fields: no text on the heap for an ordinary id (26 ASCII
// characters, as every id the program makes). The open answers and questions stay in the database until a survey
// is opened.
struct SurveyRow
{
    static constexpr int kInlineId = 26;

    qint64 timeKey = 0; // local wall-clock time, see localTimeKey
    // The id's bytes when it fits (idLength <= kInlineId); otherwise the index of the id in SurveyRows::longIds.
    std::array<char, kInlineId> id {};
    quint8 idLength = 0;
    qint8 isi = 0;
    bool local = true;

    static constexpr quint8 kLongId = 0xFF;

    qint64 day() const; // local calendar day as a Julian day number
};

// A project's surveys for its screen, read in one pass with their statistics. The rows are kept in ascending
// order of time, so the list's orders need no comparison sort.
struct SurveyRows
{
    std::vector<SurveyRow> rows;
    // Ids that are not 26 ASCII characters (files written by other programs).
    QStringList longIds;
    IsiDistribution distribution;

    // Appends a row; the id goes inline when it fits. Counting goes through distribution.counts/total.
    void append(qint64 timeKey, std::string_view utf8Id, int isi, bool local);
    QString id(const SurveyRow &row) const;
    // Sorts the rows by time (equal times keep their read order) and completes the statistics.
    void finish();
};
