#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Replacing the database in use by another database file, without ever stranding the user's data.
namespace DatabaseTransfer {

// Fails with a clear message unless the file is an intact database this program can use as it is: version
// 1 or 2, exactly the tables and columns of that version and nothing else of its own, every record readable.
void checkTamselDatabase(const QString &path);
// A consistent copy of a file the user chose (committed data only, whatever its journal mode or another program's
// writing), checked as above: what an import adopts and a combine reads. Refused with the same messages; on any
// failure the copy is removed.
void copyChosenFile(const QString &chosenPath, const QString &target);

// Copies the chosen file into the documents folder under a new name (a consistent copy through the engine,
// committed data only), checks the copy, backs up the database in use, and only then names the copy in the
// preferences and closes the old connection (the next use opens the copy). On any failure the copy is
// removed and the database in use stays as it was. Gives the new name.
QString importDatabase(const QString &chosenPath);
// The same, with the copying, checking and backing up on a worker thread: the window goes on meanwhile.
QCoro::Task<QString> importDatabaseInBackground(QString chosenPath);

// The database in use as the user knows it: its name as shown, and the name proposed for an exported copy.
QString shownDatabaseName();
QString exportFileName();
// Whether the database in use has a file yet (a fresh start has none until the first write).
bool databaseFileExists();

// A consistent copy of the database in use, as the bytes of a database file (made on a worker thread).
QCoro::Task<QByteArray> exportSnapshot();

} // namespace DatabaseTransfer
