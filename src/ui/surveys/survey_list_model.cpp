/*
 * Presents one read of surveys as a flat list, filtering and ordering positions in the read rather
 * than the rows themselves. setRows, setSortOption and setFilter store their input and then run
 * rebuild, which either lists the read directly or fills m_order with the positions that pass.
 * rowCount, data and rowOf look through that mapping, so they follow the current filter and order.
 * setGroupMatches only stores its set, which takes effect at the next rebuild.
 */
#include "ui/surveys/survey_list_model.h"

#include "core/date_time.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

QString SurveyListModel::titleText(const QString &id)
{
    return kIdPrefix + id.toUpper();
}

QString SurveyListModel::dateText(qint64 julianDay)
{
    return DateTime(QDate::fromJulianDay(julianDay), 0).toDayMonthYear();
}

SurveyListModel::SurveyListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SurveyListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    return int(m_listed ? m_order.size() : m_read.rows.size());
}

QVariant SurveyListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const SurveyRow &row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return titleText(idAt(index.row()));
    case Qt::AccessibleTextRole:
        return QString(titleText(idAt(index.row())) + u", "_s + isiText(row.isi) + u", "_s + dateText(row.day()));
    case IdRole:
        return idAt(index.row());
    case IsiRole:
        return int(row.isi);
    case DateRole:
        return dateText(row.day());
    case LocalOriginRole:
        return row.local;
    default:
        return {};
    }
}

const QString &SurveyListModel::isiText(int isi)
{
    static const std::array<QString, 7> known {u"ISI: 0"_s, u"ISI: 1"_s, u"ISI: 2"_s, u"ISI: 3"_s,
                                                u"ISI: 4"_s, u"ISI: 5"_s, u"ISI: 6"_s};
    if (isi >= 0 && isi <= 6) {
        return known[size_t(isi)];
    }
    // Values outside the table come only from files edited by hand; keep one text per value seen.
    static QHash<int, QString> others;
    auto it = others.find(isi);
    if (it == others.end()) {
        it = others.insert(isi, u"ISI: "_s + QString::number(isi));
    }
    return *it;
}

SurveyRows SurveyListModel::setRows(SurveyRows rows)
{
    // After the swap the parameter holds the previous read, which goes back to the caller.
    std::swap(m_read, rows);
    // Raised before rebuild, so whoever reacts to the model reset already reads the new number.
    ++m_generation;
    rebuild();
    return rows;
}

void SurveyListModel::setSortOption(SortOption option)
{
    m_sort = option;
    rebuild();
}

void SurveyListModel::setFilter(const SurveyFilter &filter)
{
    m_filter = filter;
    rebuild();
}

void SurveyListModel::setGroupMatches(std::shared_ptr<const std::unordered_set<std::string>> ids)
{
    m_groupMatches = std::move(ids);
}

// Walks the listed rows, so a survey the filter leaves out gives -1 even when the read holds it.
// Short ids are compared as raw bytes; a search text beyond ASCII can match only rows marked
// kLongId.
int SurveyListModel::rowOf(const QString &surveyId) const
{
    // Compared as stored, without a text made for every row.
    const bool ascii = std::all_of(surveyId.cbegin(), surveyId.cend(), [](QChar c) { return c.unicode() < 0x80; });
    const QByteArray bytes = ascii ? surveyId.toLatin1() : QByteArray();
    const int rows = rowCount();
    for (int i = 0; i < rows; ++i) {
        const SurveyRow &row = rowAt(i);
        if (row.idLength == SurveyRow::kLongId) {
            if (idAt(i) == surveyId) {
                return i;
            }
        } else if (ascii && QByteArrayView(row.id.data(), row.idLength) == bytes) {
            return i;
        }
    }
    return -1;
}

void SurveyListModel::rebuild()
{
    beginResetModel();
    const std::vector<SurveyRow> &rows = m_read.rows;
    // With a null set of matches the group conditions are ignored, while an empty set lets no row
    // through.
    const bool byGroup = !m_filter.groups.isEmpty() && m_groupMatches;
    const bool byTime = m_sort == SortOption::dateAsc || m_sort == SortOption::dateDesc;
    if (byTime && m_filter.selectedIsis.isEmpty() && !m_filter.startDate && !m_filter.endDate && !byGroup) {
        m_listed = false;
        // Swapping with an empty vector gives the memory back, which clear() would not.
        std::vector<int>().swap(m_order);
        endResetModel();
        return;
    }
    m_listed = true;
    // The read is in ascending time, so every order here is a pass or two over it, never a comparison sort.
    std::vector<int> passing;
    passing.reserve(rows.size());
    // Instants strictly after "Desde" and strictly before "Hasta", both days at local midnight.
    const bool anyIsi = m_filter.selectedIsis.isEmpty();
    std::array<bool, 7> wanted {};
    bool wantsOther = false;
    for (int isi : m_filter.selectedIsis) {
        if (isi >= 0 && isi <= 6) {
            wanted[size_t(isi)] = true;
        } else {
            wantsOther = true;
        }
    }
    const std::optional<qint64> after =
        m_filter.startDate ? std::optional(localMidnightKey(*m_filter.startDate)) : std::nullopt;
    const std::optional<qint64> before =
        m_filter.endDate ? std::optional(localMidnightKey(*m_filter.endDate)) : std::nullopt;
    bool outsideTable = false;
    std::string groupId;
    for (size_t i = 0; i < rows.size(); ++i) {
        const SurveyRow &row = rows[i];
        const bool inTable = row.isi >= 0 && row.isi <= 6;
        // Noted before the filters, so even a row they drop sends an ISI order to the stable sort
        // below.
        outsideTable = outsideTable || !inTable;
        if (!anyIsi) {
            if (inTable ? !wanted[size_t(row.isi)] : !(wantsOther && m_filter.selectedIsis.contains(row.isi))) {
                continue;
            }
        }
        if ((after && row.timeKey <= *after) || (before && row.timeKey >= *before)) {
            continue;
        }
        if (byGroup) {
            if (row.idLength != SurveyRow::kLongId) {
                groupId.assign(row.id.data(), row.idLength);
            } else {
                groupId = m_read.id(row).toStdString();
            }
            if (m_groupMatches->count(groupId) == 0) {
                continue;
            }
        }
        passing.push_back(int(i));
    }
    const bool ascending = m_sort == SortOption::dateAsc || m_sort == SortOption::isiAsc;
    // Reversed before the ISI step, which keeps equal rows as it finds them: in isiDesc, surveys
    // with the same ISI run newest first.
    if (!ascending) {
        std::reverse(passing.begin(), passing.end());
    }
    if (m_sort == SortOption::isiAsc || m_sort == SortOption::isiDesc) {
        const auto isiBefore = [&rows, ascending](int a, int b) {
            return ascending ? rows[size_t(a)].isi < rows[size_t(b)].isi : rows[size_t(b)].isi < rows[size_t(a)].isi;
        };
        // A value outside 0 to 6 has no bucket, so the whole list is sorted by comparison instead.
        if (outsideTable) {
            std::stable_sort(passing.begin(), passing.end(), isiBefore);
        } else {
            // Seven values: one bucket each, kept in time order inside.
            std::array<size_t, 8> start {};
            for (int i : passing) {
                // Descending order mirrors the buckets: ISI 6 goes to 0 and ISI 0 to 6.
                const int bucket = ascending ? rows[size_t(i)].isi : 6 - rows[size_t(i)].isi;
                // Counted one slot further on, so the running sum turns counts into first
                // positions. For ISI 2, 0, 2 ascending, start[1] is 1 and start[3] is 2; after the
                // sum start[0] is 0 and start[2] is 1, so the 0 lands at position 0 and the 2s at
                // 1 and 2.
                ++start[size_t(bucket) + 1];
            }
            for (size_t b = 1; b < start.size(); ++b) {
                start[b] += start[b - 1];
            }
            m_order.assign(passing.size(), 0);
            for (int i : passing) {
                const int bucket = ascending ? rows[size_t(i)].isi : 6 - rows[size_t(i)].isi;
                // Each placement moves its bucket's start on by one, which keeps equal values in
                // the order of passing.
                m_order[start[size_t(bucket)]++] = i;
            }
            endResetModel();
            // m_order is complete here; going on would overwrite it with passing, still in time
            // order.
            return;
        }
    }
    m_order = std::move(passing);
    endResetModel();
}
