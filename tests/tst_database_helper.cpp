#include "core/failure.h"
#include "core/isi_calculator.h"
#include "core/ulid.h"
#include "storage/database_helper.h"
#include "storage/database_names.h"
#include "support/fake_platform.h"
#include "support/failures.h"
#include "support/gui_harness.h"
#include "support/samples.h"

#include <SQLiteCpp/Database.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

int userVersion(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet("PRAGMA user_version").getInt();
}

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

} // namespace

// The database file: its name, creation, upgrades and record operations.
class TestDatabaseHelper : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakePlatform> m_platform;
    DatabaseHelper &db = DatabaseHelper::instance();

private Q_SLOTS:
    void init()
    {
        m_platform = std::make_unique<FakePlatform>();
        resetDatabase(*m_platform);
    }

    void cleanup()
    {
        db.close();
        db.setHost(nullptr);
        m_platform.reset();
    }

    void firstRunNamesAndCreatesTheFile()
    {
        const QString name = db.dbName();
        const QString today = QDate::currentDate().toString(u"yyyyMMdd"_s);
        QVERIFY(QRegularExpression(u"^tamsel_%1_[0-9A-HJKMNP-TV-Z]{8}_%1\\.db$"_s.arg(today)).match(name).hasMatch());
        QCOMPARE(m_platform->preferences().getString(u"db_name"_s), name);
        QCOMPARE(m_platform->preferences().getString(u"db_creation_date"_s), today);
        db.database();
        const QString path = QDir(m_platform->documentsFolder()).filePath(name);
        QVERIFY(QFile::exists(path));
        QCOMPARE(userVersion(path), 2);
        QCOMPARE(tables(path), (QStringList {u"projects"_s, u"surveys"_s}));
        QCOMPARE(QDir(m_platform->documentsFolder()).entryList(QDir::Files).size(), 1);
        // The name lives on in the preferences: a new process reads it back.
        db.close();
        db.forgetName();
        m_platform->reopenPreferences();
        QCOMPARE(db.dbName(), name);
    }

    void nameWithoutCreationDateIsMadeAgain()
    {
        const QString stale = u"tamsel_20200101_AAAAAAAA_20200101.db"_s;
        m_platform->preferences().setString(u"db_name"_s, stale);
        const QString stalePath = QDir(m_platform->documentsFolder()).filePath(stale);
        QFile file(stalePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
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

    void versionOneFileGainsSurveys()
    {
        const QString name = u"tamsel_20240101_ABCDEFGH_20240101.db"_s;
        m_platform->preferences().setString(u"db_name"_s, name);
        m_platform->preferences().setString(u"db_creation_date"_s, u"20240101"_s);
        const QString path = QDir(m_platform->documentsFolder()).filePath(name);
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
        db.close();
        QCOMPARE(userVersion(path), 2);
    }

    void newerFileOpensWithoutStep()
    {
        const QString name = db.dbName();
        const QString path = QDir(m_platform->documentsFolder()).filePath(name);
        {
            SQLite::Database newer(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            newer.exec("CREATE TABLE projects(id TEXT PRIMARY KEY, createdAt TEXT NOT NULL, name TEXT NOT NULL, "
                       "csvUrl TEXT DEFAULT \"\", factibilityQuestion TEXT, viabilityQuestion TEXT, "
                       "qualityQuestion TEXT, openQuestion1 TEXT, openQuestion2 TEXT, extra TEXT)");
            newer.exec("PRAGMA user_version = 3");
        }
        db.database();
        db.close();
        QCOMPARE(userVersion(path), 2);
        QCOMPARE(tables(path), QStringList {u"projects"_s});
    }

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
        SQLite::Statement del(db.database(), "DELETE FROM projects WHERE id = ?");
        del.bind(1, a.id.toStdString());
        del.exec();
        QVERIFY(db.getSurveysByProject(a.id).isEmpty());
        QCOMPARE(db.getSurveysByProject(b.id).size(), 1);
    }

    void constraintFailuresCarryTheEngineText()
    {
        const Project p = sampleProject(u"P"_s);
        db.insertProject(p);
        Survey bad = sampleSurvey(p.id);
        bad.question3 = 7;
        const auto refused = failureOf([&] { db.insertSurvey(bad); });
        QVERIFY2(refused, "an out-of-range code was stored");
        QVERIFY2(refused->message().startsWith(u"Error insertando encuesta: "_s), qPrintable(refused->message()));
        QVERIFY2(refused->message().contains(u"CHECK constraint failed"_s), qPrintable(refused->message()));
        // A survey of no stored project is refused too (foreign keys are on).
        QVERIFY_THROWS_EXCEPTION(Failure, db.insertSurvey(sampleSurvey(u"nadie"_s)));
        QVERIFY(db.getSurveysByProject(p.id).isEmpty());
    }

    void valuesAreBoundNotSpliced()
    {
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
        QVERIFY_THROWS_EXCEPTION(std::exception, db.runTransaction([&](SQLite::Database &connection) {
            DatabaseHelper::insertSurveys(connection, batch);
            throw Failure(u"a mitad"_s);
        }));
        QVERIFY(db.getSurveysByProject(p.id).isEmpty());
        const int stored = db.runTransaction([&](SQLite::Database &connection) {
            DatabaseHelper::insertSurveys(connection, batch);
            return int(batch.size());
        });
        QCOMPARE(stored, 2);
        QCOMPARE(db.getSurveysByProject(p.id).size(), 2);
    }

    void unreadableProjectRowFailsTheLoad()
    {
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
        QTest::newRow("scheme") << u"tamsel_20250101_abcdefgh_20250102.db"_s << u"250101_ABCDEFGH_250102"_s
                                << u"20250101"_s;
        QTest::newRow("upper case, text before") << u"copia de TAMSEL_20231130_ABCDEFGH_20240101.DB"_s
                                                 << u"231130_ABCDEFGH_240101"_s << u"20231130"_s;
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

    void exportNameKeepsPreferences()
    {
        const QString name = db.dbName();
        const QString first = db.exportDbName();
        QVERIFY(first.startsWith(u"tamsel_"_s + m_platform->preferences().getString(u"db_creation_date"_s).value()));
        QCOMPARE(db.dbName(), name);
        QCOMPARE(m_platform->preferences().getString(u"db_name"_s), name);
    }
};

QTEST_MAIN(TestDatabaseHelper)
#include "tst_database_helper.moc"
