#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace SQLite {
class Database;
}

// What a project keeps of its printed questionnaire: the instruction paragraph last printed, the numbers of the
// forms printed so far (runs of consecutive numbers) and the form each typed survey came from. Tables beside
// `projects` and `surveys`, made on every writable open; a file without them opens as before.
namespace QuestionnaireStore {

void createTables(SQLite::Database &db);
bool hasTables(SQLite::Database &db);

std::optional<QString> readInstructions(SQLite::Database &db, const QString &projectId);
void writeInstructions(SQLite::Database &db, const QString &projectId, const QString &instructions);

// Forms first..last were printed (a run printed again is kept once).
void recordPrinted(SQLite::Database &db, const QString &projectId, int first, int last);
// The number after the highest printed, 1 when none was.
int nextNumber(SQLite::Database &db, const QString &projectId);

// The paper forms typed back in: which form number each survey came from, one survey per number in a project.
// The survey typed from that form, if any.
std::optional<QString> surveyOfForm(SQLite::Database &db, const QString &projectId, int number);
void writeSurveyForm(SQLite::Database &db, const QString &surveyId, const QString &projectId, int number);
// The number of the paper form a survey was typed from, if any.
std::optional<int> formOfSurvey(SQLite::Database &db, const QString &surveyId);

struct FormCount
{
    int printed = 0;
    int registered = 0; // of the printed numbers
    int last = 0;       // the highest number printed
    QList<int> missing; // printed numbers not typed yet, in order
};
FormCount formCount(SQLite::Database &db, const QString &projectId);
// The first printed number not typed yet at or after from (then from the start); nothing when all are typed.
std::optional<int> nextMissing(const FormCount &count, int from);
// "0001–0040, 0042, 0050–0569"
QString rangesText(const QList<int> &numbers);

} // namespace QuestionnaireStore
