#pragma once

#include <QString>

namespace SQLite {
class Database;
}

// Consistent copies of a database file through the engine, never byte by byte: what sits in a "-wal" file
// beside it is included, and a transaction another program has not committed is not.
class DatabaseCopy final
{
public:
    DatabaseCopy() = delete;

    // How long a copy waits for another program's write lock before it gives up.
    static constexpr int kLockWaitMs = 2000;

    // Copies the committed content of the database at sourcePath into a new file at targetPath (replaced if
    // there), in rollback-journal mode whatever the source's mode. The source is opened read-only and is never
    // changed. Fails with the engine's failure (busy when another program holds the source's write lock).
    static void copyFile(const QString &sourcePath, const QString &targetPath);
    // The same from an open connection (the program's own file, from any thread that owns that connection).
    static void copyConnection(SQLite::Database &source, const QString &targetPath);

    // True when a failure means that another connection holds the file (busy or locked).
    static bool isInUse(const std::exception &error);
};
