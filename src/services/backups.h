#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

namespace SQLite {
class Database;
}

// Automatic copies of the database in use, the safety net for a mistaken delete or a bad import: kept in the
// "copias" folder of the program's data folder, the newest kKept of them, each a consistent copy made
// through the engine. A copy identical to the newest one is not kept twice.
class Backups final
{
public:
    Backups() = delete;

    static constexpr int kKept = 10;

    struct Entry
    {
        QString path;
        QDateTime madeAt;
        QString database; // the file name of the database it copies
        int projects = -1; // -1: the copy cannot be read
        int surveys = -1;
    };

    static QString folder();

    // Copies the database behind the connection; from the thread that owns the connection. Gives the path of
    // the newest copy (an earlier one when nothing changed since).
    static QString backUp(SQLite::Database &source);
    // Copies the database file at the path through a read-only connection of its own (any thread); nothing
    // when there is no such file. The copy is named after databaseName, the file's own name when empty.
    static QString backUpFile(const QString &databasePath, const QString &databaseName = {});
    // Before a sheet import stores its rows, through the import's own connection; fails with a Spanish
    // message (the import then stores nothing: it would leave nothing to go back to).
    static void backUpBeforeImport(SQLite::Database &connection);
    // The program's database file, copied on a worker thread: the window goes on meanwhile.
    static QCoro::Task<> backUpInBackground();

    // Before a project is deleted; fails with a Spanish message (the project must then stay: it could not be
    // brought back).
    static QCoro::Task<> backUpBeforeDelete();

    // What a copy killed midway left in the folder, by the names only this program gives its unfinished copies.
    static void removeLeftovers();

    // The first start of each day backs the database up once.
    static bool dailyBackupDue();
    static QCoro::Task<> backUpDaily();

    // The copies kept, newest first, with what each holds.
    static QList<Entry> list();
};
