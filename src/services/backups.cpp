/*
 * Keeps a folder of timestamped database copies, made from an open connection or from a file on
 * disk. Both routes meet in makeCopy, which writes under a temporary name, drops the result if it
 * equals the newest copy, and otherwise renames it and deletes the oldest ones beyond the limit.
 * The file names are the only index: listing, ordering and clean-up all work by matching them. The
 * background variants hand a path to a worker, and the daily one also keeps a small mark file with
 * the day of its last run.
 */
#include "backups.h"

#include "core/failure.h"
#include "core/worker.h"
#include "storage/database_copy.h"
#include "storage/database_helper.h"
#include "storage/engine_failure.h"
#include "storage/preferences.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// "<yyyyMMdd-HHmmss-zzz>_<database file name>": sorted by name is sorted by time, and a restore keeps the
// creation date that the database's own name carries.
const QString kStampFormat = u"yyyyMMdd-HHmmss-zzz"_s;
const QRegularExpression kCopyName(u"^(\\d{8}-\\d{6}-\\d{3})_(.+\\.db)$"_s);
const QString kDailyMark = u"ultima-copia-diaria.txt"_s;
// An unfinished copy: "nueva.tmp<thread>" while it is renamed, with ".partial" (and the engine's "-journal") while
// it is written.
const QRegularExpression kUnfinishedName(u"^nueva\\.tmp\\d+(\\.partial)?(-journal)?$"_s);

// Two copies made at once (a start-up copy and an import's) must not race over the folder.
QMutex &folderLock()
{
    static QMutex lock;
    return lock;
}

// The stamp has a fixed width, so reversed name order is newest first. The pattern keeps the daily
// mark and unfinished copies out, so they are neither listed, compared nor pruned.
QStringList copyNamesNewestFirst(const QDir &dir)
{
    QStringList names;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name | QDir::Reversed)) {
        if (kCopyName.match(name).hasMatch()) {
            names << name;
        }
    }
    return names;
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The ".db" ending is added when missing because kCopyName recognises only names that have it:
// "encuesta" becomes "encuesta.db".
QString databaseFileName(SQLite::Database &db)
{
    const char *path = sqlite3_db_filename(db.getHandle(), "main");
    const QString name = path == nullptr ? QString() : QFileInfo(QString::fromUtf8(path)).fileName();
    return name.endsWith(u".db"_s, Qt::CaseInsensitive) ? name : name + u".db"_s;
}

// copy is called with the path it must write to. The result is the path of the new copy, or of the
// newest existing one when the contents are identical.
template <typename Copy>
QString makeCopy(const QString &databaseName, Copy copy)
{
    const QString folder = Backups::folder();
    if (!QDir().mkpath(folder)) {
        throw Failure(u"No se pudo crear la carpeta de copias de seguridad"_s);
    }
    const QDir dir(folder);
    // The thread id keeps two simultaneous copies from writing to one file, so the slow copying
    // can run before the lock is taken.
    const QString fresh = dir.filePath(u"nueva.tmp"_s + QString::number(quintptr(QThread::currentThreadId())));
    try {
        copy(fresh);
    } catch (const std::exception &error) {
        // The copy is written into the folder: the engine's "cannot open" or "full" is about the folder here.
        switch (storageBlockOf(error)) {
        case StorageBlock::ReadOnly:
            throw Failure(u"No se puede escribir en la carpeta de copias de seguridad ("_s
                          + QDir::toNativeSeparators(folder) + u')');
        case StorageBlock::DiskFull:
            throw Failure(u"No queda espacio en el disco para la copia de seguridad ("_s
                          + QDir::toNativeSeparators(folder) + u')');
        default:
            throw;
        }
    }
    const QMutexLocker locked(&folderLock());
    const QStringList existing = copyNamesNewestFirst(dir);
    if (!existing.isEmpty()) {
        const QString newest = dir.filePath(existing.first());
        // Sizes are compared first, so both files are read in full for hashing only when they
        // could be equal.
        if (QFileInfo(newest).size() == QFileInfo(fresh).size() && fileHash(newest) == fileHash(fresh)) {
            QFile::remove(fresh);
            return newest;
        }
    }
    QDateTime stamp = QDateTime::currentDateTime();
    QString target;
    // Moves on a millisecond at a time until the name is free: with "-120" taken, "-121" is tried.
    do {
        target = dir.filePath(stamp.toString(kStampFormat) + u'_' + databaseName);
        stamp = stamp.addMSecs(1);
    } while (QFileInfo::exists(target));
    if (!QFile::rename(fresh, target)) {
        QFile::remove(fresh);
        throw Failure(u"No se pudo guardar la copia de seguridad"_s);
    }
    const QStringList kept = copyNamesNewestFirst(dir);
    // The list is newest first, so everything from index kKept on is oldest: two copies too many
    // means the last two go. Copies of differently named databases share this one limit.
    for (qsizetype i = Backups::kKept; i < kept.size(); ++i) {
        QFile::remove(dir.filePath(kept[i]));
    }
    return target;
}

} // namespace

QString Backups::folder()
{
    return QDir(DatabaseHelper::instance().host().dataFolder()).filePath(u"copias"_s);
}

QString Backups::backUp(SQLite::Database &source)
{
    return makeCopy(databaseFileName(source),
                    [&source](const QString &target) { DatabaseCopy::copyConnection(source, target); });
}

void Backups::backUpBeforeImport(SQLite::Database &connection)
{
    try {
        backUp(connection);
    } catch (const std::exception &error) {
        throw Failure(u"No se pudo hacer la copia de seguridad antes de importar: "_s + describeFailure(error));
    }
}

// A missing file is not an error: there is nothing to copy and the result is an empty path.
// databaseName lets the copy carry another name than the file's own.
QString Backups::backUpFile(const QString &databasePath, const QString &databaseName)
{
    if (!QFileInfo(databasePath).isFile()) {
        return {};
    }
    return makeCopy(databaseName.isEmpty() ? QFileInfo(databasePath).fileName() : databaseName,
                    [&databasePath](const QString &target) { DatabaseCopy::copyFile(databasePath, target); });
}

QCoro::Task<> Backups::backUpBeforeDelete()
{
    try {
        co_await backUpInBackground();
    } catch (const std::exception &error) {
        throw Failure(u"No se pudo hacer la copia de seguridad antes de eliminar: "_s + describeFailure(error));
    }
}

// Must run before any copy starts, since one still being written has a matching name and would be
// deleted too.
void Backups::removeLeftovers()
{
    QDir dir(folder());
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (kUnfinishedName.match(name).hasMatch()) {
            dir.remove(name);
        }
    }
}

QCoro::Task<> Backups::backUpInBackground()
{
    DatabaseHelper &helper = DatabaseHelper::instance();
    helper.database();
    const QString path = helper.databasePath();
    folder(); // fails here, on this thread, when storage is not set up
    // The path is captured by value, and the worker copies from the file, so the open connection
    // is not used on another thread.
    auto copy = [path] { backUpFile(path); };
    // A named task: a lambda built inside the awaited expression has its captures freed twice by GCC 12.
    QCoro::Task<> copying = Worker::run(std::move(copy));
    co_await copying;
}

bool Backups::dailyBackupDue()
{
    QFile mark(QDir(folder()).filePath(kDailyMark));
    if (!mark.open(QIODevice::ReadOnly)) {
        return true;
    }
    // Any other day counts as due, even a later one left by a clock since set back.
    return QString::fromLatin1(mark.readAll()).trimmed() != QDate::currentDate().toString(u"yyyyMMdd"_s);
}

QCoro::Task<> Backups::backUpDaily()
{
    if (!dailyBackupDue()) {
        co_return;
    }
    co_await backUpInBackground();
    // Reached only if the copy did not throw, so a failed one leaves the old mark and is tried
    // again on the next call.
    QFile mark(QDir(folder()).filePath(kDailyMark));
    if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        mark.write(QDate::currentDate().toString(u"yyyyMMdd"_s).toLatin1());
    }
}

QList<Backups::Entry> Backups::list()
{
    const QDir dir(folder());
    QList<Entry> entries;
    for (const QString &name : copyNamesNewestFirst(dir)) {
        Entry entry;
        entry.path = dir.filePath(name);
        const QRegularExpressionMatch parts = kCopyName.match(name);
        entry.madeAt = QDateTime::fromString(parts.captured(1), kStampFormat);
        entry.database = parts.captured(2);
        try {
            auto db = DatabaseHelper::openConnection(entry.path, SQLite::OPEN_READONLY);
            entry.projects = db->execAndGet("SELECT count(*) FROM projects").getInt();
            // Looked up first because counting a table that does not exist would throw, and the
            // project count would be lost with it. A copy without the table reports 0 surveys.
            const char *const surveysTable =
                "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'surveys'";
            const bool hasSurveys = db->execAndGet(surveysTable).getInt() > 0;
            entry.surveys = hasSurveys ? db->execAndGet("SELECT count(*) FROM surveys").getInt() : 0;
        } catch (const std::exception &) {
            // A copy that cannot be opened or read stays in the list, with -1 to tell it from an
            // empty one.
            entry.projects = entry.surveys = -1;
        }
        entries.append(entry);
    }
    return entries;
}
