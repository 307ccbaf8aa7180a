/*
 * Runs the project and survey providers against a scratch database built anew for each test
 * function. Rows are written either straight through DatabaseHelper or through a provider, so the
 * checks can tell the provider's held list from what is stored. QSignalSpy counts the changed
 * notifications, runSync waits for the reads that return rows with their distribution, and
 * failureOf captures a thrown failure so that its message can be compared. The last test replaces
 * the database file with garbage to see which calls fall back to empty results and which throw.
 */
#include "core/failure.h"
#include "core/isi_calculator.h"
#include "core/isi_distribution.h"
#include "core/ulid.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "storage/database_helper.h"
#include "support/failures.h"
#include "support/gui_harness.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "support/scratch_database.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

Survey surveyWithIsi(const QString &projectId, int isiTarget)
{
    // One combination per ISI.
    static const QHash<int, std::array<int, 3>> codes {
        {1, {1, 1, 1}}, {2, {1, 1, 2}}, {3, {1, 1, 3}}, {4, {2, 2, 4}}, {5, {3, 3, 5}}, {6, {1, 1, 4}}};
    // A target outside 1 to 6 has no entry, and value() then gives the codes 0, 0, 0 instead of
    // failing.
    const auto c = codes.value(isiTarget);
    return sampleSurvey(projectId, c[0], c[1], c[2]);
}

} // namespace

// The two state holders: list changes, notifications and failure messages.
class TestProviders : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_store;

private Q_SLOTS:
    // Qt Test calls this before each test function and cleanup() after it. The exact list sizes
    // below depend on starting with no rows left by an earlier test.
    void init()
    {
        m_store = std::make_unique<ScratchDatabase>();
        DatabaseHelper::instance().database();
    }

    void cleanup()
    {
        m_store.reset();
    }

    void projectOperationsAndNotifications()
    {
        const Project stored = sampleProject(u"Guardado"_s);
        DatabaseHelper::instance().insertProject(stored);
        ProjectProvider provider; // loads at once
        QCOMPARE(provider.projects().size(), 1);

        // The spy is attached after construction, so the load done by the constructor is not
        // counted.
        QSignalSpy spy(&provider, &ProjectProvider::changed);
        provider.loadProjects();
        // One notification is for emptying the filled list and one for the rebuilt list.
        QCOMPARE(spy.count(), 2);

        const Project added = sampleProject(u"Nuevo"_s);
        spy.clear();
        provider.addProject(added);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(provider.projects().last(), added);

        Project unknown = sampleProject(u"Fantasma"_s);
        spy.clear();
        provider.updateProject(unknown);
        // An update with an unknown id still notifies but adds nothing to the list. SurveyProvider
        // differs here: its update of a survey it does not hold stays silent.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(provider.projects().size(), 2);

        Project renamed = added;
        renamed.name = u"Renombrado"_s;
        provider.saveProject(renamed);
        QCOMPARE(provider.getProjectById(added.id)->name, u"Renombrado"_s);
        QVERIFY(!provider.getProjectById(u"nadie"_s).has_value());

        spy.clear();
        provider.deleteProject(stored.id);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(provider.projects().size(), 1);
        // Reloading shows that the deletion reached the database and not just the list. It also
        // shows that the unknown project was never stored, as only the renamed one comes back.
        provider.loadProjects();
        QCOMPARE(provider.projects().size(), 1);

        spy.clear();
        // This empties the held list only; the stored project returns with the next load.
        provider.clear();
        QCOMPARE(spy.count(), 1);
        QVERIFY(provider.projects().isEmpty());

        // A list emptied already is not emptied again: one rebuild for the load.
        spy.clear();
        provider.loadProjects();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(provider.projects().size(), 1);
    }

    void surveyOperationsAndNotifications()
    {
        const Project p = sampleProject(u"P"_s);
        const Project other = sampleProject(u"Otro"_s);
        DatabaseHelper::instance().insertProject(p);
        DatabaseHelper::instance().insertProject(other);
        SurveyProvider provider;
        QSignalSpy spy(&provider, &SurveyProvider::changed);

        const Survey a = surveyWithIsi(p.id, 1);
        provider.addSurvey(a);
        // This survey belongs to the other project, so its ISI of 5 must stay out of the counts
        // read for p below.
        provider.addSurvey(surveyWithIsi(other.id, 5));
        QCOMPARE(spy.count(), 2);

        spy.clear();
        Survey outside = surveyWithIsi(p.id, 2);
        DatabaseHelper::instance().insertSurvey(outside);
        // Goes from codes 1, 1, 2 to 1, 1, 3, the combination that surveyWithIsi uses for ISI 3.
        outside = outside.copyWith(3, std::nullopt, std::nullopt, 1, 1, 3);
        provider.updateSurvey(outside); // not in the held list: written, no notification
        QCOMPARE(spy.count(), 0);
        QCOMPARE(provider.getSurveyById(outside.id).isi, 3);

        // The list's read, on a worker: the project's surveys only, with their counts, and nothing held for it.
        const std::optional<SurveyRows> rows = runSync(provider.readSurveyRows(p.id, [] { return false; }));
        QVERIFY(rows.has_value());
        QCOMPARE(rows->rows.size(), size_t(2));
        QCOMPARE(rows->distribution.total, 2);
        QCOMPARE(rows->distribution.count(1), 1);
        QCOMPARE(rows->distribution.count(3), 1);
        QCOMPARE(provider.surveys().size(), 2); // what addSurvey appended, of both projects
        // Both sizes are 2 but the sets differ: the query finds a and outside, while the held list
        // has a and the other project's survey.
        QCOMPARE(provider.getSurveysByProject(p.id).size(), 2);
        QCOMPARE(provider.surveys().size(), 2);
        QCOMPARE(provider.surveys().first().projectId, p.id);
        // A read that a newer one superseded gives nothing.
        QVERIFY(!runSync(provider.readSurveyRows(p.id, [] { return true; })).has_value());

        spy.clear();
        provider.deleteSurvey(a.id);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(provider.surveys().size(), 1);

        // getSurveyById throws for an id that is not stored, whereas getProjectById returns an
        // empty optional.
        const auto missing = failureOf([&] { provider.getSurveyById(a.id); });
        QVERIFY2(missing, "a deleted survey was loaded");
        QCOMPARE(missing->message(), u"No se pudo cargar la encuesta"_s);
    }

    void listRowsKeepIdsAndOrderByTime()
    {
        const Project p = sampleProject(u"Filas"_s);
        DatabaseHelper::instance().insertProject(p);
        // Ids of other programs: longer than a ULID, or not ASCII, are kept whole beside the rows.
        Survey late = surveyWithIsi(p.id, 6);
        late.id = u"encuesta-con-un-identificador-bastante-largo"_s;
        late.createdAt = DateTime(QDate(2024, 5, 3), 0);
        late.origin = u"csv"_s;
        Survey early = surveyWithIsi(p.id, 2);
        early.id = u"año"_s;
        early.createdAt = DateTime(QDate(2024, 5, 1), 0);
        Survey middle = surveyWithIsi(p.id, 4);
        // Noon in microseconds, 43,200,000,000, which overflows a 32-bit int, hence the LL. It
        // falls on the same date as early, so the order depends on the time of day too.
        middle.createdAt = DateTime(QDate(2024, 5, 1), 12 * 3600LL * 1000000, true);
        // Inserted out of time order, so rows returned in insertion order would fail the check on
        // ids.
        for (const Survey &s : {late, early, middle}) {
            DatabaseHelper::instance().insertSurvey(s);
        }
        SurveyProvider provider;
        const std::optional<SurveyRows> read = runSync(provider.readSurveyRows(p.id, [] { return false; }));
        QVERIFY(read.has_value());
        QStringList ids;
        QList<bool> local;
        for (const SurveyRow &row : read->rows) {
            // The id is asked of the whole result, not of the row, because long or non-ASCII ids
            // are kept outside the rows.
            ids << read->id(row);
            local << row.local;
        }
        QCOMPARE(ids, (QStringList {early.id, middle.id, late.id}));
        // The false entry is late, the survey whose origin was set to csv.
        QCOMPARE(local, (QList<bool> {true, true, false}));
        QCOMPARE(read->rows.back().isi, 6);
        QCOMPARE(read->distribution.contradictory(), 1);
        QVERIFY(read->distribution.hasInterval);
        // The index that comes with the rows must equal the one computed from the full surveys in
        // memory, whatever their order.
        QCOMPARE(read->distribution.isg, computeIsiDistribution({late, early, middle}).isg);
    }

    void groupIndexFromStoredSurveys()
    {
        const Project p = sampleProject(u"ISG"_s);
        DatabaseHelper::instance().insertProject(p);
        SurveyProvider provider;
        // A project without surveys gives 0.0, so the division by the total needs an empty case.
        QCOMPARE(provider.getISG(p.id), 0.0);
        for (int isi : {5, 5, 1}) {
            provider.addSurvey(surveyWithIsi(p.id, isi));
        }
        // One survey of ISI 1 counts for, two of ISI 5 count against, over three in total: (1 - 2)
        // / 3, about -0.33.
        QCOMPARE(provider.getISG(p.id), (1.0 - 2.0) / 3.0);
        QCOMPARE(provider.getISG(u"nadie"_s), 0.0);
    }

    void addSurveyFailureNamesTheCause()
    {
        SurveyProvider provider;
        const auto refused = failureOf([&] { provider.addSurvey(surveyWithIsi(u"sin-proyecto"_s, 1)); });
        QVERIFY2(refused, "a survey of no project was stored");
        // Only the start is compared, since the rest of the message is the detail that follows the
        // insert error.
        QVERIFY2(refused->message().startsWith(u"Error al guardar la encuesta: Exception: Error insertando encuesta: "_s),
                 qPrintable(refused->message()));
        // A refused insert must leave the held list without the survey.
        QVERIFY(provider.surveys().isEmpty());
    }

    void garbageFileGivesEmptyListsAndHolderMessages()
    {
        const Project p = sampleProject(u"P"_s);
        DatabaseHelper::instance().insertProject(p);
        SurveyProvider surveys;
        surveys.addSurvey(surveyWithIsi(p.id, 1));
        ProjectProvider projects;

        const QString path = DatabaseHelper::instance().databasePath();
        // The connection is closed before the file is overwritten, so the calls below have to open
        // the garbage.
        DatabaseHelper::instance().close();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
        // Closing flushes QFile's buffer, so the bytes are in the file before the providers read
        // it.
        file.close();

        QVERIFY(surveys.getSurveysByProject(p.id).isEmpty());
        QCOMPARE(surveys.surveys().size(), 1); // left as it was
        const std::optional<SurveyRows> rows = runSync(surveys.readSurveyRows(p.id, [] { return false; }));
        // A failed read gives an empty result that is still present; only a superseded read gives
        // no value.
        QVERIFY(rows.has_value() && rows->rows.empty() && rows->distribution.total == 0);
        // The held survey of ISI 1 alone would give 1.0, so 0.0 shows that the index is not taken
        // from the held list.
        QCOMPARE(surveys.getISG(p.id), 0.0);
        const auto notLoaded = failureOf([&] { projects.loadProjects(); });
        QVERIFY2(notLoaded, "garbage was loaded");
        // textForm() puts "Exception: " before the text, while message() below is compared without
        // it.
        QCOMPARE(notLoaded->textForm(), u"Exception: No se pudieron cargar los proyectos"_s);
        const auto notAdded = failureOf([&] { projects.addProject(sampleProject(u"X"_s)); });
        QVERIFY2(notAdded, "a project was stored in garbage");
        QCOMPARE(notAdded->message(), u"Error al crear el proyecto"_s);
    }
};

// Provides a main() with a QCoreApplication, so the tests have an event loop but need no display.
QTEST_GUILESS_MAIN(TestProviders)
#include "tst_providers.moc"
