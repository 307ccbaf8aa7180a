#pragma once

#include <QString>

#include <optional>

namespace SQLite {
class Database;
}

// What a project keeps of its printed questionnaire: the instruction paragraph last printed, and the numbers of
// the forms printed so far (runs of consecutive numbers). Tables beside the specification's two, made on every
// writable open; a file without them opens as before.
namespace QuestionnaireStore {

void createTables(SQLite::Database &db);
bool hasTables(SQLite::Database &db);

std::optional<QString> readInstructions(SQLite::Database &db, const QString &projectId);
void writeInstructions(SQLite::Database &db, const QString &projectId, const QString &instructions);

// Forms first..last were printed (a run printed again is kept once).
void recordPrinted(SQLite::Database &db, const QString &projectId, int first, int last);
// The number after the highest printed, 1 when none was.
int nextNumber(SQLite::Database &db, const QString &projectId);

} // namespace QuestionnaireStore
