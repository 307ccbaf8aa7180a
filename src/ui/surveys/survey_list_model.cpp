#include "ui/surveys/survey_list_model.h"

#include "core/date_time.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kUsecPerDay = 86400LL * 1000000LL;

} // namespace

qint64 SurveyListModel::Row::day() const
{
    return timeKey / kUsecPerDay;
}

QString SurveyListModel::titleText(const Survey &survey)
{
    return kIdPrefix + idText(survey);
}

QString SurveyListModel::idText(const Survey &survey)
{
    return survey.id.toUpper();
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
    return parent.isValid() ? 0 : int(m_order.size());
}

QVariant SurveyListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Row &row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return titleText(surveyAt(index.row()));
    case Qt::AccessibleTextRole:
        return QString(titleText(surveyAt(index.row())) + u", "_s + isiText(row.isi) + u", "_s + dateText(row.day()));
    case SurveyRole:
        return QVariant::fromValue(surveyAt(index.row()));
    case IdRole:
        return surveyAt(index.row()).id;
    case IsiRole:
        return row.isi;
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

QList<Survey> SurveyListModel::setSurveys(QList<Survey> surveys)
{
    std::swap(m_surveys, surveys);
    ++m_generation;
    // The buffers of the last read are reused: a refresh of a large project allocates nothing here.
    m_rows.clear();
    m_rows.reserve(size_t(m_surveys.size()));
    const QString local = u"local"_s;
    for (const Survey &s : std::as_const(m_surveys)) {
        m_rows.push_back(Row {localTimeKey(s.createdAt), s.isi, s.origin == local});
    }
    rebuild();
    return surveys;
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

int SurveyListModel::rowOf(const QString &surveyId) const
{
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (m_surveys.at(m_order[i]).id == surveyId) {
            return int(i);
        }
    }
    return -1;
}

void SurveyListModel::rebuild()
{
    beginResetModel();
    m_order.clear();
    m_order.reserve(m_rows.size());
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
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        if (!anyIsi) {
            const bool inTable = row.isi >= 0 && row.isi <= 6;
            if (inTable ? !wanted[size_t(row.isi)]
                        : !(wantsOther && m_filter.selectedIsis.contains(row.isi))) {
                continue;
            }
        }
        if ((after && row.timeKey <= *after) || (before && row.timeKey >= *before)) {
            continue;
        }
        m_order.push_back(int(i));
    }
    // Equal keys keep the read order, which is as good as any and steady from one refresh to the next.
    const auto by = [this](auto key, bool ascending) {
        std::sort(m_order.begin(), m_order.end(), [this, key, ascending](int a, int b) {
            const auto ka = key(m_rows[size_t(a)]);
            const auto kb = key(m_rows[size_t(b)]);
            if (ka != kb) {
                return ascending ? ka < kb : kb < ka;
            }
            return a < b;
        });
    };
    const auto time = [](const Row &r) { return r.timeKey; };
    const auto isi = [](const Row &r) { return r.isi; };
    switch (m_sort) {
    case SortOption::dateAsc:
        by(time, true);
        break;
    case SortOption::dateDesc:
        by(time, false);
        break;
    case SortOption::isiAsc:
        by(isi, true);
        break;
    case SortOption::isiDesc:
        by(isi, false);
        break;
    }
    endResetModel();
}
