#include "database_copy.h"

#include "core/failure.h"
#include "database_helper.h"
#include "engine_failure.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Pages per step: between steps the source is free for writers, so a long copy never holds up a save; a
// write by another connection restarts the copy, which therefore always ends as one consistent snapshot.
constexpr int kPagesPerStep = 512;

void copyPages(sqlite3 *source, const QString &targetPath)
{
    const QString partial = targetPath + u".partial"_s;
    QFile::remove(partial);
    try {
        {
            SQLite::Database target(partial.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            sqlite3_backup *backup = sqlite3_backup_init(target.getHandle(), "main", source, "main");
            if (backup == nullptr) {
                throw SQLite::Exception(target.getHandle(), sqlite3_errcode(target.getHandle()));
            }
            const QDeadlineTimer deadline(DatabaseCopy::kLockWaitMs);
            int rc = SQLITE_OK;
            while (true) {
                rc = sqlite3_backup_step(backup, kPagesPerStep);
                if (rc == SQLITE_DONE) {
                    break;
                }
                if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired()) {
                    QThread::msleep(20);
                    continue;
                }
                if (rc != SQLITE_OK) {
                    break;
                }
            }
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE) {
                // The step's own code: the target connection only knows that the copy stopped.
                throw SQLite::Exception(sqlite3_errstr(rc), rc);
            }
            // The copy carries the source's journal mode in its header; a copy in WAL mode would again keep its
            // newest writes beside it, where a plain file copy misses them.
            target.exec("PRAGMA journal_mode=DELETE");
        }
        QFile::remove(targetPath);
        if (!QFile::rename(partial, targetPath)) {
            throw Failure(u"No se pudo guardar la copia de la base de datos"_s);
        }
    } catch (...) {
        QFile::remove(partial);
        QFile::remove(partial + u"-journal"_s);
        throw;
    }
}

} // namespace

void DatabaseCopy::copyFile(const QString &sourcePath, const QString &targetPath)
{
    if (!QFileInfo(sourcePath).isFile()) {
        throw Failure(u"El archivo elegido no existe"_s);
    }
    auto source = DatabaseHelper::openConnection(sourcePath, SQLite::OPEN_READONLY);
    source->setBusyTimeout(kLockWaitMs);
    copyPages(source->getHandle(), targetPath);
}

void DatabaseCopy::copyConnection(SQLite::Database &source, const QString &targetPath)
{
    copyPages(source.getHandle(), targetPath);
}

bool DatabaseCopy::isInUse(const std::exception &error)
{
    const std::optional<int> code = enginePrimaryCode(error);
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}
