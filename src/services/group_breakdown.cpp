/*
 * Reads the group values stored with a project's surveys, works out which fields have few enough
 * distinct values to break results down by, and counts filtered surveys per value of one such
 * field. Stored values pass through a tally that keeps the distinct values of each field until it
 * has too many and becomes free text. The background reads run the same steps on a worker thread
 * and give nothing when the caller no longer wants the result. Filtering and counting then work on
 * the rows in memory, comparing UTF-8 strings so that rows need no conversion.
 */
#include "group_breakdown.h"

#include "core/group_values.h"
#include "core/worker.h"
#include "storage/database_helper.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <string_view>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace GroupBreakdown {

QStringList ProjectGroups::breakdownFields() const
{
    QStringList out;
    for (const GroupFieldInfo &field : fields) {
        if (!field.freeText) {
            out << field.name;
        }
    }
    return out;
}

// Moves the ids and encoded values out of the rows, so the rows must not be filtered or counted
// afterwards; the fields stay intact. Surveys without group values get no entry in the map.
void ProjectGroups::takeColumns(QStringList &fieldNames, std::unordered_map<std::string, std::string> &encodedById)
{
    for (const GroupFieldInfo &field : fields) {
        fieldNames << field.name;
    }
    for (GroupStore::GroupRow &row : rows) {
        if (!row.encoded.empty()) {
            encodedById.emplace(std::move(row.surveyId), std::move(row.encoded));
        }
    }
}

// Sorts as a Spanish reader expects, with numbers by size ("2" before "10") and the missing-value
// text last.
void sortValues(QStringList &values)
{
    QCollator collator {QLocale(QLocale::Spanish, QLocale::Spain)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const QString missing = GroupData::missingValue();
    std::stable_sort(values.begin(), values.end(), [&](const QString &a, const QString &b) {
        // True when exactly one of the two is the missing-value text; that one goes last whatever
        // its letters.
        if ((a == missing) != (b == missing)) {
            return b == missing;
        }
        const int order = collator.compare(a, b);
        // Texts the collator holds equal, such as "ANA" and "ana", fall back to plain string
        // order, so the result does not depend on the order they came in.
        return order != 0 ? order < 0 : a < b;
    });
}

namespace {

// What each field holds, learnt from the surveys' stored values one survey at a time: each stored form is read
// once for every field.
class FieldTally
{
public:
    explicit FieldTally(const QStringList &fieldNames)
        : m_names(fieldNames)
        , m_seen(size_t(fieldNames.size()))
        , m_found(m_seen.size())
        , m_open(m_seen.size())
    {
        for (qsizetype i = 0; i < fieldNames.size(); ++i) {
            m_seen[size_t(i)].key = fieldNames[i].toStdString();
        }
    }

    // Takes the whole stored form of one survey per call, because a field not met by the end of
    // the call is noted as missing for that survey.
    void add(std::string_view encoded)
    {
        std::fill(m_found.begin(), m_found.end(), 0);
        GroupData::forEachEncoded(encoded, [&](const std::string &name, const std::string &value) {
            for (size_t i = 0; i < m_seen.size(); ++i) {
                Seen &seen = m_seen[i];
                if (seen.key != name) {
                    continue;
                }
                m_found[i] = 1;
                // Only a newly inserted value can push a field over the limit. With a limit of 3,
                // the fourth distinct value makes it free text; the flag then keeps later values
                // out, so the memory stays released and m_open drops just once per field.
                if (!seen.freeText && seen.values.insert(value).second
                    && int(seen.values.size()) > GroupData::kMaxBreakdownValues) {
                    seen.freeText = true;
                    seen.values.clear();
                    --m_open;
                }
                break;
            }
        });
        for (size_t i = 0; i < m_seen.size(); ++i) {
            m_seen[i].missing = m_seen[i].missing || m_found[i] == 0;
        }
    }

    // Every field is free text: no further survey changes what is known.
    bool settled() const { return m_open == 0; }

    QList<GroupFieldInfo> fields() const
    {
        const QString missing = GroupData::missingValue();
        QList<GroupFieldInfo> fields;
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            const Seen &s = m_seen[size_t(i)];
            GroupFieldInfo info;
            info.name = m_names[i];
            // A survey without a value counts as one more value, "(sin dato)", unless some survey holds that text.
            const size_t distinct =
                s.values.size() + (s.missing && s.values.count(missing.toStdString()) == 0 ? 1 : 0);
            // The missing value can itself tip a field over: with a limit of 3, three stored
            // values plus one survey without any make 4. Such a field is reported as free text
            // although add() never marked it so, and its value list stays empty.
            info.freeText = s.freeText || int(distinct) > GroupData::kMaxBreakdownValues;
            if (!info.freeText) {
                for (const std::string &text : s.values) {
                    info.values << QString::fromStdString(text);
                }
                if (s.missing && !info.values.contains(missing)) {
                    info.values << missing;
                }
                sortValues(info.values);
            }
            fields << info;
        }
        return fields;
    }

private:
    // What is known of one field. Once freeText is set, values is empty and no longer says
    // anything about the surveys.
    struct Seen
    {
        std::string key;
        std::unordered_set<std::string> values;
        bool freeText = false;
        bool missing = false;
    };
    QStringList m_names;
    // Must stay declared before m_found and m_open, whose initialisers take their size from it.
    std::vector<Seen> m_seen;
    std::vector<char> m_found;
    // Fields that add() has not yet turned into free text; with no fields at all it starts at 0
    // and the tally is settled at once.
    size_t m_open;
};

} // namespace

QList<GroupFieldInfo> describeFields(const QStringList &fieldNames, const std::vector<GroupStore::GroupRow> &rows)
{
    FieldTally tally(fieldNames);
    for (const GroupStore::GroupRow &row : rows) {
        // Stopping early loses nothing: a free-text field reports neither its values nor whether
        // some survey lacks it.
        if (tally.settled()) {
            break;
        }
        tally.add(row.encoded);
    }
    return tally.fields();
}

std::optional<ProjectGroups> read(SQLite::Database &db, const QString &projectId,
                                  const std::function<bool()> &stillWanted)
{
    std::optional<std::vector<GroupStore::GroupRow>> rows = GroupStore::readGroupRows(db, projectId, stillWanted);
    if (!rows) {
        return std::nullopt;
    }
    ProjectGroups groups;
    groups.rows = std::move(*rows);
    groups.fields = describeFields(GroupStore::readFields(db, projectId), groups.rows);
    return groups;
}

namespace {

// A read of one project on a worker, on a read connection of its own; nothing when stale() says, before or during
// the read, that it is no longer wanted.
template <typename T>
QCoro::Task<std::optional<T>> readOnWorker(
    QString projectId, std::function<bool()> stale,
    std::optional<T> (*read)(SQLite::Database &, const QString &, const std::function<bool()> &))
{
    DatabaseHelper &helper = DatabaseHelper::instance();
    helper.database();
    const QString path = helper.databasePath();
    // Everything is captured by value because the work runs on another thread; stale is called
    // there too, so it must be fit for that.
    auto work = [path, projectId, stale, read]() -> std::optional<T> {
        if (stale && stale()) {
            return std::nullopt;
        }
        const std::unique_ptr<SQLite::Database> connection = DatabaseHelper::openReadConnection(path);
        // Turns the question round, from "is it stale" to "is it still wanted"; without a stale
        // function the read is always wanted.
        return read(*connection, projectId, [&stale] { return !stale || !stale(); });
    };
    // A named task: a lambda built inside the awaited expression has its captures freed twice by GCC 12.
    QCoro::Task<std::optional<T>> reading = Worker::run(std::move(work));
    std::optional<T> result = co_await reading;
    co_return result;
}

// The project's group fields, its stored values looked through only as far as needed.
std::optional<QList<GroupFieldInfo>> readFields(SQLite::Database &db, const QString &projectId,
                                                const std::function<bool()> &stillWanted)
{
    FieldTally tally(GroupStore::readFields(db, projectId));
    // With no fields to describe, the stored values are not read at all.
    const bool complete = tally.settled()
        || GroupStore::forEachStoredValues(db, projectId, stillWanted, [&tally](std::string_view encoded) {
               tally.add(encoded);
               return !tally.settled();
           });
    if (!complete) {
        return std::nullopt;
    }
    return tally.fields();
}

} // namespace

QCoro::Task<std::optional<ProjectGroups>> readInBackground(QString projectId, std::function<bool()> stale)
{
    return readOnWorker<ProjectGroups>(std::move(projectId), std::move(stale), &read);
}

QCoro::Task<std::optional<QList<GroupFieldInfo>>> readFieldsInBackground(QString projectId,
                                                                        std::function<bool()> stale)
{
    return readOnWorker<QList<GroupFieldInfo>>(std::move(projectId), std::move(stale), &readFields);
}

namespace {

// The value of a field in a row, "(sin dato)" when it has none.
void valueOf(const GroupStore::GroupRow &row, const std::string &field, std::string &value)
{
    // Overwrites value on both paths, so one buffer can serve row after row.
    if (row.encoded.empty() || !GroupData::findEncoded(row.encoded, field, value)) {
        value = GroupData::missingValue().toStdString();
    }
}

struct PreparedCondition
{
    std::string field;
    // The accepted values; the missing-value text among them accepts surveys without the field,
    // and an empty set accepts no row.
    std::unordered_set<std::string> values;
};

std::vector<PreparedCondition> prepare(const SurveyFilter &filter)
{
    std::vector<PreparedCondition> prepared;
    for (const SurveyFilter::GroupCondition &condition : filter.groups) {
        PreparedCondition p;
        p.field = condition.field.toStdString();
        for (const QString &value : condition.values) {
            p.values.insert(value.toStdString());
        }
        prepared.push_back(std::move(p));
    }
    return prepared;
}

// A row must meet every condition, and meets one by holding any of its values; without conditions
// every row passes. The value parameter is only a scratch buffer, and its content afterwards means
// nothing.
bool groupsPass(const std::vector<PreparedCondition> &conditions, const GroupStore::GroupRow &row, std::string &value)
{
    for (const PreparedCondition &condition : conditions) {
        valueOf(row, condition.field, value);
        if (condition.values.count(value) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// Prepares the conditions anew on each call, so loops over many rows prepare them once instead, as
// compute() does.
bool passes(const SurveyFilter &filter, const GroupStore::GroupRow &row)
{
    std::string value;
    return filter.passes(row.timeKey, row.isi) && groupsPass(prepare(filter), row, value);
}

// Gathers the counts in one pass, giving each value an index when it is first met, and sorts the
// groups only at the end.
Breakdown compute(const QString &field, const std::vector<GroupStore::GroupRow> &rows, const SurveyFilter &filter)
{
    const std::vector<PreparedCondition> conditions = prepare(filter);
    const std::string key = field.toStdString();
    std::unordered_map<std::string, size_t> indexOf;
    std::vector<std::array<qint64, 6>> counts;
    std::vector<qint64> totals;
    QStringList names;
    std::string value;
    for (const GroupStore::GroupRow &row : rows) {
        if (!filter.passes(row.timeKey, row.isi) || !groupsPass(conditions, row, value)) {
            continue;
        }
        valueOf(row, key, value);
        auto found = indexOf.find(value);
        if (found == indexOf.end()) {
            // The new index is the size before the push, so counts, totals and names must grow
            // together to stay aligned.
            found = indexOf.emplace(value, counts.size()).first;
            counts.push_back({});
            totals.push_back(0);
            names << QString::fromStdString(value);
        }
        const size_t group = found->second;
        // A row with isi outside 1 to 6 still adds to the total: rows with 1, 1 and 0 give a first
        // count of 2 and a total of 3.
        if (row.isi >= 1 && row.isi <= 6) {
            ++counts[group][size_t(row.isi - 1)];
        }
        ++totals[group];
    }
    // Sorts a copy, since the position in names is the index into counts and totals.
    QStringList ordered = names;
    sortValues(ordered);
    QList<Breakdown::Group> groups;
    for (const QString &name : ordered) {
        const size_t group = size_t(names.indexOf(name));
        groups.append({name, isiDistributionFromCounts(counts[group], totals[group])});
    }
    return Breakdown::build(field, std::move(groups));
}

// Applies the group conditions alone; unlike passes(), it does not test the filter on time or isi.
std::unordered_set<std::string> matchingIds(const SurveyFilter &filter, const std::vector<GroupStore::GroupRow> &rows)
{
    const std::vector<PreparedCondition> conditions = prepare(filter);
    std::unordered_set<std::string> ids;
    std::string value;
    for (const GroupStore::GroupRow &row : rows) {
        if (groupsPass(conditions, row, value)) {
            ids.insert(row.surveyId);
        }
    }
    return ids;
}

} // namespace GroupBreakdown
