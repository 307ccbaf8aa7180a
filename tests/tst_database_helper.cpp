/*
 * Checks the database's life on real SQLite files in a scratch folder: how the file is named,
 * created, upgraded or refused, how records are stored, and how an import puts another file in its
 * place. DatabaseHelper is one shared instance, so init puts a new ScratchDatabase under it and
 * cleanup takes that away. The database is opened on first use, which leaves a test time to set
 * preferences or lay a prepared file in place. What reached the disk is partly read back over
 * separate read-only connections.
 */
#include "core/failure.h"
#include "core/isi_calculator.h"
#include "core/ulid.h"
#include "services/database_transfer.h"
#include "storage/database_helper.h"
#include "storage/database_names.h"
#include "support/failures.h"
#include "support/gui_harness.h"
#include "support/read_only.h"
#include "support/samples.h"
#include "support/scratch_database.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads the stamp over a connection of its own, so the answer comes from the file and not from
// what the helper believes. A missing file makes the open throw, since read-only mode creates
// nothing.
int userVersion(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet("PRAGMA user_version").getInt();
}

// Sorted by name in the query, so expected lists have to be written in alphabetical order.
QStringList tables(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    QStringList names;
    while (q.executeStep()) {
        names << QString::fromStdString(q.getColumn(0).getString());
    }
    return names;
}

// A database file as this program writes it (version 1: projects only), with one project and, from version 2,
// one survey; then the given statements.
QString writeFile(const QString &folder, int version, const QStringList &extra)
{
    // The name is fixed, so a second call with the same folder replaces the first file.
    const QString path = QDir(folder).filePath(u"elegido.db"_s);
    QFile::remove(path);
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    DatabaseHelper::createSchema(file, version);
    // The values are given without column names and must follow the order and number of the
    // columns that createSchema makes.
    file.exec("INSERT INTO projects VALUES('P1', '2024-01-01T10:00:00.000', 'Suyo', '', 'a', 'b', 'c', 'd', 'e')");
    if (version >= 2) {
        // Belongs to project P1, inserted just above. The NULL is the second open answer, which a
        // survey may lack.
        file.exec("INSERT INTO surveys VALUES('S1', '2024-01-02T10:00:00.000', 'P1', 1, 1, 1, 1, 'x', NULL, 'csv')");
    }
    file.exec("PRAGMA user_version = " + std::to_string(version));
    // Run last, so a statement can undo what was set up before it: drop a table, spoil a row or
    // put another version over the stamp.
    for (const QString &sql : extra) {
        file.exec(sql.toStdString());
    }
    return path;
}

} // namespace

// The database file: its name, creation, upgrades and record operations.
class TestDatabaseHelper : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_store;
    // Outlives the single tests, so the name and connection it holds must be renewed with the
    // scratch database.
    DatabaseHelper &db = DatabaseHelper::instance();

private Q_SLOTS:
    // Does not open the database, unlike a test that calls db.database(): several tests first
    // place a file or set preferences that the first opening has to find.
    void init()
    {
        m_store = std::make_unique<ScratchDatabase>();
    }

    void cleanup()
    {
        m_store.reset();
    }

    // dbName alone settles the name and stores it with the creation date in the preferences; the
    // file comes into being when database() opens it.
    void firstRunNamesAndCreatesTheFile()
    {
        const QString name = db.dbName();
        const QString today = QDate::currentDate().toString(u"yyyyMMdd"_s);
        // arg puts the date into both %1 places. The eight characters between the dates are digits
        // and capital letters without I, L, O and U.
        QVERIFY(QRegularExpression(u"^tamsel_%1_[0-9A-HJKMNP-TV-Z]{8}_%1\\.db$"_s.arg(today)).match(name).hasMatch());
        QCOMPARE(m_store->platform.preferences().getString(u"db_name"_s), name);
        QCOMPARE(m_store->platform.preferences().getString(u"db_creation_date"_s), today);
        db.database();
        const QString path = QDir(m_store->platform.documentsFolder()).filePath(name);
        QVERIFY(QFile::exists(path));
        QCOMPARE(userVersion(path), 2);
        // The first version's two tables, and the study's own beside them.
        QCOMPARE(tables(path), (QStringList {u"answer_categories"_s, u"answer_codes"_s, u"group_fields"_s,
                                             u"printed_forms"_s, u"projects"_s,
                                             u"questionnaires"_s, u"sheet_columns"_s, u"survey_forms"_s,
                                             u"survey_groups"_s, u"surveys"_s}));
        // One file and nothing beside it: no journal is left over and no second database was made.
        QCOMPARE(QDir(m_store->platform.documentsFolder()).entryList(QDir::Files).size(), 1);
        // The name lives on in the preferences: a new process reads it back.
        db.close();
        // Both the remembered name and the loaded preferences have to go, or the last check would
        // be answered from memory and not from what was saved.
        db.forgetName();
        m_store->platform.reopenPreferences();
        QCOMPARE(db.dbName(), name);
    }

    // A stored name counts only together with its creation date. With the date absent a new name
    // is made, and the file under the old name is left as it was.
    void nameWithoutCreationDateIsMadeAgain()
    {
        const QString stale = u"tamsel_20200101_AAAAAAAA_20200101.db"_s;
        m_store->platform.preferences().setString(u"db_name"_s, stale);
        const QString stalePath = QDir(m_store->platform.documentsFolder()).filePath(stale);
        QFile file(stalePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These bytes are no SQLite database, so opening this file by mistake would fail, and
        // writing to it would show when it is read back.
        file.write("keep me");
        file.close();

        const QString name = db.dbName();
        QVERIFY(name != stale);
        db.database();
        QFile check(stalePath);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("keep me"));
        QVERIFY(db.getProjects().isEmpty());
    }

    // Both preferences are set, so the helper keeps the name and opens the prepared file. The
    // first read triggers the upgrade, and the insert shows that the surveys table now exists.
    void versionOneFileGainsSurveys()
    {
        const QString name = u"tamsel_20240101_ABCDEFGH_20240101.db"_s;
        m_store->platform.preferences().setString(u"db_name"_s, name);
        m_store->platform.preferences().setString(u"db_creation_date"_s, u"20240101"_s);
        const QString path = QDir(m_store->platform.documentsFolder()).filePath(name);
        {
            SQLite::Database old(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            old.exec(kVersionOneProjectsTable);
            old.exec("INSERT INTO projects VALUES('P1', '2024-01-01T10:00:00.000', 'Viejo', '', 'a', 'b', 'c', 'd', 'e')");
            old.exec("PRAGMA user_version = 1");
        }
        const QList<Project> projects = db.getProjects();
        QCOMPARE(projects.size(), 1);
        QCOMPARE(projects.first().name, u"Viejo"_s);
        db.insertSurvey(sampleSurvey(u"P1"_s));
        QCOMPARE(db.getSurveysByProject(u"P1"_s).size(), 1);
        // Closed first, so that the stamp is read from a file the helper has finished with.
        db.close();
        QCOMPARE(userVersion(path), 2);
    }

    // Opening must fail before anything is written: the stamp stays 3 and no table is added next
    // to projects.
    void newerFileIsNeverRestamped()
    {
        // This gives the name without creating the file, so the prepared one can be put at exactly
        // that path.
        const QString name = db.dbName();
        const QString path = QDir(m_store->platform.documentsFolder()).filePath(name);
        {
            SQLite::Database newer(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            newer.exec("CREATE TABLE projects(id TEXT PRIMARY KEY, createdAt TEXT NOT NULL, name TEXT NOT NULL, "
                       "csvUrl TEXT DEFAULT \"\", factibilityQuestion TEXT, viabilityQuestion TEXT, "
                       "qualityQuestion TEXT, openQuestion1 TEXT, openQuestion2 TEXT, extra TEXT)");
            newer.exec("PRAGMA user_version = 3");
        }
        const auto refused = failureOf([&] { db.database(); });
        QVERIFY2(refused, "a file of a newer version was opened");
        QCOMPARE(refused->message(), u"La base de datos es de una versión más nueva de Tamsel"_s);
        db.close();
        QCOMPARE(userVersion(path), 3);
        QCOMPARE(tables(path), QStringList {u"projects"_s});
    }

    void importRefusesFilesItCannotUse_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("message"); // empty: adopted
        const QString notOurs = u"El archivo elegido no es una base de datos de Tamsel"_s;
        const QString foreignItems = u"El archivo elegido contiene elementos que Tamsel no crea"_s;
        const QString unreadable = u"El archivo elegido tiene registros que no se pueden leer"_s;
        QTest::newRow("version 2") << 2 << QStringList {} << QString();
        QTest::newRow("version 1") << 1 << QStringList {} << QString();
        // The two indexes accepted here are known by name and columns, while the index i further
        // down is refused.
        QTest::newRow("with our index")
            << 2 << QStringList {u"CREATE INDEX surveys_projectId ON surveys(projectId)"_s} << QString();
        QTest::newRow("with the comparison's index")
            << 2 << QStringList {u"CREATE INDEX surveys_isi_projectId ON surveys(isi, projectId, createdAt)"_s}
            << QString();
        // The name of the table is not enough; its columns have to be the expected ones.
        QTest::newRow("foreign projects table, no version")
            << 0 << QStringList {u"DROP TABLE projects"_s, u"CREATE TABLE projects(x)"_s}
            << notOurs;
        QTest::newRow("version 1 missing a column")
            << 1 << QStringList {u"ALTER TABLE projects DROP COLUMN openQuestion2"_s} << notOurs;
        // The stamp says 2 but the tables are those of version 1, so the stamp can't be taken at
        // its word.
        QTest::newRow("version 2 without surveys") << 2 << QStringList {u"DROP TABLE surveys"_s} << notOurs;
        QTest::newRow("newer version") << 2 << QStringList {u"PRAGMA user_version = 3"_s}
                                       << u"El archivo elegido es de una versión más nueva de Tamsel"_s;
        // The trigger would fire later, at the first survey inserted into the adopted database,
        // and rename its projects.
        QTest::newRow("renaming trigger")
            << 2
            << QStringList {u"CREATE TRIGGER t AFTER INSERT ON surveys BEGIN UPDATE projects SET name = 'x'; END"_s}
            << foreignItems;
        QTest::newRow("extension trigger")
            << 2
            << QStringList {u"CREATE TRIGGER t BEFORE INSERT ON surveys BEGIN SELECT load_extension('x'); END"_s}
            << foreignItems;
        QTest::newRow("view") << 2 << QStringList {u"CREATE VIEW v AS SELECT * FROM projects"_s} << foreignItems;
        QTest::newRow("table of its own") << 2 << QStringList {u"CREATE TABLE notas(t TEXT)"_s} << foreignItems;
        QTest::newRow("index of its own") << 2 << QStringList {u"CREATE INDEX i ON projects(name)"_s} << foreignItems;
        // The column accepts NULL, so the table looks right and the row fails only when it is read
        // as a project.
        QTest::newRow("NULL in a project text")
            << 2 << QStringList {u"UPDATE projects SET openQuestion1 = NULL"_s} << unreadable;
        QTest::newRow("unreadable survey time")
            << 2 << QStringList {u"UPDATE surveys SET createdAt = 'nunca'"_s} << unreadable;
        // One hour has to be added to reach UTC, which gives the year 1000000 and one digit more
        // than the six of the text.
        QTest::newRow("survey time past the stored form")
            << 2 << QStringList {u"UPDATE surveys SET createdAt = '+999999-12-31T23:59:59-01:00'"_s} << unreadable;
    }

    // Runs both outcomes. An adopted file replaces the database in use, so Suyo is there and Mío
    // is gone; a refused one must leave the name, the folder and the project as they were.
    void importRefusesFilesItCannotUse()
    {
        QFETCH(int, version);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        const Project mine = sampleProject(u"Mío"_s);
        db.insertProject(mine);
        const QString name = db.dbName();
        QTemporaryDir outside;
        const QString chosen = writeFile(outside.path(), version, extra);
        // Taken after the database exists, so the later comparison shows whether a refused import
        // left a copy behind.
        const QStringList before = QDir(m_store->platform.documentsFolder()).entryList(QDir::Files);

        const auto refused = failureOf([&] { DatabaseTransfer::importDatabase(chosen); });
        if (message.isEmpty()) {
            // The message is chosen with a condition because in the passing case there is no
            // failure to read it from.
            QVERIFY2(!refused, qPrintable(refused ? refused->message() : QString()));
            QCOMPARE(db.getProjects().size(), 1);
            QCOMPARE(db.getProjects().first().name, u"Suyo"_s);
            // A version 1 file has no surveys, but the query must work on it after adoption, so
            // its table has to have been added.
            QCOMPARE(db.getSurveysByProject(u"P1"_s).size(), version >= 2 ? 1 : 0);
            return;
        }
        QVERIFY2(refused, "an unusable file was adopted");
        QCOMPARE(refused->message(), message);
        QCOMPARE(db.dbName(), name);
        QCOMPARE(QDir(m_store->platform.documentsFolder()).entryList(QDir::Files), before);
        QCOMPARE(db.getProjects(), QList<Project> {mine});
    }

    void importRefusesADamagedFile()
    {
        QTemporaryDir outside;
        QStringList rows;
        // 200 names of 300 characters take at least 60000 bytes, so the file passes the 32768
        // checked below and the overwritten page lies among the projects.
        for (int i = 0; i < 200; ++i) {
            rows << u"INSERT INTO projects VALUES('Q%1', '2024-01-01T10:00:00.000', '%2', '', 'a', 'b', 'c', 'd', 'e')"_s
                        .arg(i)
                        .arg(QString(300, u'n'));
        }
        const QString chosen = writeFile(outside.path(), 2, rows);
        {
            // Scribble over a page in the middle of the projects table.
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.size() > 8 * 4096);
            // With pages of 4096 bytes this overwrites the seventh one. The first page with the
            // header and the version is untouched, so it takes a check of the content to find the
            // damage.
            file.seek(6 * 4096);
            file.write(QByteArray(4096, '\x5a'));
        }
        const QString name = db.dbName();
        const auto refused = failureOf([&] { DatabaseTransfer::importDatabase(chosen); });
        QVERIFY2(refused, "a damaged file was adopted");
        QCOMPARE(refused->message(), u"La base de datos elegida está dañada"_s);
        QCOMPARE(db.dbName(), name);
    }

    // Follows one project and one survey through insert, replace, update and delete. The lists are
    // compared whole, so a second row left by a replace or an update would fail the test.
    void recordOperations()
    {
        Project p = sampleProject(u"Uno"_s);
        db.insertProject(p);
        p.name = u"Reemplazado"_s;
        db.insertProject(p); // same id: replaces
        QCOMPARE(db.getProjects(), QList<Project> {p});

        p.csvUrl = u"https://x"_s;
        db.updateProject(p);
        QCOMPARE(db.getProjects().first().csvUrl, u"https://x"_s);

        Survey s = sampleSurvey(p.id);
        db.insertSurvey(s);
        QCOMPARE(db.getSurveyById(s.id), s);
        s = s.copyWith(5, s.openAnswer1, u"dos"_s, 3, 3, 5);
        db.updateSurvey(s);
        QCOMPARE(db.getSurveysByProject(p.id), QList<Survey> {s});
        db.deleteSurvey(s.id);
        // Looking up an id that is not stored throws and does not return an empty survey.
        const auto missing = failureOf([&] { db.getSurveyById(s.id); });
        QVERIFY2(missing, "a deleted survey was found");
        QCOMPARE(missing->message(), u"Encuesta no encontrada"_s);
    }

    void projectDeleteCascadesToItsSurveysOnly()
    {
        const Project a = sampleProject(u"A"_s);
        const Project b = sampleProject(u"B"_s);
        db.insertProject(a);
        db.insertProject(b);
        db.insertSurvey(sampleSurvey(a.id));
        db.insertSurvey(sampleSurvey(a.id));
        db.insertSurvey(sampleSurvey(b.id));
        // Deletes with plain SQL and not through the helper, so the surveys can go only by the
        // cascade in the schema. SQLite applies it per connection, hence the helper's own
        // connection.
        SQLite::Statement del(db.database(), "DELETE FROM projects WHERE id = ?");
        del.bind(1, a.id.toStdString());
        del.exec();
        QVERIFY(db.getSurveysByProject(a.id).isEmpty());
        QCOMPARE(db.getSurveysByProject(b.id).size(), 1);
    }

    // A code out of range is refused by the database. The user gets the helper's prefix and a
    // Spanish reason, and the engine's "constraint failed" must not come through.
    void constraintFailuresCarryTheEngineText()
    {
        const Project p = sampleProject(u"P"_s);
        db.insertProject(p);
        Survey bad = sampleSurvey(p.id);
        bad.question3 = 7;
        const auto refused = failureOf([&] { db.insertSurvey(bad); });
        QVERIFY2(refused, "an out-of-range code was stored");
        QVERIFY2(refused->message().startsWith(u"Error insertando encuesta: "_s), qPrintable(refused->message()));
        QVERIFY2(refused->message().contains(u"Valor fuera de los permitidos"_s), qPrintable(refused->message()));
        QVERIFY2(!refused->message().contains(u"constraint failed"_s), qPrintable(refused->message()));
        // A survey of no stored project is refused too (foreign keys are on).
        QVERIFY_THROWS_EXCEPTION(Failure, db.insertSurvey(sampleSurvey(u"nadie"_s)));
        QVERIFY(db.getSurveysByProject(p.id).isEmpty());
    }

    void valuesAreBoundNotSpliced()
    {
        // Spliced into the SQL, the quote would end the string and the rest would run as a
        // statement. Bound, it is a name like another and comes back unchanged.
        Project p = sampleProject(u"x'); DROP TABLE projects; --"_s);
        db.insertProject(p);
        QCOMPARE(db.getProjects().first().name, p.name);
        QVERIFY(db.getSurveysByProject(u"' OR '1'='1"_s).isEmpty());
    }

    void failedTransactionLeavesNothing()
    {
        const Project p = sampleProject(u"T"_s);
        db.insertProject(p);
        const QList<Survey> batch {sampleSurvey(p.id), sampleSurvey(p.id)};
        // The rows are written before the throw, so the empty list afterwards proves a rollback.
        // The exception goes on to the caller and is not swallowed.
        QVERIFY_THROWS_EXCEPTION(std::exception, db.runTransaction([&](SQLite::Database &connection) {
            DatabaseHelper::insertSurveys(connection, batch);
            throw Failure(u"a mitad"_s);
        }));
        QVERIFY(db.getSurveysByProject(p.id).isEmpty());
        // The same batch is stored once the function returns normally, and its return value, 2, is
        // passed through.
        const int stored = db.runTransaction([&](SQLite::Database &connection) {
            DatabaseHelper::insertSurveys(connection, batch);
            return int(batch.size());
        });
        QCOMPARE(stored, 2);
        QCOMPARE(db.getSurveysByProject(p.id).size(), 2);
    }

    void unreadableProjectRowFailsTheLoad()
    {
        // The question columns are left out and become NULL. One such row fails the whole load
        // instead of being skipped, and the message names the first column that can't be read.
        db.database().exec("INSERT INTO projects(id, createdAt, name, csvUrl) VALUES('X', '2024-01-01T00:00:00.000', 'n', '')");
        const auto unreadable = failureOf([&] { db.getProjects(); });
        QVERIFY2(unreadable, "a row with NULL questions was read");
        QCOMPARE(unreadable->message(), u"Error obteniendo proyectos: Exception: Tipo incorrecto para "
                                        u"factibilityQuestion. Se esperaba String"_s);
    }

    void shownNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("created");
        // The shown form drops the century from both dates and puts the middle part in capitals.
        // The creation date is the first of the two dates, with its eight digits.
        QTest::newRow("scheme") << u"tamsel_20250101_abcdefgh_20250102.db"_s << u"250101_ABCDEFGH_250102"_s
                                << u"20250101"_s;
        // The pattern is found in either case and after other text, as in the name of a copied
        // file.
        QTest::newRow("upper case, text before") << u"copia de TAMSEL_20231130_ABCDEFGH_20240101.DB"_s
                                                 << u"231130_ABCDEFGH_240101"_s << u"20231130"_s;
        // A name without the pattern gives two empty texts and no failure.
        QTest::newRow("other name") << u"mis_datos.db"_s << QString() << QString();
    }

    void shownNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, shown);
        QFETCH(QString, created);
        QCOMPARE(DatabaseNames::shownName(file), shown);
        QCOMPARE(DatabaseNames::creationDateFromName(file), created);
    }

    void importTakesTheWalAndOnlyCommittedRows()
    {
        // Another program's file in WAL mode: its newest project lives in the -wal file, and a change it has
        // not committed sits there too.
        QTemporaryDir outside;
        const QString chosen = QDir(outside.path()).filePath(u"w.db"_s);
        SQLite::Database other(chosen.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("PRAGMA journal_mode=WAL");
        // Checkpoints happen on request only, so the test decides what is in the main file and
        // what stays in the -wal file.
        other.exec("PRAGMA wal_autocheckpoint=0");
        DatabaseHelper::createSchema(other, 2);
        other.exec("INSERT INTO projects VALUES('P1', '2024-01-01T10:00:00.000', 'Viejo', '', 'a', 'b', 'c', 'd', "
                   "'e')");
        other.exec("PRAGMA user_version = 2");
        // Moves the schema and P1 into the main file and empties the -wal file. P2, inserted next,
        // is then found in the -wal file alone.
        other.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        other.exec("INSERT INTO projects VALUES('P2', '2024-01-02T10:00:00.000', 'Nuevo', '', 'a', 'b', 'c', 'd', "
                   "'e')");
        // With room for so little in memory, SQLite can write changed pages out before the commit,
        // which brings uncommitted content to the disk.
        other.exec("PRAGMA cache_size=1");
        other.exec("BEGIN");
        other.exec("UPDATE projects SET name = 'a medio escribir'");
        QVERIFY(QFileInfo(chosen + u"-wal"_s).size() > 0);

        DatabaseTransfer::importDatabase(chosen);
        QStringList names;
        for (const Project &p : db.getProjects()) {
            names << p.name;
        }
        names.sort();
        // Copying the main file alone would lose Nuevo, and taking the open change would show "a
        // medio escribir" twice.
        QCOMPARE(names, (QStringList {u"Nuevo"_s, u"Viejo"_s}));
        // The adopted file is in the program's own journal mode, with no -wal file of its own.
        QCOMPARE(QString::fromStdString(db.database().execAndGet("PRAGMA journal_mode").getString()), u"delete"_s);
        // A write is needed for this check, as a database in WAL mode would create its -wal file
        // by now.
        db.insertSurvey(sampleSurvey(u"P2"_s));
        QVERIFY(!QFileInfo::exists(db.databasePath() + u"-wal"_s));
        other.exec("ROLLBACK");
    }

    void importRefusesASourceAnotherProgramIsWriting()
    {
        // A file in rollback-journal mode that another program is halfway through changing.
        const Project mine = sampleProject(u"Mío"_s);
        db.insertProject(mine);
        const QString name = db.dbName();
        QTemporaryDir outside;
        QStringList rows;
        for (int i = 0; i < 300; ++i) {
            rows << u"INSERT INTO projects VALUES('Q%1', '2024-01-01T10:00:00.000', '%2', '', 'a', 'b', 'c', 'd', "
                    "'e')"_s.arg(i)
                        .arg(QString(300, u'n'));
        }
        const QString chosen = writeFile(outside.path(), 2, rows);
        SQLite::Database other(chosen.toStdString(), SQLite::OPEN_READWRITE);
        // The small cache pushes the deletion into the main file while the old pages wait in the
        // journal, so a plain copy would catch a half-changed file.
        other.exec("PRAGMA cache_size=1");
        // In rollback-journal mode an exclusive lock also shuts out readers, so the import can't
        // read a consistent state and has to refuse.
        other.exec("BEGIN EXCLUSIVE");
        other.exec("DELETE FROM projects WHERE id LIKE 'Q1%'");

        const auto refused = failureOf([&] { DatabaseTransfer::importDatabase(chosen); });
        QVERIFY2(refused, "a file held by another program was adopted");
        QCOMPARE(refused->message(),
                 u"La base de datos elegida está en uso por otro programa; ciérrela e inténtelo de nuevo"_s);
        QCOMPARE(db.dbName(), name);
        QCOMPARE(db.getProjects(), QList<Project> {mine});
        other.exec("ROLLBACK");
        // Once the other program lets go, the whole committed file comes in.
        DatabaseTransfer::importDatabase(chosen);
        // The 300 rows and P1 make 301. The deletion had covered Q1, Q10 to Q19 and Q100 to Q199,
        // 111 rows, so without the rollback 190 would have come in.
        QCOMPARE(db.getProjects().size(), 301);
    }

    // WAL mode is recorded in the file itself and survives closing, so the helper has to switch it
    // back when it opens the file.
    void ownFileTakesOurJournalMode()
    {
        const QString path = QDir(m_store->platform.documentsFolder()).filePath(db.dbName());
        {
            SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            file.exec("PRAGMA journal_mode=WAL");
            DatabaseHelper::createSchema(file, 2);
            file.exec("PRAGMA user_version = 2");
        }
        QCOMPARE(QString::fromStdString(db.database().execAndGet("PRAGMA journal_mode").getString()), u"delete"_s);
        QVERIFY(!db.isReadOnly());
    }

    void readOnlyFileOrFolderIsKnownAtOpening_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << false;
        QTest::newRow("folder") << true;
    }

    // A locked folder matters as much as a locked file, since SQLite must create its journal
    // beside the database in order to write.
    void readOnlyFileOrFolderIsKnownAtOpening()
    {
        QFETCH(bool, folder);
        db.insertProject(sampleProject(u"Guardado"_s));
        const QString path = db.databasePath();
        db.close();
        const QString locked = folder ? m_store->platform.documentsFolder() : path;
        // Some accounts may write in spite of the protection. The attempt is undone before the
        // skip, so the folder can be cleaned up.
        if (!setWriteProtected(locked, true)) {
            setWriteProtected(locked, false);
            QSKIP("this system cannot make the file read-only for this process");
        }
        // Results are gathered first and checked after the protection is lifted: a failing check
        // leaves the function at once and would otherwise leave the file or folder locked.
        const auto opened = failureOf([&] { db.database(); });
        const bool readOnly = db.isReadOnly();
        // -1 stands for a database that did not open, so the count can't be mistaken for an empty
        // one.
        const int projects = opened ? -1 : int(db.getProjects().size());
        const auto write = failureOf([&] { db.insertProject(sampleProject(u"Nuevo"_s)); });
        db.close();
        setWriteProtected(locked, false);
        QVERIFY2(!opened, qPrintable(opened ? opened->message() : QString()));
        QVERIFY(readOnly);
        QCOMPARE(projects, 1);
        QVERIFY(write);
        // The flag belongs to the open connection and is cleared by close.
        QVERIFY(!db.isReadOnly());
    }

    // Asking for an export name must not rename the database in use: the new name takes over the
    // stored creation date, while dbName and the preference stay as they were.
    void exportNameKeepsPreferences()
    {
        const QString name = db.dbName();
        const QString first = db.exportDbName();
        const QString created = m_store->platform.preferences().getString(u"db_creation_date"_s).value();
        QVERIFY(first.startsWith(u"tamsel_"_s + created));
        QCOMPARE(db.dbName(), name);
        QCOMPARE(m_store->platform.preferences().getString(u"db_name"_s), name);
    }
};

// The tests need an application object but no GUI; the moc output follows because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestDatabaseHelper)
#include "tst_database_helper.moc"
