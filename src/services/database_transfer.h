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
// committed data only, under a temporary name until it is adopted), checks the copy, backs up the database in
// use and the copy, and only then names the copy in the preferences and closes the old connection (the next use
// opens the copy). On any failure the copy is removed and the database in use stays as it was. Gives the new
// name.
QString importDatabase(const QString &chosenPath);
// The same, with the copying, checking and backing up on a worker thread: the window goes on meanwhile.
// restoring: the file is one of the automatic copies, and the messages speak of restoring it.
QCoro::Task<QString> importDatabaseInBackground(QString chosenPath, bool restoring = false);

// What an import or a restore killed before its file was adopted left in the documents folder: unused copies,
// known by the name only such a copy has.
void removeLeftovers();

// The database in use as the user knows it: its name as shown, and the name proposed for an exported copy.
QString shownDatabaseName();
QString exportFileName();
// Whether the database in use has a file yet (a fresh start has none until the first write).
bool databaseFileExists();

// A consistent copy of the database in use, as the bytes of a database file (made on a worker thread).
QCoro::Task<QByteArray> exportSnapshot();

} // namespace DatabaseTransfer
