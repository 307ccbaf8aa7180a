#include "questionnaire_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

const char *const kCreateQuestionnaires = "CREATE TABLE IF NOT EXISTS questionnaires("
                                          "projectId TEXT PRIMARY KEY REFERENCES projects(id) ON DELETE CASCADE, "
                                          "instructions TEXT NOT NULL) WITHOUT ROWID";
const char *const kCreatePrintedForms = "CREATE TABLE IF NOT EXISTS printed_forms("
                                        "projectId TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE, "
                                        "firstNumber INTEGER NOT NULL, "
                                        "lastNumber INTEGER NOT NULL, "
                                        "PRIMARY KEY(projectId, firstNumber, lastNumber)) WITHOUT ROWID";

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

namespace QuestionnaireStore {

void createTables(SQLite::Database &db)
{
    db.exec(kCreateQuestionnaires);
    db.exec(kCreatePrintedForms);
}

bool hasTables(SQLite::Database &db)
{
    SQLite::Statement query(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                "('questionnaires', 'printed_forms')");
    return query.executeStep() && query.getColumn(0).getInt() == 2;
}

std::optional<QString> readInstructions(SQLite::Database &db, const QString &projectId)
{
    if (!hasTables(db)) {
        return std::nullopt;
    }
    SQLite::Statement query(db, "SELECT instructions FROM questionnaires WHERE projectId = ?");
    query.bind(1, utf8(projectId));
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return QString::fromUtf8(query.getColumn(0).getText());
}

void writeInstructions(SQLite::Database &db, const QString &projectId, const QString &instructions)
{
    SQLite::Statement write(db, "INSERT OR REPLACE INTO questionnaires(projectId, instructions) VALUES (?, ?)");
    write.bind(1, utf8(projectId));
    write.bind(2, utf8(instructions));
    write.exec();
}

void recordPrinted(SQLite::Database &db, const QString &projectId, int first, int last)
{
    SQLite::Statement write(db, "INSERT OR IGNORE INTO printed_forms(projectId, firstNumber, lastNumber) "
                                "VALUES (?, ?, ?)");
    write.bind(1, utf8(projectId));
    write.bind(2, first);
    write.bind(3, last);
    write.exec();
}

int nextNumber(SQLite::Database &db, const QString &projectId)
{
    if (!hasTables(db)) {
        return 1;
    }
    SQLite::Statement query(db, "SELECT coalesce(max(lastNumber), 0) + 1 FROM printed_forms WHERE projectId = ?");
    query.bind(1, utf8(projectId));
    return query.executeStep() ? query.getColumn(0).getInt() : 1;
}

} // namespace QuestionnaireStore
