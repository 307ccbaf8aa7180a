/*
 * Keeps a project's printed instructions, its printed number runs and the form behind each typed
 * survey in three SQLite tables. The functions hold no state and work on the caller's connection.
 * Those that read first ask hasTables and give an empty or starting result when the tables are
 * absent, while those that write need createTables to have run. formCount compares printed runs
 * with typed forms, and its result is what nextMissing searches.
 */
#include "questionnaire_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QStringList>

#include <algorithm>

namespace {

// The primary key allows one paragraph per project. The cascades here and below act only on a
// connection with foreign keys enabled.
const char *const kCreateQuestionnaires = "CREATE TABLE IF NOT EXISTS questionnaires("
                                          "projectId TEXT PRIMARY KEY REFERENCES projects(id) ON DELETE CASCADE, "
                                          "instructions TEXT NOT NULL) WITHOUT ROWID";
// The key is the whole triple, so an identical run collides with itself while overlapping runs are
// stored side by side.
const char *const kCreatePrintedForms = "CREATE TABLE IF NOT EXISTS printed_forms("
                                        "projectId TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE, "
                                        "firstNumber INTEGER NOT NULL, "
                                        "lastNumber INTEGER NOT NULL, "
                                        "PRIMARY KEY(projectId, firstNumber, lastNumber)) WITHOUT ROWID";

// Two rules at once: a survey comes from at most one form, and a form number belongs to at most
// one survey within its project.
const char *const kCreateSurveyForms = "CREATE TABLE IF NOT EXISTS survey_forms("
                                       "surveyId TEXT PRIMARY KEY REFERENCES surveys(id) ON DELETE CASCADE, "
                                       "projectId TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE, "
                                       "formNumber INTEGER NOT NULL, "
                                       "UNIQUE(projectId, formNumber)) WITHOUT ROWID";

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
    db.exec(kCreateSurveyForms);
}

bool hasTables(SQLite::Database &db)
{
    SQLite::Statement query(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                "('questionnaires', 'printed_forms', 'survey_forms')");
    // All three must exist; a file with only one or two of them is treated as having none.
    return query.executeStep() && query.getColumn(0).getInt() == 3;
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
    // IGNORE drops only an exact repeat: 1–40 recorded twice stays one row, but 1–40 and 30–50 are
    // both kept and formCount merges them.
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
    // max over no rows is NULL, which coalesce turns into 0, so numbering starts at 1. Gaps are
    // not reused: runs 1–40 and 50–60 give 61.
    SQLite::Statement query(db, "SELECT coalesce(max(lastNumber), 0) + 1 FROM printed_forms WHERE projectId = ?");
    query.bind(1, utf8(projectId));
    return query.executeStep() ? query.getColumn(0).getInt() : 1;
}

std::optional<QString> surveyOfForm(SQLite::Database &db, const QString &projectId, int number)
{
    if (!hasTables(db)) {
        return std::nullopt;
    }
    SQLite::Statement query(db, "SELECT surveyId FROM survey_forms WHERE projectId = ? AND formNumber = ?");
    query.bind(1, utf8(projectId));
    query.bind(2, number);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return QString::fromUtf8(query.getColumn(0).getText());
}

void writeSurveyForm(SQLite::Database &db, const QString &surveyId, const QString &projectId, int number)
{
    // A plain INSERT on purpose of the keys: a survey or number already taken makes exec throw and
    // leaves the earlier row as it was.
    SQLite::Statement write(db, "INSERT INTO survey_forms(surveyId, projectId, formNumber) VALUES (?, ?, ?)");
    write.bind(1, utf8(surveyId));
    write.bind(2, utf8(projectId));
    write.bind(3, number);
    write.exec();
}

std::optional<int> formOfSurvey(SQLite::Database &db, const QString &surveyId)
{
    if (!hasTables(db)) {
        return std::nullopt;
    }
    SQLite::Statement query(db, "SELECT formNumber FROM survey_forms WHERE surveyId = ?");
    query.bind(1, utf8(surveyId));
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return query.getColumn(0).getInt();
}

// Merges the printed runs, then walks them beside the typed numbers. With runs 1–3 and 5–6 and
// forms 2, 4 and 5 typed, it gives printed 5, registered 2, last 6 and missing 1, 3, 6.
FormCount formCount(SQLite::Database &db, const QString &projectId)
{
    FormCount count;
    if (!hasTables(db)) {
        return count;
    }
    // The printed runs may overlap (a run printed again): merged, each number counted once.
    QList<std::pair<int, int>> runs;
    // The merge below compares each run only with the last one kept, so it depends on this order.
    SQLite::Statement printed(db, "SELECT firstNumber, lastNumber FROM printed_forms WHERE projectId = ? "
                                  "ORDER BY firstNumber, lastNumber");
    printed.bind(1, utf8(projectId));
    while (printed.executeStep()) {
        const int first = printed.getColumn(0).getInt();
        const int last = printed.getColumn(1).getInt();
        // The + 1 also joins runs that merely touch: 1–40 followed by 41–60 becomes 1–60.
        if (!runs.isEmpty() && first <= runs.last().second + 1) {
            // max matters when the later run lies inside the earlier one: 1–40 then 10–20 must
            // still end at 40.
            runs.last().second = std::max(runs.last().second, last);
        } else {
            runs.append({first, last});
        }
    }
    QList<int> typed;
    SQLite::Statement registered(db, "SELECT formNumber FROM survey_forms WHERE projectId = ? ORDER BY formNumber");
    registered.bind(1, utf8(projectId));
    while (registered.executeStep()) {
        typed << registered.getColumn(0).getInt();
    }
    // Never goes back: runs and typed numbers both ascend, so one pass over typed serves all the
    // runs.
    qsizetype at = 0;
    for (const auto &[first, last] : runs) {
        count.printed += last - first + 1;
        // Merged runs ascend without overlap, so the value left after the loop is the highest
        // printed number.
        count.last = last;
        for (int number = first; number <= last; ++number) {
            // Also steps over typed numbers that were never printed; they count neither as
            // registered nor as missing.
            while (at < typed.size() && typed[at] < number) {
                ++at;
            }
            if (at < typed.size() && typed[at] == number) {
                ++count.registered;
            } else {
                count.missing << number;
            }
        }
    }
    return count;
}

std::optional<int> nextMissing(const FormCount &count, int from)
{
    for (const int number : count.missing) {
        if (number >= from) {
            return number;
        }
    }
    // Nothing is left at or after from, so the search wraps: with 3 and 8 missing, from 9 gives 3.
    if (!count.missing.isEmpty()) {
        return count.missing.first();
    }
    return std::nullopt;
}

QString rangesText(const QList<int> &numbers)
{
    // Pads to at least four digits; longer numbers are kept whole.
    const auto text = [](int number) { return QString::number(number).rightJustified(4, u'0'); };
    QStringList parts;
    // Expects ascending numbers. Each turn takes the longest run starting at i and continues after
    // it: 1, 2, 3, 5 becomes "0001–0003, 0005".
    for (qsizetype i = 0; i < numbers.size();) {
        qsizetype end = i;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) {
            ++end;
        }
        parts << (end == i ? text(numbers[i]) : text(numbers[i]) + QChar(0x2013) + text(numbers[end]));
        i = end + 1;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace QuestionnaireStore
