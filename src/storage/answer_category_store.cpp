/*
 * Keeps categories and their coded answer keys in two SQLite tables, where one key may sit in
 * several categories. Callers number questions 0 and 1 while rows hold 1 and 2, so queries by
 * question add one on the way in. Adding and renaming run the same name check inside the
 * transaction that writes, so a thrown Failure leaves it uncommitted and it rolls back. Reading
 * copes with a database that lacks the tables; the changes need them to exist.
 */
#include "answer_category_store.h"

#include "core/failure.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

using namespace Qt::StringLiterals;

namespace {

// UNIQUE compares bytes here, so it stops exact duplicates only; names that differ just in case
// are caught by checkName.
const char *const kCreateCategories = "CREATE TABLE IF NOT EXISTS answer_categories("
                                      "id INTEGER PRIMARY KEY, "
                                      "projectId TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE, "
                                      "question INTEGER NOT NULL CHECK(question IN (1, 2)), "
                                      "name TEXT NOT NULL, "
                                      "position INTEGER NOT NULL, "
                                      "UNIQUE(projectId, question, name))";
const char *const kCreateCodes = "CREATE TABLE IF NOT EXISTS answer_codes("
                                 "categoryId INTEGER NOT NULL REFERENCES answer_categories(id) ON DELETE CASCADE, "
                                 "answerKey TEXT NOT NULL, "
                                 "PRIMARY KEY(categoryId, answerKey)) WITHOUT ROWID";

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Compares in Qt rather than in SQL because SQLite's built-in case folding covers ASCII only:
// "Ámbito" and "ámbito" are one name here. The row whose id is except is passed over, so a
// category never clashes with itself.
bool nameTaken(SQLite::Database &db, const QString &projectId, int question, const QString &name, qint64 except)
{
    SQLite::Statement query(db, "SELECT id, name FROM answer_categories WHERE projectId = ? AND question = ?");
    query.bind(1, utf8(projectId));
    query.bind(2, question + 1);
    while (query.executeStep()) {
        if (query.getColumn(0).getInt64() != except &&
            QString::fromUtf8(query.getColumn(1).getText()).compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Judges the trimmed name, so callers must store the trimmed form too: " Salud " is refused when
// "salud" exists.
void checkName(SQLite::Database &db, const QString &projectId, int question, const QString &name, qint64 except)
{
    if (name.trimmed().isEmpty()) {
        throw Failure(u"La categoría necesita un nombre"_s);
    }
    if (nameTaken(db, projectId, question, name.trimmed(), except)) {
        throw Failure(u"Ya existe una categoría con ese nombre"_s);
    }
}

} // namespace

namespace AnswerCategoryStore {

void createTables(SQLite::Database &db)
{
    db.exec(kCreateCategories);
    db.exec(kCreateCodes);
}

bool hasTables(SQLite::Database &db)
{
    SQLite::Statement query(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                "('answer_categories', 'answer_codes')");
    return query.executeStep() && query.getColumn(0).getInt() == 2;
}

OpenAnswers::Coding readCoding(SQLite::Database &db, const QString &projectId, int question)
{
    OpenAnswers::Coding coding;
    // Without both tables the coding comes back empty instead of the queries failing.
    if (!hasTables(db)) {
        return coding;
    }
    SQLite::Statement categories(db, "SELECT id, name FROM answer_categories WHERE projectId = ? AND question = ? "
                                     "ORDER BY position, id");
    categories.bind(1, utf8(projectId));
    categories.bind(2, question + 1);
    while (categories.executeStep()) {
        coding.categories.append({categories.getColumn(0).getInt64(),
                                  QString::fromUtf8(categories.getColumn(1).getText())});
    }
    // Each row adds one id to its key's list: rows (3, k) and (5, k) give k both 3 and 5. With no
    // ORDER BY, the order of ids in a list is not fixed.
    SQLite::Statement codes(db, "SELECT c.categoryId, c.answerKey FROM answer_codes c "
                                "JOIN answer_categories a ON a.id = c.categoryId "
                                "WHERE a.projectId = ? AND a.question = ?");
    codes.bind(1, utf8(projectId));
    codes.bind(2, question + 1);
    while (codes.executeStep()) {
        coding.byKey[QString::fromUtf8(codes.getColumn(1).getText())].append(codes.getColumn(0).getInt64());
    }
    return coding;
}

qint64 addCategory(SQLite::Database &db, const QString &projectId, int question, const QString &name)
{
    SQLite::Transaction transaction(db);
    // 0 excludes no row, since SQLite hands out ids from 1.
    checkName(db, projectId, question, name, 0);
    // An aggregate without GROUP BY gives one row even when nothing matches, so the first category
    // gets position 1; with positions 1 and 4 taken, the next is 5.
    SQLite::Statement insert(db, "INSERT INTO answer_categories(projectId, question, name, position) "
                                 "SELECT ?1, ?2, ?3, coalesce(max(position), 0) + 1 FROM answer_categories "
                                 "WHERE projectId = ?1 AND question = ?2");
    insert.bind(1, utf8(projectId));
    insert.bind(2, question + 1);
    insert.bind(3, utf8(name.trimmed()));
    insert.exec();
    const qint64 id = db.getLastInsertRowid();
    transaction.commit();
    return id;
}

void renameCategory(SQLite::Database &db, qint64 categoryId, const QString &name)
{
    SQLite::Transaction transaction(db);
    SQLite::Statement owner(db, "SELECT projectId, question FROM answer_categories WHERE id = ?");
    // qint64 is long long, a different type from int64_t on 64-bit Linux; the cast settles which
    // bind overload is called.
    owner.bind(1, static_cast<int64_t>(categoryId));
    if (!owner.executeStep()) {
        throw Failure(u"La categoría ya no existe"_s);
    }
    // The stored question goes back to 0 or 1 because nameTaken adds one itself. Passing the
    // category's own id lets "salud" become "Salud".
    checkName(db, QString::fromUtf8(owner.getColumn(0).getText()), owner.getColumn(1).getInt() - 1, name,
              categoryId);
    SQLite::Statement update(db, "UPDATE answer_categories SET name = ? WHERE id = ?");
    update.bind(1, utf8(name.trimmed()));
    update.bind(2, static_cast<int64_t>(categoryId));
    update.exec();
    transaction.commit();
}

void deleteCategory(SQLite::Database &db, qint64 categoryId)
{
    SQLite::Transaction transaction(db);
    // Said in full rather than left to the foreign key, which a connection without it switched on would ignore.
    SQLite::Statement codes(db, "DELETE FROM answer_codes WHERE categoryId = ?");
    codes.bind(1, static_cast<int64_t>(categoryId));
    codes.exec();
    SQLite::Statement remove(db, "DELETE FROM answer_categories WHERE id = ?");
    remove.bind(1, static_cast<int64_t>(categoryId));
    remove.exec();
    transaction.commit();
}

void mergeCategories(SQLite::Database &db, qint64 from, qint64 into)
{
    // Without this, a category merged into itself would be deleted along with its codes.
    if (from == into) {
        return;
    }
    SQLite::Transaction transaction(db);
    // Keys already in into are skipped: from {b, c} joined to {a, b} leaves {a, b, c}. The copy
    // must precede the deletes, which remove its source rows.
    SQLite::Statement move(db, "INSERT OR IGNORE INTO answer_codes(categoryId, answerKey) "
                               "SELECT ?, answerKey FROM answer_codes WHERE categoryId = ?");
    move.bind(1, static_cast<int64_t>(into));
    move.bind(2, static_cast<int64_t>(from));
    move.exec();
    SQLite::Statement codes(db, "DELETE FROM answer_codes WHERE categoryId = ?");
    codes.bind(1, static_cast<int64_t>(from));
    codes.exec();
    SQLite::Statement remove(db, "DELETE FROM answer_categories WHERE id = ?");
    remove.bind(1, static_cast<int64_t>(from));
    remove.exec();
    transaction.commit();
}

void setAssigned(SQLite::Database &db, qint64 categoryId, const QStringList &keys, bool assigned)
{
    SQLite::Transaction transaction(db);
    // Both statements take the category and then the key, so one loop serves either. Pairs already
    // there, or already gone, change nothing.
    SQLite::Statement change(db, assigned ? "INSERT OR IGNORE INTO answer_codes(categoryId, answerKey) VALUES (?, ?)"
                                          : "DELETE FROM answer_codes WHERE categoryId = ? AND answerKey = ?");
    for (const QString &key : keys) {
        change.bind(1, static_cast<int64_t>(categoryId));
        change.bind(2, utf8(key));
        change.exec();
        // A stepped statement must be reset before it accepts new bindings.
        change.reset();
    }
    transaction.commit();
}

} // namespace AnswerCategoryStore
