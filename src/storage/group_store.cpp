/*
 * Keeps a project's group fields, the group values of its surveys and the headings, samples and
 * column map of its sheet in three tables beside projects and surveys. Writing a survey's values
 * first registers their field names for the project, and reading them back arranges the values by
 * that field order. The reads treat a file without the three tables as one with no group data,
 * whereas storing data needs createTables to have run. No function here opens a transaction, so
 * callers that need several writes to stand or fall together must supply one.
 */
#include "group_store.h"

#include "core/failure.h"
#include "core/survey_filter.h"
#include "row_codec.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

// As in the other two tables, rows hang from a parent row and go with it when it is deleted,
// provided foreign keys are on, which SQLite decides per connection.
const char *const kCreateGroupFields = "CREATE TABLE IF NOT EXISTS group_fields("
                                       "projectId TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE, "
                                       "name TEXT NOT NULL, "
                                       "position INTEGER NOT NULL, "
                                       "PRIMARY KEY(projectId, name)) WITHOUT ROWID";
const char *const kCreateSurveyGroups = "CREATE TABLE IF NOT EXISTS survey_groups("
                                        "surveyId TEXT NOT NULL PRIMARY KEY REFERENCES surveys(id) ON DELETE CASCADE, "
                                        "groupValues TEXT NOT NULL) WITHOUT ROWID";
const char *const kCreateSheetColumns = "CREATE TABLE IF NOT EXISTS sheet_columns("
                                        "projectId TEXT NOT NULL PRIMARY KEY "
                                        "REFERENCES projects(id) ON DELETE CASCADE, "
                                        "headings TEXT NOT NULL, "
                                        "samples TEXT NOT NULL, "
                                        "columnMap TEXT) WITHOUT ROWID";

// Rows read between two questions to stillWanted: it is first asked at row 4096, so a smaller
// project is read without asking.
constexpr int kRowsBetweenChecks = 4096;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString jsonList(const QStringList &texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

QStringList listFromJson(const std::string &text)
{
    QStringList out;
    // Text that is not a JSON array gives an empty list; an element that is not a string becomes
    // an empty text, so later ones keep their positions.
    const QJsonArray array = QJsonDocument::fromJson(QByteArray::fromStdString(text)).array();
    for (const QJsonValue &value : array) {
        out << value.toString();
    }
    return out;
}

} // namespace

void GroupStore::createTables(SQLite::Database &db)
{
    db.exec(kCreateGroupFields);
    db.exec(kCreateSurveyGroups);
    db.exec(kCreateSheetColumns);
}

bool GroupStore::hasTables(SQLite::Database &db)
{
    SQLite::Statement query(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                "('group_fields', 'survey_groups', 'sheet_columns')");
    return query.executeStep() && query.getColumn(0).getInt() == 3;
}

QStringList GroupStore::readFields(SQLite::Database &db, const QString &projectId)
{
    QStringList fields;
    if (!hasTables(db)) {
        return fields;
    }
    SQLite::Statement query(db, "SELECT name FROM group_fields WHERE projectId = ? ORDER BY position, name");
    query.bind(1, utf8(projectId));
    while (query.executeStep()) {
        fields << QString::fromUtf8(query.getColumn(0).getText());
    }
    return fields;
}

void GroupStore::addFields(SQLite::Database &db, const QString &projectId, const QStringList &fields)
{
    if (fields.isEmpty()) {
        return;
    }
    const QStringList known = readFields(db, projectId);
    // New fields go after the highest position in use: with positions 0 and 1 taken the next is 2;
    // with no fields yet, -1 + 1 gives 0.
    SQLite::Statement next(db, "SELECT coalesce(max(position), -1) + 1 FROM group_fields WHERE projectId = ?");
    next.bind(1, utf8(projectId));
    int position = next.executeStep() ? next.getColumn(0).getInt() : 0;
    // The list of known names is not extended in the loop, so a name repeated in fields is
    // inserted twice and the primary key makes the second a no-op. It still uses up a position: C,
    // C, D from 2 on gives C 2 and D 4, and the order holds.
    SQLite::Statement insert(db, "INSERT OR IGNORE INTO group_fields(projectId, name, position) VALUES (?, ?, ?)");
    for (const QString &field : fields) {
        if (known.contains(field)) {
            continue;
        }
        insert.bind(1, utf8(projectId));
        insert.bind(2, utf8(field));
        insert.bind(3, position++);
        insert.exec();
        insert.reset();
    }
}

GroupValues GroupStore::readSurveyValues(SQLite::Database &db, const QString &surveyId, const QString &projectId)
{
    if (!hasTables(db)) {
        return {};
    }
    SQLite::Statement query(db, "SELECT groupValues FROM survey_groups WHERE surveyId = ?");
    query.bind(1, utf8(surveyId));
    if (!query.executeStep()) {
        return {};
    }
    const GroupValues stored = GroupData::decode(query.getColumn(0).getString());
    GroupValues ordered;
    // The project's fields come first, in their order, skipping those with no stored value; stored
    // values of unlisted fields follow in stored order. With fields A, B and stored C, B, A the
    // result is A, B, C.
    for (const QString &field : readFields(db, projectId)) {
        if (const QString *value = GroupData::find(stored, field)) {
            ordered.append({field, *value});
        }
    }
    for (const GroupValue &entry : stored) {
        if (GroupData::find(ordered, entry.field) == nullptr) {
            ordered.append(entry);
        }
    }
    return ordered;
}

void GroupStore::writeSurveyValues(SQLite::Database &db, const QString &surveyId, const QString &projectId,
                                   const GroupValues &values)
{
    // Having no values is kept as having no row, so clearing a survey's groups deletes its row
    // rather than storing an empty text.
    if (values.isEmpty()) {
        if (hasTables(db)) {
            SQLite::Statement remove(db, "DELETE FROM survey_groups WHERE surveyId = ?");
            remove.bind(1, utf8(surveyId));
            remove.exec();
        }
        return;
    }
    QStringList fields;
    for (const GroupValue &entry : values) {
        fields << entry.field;
    }
    addFields(db, projectId, fields);
    // Replaces the row as a whole: a field missing from values loses its former value, nothing is
    // merged.
    SQLite::Statement write(db, "INSERT OR REPLACE INTO survey_groups(surveyId, groupValues) VALUES (?, ?)");
    write.bind(1, utf8(surveyId));
    write.bind(2, GroupData::encode(values));
    write.exec();
}

GroupStore::Inserter::Inserter(SQLite::Database &db)
    : m_statement(db, "INSERT INTO survey_groups(surveyId, groupValues) VALUES (?, ?)")
{
}

// Unlike writeSurveyValues, this neither registers field names, leaving that to addFields, nor
// replaces a row: a second insert for the same survey fails on the primary key.
void GroupStore::Inserter::insert(std::string_view surveyId, const std::string &encoded)
{
    // Bound as texts (a pointer and a size would bind a blob, which no survey id equals).
    m_id.assign(surveyId);
    // SQLite keeps pointers to both texts instead of copies, so m_id and encoded must stay
    // unchanged until exec has run; the member also reuses its memory from row to row.
    m_statement.bindNoCopy(1, m_id);
    m_statement.bindNoCopy(2, encoded);
    m_statement.exec();
    m_statement.reset();
}

std::optional<GroupStore::SheetRecord> GroupStore::readSheet(SQLite::Database &db, const QString &projectId)
{
    if (!hasTables(db)) {
        return std::nullopt;
    }
    SQLite::Statement query(db, "SELECT headings, samples, columnMap FROM sheet_columns WHERE projectId = ?");
    query.bind(1, utf8(projectId));
    if (!query.executeStep()) {
        return std::nullopt;
    }
    SheetRecord record;
    record.headings = listFromJson(query.getColumn(0).getString());
    record.samples = listFromJson(query.getColumn(1).getString());
    // A NULL map reads as an empty text, the counterpart of writeColumnMap storing an empty map as
    // NULL.
    record.columnMap = QString::fromUtf8(query.getColumn(2).getText());
    return record;
}

void GroupStore::writeSheetHeadings(SQLite::Database &db, const QString &projectId, const QStringList &headings,
                                    const QStringList &samples)
{
    // An upsert rather than a replace: INSERT OR REPLACE would drop the old row and its columnMap
    // with it.
    SQLite::Statement write(db, "INSERT INTO sheet_columns(projectId, headings, samples) VALUES (?, ?, ?) "
                                "ON CONFLICT(projectId) DO UPDATE SET headings = excluded.headings, "
                                "samples = excluded.samples");
    write.bind(1, utf8(projectId));
    write.bind(2, utf8(jsonList(headings)));
    write.bind(3, utf8(jsonList(samples)));
    write.exec();
}

void GroupStore::writeColumnMap(SQLite::Database &db, const QString &projectId, const QString &columnMap)
{
    // Headings and samples may not be NULL, so a row made here first gets empty lists; on an
    // existing row the map alone changes. The two writers may thus run in either order.
    SQLite::Statement write(db, "INSERT INTO sheet_columns(projectId, headings, samples, columnMap) "
                                "VALUES (?, '[]', '[]', ?) "
                                "ON CONFLICT(projectId) DO UPDATE SET columnMap = excluded.columnMap");
    write.bind(1, utf8(projectId));
    if (columnMap.isEmpty()) {
        write.bind(2);
    } else {
        write.bind(2, utf8(columnMap));
    }
    write.exec();
}

std::optional<std::vector<GroupStore::GroupRow>>
GroupStore::readGroupRows(SQLite::Database &db, const QString &projectId, const std::function<bool()> &stillWanted)
{
    try {
        std::vector<GroupRow> rows;
        SQLite::Statement count(db, "SELECT count(*) FROM surveys WHERE projectId = ?");
        count.bind(1, utf8(projectId));
        rows.reserve(count.executeStep() ? size_t(count.getColumn(0).getInt64()) : 0);
        const bool withGroups = hasTables(db);
        // The left join keeps surveys with no stored values. Both queries give five columns in the
        // same order, so column 4 is read alike, NULL when there is nothing stored.
        SQLite::Statement query(db, withGroups ? "SELECT s.id, s.createdAt, s.isi, s.origin, g.groupValues "
                                                 "FROM surveys s LEFT JOIN survey_groups g ON g.surveyId = s.id "
                                                 "WHERE s.projectId = ?"
                                               : "SELECT id, createdAt, isi, origin, NULL FROM surveys "
                                                 "WHERE projectId = ?");
        query.bind(1, utf8(projectId));
        const RowCodec::Reader row(query, RowCodec::Table::Surveys);
        int sinceCheck = 0;
        while (query.executeStep()) {
            if (stillWanted && ++sinceCheck == kRowsBetweenChecks) {
                sinceCheck = 0;
                if (!stillWanted()) {
                    return std::nullopt;
                }
            }
            GroupRow &read = rows.emplace_back();
            read.surveyId = std::string(row.requireUtf8(RowCodec::SId));
            read.timeKey = localTimeKey(row.created(RowCodec::SCreatedAt));
            read.isi = row.requireInt(RowCodec::SIsi);
            const std::optional<std::string_view> origin = row.optionalUtf8(RowCodec::SOrigin);
            read.local = !origin || *origin == "local";
            const SQLite::Column values = query.getColumn(4);
            if (!values.isNull()) {
                // Copied, because the column's memory belongs to SQLite and lasts until the next
                // step.
                read.encoded.assign(static_cast<const char *>(values.getBlob()), size_t(values.getBytes()));
            }
        }
        return rows;
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}

// Returns false when stillWanted ends the read and true otherwise, also when visit stops it by
// answering false. A survey without stored values is visited with an empty view. A std::exception
// thrown by visit comes out as a Failure too.
bool GroupStore::forEachStoredValues(SQLite::Database &db, const QString &projectId,
                                     const std::function<bool()> &stillWanted,
                                     const std::function<bool(std::string_view encoded)> &visit)
{
    try {
        SQLite::Statement query(db, hasTables(db) ? "SELECT g.groupValues FROM surveys s "
                                                    "LEFT JOIN survey_groups g ON g.surveyId = s.id "
                                                    "WHERE s.projectId = ?"
                                                  : "SELECT NULL FROM surveys WHERE projectId = ?");
        query.bind(1, utf8(projectId));
        int sinceCheck = 0;
        while (query.executeStep()) {
            if (stillWanted && ++sinceCheck == kRowsBetweenChecks) {
                sinceCheck = 0;
                if (!stillWanted()) {
                    return false;
                }
            }
            const SQLite::Column values = query.getColumn(0);
            // The view points into SQLite's row memory, so visit must copy what it wants to keep
            // after it returns.
            const std::string_view encoded = values.isNull() ? std::string_view()
                                                             : std::string_view(static_cast<const char *>(
                                                                                    values.getBlob()),
                                                                                size_t(values.getBytes()));
            if (!visit(encoded)) {
                break;
            }
        }
        return true;
    } catch (const std::exception &error) {
        throw Failure(u"Error obteniendo encuestas: "_s + describeFailure(error));
    }
}
