/*
 * Packs surveys into small rows and counts their ISI values along the way. After the last append,
 * finish must run: it puts the rows in time order and completes the distribution from the raw
 * counts. append and id() share the two ways of storing an id and have to change together.
 */
#include "core/survey_rows.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kUsecPerDay = 86400LL * 1000000LL;

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

qint64 SurveyRow::day() const
{
    return timeKey / kUsecPerDay;
}

void SurveyRows::append(qint64 timeKey, std::string_view utf8Id, int isi, bool local)
{
    SurveyRow row;
    row.timeKey = timeKey;
    // Clamped so that a large value does not wrap: 300 is kept as 127, where a bare cast would
    // give 44.
    row.isi = qint8(std::clamp(isi, -128, 127));
    row.local = local;
    // Length alone is not enough: id() reads these bytes as Latin-1, which agrees with UTF-8 only
    // for ASCII.
    if (utf8Id.size() <= size_t(SurveyRow::kInlineId) && isAscii(utf8Id)) {
        std::copy(utf8Id.begin(), utf8Id.end(), row.id.begin());
        row.idLength = quint8(utf8Id.size());
    } else {
        const auto index = qint32(longIds.size());
        longIds.append(QString::fromUtf8(utf8Id.data(), qsizetype(utf8Id.size())));
        // Copied bytewise because a char array need not be aligned for a qint32.
        std::memcpy(row.id.data(), &index, sizeof index);
        row.idLength = SurveyRow::kLongId;
    }
    // A value outside 1..6 has no slot but still adds to the total, so the counts may sum to less.
    if (isi >= 1 && isi <= 6) {
        ++distribution.counts[size_t(isi - 1)];
    }
    ++distribution.total;
    rows.push_back(row);
}

QString SurveyRows::id(const SurveyRow &row) const
{
    if (row.idLength != SurveyRow::kLongId) {
        return QString::fromLatin1(row.id.data(), row.idLength);
    }
    qint32 index = 0;
    std::memcpy(&index, row.id.data(), sizeof index);
    return longIds.at(index);
}

void SurveyRows::finish()
{
    const auto earlier = [](const SurveyRow &a, const SurveyRow &b) { return a.timeKey < b.timeKey; };
    // Surveys are mostly stored in the order they were answered: a sort would only take memory and time.
    if (!std::is_sorted(rows.begin(), rows.end(), earlier)) {
        std::stable_sort(rows.begin(), rows.end(), earlier);
    }
    distribution = isiDistributionFromCounts(distribution.counts, distribution.total);
}
