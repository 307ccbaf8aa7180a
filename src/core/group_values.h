#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

// A survey's group data (sex, year, group…): the respondent's value of each named field, in the fields' order.
struct GroupValue
{
    QString field;
    QString value;

    friend bool operator==(const GroupValue &, const GroupValue &) = default;
};
using GroupValues = QList<GroupValue>;

namespace GroupData {

// What an empty cell or an unanswered field is kept as.
QString missingValue();
// More different values than this and a field is free text (comments): kept, but not offered for breakdown.
inline constexpr int kMaxBreakdownValues = 30;

// The value of a field, or nothing when the survey has no value for it.
const QString *find(const GroupValues &values, const QString &field);

// The stored form: a JSON object of texts, field name to value, in field order, so that any SQLite tool can read
// it (json_extract) and the names travel with the values when files are combined.
void appendEncoded(std::string &out, const GroupValues &values);
// A UTF-8 text as a JSON string, quotes included.
void appendJsonString(std::string &out, std::string_view utf8);
std::string encode(const GroupValues &values);
// Reads the stored form; anything that is not such an object gives what could be read up to the fault.
GroupValues decode(std::string_view stored);
// Calls visit(name, value) for each pair of the stored form, in order, with texts reused from pair to pair.
template <typename Visit>
void forEachEncoded(std::string_view stored, Visit &&visit);
// The value of one field straight from the stored form, without reading the others into texts; false when absent.
bool findEncoded(std::string_view stored, std::string_view fieldUtf8, std::string &value);

// A heading or wording as it is compared: trimmed, lower case, without accents, without an opening "¿" / "¡"
// nor a closing "?", ":" or ".".
QString comparable(const QString &text);

namespace detail {
// Reads the stored form pair by pair; false at its end or a fault.
class PairReader
{
public:
    explicit PairReader(std::string_view text);
    bool next(std::string &name, std::string &value);

private:
    bool skipSpace();
    bool take(char c);
    bool hex4(char32_t &code);
    bool string(std::string &out);

    std::string_view m_text;
    size_t m_at = 0;
    int m_pairs = 0;
    bool m_open = false;
};
} // namespace detail

template <typename Visit>
void forEachEncoded(std::string_view stored, Visit &&visit)
{
    detail::PairReader reader(stored);
    std::string name;
    std::string value;
    while (reader.next(name, value)) {
        visit(name, value);
    }
}

} // namespace GroupData
