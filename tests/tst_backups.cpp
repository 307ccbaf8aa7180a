/*
 * Tests the automatic backups on real database files, from the making of a copy to its restoration
 * through the window. init() gives each test a fresh scratch database; a test changes it, triggers
 * a backup and then looks at the copies folder directly or through Backups::list(). Coroutines are
 * run to their end with runSync. Tests of the window drop the scratch database first and use a
 * GuiHarness, since both work on the one DatabaseHelper instance.
 */
#include "core/failure.h"
#include "services/backups.h"
#include "services/database_transfer.h"
#include "services/google_sheets_service.h"
#include "storage/bulk_job.h"
#include "storage/database_helper.h"
#include "storage/database_names.h"
#include "support/failures.h"
#include "support/gui_harness.h"
#include "support/read_only.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "support/scratch_database.h"
#include "ui/flows/restore_backup_dialog.h"
#include "ui/projects/home_end_drawer.h"
#include "ui/projects/home_screen.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList copies()
{
    // Copies' names begin with the time they were made, so sorting by name puts the oldest first.
    // A folder that does not exist yet gives an empty list.
    QStringList names = QDir(Backups::folder()).entryList({u"*.db"_s}, QDir::Files, QDir::Name);
    return names;
}

int projectsIn(const QString &path)
{
    // Opened read-only, so that looking into a copy neither changes it nor creates a file that is
    // missing.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT count(*) FROM projects").getInt();
}

QStringList projectNamesIn(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    // Sorted by name, so the result does not depend on the order in which the rows were stored.
    SQLite::Statement q(db, "SELECT name FROM projects ORDER BY name");
    QStringList names;
    while (q.executeStep()) {
        names << QString::fromStdString(q.getColumn(0).getString());
    }
    return names;
}

} // namespace

// The automatic backups: when they are made, how many are kept, and restoring one.
class TestBackups : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_store;
    // The instance lasts for the whole run; what changes from test to test is the scratch database
    // set up beneath it.
    DatabaseHelper &db = DatabaseHelper::instance();

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<ScratchDatabase>();
        // Opens the database now, so that a test may begin with a backup.
        db.database();
    }

    void cleanup()
    {
        // Also called at the start of the window tests. The second call, after the test, then
        // finds the pointer empty and does nothing.
        m_store.reset();
    }

    void keepsTheTenNewestAndNoTwins()
    {
        QVERIFY(copies().isEmpty());
        runSync(Backups::backUpInBackground());
        QCOMPARE(copies().size(), 1);
        const QString first = copies().first();
        QVERIFY(copies().first().endsWith(u"_"_s + db.dbName()));
        // Nothing changed: the same copy is not kept twice.
        runSync(Backups::backUpInBackground());
        QCOMPARE(copies().size(), 1);
        QCOMPARE(copies().value(0), first);
        // Each pass changes the database before copying it, so no copy is a twin of the last and
        // pass i leaves one with i + 1 projects.
        for (int i = 0; i < 12; ++i) {
            db.insertProject(sampleProject(u"P%1"_s.arg(i)));
            Backups::backUpFile(db.databasePath());
        }
        const QStringList kept = copies();
        // Thirteen copies were made, with 0 to 12 projects. The ten kept hold 3 to 12, so the
        // first, empty one must be gone.
        QCOMPARE(kept.size(), Backups::kKept);
        QVERIFY(!kept.contains(first));
        // The newest holds every project; the oldest kept is the third change.
        QCOMPARE(projectsIn(QDir(Backups::folder()).filePath(kept.last())), 12);
        QCOMPARE(projectsIn(QDir(Backups::folder()).filePath(kept.first())), 3);

        // This list runs the other way from copies(): the newest entry comes first.
        const QList<Backups::Entry> listed = Backups::list();
        QCOMPARE(listed.size(), Backups::kKept);
        QCOMPARE(listed.first().projects, 12);
        QCOMPARE(listed.first().surveys, 0);
        QVERIFY(listed.first().madeAt >= listed.last().madeAt);
        QVERIFY(listed.first().madeAt.secsTo(QDateTime::currentDateTime()) < 60);
    }

    void dailyCopyOncePerDay()
    {
        // With no copy made yet, today's is due.
        QVERIFY(Backups::dailyBackupDue());
        runSync(Backups::backUpDaily());
        QCOMPARE(copies().size(), 1);
        QVERIFY(!Backups::dailyBackupDue());
        // The database differs from the copy now, so a missing second copy is due to the daily
        // rule and not to the one against twins.
        db.insertProject(sampleProject(u"Después"_s));
        runSync(Backups::backUpDaily());
        QCOMPARE(copies().size(), 1);
    }

    void sheetImportBacksUpOnlyWhenItAddsRows()
    {
        const Project project = sampleProject(u"Curso"_s);
        db.insertProject(project);
        const QByteArray heading = "Marca temporal,a,b,c,d,e\r\n";
        // A sheet with just its heading has no answers to add, so no copy may be made.
        GoogleSheetsService::storeSheet(heading, project.id);
        QVERIFY(copies().isEmpty());
        const QByteArray rows = heading + "1/1/2024 10:00:00,Sí,Sí,Muy buena,a,b\r\n";
        // One new row is enough to call for a copy.
        GoogleSheetsService::storeSheet(rows, project.id);
        QCOMPARE(copies().size(), 1);
        // The copy is the database as it was just before the rows went in.
        SQLite::Database copy(QDir(Backups::folder()).filePath(copies().first()).toStdString(), SQLite::OPEN_READONLY);
        // No survey in the copy, one in the database: the copy was taken ahead of the insertion.
        QCOMPARE(copy.execAndGet("SELECT count(*) FROM surveys").getInt(), 0);
        QCOMPARE(db.getSurveysByProject(project.id).size(), 1);
        // Nothing new the second time: no copy.
        GoogleSheetsService::storeSheet(rows, project.id);
        QCOMPARE(copies().size(), 1);
    }

    void adoptingAnotherFileBacksUpFirst()
    {
        // Names the content of the database in use, to tell its copy from that of the adopted file
        // later.
        db.insertProject(sampleProject(u"Mío"_s));
        QTemporaryDir outside;
        const QString chosen = QDir(outside.path()).filePath(u"otra.db"_s);
        {
            // The block closes this connection before the import opens the file.
            SQLite::Database other(chosen.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // A complete file of schema version 2, made apart from the program's own, with one
            // project. Its version number is set by hand below.
            DatabaseHelper::createSchema(other, 2);
            other.exec("INSERT INTO projects VALUES('P1', '2024-01-01T10:00:00.000', 'Suyo', '', 'a', 'b', 'c', 'd', "
                       "'e')");
            other.exec("PRAGMA user_version = 2");
        }
        // Noted now because the import changes which database is in use, and with it dbName().
        const QString before = db.dbName();
        DatabaseTransfer::importDatabase(chosen);
        // One copy of the file in use before, and one of the adopted file under its own name, made as it was
        // adopted; no unfinished file is left beside it.
        const QList<Backups::Entry> listed = Backups::list();
        QCOMPARE(listed.size(), 2);
        // Newest first: index 1 is the copy made before the import, index 0 that of the adopted
        // file.
        QCOMPARE(listed[1].database, before);
        QCOMPARE(projectNamesIn(listed[1].path), QStringList {u"Mío"_s});
        QCOMPARE(listed[0].database, db.dbName());
        QCOMPARE(projectNamesIn(listed[0].path), QStringList {u"Suyo"_s});
        QCOMPARE(db.getProjects().first().name, u"Suyo"_s);
        QCOMPARE(QDir(m_store->platform.documentsFolder()).entryList({u"*.partial*"_s}, QDir::Files), QStringList {});
        // A refused file leaves no copy behind.
        QFile garbage(QDir(outside.path()).filePath(u"basura.db"_s));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // 5000 bytes without the SQLite header are not a database, so the import must throw.
        garbage.write(QByteArray(5000, 'g'));
        garbage.close();
        QVERIFY(failureOf([&] { DatabaseTransfer::importDatabase(garbage.fileName()); }));
        // Still the two copies from the successful import: the file is refused before anything is
        // backed up.
        QCOMPARE(copies().size(), 2);
    }

    void restoreFromTheDrawer()
    {
        // The harness brings a scratch database of its own. Were the one from init() still alive,
        // two owners would set up and close the same instance.
        cleanup();
        GuiHarness h;
        auto *home = h.top<HomeScreen>();
        h.projects->addProject(sampleProject(u"Antes"_s));
        // This copy holds just "Antes". The project added next is the mistake that the restore has
        // to undo.
        runSync(Backups::backUpInBackground());
        h.projects->addProject(sampleProject(u"Equivocado"_s));
        // The name of the database that holds the mistake, needed later to recognise its copy.
        const QString mistaken = DatabaseHelper::instance().dbName();

        auto *entry = home->drawer()->findChild<QPushButton *>(u"restoreEntryButton"_s);
        QVERIFY(entry);
        QCOMPARE(entry->text(), u"Restaurar Copia de Seguridad"_s);
        entry->click();
        QDialog *dialog = nullptr;
        // The dialog opens through the event loop, so the test polls until it is visible.
        QTRY_VERIFY((dialog = findDialog(u"restoreBackupDialog"_s)) != nullptr);
        auto *list = dialog->findChild<QListWidget *>(u"backupList"_s);
        QCOMPARE(list->count(), 1);
        const QString mistakenShown = DatabaseNames::shownName(mistaken);
        // The line ends with the numbers of records and the database copied. Its start, the time
        // of the copy, is checked apart below.
        QVERIFY2(list->item(0)->text().endsWith(u" — 1 proyecto, 0 encuestas\nBase de datos "_s + mistakenShown
                                                + u" (en uso)"_s),
                 qPrintable(list->item(0)->text()));
        QVERIFY(list->item(0)->text().startsWith(QDate::currentDate().toString(u"dd/MM/yyyy"_s)));
        saveShot(h.app.get(), u"restore_dialog"_s);
        dialog->findChild<QPushButton *>(u"restoreButton"_s)->click();
        // The message comes at the end of the restore, so waiting for it also waits for the new
        // database to be in use.
        QTRY_COMPARE(h.messages, QStringList {u"Copia de seguridad restaurada"_s});
        QCOMPARE(DatabaseHelper::instance().getProjects().size(), 1);
        QCOMPARE(DatabaseHelper::instance().getProjects().first().name, u"Antes"_s);
        // The copy is adopted as a database with a new name; the mistaken file is not overwritten.
        QVERIFY(DatabaseHelper::instance().dbName() != mistaken);
        // The database that was in use was backed up first: it can be gone back to. The restored file, which has
        // a name of its own, was backed up as it was adopted.
        const QList<Backups::Entry> listed = Backups::list();
        // Newest first: the restored file as adopted with 1 project, the mistaken database with 2,
        // and the copy made at the start with 1.
        QCOMPARE(listed.size(), 3);
        QCOMPARE(listed[0].database, DatabaseHelper::instance().dbName());
        QCOMPARE(listed[0].projects, 1);
        QCOMPARE(listed[1].projects, 2);
        // A copy's file name ends with the name of the database it was made from.
        QVERIFY(listed[1].path.endsWith(mistaken));
        QCOMPARE(listed[1].database, mistaken);
        // Each line says which database it copies, and which of them is in use.
        h.projects->addProject(sampleProject(u"Después"_s));
        // Makes a fourth copy, of the restored database, which has 2 projects by now.
        runSync(Backups::backUpInBackground());
        h.top<HomeScreen>()->_restoreBackup();
        QTRY_VERIFY((dialog = findDialog(u"restoreBackupDialog"_s)) != nullptr);
        list = dialog->findChild<QListWidget *>(u"backupList"_s);
        QCOMPARE(list->count(), 4);
        const QString restoredShown = DatabaseNames::shownName(DatabaseHelper::instance().dbName());
        // If both names looked the same or were empty, the texts below could not tell the two
        // databases apart.
        QVERIFY(!restoredShown.isEmpty() && !mistakenShown.isEmpty() && restoredShown != mistakenShown);
        // From newest to oldest: after "Después" was added, at the adoption, just before the
        // restore, and the first copy. The mark for the database in use goes with the restored
        // one, so both its copies carry it.
        const QStringList expected {u" — 2 proyectos, 0 encuestas\nBase de datos "_s + restoredShown + u" (en uso)"_s,
                                    u" — 1 proyecto, 0 encuestas\nBase de datos "_s + restoredShown + u" (en uso)"_s,
                                    u" — 2 proyectos, 0 encuestas\nBase de datos "_s + mistakenShown,
                                    u" — 1 proyecto, 0 encuestas\nBase de datos "_s + mistakenShown};
        for (int row = 0; row < 4; ++row) {
            QVERIFY2(list->item(row)->text().endsWith(expected[row]), qPrintable(list->item(row)->text()));
        }
        // All four in view, none cut by the list's edge.
        QTRY_VERIFY(list->isVisible());
        // Lets pending layout work finish, so that the positions read next are final.
        QApplication::processEvents();
        // Both rectangles are in viewport coordinates. If the last line lies wholly inside, the
        // list needs no scrolling to show it.
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->item(3))));
        // The flow deletes its dialog once its wait on the answer has ended: the test ends after that.
        QPointer<QDialog> closing(dialog);
        dialog->findChild<QPushButton *>(u"cancelButton"_s)->click();
        QTRY_VERIFY(closing.isNull());
    }

    void readOnlyFolderIsNamed()
    {
        const QString folder = Backups::folder();
        // No backup has run yet, so the folder has to be made before it can be protected.
        QVERIFY(QDir().mkpath(folder));
        if (!setWriteProtected(folder, true)) {
            // The attempt may have changed some permissions, so it is undone before the test is
            // skipped.
            setWriteProtected(folder, false);
            QSKIP("this system cannot make the folder read-only for this process");
        }
        QString failed;
        try {
            runSync(Backups::backUpInBackground());
        } catch (const std::exception &error) {
            failed = describeFailure(error);
        }
        // Made writable before any check, because a failing QCOMPARE leaves the test at once and
        // would leave behind a folder that cannot be cleaned up.
        setWriteProtected(folder, false);
        // The message has to give the folder in the system's own notation, so that the user can
        // find it.
        QCOMPARE(failed, u"Exception: No se puede escribir en la carpeta de copias de seguridad ("_s
                             + QDir::toNativeSeparators(folder) + u')');
        runSync(Backups::backUpInBackground());
        // One copy: the failed attempt left none, and the next one works as soon as the folder can
        // be written.
        QCOMPARE(copies().size(), 1);
    }

    void restoreDuringASheetImportSaysRestore()
    {
        cleanup();
        GuiHarness h;
        runSync(Backups::backUpInBackground());
        // A living BulkJob is what the program takes for an import in progress, so no sheet has to
        // be read. It is kept until the test ends.
        const auto importing = std::make_unique<BulkJob>();
        h.top<HomeScreen>()->_restoreBackup();
        QDialog *dialog = nullptr;
        // The dialog opens in spite of the import; the refusal comes when the copy is to be
        // restored.
        QTRY_VERIFY((dialog = findDialog(u"restoreBackupDialog"_s)) != nullptr);
        dialog->findChild<QPushButton *>(u"restoreButton"_s)->click();
        // Tells the user what to wait for in terms of restoring, the action they chose.
        QTRY_COMPARE(h.messages, QStringList {u"Error al restaurar: Exception: Hay una importación de respuestas en "
                                              u"curso; espere a que termine para restaurar una copia de seguridad"_s});
    }

    // What a killed backup, import or restore left is removed by its names; nothing else is.
    void leftoversAreRemoved()
    {
        const QDir copiesDir(Backups::folder());
        QVERIFY(QDir().mkpath(copiesDir.path()));
        const QDir documents(m_store->platform.documentsFolder());
        // A name in the program's own form; files in the documents folder count as leftovers when
        // they have such a name plus an ending of unfinished work.
        const QString ours = u"tamsel_20240101_01ABCDEF_20240102.db"_s;
        const QStringList unfinishedCopies {u"nueva.tmp140213"_s, u"nueva.tmp77.partial"_s,
                                            u"nueva.tmp77.partial-journal"_s};
        // Near misses that must stay: a finished copy, a name with ".tmp" but no number after it,
        // and a plain text file.
        const QStringList keptCopies {u"20240101-100000-000_"_s + ours, u"nueva.tmp.txt"_s, u"notas.txt"_s};
        const QStringList unfinishedImports {ours + u".partial"_s, ours + u".partial.partial"_s,
                                             ours + u".partial-journal"_s};
        // Files ending in ".partial" whose names are not of the program's form belong to someone
        // else and stay, as does the database in use.
        const QStringList keptDocuments {ours, u"otra.db.partial"_s, u"informe.partial"_s, db.dbName()};
        for (const QString &name : unfinishedCopies + keptCopies) {
            QFile file(copiesDir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        for (const QString &name : unfinishedImports + keptDocuments) {
            QFile file(documents.filePath(name));
            // Append creates the missing files but leaves existing ones as they are. The list
            // includes the open database, which WriteOnly would empty.
            QVERIFY(file.open(QIODevice::Append));
        }
        Backups::removeLeftovers();
        DatabaseTransfer::removeLeftovers();
        QStringList expectedCopies = keptCopies;
        expectedCopies.sort();
        // The whole folder is compared, so the test fails on a leftover that stays as well as on a
        // file wrongly removed. Both lists are sorted because entryList returns names in order.
        QCOMPARE(copiesDir.entryList(QDir::Files, QDir::Name), expectedCopies);
        QStringList expectedDocuments = keptDocuments;
        expectedDocuments.sort();
        QCOMPARE(documents.entryList(QDir::Files, QDir::Name), expectedDocuments);
    }

    void emptyListAndCancel()
    {
        cleanup();
        GuiHarness h;
        const QString name = DatabaseHelper::instance().dbName();
        // No backup has been made in this harness, so the dialog has nothing to offer.
        h.top<HomeScreen>()->_restoreBackup();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = findDialog(u"restoreBackupDialog"_s)) != nullptr);
        // isHidden() tells that the list itself was hidden, whatever the state of the window
        // around it.
        QVERIFY(dialog->findChild<QListWidget *>(u"backupList"_s)->isHidden());
        QVERIFY(!dialog->findChild<QPushButton *>(u"restoreButton"_s)->isEnabled());
        dialog->findChild<QPushButton *>(u"cancelButton"_s)->click();
        QTRY_VERIFY(findDialog(u"restoreBackupDialog"_s) == nullptr);
        // Gives a message caused by closing the dialog the chance to arrive before its absence is
        // checked.
        QApplication::processEvents();
        QVERIFY(h.messages.isEmpty());
        // Cancelling leaves the same database in use.
        QCOMPARE(DatabaseHelper::instance().dbName(), name);
    }
};

// The window tests need a full QApplication, not just the core one.
QTEST_MAIN(TestBackups)
#include "tst_backups.moc"
