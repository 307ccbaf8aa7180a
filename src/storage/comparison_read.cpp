#include "storage/comparison_read.h"

#include "core/date_time.h"
#include "core/failure.h"
#include "core/survey_filter.h"
#include "storage/database_helper.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace ComparisonRead {

namespace {

// Surveys of any other ISI (only a file from another tool holds them): none of 1..6, however stored. The index
// on ISI first finds them without visiting the project's rows; "+projectId" keeps the engine from reading the
// whole project through its own index instead.
constexpr const char *kOtherIsi = "(isi IS NULL OR isi < 1 OR isi > 6 OR (isi > 1 AND isi < 2) "
                                  "OR (isi > 2 AND isi < 3) OR (isi > 3 AND isi < 4) OR (isi > 4 AND isi < 5) "
                                  "OR (isi > 5 AND isi < 6)) AND +projectId = ?1";

// A stored time whose first ten characters are a day "yyyy-MM-dd" is read, in any form DateTime reads, as an
// instant less than this many days from that day: hours up to 99, an offset up to 99:99 and the move to local
// time add less than ten days either way.
constexpr int kDaysAroundDay = 12;
// A stored time "yyyy-MM" followed by anything but a day of that month is read, if at all, from a day before
// the month's first (day 00) to 98 days after it (day 99), with those ten days more either way.
constexpr int kDaysBeforeMonth = 12;
constexpr int kDaysAfterMonth = 110;
// And a time "yyyy" followed by anything but a month of that year, from the year before (month 00) to nine years
// after (month 99 and the days after it).
constexpr int kYearsBefore = 10;
constexpr int kYearsAfter = 1;
// Days far enough from the ends of the four-digit years that every year looked at above has four digits, and no
// longer year can be read into them; days beyond are read one by one.
constexpr int kFirstPlainYear = 1100;
constexpr int kLastPlainYear = 9900;

struct Tally
{
    std::array<qint64, 6> counts {};
    qint64 total = 0;

    void add(int isi, qint64 surveys = 1)
    {
        if (isi >= 1 && isi <= 6) {
            counts[size_t(isi - 1)] += surveys;
        }
        total += surveys;
    }
    IsiDistribution distribution() const { return isiDistributionFromCounts(counts, total); }
};

// Stored texts between low (included) and high (excluded), ordered as the engine orders them (bytes); either
// side may be open. An open high side also holds the values stored as blobs, which the engine sorts after every
// text.
struct TextRange
{
    std::optional<std::string> low;
    std::optional<std::string> high;

    bool holds(std::string_view text, bool blob) const
    {
        if (blob) {
            return !high;
        }
        return (!low || text >= *low) && (!high || text < *high);
    }
    bool holds(const TextRange &inner) const
    {
        return inner.low && (!low || *inner.low >= *low) && (!high || (inner.high && *inner.high <= *high));
    }
};

std::string digits(int value, int width)
{
    std::string text = std::to_string(value);
    return std::string(size_t(std::max(0, width - int(text.size()))), '0') + text;
}

std::string yearText(int year)
{
    return digits(year, 4);
}

std::string monthText(int year, int month)
{
    return yearText(year) + '-' + digits(month, 2);
}

std::string dayText(QDate day)
{
    return monthText(day.year(), day.month()) + '-' + digits(day.day(), 2);
}

// The ISI of a row read by a query over every survey: 1..6 in whatever numeric form, else 0.
int isiOf(sqlite3_stmt *row, int column)
{
    const int type = sqlite3_column_type(row, column);
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 value = sqlite3_column_int64(row, column);
        return value >= 1 && value <= 6 ? int(value) : 0;
    }
    if (type != SQLITE_FLOAT) {
        return 0;
    }
    const double value = sqlite3_column_double(row, column);
    return value >= 1 && value <= 6 && value == std::floor(value) ? int(value) : 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int twoDigits(std::string_view text, size_t at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// Places stored times in the item's days as the program reads them anywhere (DateTime, then its local instant);
// a time that cannot be read cannot be placed in any period. The program's own form of a local time,
// "yyyy-MM-ddTHH:mm:ss.fff" (six fraction digits with microseconds), is placed from its bytes, its day looked at
// once for each run of rows of the same day, as the index gives them in order.
class Placer
{
public:
    explicit Placer(const ComparisonItem &item)
        : m_item(item)
    {
    }

    bool includes(std::string_view text)
    {
        if ((text.size() != 23 && text.size() != 26) || !plainTimeOfDay(text)) {
            return readIncludes(text);
        }
        if (std::memcmp(text.data(), m_dayText.data(), m_dayText.size()) != 0 || m_day == Day::Unread) {
            std::memcpy(m_dayText.data(), text.data(), m_dayText.size());
            m_day = placeDay(std::string_view(m_dayText.data(), m_dayText.size()));
        }
        switch (m_day) {
        case Day::In:
            return true;
        case Day::Out:
            return false;
        case Day::Desde:
            // Only after its first instant.
            return text.find_first_not_of("0:.", 11) != std::string_view::npos;
        case Day::Other:
        case Day::Unread:
            break;
        }
        return readIncludes(text);
    }

private:
    // Other: no day of the calendar; its text is read whole.
    enum class Day { Unread, In, Out, Desde, Other };

    bool readIncludes(std::string_view text) const
    {
        const std::optional<DateTime> time = DateTime::parseIsoUtf8(text);
        return time && m_item.includes(localTimeKey(*time));
    }

    // "THH:mm:ss.fff", with three fraction digits more or not, each field within its range. Written out position
    // by position: it runs for every row of the days.
    static bool plainTimeOfDay(std::string_view text)
    {
        const char *t = text.data();
        const auto digit = [t](size_t at) { return isDigit(t[at]); };
        if (t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != '.' || !digit(11) || !digit(12) || !digit(14)
            || !digit(15) || !digit(17) || !digit(18) || !digit(20) || !digit(21) || !digit(22)) {
            return false;
        }
        if (text.size() == 26 && (!digit(23) || !digit(24) || !digit(25))) {
            return false;
        }
        return (t[11] < '2' || (t[11] == '2' && t[12] <= '3')) && t[14] <= '5' && t[17] <= '5';
    }

    Day placeDay(std::string_view day) const
    {
        if (day[4] != '-' || day[7] != '-') {
            return Day::Other;
        }
        for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
            if (!isDigit(day[i])) {
                return Day::Other;
            }
        }
        const int year = twoDigits(day, 0) * 100 + twoDigits(day, 2);
        const QDate date = year >= 1 ? QDate(year, twoDigits(day, 5), twoDigits(day, 8)) : QDate();
        if (!date.isValid()) {
            return Day::Other;
        }
        // Strictly after the "Desde" day's first instant and strictly before the "Hasta" day's.
        if (m_item.endDate && date >= *m_item.endDate) {
            return Day::Out;
        }
        if (m_item.startDate && date <= *m_item.startDate) {
            return date == *m_item.startDate ? Day::Desde : Day::Out;
        }
        return Day::In;
    }

    const ComparisonItem &m_item;
    // The day of the last time placed, "yyyy-MM-dd".
    std::array<char, 10> m_dayText {};
    Day m_day = Day::Unread;
};

// A statement of the engine's own interface: rows of thousands read without an object made for each value.
class Query
{
public:
    Query(SQLite::Database &db, const std::string &sql)
        : m_db(db.getHandle())
    {
        sqlite3_stmt *statement = nullptr;
        check(sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &statement, nullptr));
        m_statement.reset(statement);
    }

    void bind(int index, int value) { check(sqlite3_bind_int(m_statement.get(), index, value)); }
    void bind(int index, const std::string &text)
    {
        check(sqlite3_bind_text(m_statement.get(), index, text.data(), int(text.size()), SQLITE_TRANSIENT));
    }
    void reset() { check(sqlite3_reset(m_statement.get())); }
    bool step()
    {
        const int result = sqlite3_step(m_statement.get());
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result != SQLITE_DONE) {
            throw SQLite::Exception(m_db, result);
        }
        return false;
    }
    sqlite3_stmt *row() const { return m_statement.get(); }

private:
    struct Finalize
    {
        void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
    };

    void check(int result) const
    {
        if (result != SQLITE_OK) {
            throw SQLite::Exception(m_db, result);
        }
    }

    sqlite3 *m_db;
    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
};

std::string_view timeBytes(sqlite3_stmt *row, int column)
{
    // Blob first: the bytes as they are, whether stored as text or as a blob.
    const void *bytes = sqlite3_column_blob(row, column);
    return {static_cast<const char *>(bytes), size_t(sqlite3_column_bytes(row, column))};
}

// Every row of `query` (ISI, time), counted when its time falls in the item's days and, with a range to leave
// out, only when outside it (the rows inside were counted by the query over that range).
void tallyRows(Query &query, Placer &placer, Tally &tally, const TextRange *counted = nullptr)
{
    sqlite3_stmt *row = query.row();
    while (query.step()) {
        const std::string_view text = timeBytes(row, 1);
        if (counted && counted->holds(text, sqlite3_column_type(row, 1) == SQLITE_BLOB)) {
            continue;
        }
        if (placer.includes(text)) {
            tally.add(isiOf(row, 0));
        }
    }
}

constexpr const char *kIsiTimes =
    "SELECT isi, createdAt FROM surveys WHERE isi IN (1, 2, 3, 4, 5, 6) AND projectId = ?1";

// Counts, inside the engine, the rows whose time the placer puts within the days: an aggregate function of one
// connection (never of the file) for the length of a read, so that the thousands of rows of the days need not
// each come back to the program.
class PlacedCount
{
public:
    static constexpr const char *kName = "placed_count";

    PlacedCount(SQLite::Database &db, Placer &placer)
        : m_db(db.getHandle())
    {
        const int result =
            sqlite3_create_function_v2(m_db, kName, 1, SQLITE_UTF8, &placer, nullptr, &step, &finish, nullptr);
        if (result != SQLITE_OK) {
            throw SQLite::Exception(m_db, result);
        }
    }
    ~PlacedCount()
    {
        sqlite3_create_function_v2(m_db, kName, 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    Q_DISABLE_COPY_MOVE(PlacedCount)

private:
    static void step(sqlite3_context *context, int, sqlite3_value **values)
    {
        auto *count = static_cast<sqlite3_int64 *>(sqlite3_aggregate_context(context, sizeof(sqlite3_int64)));
        if (count == nullptr) {
            sqlite3_result_error_nomem(context);
            return;
        }
        const auto *bytes = static_cast<const char *>(sqlite3_value_blob(values[0]));
        const std::string_view text(bytes, size_t(sqlite3_value_bytes(values[0])));
        try {
            *count += static_cast<Placer *>(sqlite3_user_data(context))->includes(text) ? 1 : 0;
        } catch (...) {
            // Only memory can run out here, and an exception must not cross the engine.
            sqlite3_result_error_nomem(context);
        }
    }
    static void finish(sqlite3_context *context)
    {
        const auto *count = static_cast<sqlite3_int64 *>(sqlite3_aggregate_context(context, 0));
        sqlite3_result_int64(context, count != nullptr ? *count : 0);
    }

    sqlite3 *m_db;
};

// The surveys of each ISI 1..6 whose stored time lies in the range and within the days, over the index on ISI,
// project and time, with a PlacedCount made.
void tallyRange(SQLite::Database &db, const std::string &projectId, const TextRange &range, Tally &tally)
{
    std::string sql =
        std::string("SELECT ") + PlacedCount::kName + "(createdAt) FROM surveys WHERE isi = ?1 AND projectId = ?2";
    if (range.low) {
        sql += " AND createdAt >= ?3";
    }
    if (range.high) {
        sql += " AND createdAt < ?4";
    }
    Query query(db, sql);
    query.bind(2, projectId);
    if (range.low) {
        query.bind(3, *range.low);
    }
    if (range.high) {
        query.bind(4, *range.high);
    }
    for (int isi = 1; isi <= 6; ++isi) {
        query.reset();
        query.bind(1, isi);
        query.step();
        tally.add(isi, sqlite3_column_int64(query.row(), 0));
    }
}

// Only a file from another tool holds rows like these; normally each query finds nothing.
void tallyOtherIsi(SQLite::Database &db, const std::string &projectId, Placer &placer, Tally &tally)
{
    Query query(db, std::string("SELECT isi, createdAt FROM surveys WHERE ") + kOtherIsi);
    query.bind(1, projectId);
    tallyRows(query, placer, tally);
}

// Every survey of the project read and placed one by one: for a file without the comparisons' index (opened
// read-only) or days at the calendar's far ends.
IsiDistribution readEveryTime(SQLite::Database &db, const std::string &projectId, Placer &placer)
{
    Tally tally;
    Query query(db, "SELECT isi, createdAt FROM surveys WHERE projectId = ?1");
    query.bind(1, projectId);
    tallyRows(query, placer, tally);
    return tally.distribution();
}

bool hasIndex(SQLite::Database &db)
{
    SQLite::Statement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1");
    query.bind(1, kIndexName);
    return query.executeStep();
}

bool plainYear(const std::optional<QDate> &day)
{
    return !day || (day->year() >= kFirstPlainYear && day->year() <= kLastPlainYear);
}

// The surveys within the item's days, read only where their stored times can be. The program stores a time as
// "yyyy-MM-ddTHH:mm:ss.fff", whose texts order like the times, but a file from another tool may hold any text
// that DateTime reads (other forms, offsets, fields beyond their range that carry over) or none. So: every row of
// the days and a margin is read and placed; of the rows outside, only those whose text does not begin with a
// real day near the days (the texts of the regions below) could still be read as a time within them, and those
// are looked for through the index, which normally finds none.
IsiDistribution readPeriod(SQLite::Database &db, const ComparisonItem &item, const std::string &projectId)
{
    Placer placer(item);
    if (!plainYear(item.startDate) || !plainYear(item.endDate) || !hasIndex(db)) {
        return readEveryTime(db, projectId, placer);
    }
    const QDate lowDay = item.startDate ? *item.startDate : *item.endDate;
    const QDate highDay = item.endDate ? *item.endDate : *item.startDate;
    TextRange days;
    if (item.startDate) {
        days.low = dayText(item.startDate->addDays(-kDaysAroundDay));
    }
    if (item.endDate) {
        days.high = dayText(item.endDate->addDays(kDaysAroundDay));
    }
    Tally tally;
    {
        const PlacedCount counting(db, placer);
        tallyRange(db, projectId, days, tally);
    }

    // Texts below every four-digit year: signs, leading zeros, spaces.
    std::vector<TextRange> regions {{std::string(), std::string("1")}};
    for (int year = lowDay.year() - kYearsBefore; year <= highDay.year() + kYearsAfter; ++year) {
        const std::string y = yearText(year);
        regions.push_back({y + "-00", y + "-01"});
        // Months 13 to 99, and a fifth digit: no hyphen after the year or a longer year.
        regions.push_back({y + "-13", y + ":"});
    }
    const QDate firstDay = lowDay.addDays(-kDaysAfterMonth);
    const QDate lastDay = highDay.addDays(kDaysBeforeMonth);
    for (QDate month(firstDay.year(), firstDay.month(), 1); month <= lastDay; month = month.addMonths(1)) {
        const std::string m = monthText(month.year(), month.month());
        regions.push_back({m + "-00", m + "-01"});
        // Days past the month's last, and a digit: no hyphen before the day.
        regions.push_back({m + '-' + digits(month.daysInMonth() + 1, 2), m + ":"});
    }
    Query inRegion(db, std::string(kIsiTimes) + " AND createdAt >= ?2 AND createdAt < ?3");
    for (const TextRange &region : regions) {
        if (!days.holds(region)) {
            inRegion.reset();
            inRegion.bind(1, projectId);
            inRegion.bind(2, *region.low);
            inRegion.bind(3, *region.high);
            tallyRows(inRegion, placer, tally, &days);
        }
    }
    if (days.high) {
        Query blobs(db, std::string(kIsiTimes) + " AND createdAt >= X''");
        blobs.bind(1, projectId);
        tallyRows(blobs, placer, tally);
    }
    tallyOtherIsi(db, projectId, placer, tally);
    return tally.distribution();
}

} // namespace

void ensureIndex(SQLite::Database &db)
{
    db.exec(std::string("CREATE INDEX IF NOT EXISTS ") + kIndexName + " ON surveys(isi, projectId, createdAt)");
}

IsiDistribution readItem(SQLite::Database &db, const ComparisonItem &item)
{
    try {
        const std::string projectId = item.projectId.toStdString();
        if (item.hasPeriod()) {
            return readPeriod(db, item, projectId);
        }
        // Counted inside the index: each ISI, then the surveys without one of 1..6 (they count in N only).
        std::array<qint64, 6> counts {};
        qint64 total = 0;
        SQLite::Statement count(db, "SELECT count(*) FROM surveys WHERE isi = ?1 AND projectId = ?2");
        for (int isi = 1; isi <= 6; ++isi) {
            count.reset();
            count.bind(1, isi);
            count.bind(2, projectId);
            count.executeStep();
            counts[size_t(isi - 1)] = count.getColumn(0).getInt64();
            total += counts[size_t(isi - 1)];
        }
        SQLite::Statement others(db, std::string("SELECT count(*) FROM surveys WHERE ") + kOtherIsi);
        others.bind(1, projectId);
        others.executeStep();
        total += others.getColumn(0).getInt64();
        return isiDistributionFromCounts(counts, total);
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}

QList<ComparedItem> readItems(const QString &path, const QList<ComparisonItem> &items)
{
    // A plain read: it takes no bulk-job turn, so an import under way elsewhere does not hold it up. The
    // connection is this thread's alone, so the engine need not guard each call; and one read transaction
    // gives every item the same state of the file, and the engine one lock for all the queries.
    std::unique_ptr<SQLite::Database> db;
    std::optional<SQLite::Transaction> reading;
    try {
        db = DatabaseHelper::openConnection(path, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        reading.emplace(*db);
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
    QList<ComparedItem> read;
    for (const ComparisonItem &item : items) {
        read.append(ComparedItem {item, readItem(*db, item)});
    }
    try {
        reading->commit();
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
    return read;
}

} // namespace ComparisonRead
