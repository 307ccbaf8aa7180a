#pragma once

#include "core/open_answers.h"

#include <QString>
#include <QStringList>

namespace SQLite {
class Database;
}

// The researcher's categories of a project's open answers and the answers put in each, by the answer's key (so
// a survey imported later with the same answer is in them too). Tables beside `projects` and `surveys`, made on
// every writable open; a sheet import never touches them. Questions are 0 and 1, as in OpenAnswers.
namespace AnswerCategoryStore {

void createTables(SQLite::Database &db);
bool hasTables(SQLite::Database &db);

OpenAnswers::Coding readCoding(SQLite::Database &db, const QString &projectId, int question);

// Each change is one transaction. Names are unique within a question ("Ya existe una categoría con ese nombre").
qint64 addCategory(SQLite::Database &db, const QString &projectId, int question, const QString &name);
void renameCategory(SQLite::Database &db, qint64 categoryId, const QString &name);
// The category and its answers' place in it go; the answers stay.
void deleteCategory(SQLite::Database &db, qint64 categoryId);
// The answers of from join into; from goes.
void mergeCategories(SQLite::Database &db, qint64 from, qint64 into);
void setAssigned(SQLite::Database &db, qint64 categoryId, const QStringList &keys, bool assigned);

} // namespace AnswerCategoryStore
