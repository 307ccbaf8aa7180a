/*
 * Builds the SQL for projects and surveys from their key lists, binds records to its placeholders
 * and turns result rows back into records. Placeholder numbers and Reader's key indexes both
 * follow the order of those lists, so a changed key list needs the bind and read code changed with
 * it. Bound text stays in m_texts, one buffer per placeholder, and must not change before the
 * statement has run. Reader looks up column positions once, then checks stored types as values are
 * read and throws Failure on a mismatch.
 */
#include "row_codec.h"

#include "core/failure.h"

#include <SQLiteCpp/Column.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// The suffix follows each key, so " = ?" turns keys a and b into "a = ?, b = ?". Keys enter the
// SQL unquoted and must be plain identifiers.
std::string columnList(const QStringList &keys, const char *suffix = "")
{
    std::string list;
    for (const QString &key : keys) {
        if (!list.empty()) {
            list += ", ";
        }
        list += key.toStdString() + suffix;
    }
    return list;
}

const char *tableName(RowCodec::Table table)
{
    return table == RowCodec::Table::Projects ? "projects" : "surveys";
}

[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    throw Failure(u"Tipo incorrecto para "_s + key + u". Se esperaba "_s + QLatin1StringView(expected));
}

} // namespace

const QStringList &RowCodec::keys(Table table)
{
    return table == Table::Projects ? Project::keys() : Survey::keys();
}

std::string RowCodec::insertSql(Table table, bool replace)
{
    const QStringList &k = keys(table);
    std::string marks;
    for (qsizetype i = 0; i < k.size(); ++i) {
        marks += i == 0 ? "?" : ", ?";
    }
    return std::string(replace ? "INSERT OR REPLACE INTO " : "INSERT INTO ") + tableName(table) + " ("
        + columnList(k) + ") VALUES (" + marks + ")";
}

std::string RowCodec::updateSql(Table table)
{
    // The id's placeholder comes after all the SET ones: 10 for a project's nine values, 11 for a
    // survey's ten. bind fills it only when idAgain is true.
    return std::string("UPDATE ") + tableName(table) + " SET " + columnList(keys(table), " = ?") + " WHERE id = ?";
}

// The condition is pasted in as SQL text, without the word WHERE; null selects every row.
std::string RowCodec::selectSql(Table table, const char *condition)
{
    std::string sql = "SELECT " + columnList(keys(table)) + " FROM " + tableName(table);
    if (condition != nullptr) {
        sql += std::string(" WHERE ") + condition;
    }
    return sql;
}

void RowCodec::bindText(SQLite::Statement &statement, int index, QStringView text)
{
    // SQLite counts placeholders from 1 and the array from 0. Its eleven buffers cover the widest
    // case, a survey update.
    std::string &buffer = m_texts[size_t(index - 1)];
    // requiredSpace is an upper bound, so the buffer is grown to it first and cut to the bytes
    // really written afterwards.
    buffer.resize(size_t(m_encoder.requiredSpace(text.size())));
    char *const end = m_encoder.appendToBuffer(buffer.data(), text);
    buffer.resize(size_t(end - buffer.data()));
    // The buffer stays as it is until this index is bound again, after the statement has run.
    statement.bindNoCopy(index, buffer);
}

void RowCodec::bindText(SQLite::Statement &statement, int index, std::string_view utf8)
{
    std::string &buffer = m_texts[size_t(index - 1)];
    // bindNoCopy keeps only a pointer, so the bytes are copied here and the caller's view need not
    // last until the statement runs.
    buffer.assign(utf8);
    statement.bindNoCopy(index, buffer);
}

void RowCodec::bindText(SQLite::Statement &statement, int index, const DateTime &time)
{
    std::string &buffer = m_texts[size_t(index - 1)];
    buffer.clear();
    time.appendIsoString(buffer);
    statement.bindNoCopy(index, buffer);
}

template <typename Text>
void RowCodec::bindText(SQLite::Statement &statement, int index, const std::optional<Text> &text)
{
    if (text) {
        bindText(statement, index, *text);
    } else {
        // NULL has to be bound explicitly: bindings survive a statement's reset, so the previous
        // row's text would otherwise be written again.
        statement.bind(index);
    }
}

// Serves Survey and SurveyTexts alike: the type of each member selects the bindText overload that
// encodes or copies it.
template <typename Record>
void RowCodec::bindSurvey(SQLite::Statement &statement, const Record &survey)
{
    bindText(statement, 1, survey.id);
    bindText(statement, 2, survey.createdAt);
    bindText(statement, 3, survey.projectId);
    statement.bind(4, int64_t(survey.question1));
    statement.bind(5, int64_t(survey.question2));
    statement.bind(6, int64_t(survey.question3));
    statement.bind(7, int64_t(survey.isi));
    bindText(statement, 8, survey.openAnswer1);
    bindText(statement, 9, survey.openAnswer2);
    bindText(statement, 10, survey.origin);
}

void RowCodec::bind(SQLite::Statement &statement, const Project &project, bool idAgain)
{
    bindText(statement, 1, project.id);
    bindText(statement, 2, project.createdAt);
    bindText(statement, 3, project.name);
    bindText(statement, 4, project.csvUrl);
    bindText(statement, 5, project.factibilityQuestion);
    bindText(statement, 6, project.viabilityQuestion);
    bindText(statement, 7, project.qualityQuestion);
    bindText(statement, 8, project.openQuestion1);
    bindText(statement, 9, project.openQuestion2);
    if (idAgain) {
        // Goes into its own buffer, so the id bound at 1 is left untouched.
        bindText(statement, 10, project.id);
    }
}

void RowCodec::bind(SQLite::Statement &statement, const Survey &survey, bool idAgain)
{
    bindSurvey(statement, survey);
    if (idAgain) {
        bindText(statement, 11, survey.id);
    }
}

void RowCodec::bind(SQLite::Statement &statement, const SurveyTexts &survey)
{
    bindSurvey(statement, survey);
}

// Keeps a reference to the statement, which must outlive the reader. A column that the query lacks
// is stored as -1 instead of failing here, so single values can be read from a narrower SELECT.
RowCodec::Reader::Reader(const SQLite::Statement &statement, Table table)
    : m_statement(statement)
    , m_keys(keys(table))
{
    const int count = statement.getColumnCount();
    for (qsizetype k = 0; k < m_keys.size(); ++k) {
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i) {
            if (QLatin1StringView(statement.getColumnName(i)) == m_keys[k]) {
                found = i;
            }
        }
        m_columns[size_t(k)] = found;
    }
}

// An absent column reports as NULL, so required reads reject it and optional ones return nothing.
int RowCodec::Reader::type(int key) const
{
    const int column = m_columns[size_t(key)];
    return column < 0 ? SQLITE_NULL : m_statement.getColumn(column).getType();
}

// Callers check type first, because an absent column would pass -1 to getColumn. The byte count
// sets the length, so a zero byte inside the text does not cut it short.
QString RowCodec::Reader::text(int key) const
{
    const SQLite::Column column = m_statement.getColumn(m_columns[size_t(key)]);
    return QString::fromUtf8(column.getText(), column.getBytes());
}

QString RowCodec::Reader::requireText(int key) const
{
    if (type(key) != SQLITE_TEXT) {
        wrongType(m_keys[key], "String");
    }
    return text(key);
}

std::string_view RowCodec::Reader::requireUtf8(int key) const
{
    if (type(key) != SQLITE_TEXT) {
        wrongType(m_keys[key], "String");
    }
    const SQLite::Column column = m_statement.getColumn(m_columns[size_t(key)]);
    return {column.getText(), size_t(column.getBytes())};
}

int RowCodec::Reader::requireInt(int key) const
{
    if (type(key) != SQLITE_INTEGER) {
        wrongType(m_keys[key], "int");
    }
    return int(m_statement.getColumn(m_columns[size_t(key)]).getInt64());
}

std::optional<QString> RowCodec::Reader::optionalText(int key) const
{
    switch (type(key)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_TEXT:
        return text(key);
    default:
        // wrongType never returns, so this branch needs no value.
        wrongType(m_keys[key], "String");
    }
}

std::optional<std::string_view> RowCodec::Reader::optionalUtf8(int key) const
{
    if (type(key) == SQLITE_NULL) {
        return std::nullopt;
    }
    return requireUtf8(key);
}

DateTime RowCodec::Reader::created(int key) const
{
    // Read from the engine's bytes: a string made for every row's time would cost more than the reading.
    const std::string_view text = requireUtf8(key);
    const std::optional<DateTime> created = DateTime::parseIsoUtf8(text);
    if (!created) {
        const QString written = QString::fromUtf8(text.data(), qsizetype(text.size()));
        throw Failure(u"Fecha no válida: "_s + quotedInMessage(written));
    }
    return *created;
}

Project RowCodec::Reader::project() const
{
    // Every column is checked before any is used, as the map reader does.
    for (qsizetype k = 0; k < m_keys.size(); ++k) {
        // Tested apart from the type, since type would report an absent column as NULL and the
        // message would blame a wrong type instead of a missing field.
        if (m_columns[size_t(k)] < 0) {
            throw Failure(u"Campo faltante: "_s + m_keys[k]);
        }
        if (type(int(k)) != SQLITE_TEXT) {
            wrongType(m_keys[k], "String");
        }
    }
    Project p;
    p.createdAt = created(1);
    p.id = text(0);
    p.name = text(2);
    p.csvUrl = text(3);
    p.factibilityQuestion = text(4);
    p.viabilityQuestion = text(5);
    p.qualityQuestion = text(6);
    p.openQuestion1 = text(7);
    p.openQuestion2 = text(8);
    return p;
}

// Unlike project, it makes no separate pass for absent columns: a required one fails with the
// wrong type message, an open answer reads as not given, and an absent or NULL origin becomes
// "local".
Survey RowCodec::Reader::survey() const
{
    Survey s;
    s.createdAt = created(SCreatedAt);
    s.id = requireText(SId);
    s.projectId = requireText(SProjectId);
    s.question1 = requireInt(SQuestion1);
    s.question2 = requireInt(SQuestion2);
    s.question3 = requireInt(SQuestion3);
    s.isi = requireInt(SIsi);
    s.openAnswer1 = optionalText(SOpen1);
    s.openAnswer2 = optionalText(SOpen2);
    s.origin = optionalText(SOrigin).value_or(u"local"_s);
    return s;
}
