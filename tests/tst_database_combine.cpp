/*
 * Writes small collector database files with chosen projects, surveys and group values, combines
 * them into a scratch database and checks the counts, the stored rows and the Spanish outcome
 * text. Control runs from Collector::write to a preview, which yields a source and a summary, and
 * then to a combine that takes this source. init opens a new scratch database before a test
 * function and cleanup drops it, while the folder for the collectors' files stays for the whole
 * run, so file names can meet again. The outcome text is also tested alone, from counts typed into
 * a summary.
 */
#include "core/failure.h"
#include "services/backups.h"
#include "services/combine_summary.h"
#include "services/database_combine.h"
#include "services/report_cancelled.h"
#include "storage/database_helper.h"
#include "storage/group_store.h"
#include "storage/row_codec.h"
#include "support/failures.h"
#include "support/samples.h"
#include "support/scratch_database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The parse result is dereferenced without a check, so the text must be a valid ISO time; the
// callers pass literals such as 2024-03-01T09:00:00.000.
DateTime at(const QString &iso)
{
    return *DateTime::parseIso(iso);
}

// The caller sets the time, the codes and the first open answer, so a test decides which responses
// are equal. The id stays as sampleSurvey made it: two calls with equal arguments give two surveys
// that differ by id.
Survey survey(const QString &projectId, const QString &time, int q1, int q2, int q3, const QString &open1)
{
    Survey s = sampleSurvey(projectId, q1, q2, q3);
    s.createdAt = at(time);
    s.openAnswer1 = open1;
    s.origin = u"csv"_s;
    return s;
}

// A collector's database file as this program writes it: the given projects, surveys and group values; without
// the study's own tables when asked (a file of an earlier version).
struct Collector
{
    // write walks this list and the surveys, so headings filed under a project id that is not
    // listed here are passed over, and so are group values of an unlisted survey.
    QList<Project> projects;
    QList<Survey> surveys;
    QHash<QString, GroupValues> groups; // by survey id
    QHash<QString, QStringList> sheetHeadings; // by project id

    // Builds the file from nothing and closes it on return, so a reader finds complete, committed
    // data. The path is handed back to let a call stand inside preview(...).
    QString write(const QString &path, bool studyTables = true) const
    {
        // The folder outlives a test function and c.db is written by more than one of them; a
        // leftover file would bring its old tables and rows along.
        QFile::remove(path);
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        DatabaseHelper::createSchema(file, 2);
        // A new SQLite file reports version 0, so the stamp is what marks this one as version 2.
        file.exec("PRAGMA user_version = 2");
        if (studyTables) {
            GroupStore::createTables(file);
        }
        // One transaction for the rows spares a disk sync per survey, which counts when a test
        // writes 3000 of them. If something throws before the commit, the destructor rolls back.
        SQLite::Transaction transaction(file);
        SQLite::Statement insert(file, RowCodec::insertSql(RowCodec::Table::Projects, false));
        RowCodec codec;
        for (const Project &p : projects) {
            codec.bind(insert, p);
            insert.exec();
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the next project depends on this.
            insert.reset();
            if (sheetHeadings.contains(p.id)) {
                GroupStore::writeSheetHeadings(file, p.id, sheetHeadings[p.id], sheetHeadings[p.id]);
                // A fixed text that the overlap test expects to find unchanged in the receiving
                // database.
                GroupStore::writeColumnMap(file, p.id, u"{\"elegida\":true}"_s);
            }
        }
        DatabaseHelper::insertSurveys(file, surveys);
        for (const Survey &s : surveys) {
            if (groups.contains(s.id)) {
                GroupStore::writeSurveyValues(file, s.id, s.projectId, groups[s.id]);
            }
        }
        transaction.commit();
        return path;
    }
};

// Takes a copy, so a braced list of ids can be passed straight in and put in the order that
// surveyIds uses.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Sorted, so that a comparison asks which surveys are stored and not in which order the database
// returns them.
QStringList surveyIds(const QString &projectId)
{
    QStringList ids;
    for (const Survey &s : DatabaseHelper::instance().getSurveysByProject(projectId)) {
        ids << s.id;
    }
    ids.sort();
    return ids;
}

// Counts the whole table, not one project's share, so a survey filed under an unexpected project
// shows up as well.
qint64 surveyCount()
{
    return DatabaseHelper::instance().database().execAndGet("SELECT count(*) FROM surveys").getInt64();
}

// The pointer leads into summary.projects and is valid as long as that summary lives unchanged. It
// is null when the project has no row.
const CombineSummary::ProjectRow *rowOf(const CombineSummary &summary, const QString &projectId)
{
    for (const CombineSummary::ProjectRow &row : summary.projects) {
        if (row.id == projectId) {
            return &row;
        }
    }
    return nullptr;
}

// added, known, doubles, conflicts of one project's row.
QList<qint64> counts(const CombineSummary &summary, const QString &projectId)
{
    // A project without a row gives an empty list, so the comparison in the test fails with a
    // readable difference instead of a null dereference.
    const CombineSummary::ProjectRow *row = rowOf(summary, projectId);
    return row ? QList<qint64> {row->added, row->known, row->doubles, row->conflicts} : QList<qint64> {};
}

} // namespace

// Combining collectors' database files into the one in use: what is matched, what is added, what is refused.
class TestDatabaseCombine : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_store;
    // The program's one shared instance. It works on the scratch database that init has set up, so
    // nothing may be asked of it before that.
    DatabaseHelper &db = DatabaseHelper::instance();
    // Holds the collectors' files, apart from the folder of the database in use. It is made once
    // with the test object and removed with it.
    QTemporaryDir m_outside;

    QString path(const QString &name) const { return QDir(m_outside.path()).filePath(name); }

    DatabaseCombine::Preview preview(const QString &file)
    {
        return DatabaseCombine::preview(file, db.databasePath());
    }

    // Starts with a new preview, so matches are judged against what is stored at this moment.
    // Tests that also look at the preview run the two steps themselves.
    CombineSummary combine(const QString &file, bool addDoubles = false)
    {
        const DatabaseCombine::Preview seen = preview(file);
        return DatabaseCombine::combine(seen.source, db.databasePath(), addDoubles);
    }

private Q_SLOTS:
    void init()
    {
        // The combine is given a path and not a connection, so the database is opened right here:
        // that creates the file and its tables for the preview to compare with.
        m_store = std::make_unique<ScratchDatabase>();
        db.database();
    }

    void cleanup() { m_store.reset(); }

    // The numbers to follow: the database starts with 2 surveys, file A brings 6 of which 3 are
    // added, giving 5, and file B brings 3 of which 1 is added, giving 6.
    void twoCollectorsWithOverlap()
    {
        // Here: the study's project with two surveys, one of them with group data.
        Project study = sampleProject(u"Estudio"_s);
        db.insertProject(study);
        const Survey mine1 = survey(study.id, u"2024-03-01T09:00:00.000"_s, 1, 1, 1, u"bien"_s);
        const Survey mine2 = survey(study.id, u"2024-03-01T09:05:00.000"_s, 2, 1, 3, u"regular"_s);
        db.insertSurvey(mine1, {{u"Sexo"_s, u"F"_s}});
        db.insertSurvey(mine2);

        // Collector A: the same project renamed, one survey as here, one changed since (conflict), one new with
        // a group field this project lacks, the same response as mine1 under another id, and a project new here.
        Project renamed = study;
        renamed.name = u"Estudio (aula A)"_s;
        Survey changed = mine2;
        changed.question3 = 1;
        // The index is worked out again from the codes 2, 1, 1, so the changed survey agrees with
        // itself and differs from mine2 in content under the same id.
        changed.isi = calculateISI(2, 1, 1);
        const Survey newA = survey(study.id, u"2024-03-02T10:00:00.000"_s, 1, 2, 2, u"útil"_s);
        Survey twiceA = mine1;
        // With a new id the survey can't be matched as known; its equal content is what makes it a
        // possible double.
        twiceA.id = Ulid::generate();
        const Project other = sampleProject(u"Otro curso"_s);
        const Survey otherA1 = survey(other.id, u"2024-04-01T08:00:00.000"_s, 1, 1, 2, u"x"_s);
        const Survey otherA2 = survey(other.id, u"2024-04-01T08:10:00.000"_s, 3, 3, 6, u"y"_s);
        Collector a;
        a.projects = {renamed, other};
        a.surveys = {mine1, changed, newA, twiceA, otherA1, otherA2};
        a.groups = {{mine1.id, {{u"Sexo"_s, u"F"_s}}},
                    {newA.id, {{u"Sexo"_s, u"M"_s}, {u"Año"_s, u"2"_s}}},
                    {otherA1.id, {{u"Grupo"_s, u"B"_s}}}};
        a.sheetHeadings = {{other.id, {u"Marca temporal"_s, u"Grupo"_s}}};
        const QString fileA = a.write(path(u"aula_a.db"_s));

        // Collector B: A's new survey (handed over between them), one of its own, and A's new survey again under
        // another id.
        const Survey newB = survey(study.id, u"2024-03-03T11:00:00.000"_s, 3, 1, 4, u"largo"_s);
        // By the time B is read, newA is in the database through file A, so this twin repeats a
        // survey that was itself combined in.
        Survey twiceB = newA;
        twiceB.id = Ulid::generate();
        Collector b;
        b.projects = {study};
        b.surveys = {newA, newB, twiceB};
        b.groups = {{newA.id, {{u"Sexo"_s, u"M"_s}, {u"Año"_s, u"2"_s}}}};
        const QString fileB = b.write(path(u"aula_b.db"_s));

        const qint64 backupsBefore = Backups::list().size();
        const DatabaseCombine::Preview seenA = preview(fileA);
        QCOMPARE(surveyCount(), 2); // the preview changes nothing
        // newA is added, mine1 is known, twiceA is a double and the changed survey is the
        // conflict.
        QCOMPARE(counts(seenA.summary, study.id), (QList<qint64> {1, 1, 1, 1}));
        QCOMPARE(counts(seenA.summary, other.id), (QList<qint64> {2, 0, 0, 0}));
        QVERIFY(rowOf(seenA.summary, other.id)->isNew);
        // The summary keeps the name used here, and the file's other name is reported as a
        // differing wording instead of replacing it.
        QCOMPARE(rowOf(seenA.summary, study.id)->name, u"Estudio"_s);
        QCOMPARE(rowOf(seenA.summary, study.id)->differingWordings,
                 QStringList {u"Nombre del Proyecto: «Estudio» aquí, «Estudio (aula A)» en el archivo"_s});
        QCOMPARE(rowOf(seenA.summary, study.id)->conflictIds, QStringList {changed.id});

        // Doubles are left out, as the preview assumes, so its message must foretell this one word
        // for word: 1 survey for the study and 2 for the other project make 3.
        const CombineSummary doneA = DatabaseCombine::combine(seenA.source, db.databasePath(), false);
        QCOMPARE(doneA.outcomeMessage(), seenA.summary.outcomeMessage());
        QCOMPARE(doneA.outcomeMessage(), u"Se añadieron 3 encuestas a 2 proyectos; 1 ya estaba; 1 posible duplicada "
                                         "omitida; 1 en conflicto (se conservó la de este equipo)"_s);
        // The backup holds the database as it was.
        QCOMPARE(Backups::list().size(), backupsBefore + 1);
        // 2 is the count from before the combine; a backup made afterwards would hold 5.
        QCOMPARE(Backups::list().first().surveys, 2);

        // Nothing here changed: the project's name and the conflicting survey are ours.
        QCOMPARE(db.getProjects().first().name, u"Estudio"_s);
        // The whole record is compared: the third code must still be the 3 stored here and not the
        // 1 from the file.
        QCOMPARE(db.getSurveyById(mine2.id), mine2);
        QCOMPARE(surveyIds(study.id), sorted({mine1.id, mine2.id, newA.id}));
        // The order counts in this comparison: the field the project already had stays first and
        // the one the file brought follows.
        QCOMPARE(db.getGroupFields(study.id), (QStringList {u"Sexo"_s, u"Año"_s}));
        QCOMPARE(db.getSurveyGroups(newA.id, study.id), (GroupValues {{u"Sexo"_s, u"M"_s}, {u"Año"_s, u"2"_s}}));
        // The new project came whole, with its group fields and its sheet's columns.
        QCOMPARE(surveyIds(other.id), sorted({otherA1.id, otherA2.id}));
        QCOMPARE(db.getGroupFields(other.id), QStringList {u"Grupo"_s});
        QCOMPARE(db.getSurveyGroups(otherA1.id, other.id), (GroupValues {{u"Grupo"_s, u"B"_s}}));
        const std::optional<GroupStore::SheetRecord> sheet = GroupStore::readSheet(db.database(), other.id);
        // QVERIFY leaves the function when there is no record, which is why the lines below may
        // dereference it.
        QVERIFY(sheet);
        QCOMPARE(sheet->headings, (QStringList {u"Marca temporal"_s, u"Grupo"_s}));
        QCOMPARE(sheet->columnMap, u"{\"elegida\":true}"_s);

        const CombineSummary doneB = combine(fileB);
        // newB is added, newA is known since file A brought it, and twiceB is the double.
        QCOMPARE(counts(doneB, study.id), (QList<qint64> {1, 1, 1, 0}));
        QCOMPARE(surveyIds(study.id), sorted({mine1.id, mine2.id, newA.id, newB.id}));

        // The same files again add nothing.
        for (const QString &file : {fileA, fileB}) {
            const qint64 before = surveyCount();
            // Surveys added in the first round are now matched by id. The doubles were not stored,
            // so they are found as doubles once more and left out again.
            const CombineSummary again = combine(file);
            QCOMPARE(again.added(), 0);
            QVERIFY(again.addsNothing());
            QCOMPARE(surveyCount(), before);
        }
        // mine1, newA and the two surveys of the other project make the 4 known ones; twiceA and
        // the changed survey are counted as they were the first time.
        QCOMPARE(combine(fileA).outcomeMessage(),
                 u"No se añadió ninguna encuesta; 4 ya estaban; 1 posible duplicada omitida; 1 en conflicto (se "
                 "conservó la de este equipo)"_s);
        QCOMPARE(db.getProjects().size(), 2);
        QCOMPARE(db.getGroupFields(study.id), (QStringList {u"Sexo"_s, u"Año"_s}));
    }

    void doublesJoinOnlyWhenTicked_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("left out") << false;
        QTest::newRow("ticked in") << true;
    }

    // Two of the file's four surveys repeat the stored one and two are responses of their own; the
    // flag decides what happens to the first pair.
    void doublesJoinOnlyWhenTicked()
    {
        QFETCH(bool, ticked);
        const Project study = sampleProject(u"Estudio"_s);
        db.insertProject(study);
        const Survey mine = survey(study.id, u"2024-03-01T09:00:00.000"_s, 1, 1, 1, u"bien"_s);
        db.insertSurvey(mine);
        Survey twice = mine;
        twice.id = Ulid::generate();
        twice.origin = u"local"_s; // typed in there, imported here: still the same response
        // An absent open answer reads as an empty one; another open answer or another time is another response.
        Survey emptyOpen = twice;
        emptyOpen.id = Ulid::generate();
        emptyOpen.openAnswer2 = QString();
        Survey otherAnswer = twice;
        otherAnswer.id = Ulid::generate();
        otherAnswer.openAnswer1 = u"mal"_s;
        Survey otherTime = twice;
        otherTime.id = Ulid::generate();
        // One millisecond is enough to make it another response.
        otherTime.createdAt = at(u"2024-03-01T09:00:00.001"_s);
        Collector file;
        file.projects = {study};
        file.surveys = {twice, emptyOpen, otherAnswer, otherTime};
        const DatabaseCombine::Preview seen = preview(file.write(path(u"c.db"_s)));
        // otherAnswer and otherTime are the 2 added, twice and emptyOpen the 2 doubles.
        QCOMPARE(counts(seen.summary, study.id), (QList<qint64> {2, 0, 2, 0}));

        const CombineSummary done = DatabaseCombine::combine(seen.source, db.databasePath(), ticked);
        // The preview counts the doubles apart from the added ones. Ticked, 2 + 2 = 4 are added
        // and 5 are stored together with mine; left out, 2 are added and 3 are stored.
        QCOMPARE(done.added(), seen.summary.added() + (ticked ? 2 : 0));
        QCOMPARE(surveyCount(), 1 + done.added());
        QCOMPARE(surveyIds(study.id).contains(twice.id), ticked);
        QCOMPARE(done.outcomeMessage(), ticked ? u"Se añadieron 4 encuestas a 1 proyecto; 2 de ellas posibles duplicadas"_s
                                               : u"Se añadieron 2 encuestas a 1 proyecto; 2 posibles duplicadas omitidas"_s);
    }

    void refusedAsTheImportRefuses_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notOurs = u"El archivo elegido no es una base de datos de Tamsel"_s;
        QTest::newRow("missing") << u"missing"_s << u"El archivo elegido no existe"_s;
        QTest::newRow("garbage") << u"garbage"_s << notOurs;
        QTest::newRow("foreign SQLite file") << u"foreign"_s << notOurs;
        QTest::newRow("newer version") << u"newer"_s << u"El archivo elegido es de una versión más nueva de Tamsel"_s;
        QTest::newRow("trigger") << u"trigger"_s << u"El archivo elegido contiene elementos que Tamsel no crea"_s;
        QTest::newRow("damaged") << u"damaged"_s << u"La base de datos elegida está dañada"_s;
    }

    // Makes one unusable file per kind and expects the preview itself to refuse it, before a
    // combine could begin. One project and one survey are stored first, so that a change to the
    // database in use would show.
    void refusedAsTheImportRefuses()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const Project mine = sampleProject(u"Mío"_s);
        db.insertProject(mine);
        db.insertSurvey(sampleSurvey(mine.id));
        const QString file = path(u"elegido.db"_s);
        // The rows share one file name. Without this, the foreign row would try to create its
        // table in the garbage bytes of the row before it.
        QFile::remove(file);
        if (kind == u"garbage"_s) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(10000, 'g'));
        } else if (kind == u"foreign"_s) {
            SQLite::Database other(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            other.exec("CREATE TABLE recetas(nombre TEXT)");
        } else if (kind != u"missing"_s) {
            Collector collector;
            collector.projects = {sampleProject(u"Suyo"_s)};
            // 200 answers of 300 characters take at least 60000 bytes, well past the 32768 that
            // the damaged kind requires.
            for (int i = 0; i < 200; ++i) {
                Survey s = sampleSurvey(collector.projects.first().id);
                s.openAnswer1 = QString(300, u'n');
                collector.surveys << s;
            }
            collector.write(file);
            SQLite::Database other(file.toStdString(), SQLite::OPEN_READWRITE);
            if (kind == u"newer"_s) {
                other.exec("PRAGMA user_version = 3");
            } else if (kind == u"trigger"_s) {
                // Creating a trigger does not run it, so its mere presence has to bring the
                // refusal.
                other.exec("CREATE TRIGGER t AFTER INSERT ON surveys BEGIN UPDATE projects SET name = 'x'; END");
            }
        }
        if (kind == u"damaged"_s) {
            // Scribble over a page in the middle of the surveys.
            QFile f(file);
            // The connection used above was closed with its block, so SQLite has nothing left to
            // write over the damage.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() > 8 * 4096);
            // With pages of 4096 bytes this is the seventh, bytes 24576 to 28671. The header in
            // the first page stays whole, so the file still looks like a database of the right
            // version.
            f.seek(6 * 4096);
            f.write(QByteArray(4096, '\x5a'));
        }
        // An empty result means that the preview went through without a failure.
        const auto refused = failureOf([&] { preview(file); });
        QVERIFY2(refused, "an unusable file was read");
        QCOMPARE(refused->message(), message);
        QCOMPARE(db.getProjects(), QList<Project> {mine});
        QCOMPARE(surveyCount(), 1);
    }

    // Survey a is in the main file, b is committed in the -wal file and c is uncommitted. Reading
    // the main file alone would add 1, and taking uncommitted rows would add 3.
    void takesOnlyWhatAnotherProgramCommitted()
    {
        // A collector's file still open in WAL mode: its newest survey is in the -wal file, and a change not yet
        // committed sits there too.
        const Project study = sampleProject(u"Estudio"_s);
        Collector collector;
        collector.projects = {study};
        collector.surveys = {survey(study.id, u"2024-03-01T09:00:00.000"_s, 1, 1, 1, u"a"_s)};
        const QString file = collector.write(path(u"w.db"_s));
        // This connection has to stay open until the combine is done: closing the last one would
        // move the -wal content into the main file and delete the -wal file.
        SQLite::Database other(file.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("PRAGMA journal_mode=WAL");
        // Without automatic checkpoints the committed survey b stays in the -wal file.
        other.exec("PRAGMA wal_autocheckpoint=0");
        DatabaseHelper::insertSurveys(other, {survey(study.id, u"2024-03-01T09:10:00.000"_s, 1, 1, 2, u"b"_s)});
        other.exec("BEGIN");
        DatabaseHelper::insertSurveys(other, {survey(study.id, u"2024-03-01T09:20:00.000"_s, 1, 1, 3, u"c"_s)});
        QVERIFY(QFileInfo(file + u"-wal"_s).size() > 0);

        const CombineSummary done = combine(file);
        QCOMPARE(done.added(), 2);
        QCOMPARE(surveyIds(study.id).size(), 2);
        other.exec("ROLLBACK");
    }

    void olderFilesCombine_data()
    {
        QTest::addColumn<bool>("studyTables");
        QTest::addColumn<int>("version");
        QTest::newRow("without group tables") << false << 2;
        QTest::newRow("version 1, projects only") << false << 1;
    }

    // A file without the study's own tables must combine as one that simply has no group data, so
    // no group fields come of it.
    void olderFilesCombine()
    {
        QFETCH(bool, studyTables);
        QFETCH(int, version);
        const Project study = sampleProject(u"Antiguo"_s);
        Collector collector;
        collector.projects = {study};
        collector.surveys = {sampleSurvey(study.id)};
        const QString file = collector.write(path(u"viejo.db"_s), studyTables);
        // The file is cut down to what version 1 holds. The block also closes the connection
        // before the combine reads the file.
        if (version == 1) {
            SQLite::Database old(file.toStdString(), SQLite::OPEN_READWRITE);
            old.exec("DROP TABLE surveys");
            old.exec("PRAGMA user_version = 1");
        }
        const CombineSummary done = combine(file);
        QCOMPARE(db.getProjects().size(), 1);
        // A version 1 file brings its project alone: the project is stored, yet the count of added
        // surveys stays 0 and the message has to name the project separately.
        QCOMPARE(done.added(), version == 1 ? 0 : 1);
        QCOMPARE(surveyCount(), done.added());
        QCOMPARE(db.getGroupFields(study.id), QStringList {});
        QCOMPARE(done.outcomeMessage(), version == 1 ? u"No se añadió ninguna encuesta; se añadió 1 proyecto sin encuestas"_s
                                                     : u"Se añadió 1 encuesta a 1 proyecto"_s);
    }

    void cancelBeforeTheCommitStoresNothing()
    {
        const Project study = sampleProject(u"Estudio"_s);
        Collector collector;
        collector.projects = {study};
        for (int i = 0; i < 3000; ++i) {
            collector.surveys << sampleSurvey(study.id);
        }
        const DatabaseCombine::Preview seen = preview(collector.write(path(u"c.db"_s)));
        QCOMPARE(seen.summary.added(), 3000);
        // Cancelled at the last question, after every row was written into the transaction.
        qint64 lastAsked = 0;
        // The callback receives the number of rows done and answers whether to go on. With 3000
        // surveys it agrees up to 2999 and refuses at 3000.
        const auto cancelAtTheEnd = [&lastAsked](qint64 done) {
            lastAsked = done;
            return done < 3000;
        };
        bool cancelled = false;
        try {
            DatabaseCombine::combine(seen.source, db.databasePath(), false, cancelAtTheEnd);
        } catch (const ReportCancelled &) {
            cancelled = true;
        }
        QVERIFY(cancelled);
        QCOMPARE(lastAsked, 3000);
        QCOMPARE(surveyCount(), 0);
        // The project row belongs to the same transaction as the surveys, so the rollback takes it
        // away too.
        QVERIFY(db.getProjects().isEmpty());
        // And the same source, not cancelled, stores everything.
        QCOMPARE(DatabaseCombine::combine(seen.source, db.databasePath(), false).added(), 3000);
        QCOMPARE(surveyCount(), 3000);
    }

    void outcomeMessages_data()
    {
        // Per project "added/known/doubles/conflicts", separated by spaces.
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("doublesAdded");
        QTest::addColumn<QString>("message");
        // The sums run over the projects: 400 + 10 + 2 = 412 added and 30 + 7 = 37 known.
        QTest::newRow("the usual case")
            << u"400/30/5/1 10/7/0/0 2/0/0/0"_s << false
            << u"Se añadieron 412 encuestas a 3 proyectos; 37 ya estaban; 5 posibles duplicadas omitidas; 1 en "
               "conflicto (se conservó la de este equipo)"_s;
        // The second project gains nothing and is left out of the project count, hence "1
        // proyecto". Two conflicts switch the wording in brackets to the plural.
        QTest::newRow("one of each") << u"1/1/1/2 0/0/0/0"_s << false
                                     << u"Se añadió 1 encuesta a 1 proyecto; 1 ya estaba; 1 posible duplicada "
                                        "omitida; 2 en conflicto (se conservaron las de este equipo)"_s;
        // The 2 doubles are part of the 6 added, so the total stays 6 and not 8. The project with
        // 0 added is again not counted.
        QTest::newRow("doubles added") << u"6/0/2/0 0/3/0/0"_s << true
                                       << u"Se añadieron 6 encuestas a 1 proyecto; 3 ya estaban; 2 de ellas posibles "
                                          "duplicadas"_s;
        QTest::newRow("nothing new") << u"0/9/0/0"_s << false << u"No se añadió ninguna encuesta; 9 ya estaban"_s;
    }

    void outcomeMessages()
    {
        QFETCH(QString, rows);
        QFETCH(bool, doublesAdded);
        QFETCH(QString, message);
        CombineSummary summary;
        summary.doublesAdded = doublesAdded;
        // The message comes from these counts and the doublesAdded flag, so ids and names can stay
        // unset.
        for (const QString &counted : rows.split(u' ')) {
            const QStringList c = counted.split(u'/');
            CombineSummary::ProjectRow row;
            row.added = c[0].toLongLong();
            row.known = c[1].toLongLong();
            row.doubles = c[2].toLongLong();
            row.conflicts = c[3].toLongLong();
            summary.projects << row;
        }
        QCOMPARE(summary.outcomeMessage(), message);
    }
};

// The tests need an application object but no GUI. The moc output is included below because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabaseCombine)
#include "tst_database_combine.moc"
