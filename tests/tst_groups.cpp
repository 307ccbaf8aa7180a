/*
 * Follows group data from the cells of a sheet into the database and on to the figures computed
 * per group. init() gives each test a scratch database holding one project; an import or a direct
 * insert fills it, and stored() and groupOf() read back what was kept. The statistics tests skip
 * the database and build rows in memory, then compare the results with formulas worked out again
 * here. Tests that need another project replace m_project, because the helpers read whichever
 * project it holds.
 */
#include "core/breakdown.h"
#include "core/failure.h"
#include "core/group_values.h"
#include "services/database_transfer.h"
#include "services/google_sheets_service.h"
#include "services/group_breakdown.h"
#include "services/sheet_columns.h"
#include "storage/database_helper.h"
#include "storage/group_store.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "support/scratch_database.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A real questionnaire's sheet: the three closed questions among four other items and three group columns, the
// headings written as a form writes them (case, accents and the closing sign differ from the project's wording).
const QString kInterleaved =
    u"Marca temporal,Edad,¿ES FACTIBLE EL CURSO?,Le gusta leer,Sexo,¿Es viable el curso?,Horas de estudio,"
    u"Año,¿Qué calidad tiene el curso?,Usa biblioteca,Grupo,¿Qué valora?,¿Qué mejoraría?\r\n"
    u"05/03/2024 09:05:07,19,Sí,Mucho,F,No sé,10,1ro,Muy buena,Sí,A,Las prácticas,Nada\r\n"
    u"05/03/2024 09:10:00,20,No,Poco,M,No,2,2do,No tiene ninguna calidad,No,B,Nada,Todo\r\n"
    u"05/03/2024 09:20:00,21,Sí,Poco, ,Sí,4,1ro,Muy buena,No,A,El profesor,\r\n"_s;

// The import looks for these five wordings among a sheet's headings. In kInterleaved they stand,
// counted from 0, in columns 2, 5, 8, 11 and 12, so reading by fixed position would take the wrong
// cells.
Project questionnaire()
{
    Project p = sampleProject(u"Curso"_s);
    p.factibilityQuestion = u"¿Es factible el curso?"_s;
    p.viabilityQuestion = u"¿Es viable el curso?"_s;
    p.qualityQuestion = u"¿Qué calidad tiene el curso?"_s;
    p.openQuestion1 = u"¿Qué valora?"_s;
    p.openQuestion2 = u"¿Qué mejoraría?"_s;
    return p;
}

// The upper tail of the chi-square distribution for an even number of degrees of freedom, in closed form.
double chiSquareUpperTail(double x, int degreesOfFreedom)
{
    // Sums (x/2)^i / i! for i below half the degrees of freedom, each term made from the one
    // before. With 2 degrees the loop does not run and the result is exp(-x/2). An odd number
    // would be halved downwards and give a wrong tail.
    double term = 1.0;
    double sum = 1.0;
    for (int i = 1; i < degreesOfFreedom / 2; ++i) {
        term *= x / 2.0 / i;
        sum += term;
    }
    return std::exp(-x / 2.0) * sum;
}

// The two-sided p of Student's t by Simpson's rule on its density (no library in common with the program).
double studentTwoSided(double t, double nu)
{
    // The density without its constant factor; norm supplies that factor at the end, so it is
    // computed once and not at every step.
    const auto density = [nu](double x) { return std::pow(1.0 + x * x / nu, -(nu + 1.0) / 2.0); };
    const double norm = std::tgamma((nu + 1.0) / 2.0) / (std::sqrt(nu * M_PI) * std::tgamma(nu / 2.0));
    // Simpson's rule needs an even number of steps.
    const int steps = 20000;
    const double h = std::abs(t) / steps;
    // The two ends count once, odd inner points four times and even ones twice.
    double area = density(0) + density(std::abs(t));
    for (int i = 1; i < steps; ++i) {
        area += density(i * h) * (i % 2 == 1 ? 4.0 : 2.0);
    }
    // area * h / 3 with norm is the probability between 0 and |t|. Doubled by symmetry it covers
    // the middle, and the rest of 1 is both tails. For t = 0 the middle is empty and p is 1.
    return 1.0 - 2.0 * norm * area * h / 3.0;
}

} // namespace

// Group data from the sheets of a real questionnaire, kept with each survey, and results broken down by it.
class TestGroups : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_store;
    // The project that stored() and importFailure() work on. A test that assigns another one
    // redirects them too.
    Project m_project;

    DatabaseHelper &db() { return DatabaseHelper::instance(); }

    // Sorted by creation time so that an index stands for a known row whatever order the query
    // returns. Rows of equal time would have no fixed order, so the sheets here give each row its
    // own time.
    QList<Survey> stored()
    {
        QList<Survey> surveys = db().getSurveysByProject(m_project.id);
        std::sort(surveys.begin(), surveys.end(),
                  [](const Survey &a, const Survey &b) { return a.createdAt < b.createdAt; });
        return surveys;
    }

    // A field the survey has no value for gives "<ninguno>", which keeps it apart from a stored
    // "(sin dato)". The pointer from find() is used only while values is still alive.
    QString groupOf(const Survey &survey, const QString &field)
    {
        const GroupValues values = db().getSurveyGroups(survey.id, survey.projectId);
        const QString *value = GroupData::find(values, field);
        return value != nullptr ? *value : u"<ninguno>"_s;
    }

    // Writes into the scratch platform's folder and returns the full path; the file is closed when
    // the function returns. A failed write ends the whole run, since QVERIFY cannot be used in a
    // function that returns a value.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(m_store->platform.root()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write the test file");
        }
        return path;
    }

    // Returns the refusal's message, or an empty string if the import went through. Exceptions of
    // other types pass on and fail the test.
    QString importFailure(const QString &sheet)
    {
        try {
            GoogleSheetsService::storeSheet(sheet.toUtf8(), m_project.id);
        } catch (const Failure &failure) {
            return failure.message();
        }
        return {};
    }

private Q_SLOTS:
    void init()
    {
        // The store has to exist before the first use of db(), so that the project goes into the
        // scratch database.
        m_store = std::make_unique<ScratchDatabase>();
        m_project = questionnaire();
        db().insertProject(m_project);
    }

    void cleanup() { m_store.reset(); }

    void sheetReadByItsHeadings()
    {
        GoogleSheetsService::storeSheet(kInterleaved.toUtf8(), m_project.id);
        const QList<Survey> surveys = stored();
        QCOMPARE(surveys.size(), 3);
        // The sheet writes the day first: 05/03/2024 is the fifth of March.
        QCOMPARE(surveys[0].createdAt.toIsoString(), u"2024-03-05T09:05:07.000"_s);
        // The answer texts become numbers: "Sí", "No sé", "Muy buena" give 1, 2, 1, and "No",
        // "No", "No tiene ninguna calidad" give 3, 3, 5.
        QCOMPARE((QList<int> {surveys[0].question1, surveys[0].question2, surveys[0].question3}), (QList<int> {1, 2, 1}));
        QCOMPARE((QList<int> {surveys[1].question1, surveys[1].question2, surveys[1].question3}), (QList<int> {3, 3, 5}));
        QCOMPARE(surveys[0].openAnswer1, u"Las prácticas"_s);
        QCOMPARE(surveys[1].openAnswer2, u"Todo"_s);
        // An empty open answer stays empty; the "(sin dato)" text is for group columns only.
        QCOMPARE(surveys[2].openAnswer2, QString());
        // Every other column is kept, in the sheet's order, an empty (blank) cell as "(sin dato)".
        QCOMPARE(db().getGroupFields(m_project.id), (QStringList {u"Edad"_s, u"Le gusta leer"_s, u"Sexo"_s,
                                                                  u"Horas de estudio"_s, u"Año"_s,
                                                                  u"Usa biblioteca"_s, u"Grupo"_s}));
        QCOMPARE(groupOf(surveys[0], u"Sexo"_s), u"F"_s);
        QCOMPARE(groupOf(surveys[1], u"Año"_s), u"2do"_s);
        QCOMPARE(groupOf(surveys[1], u"Grupo"_s), u"B"_s);
        // This cell holds a single space, which counts as no value.
        QCOMPARE(groupOf(surveys[2], u"Sexo"_s), u"(sin dato)"_s);
        QCOMPARE(groupOf(surveys[2], u"Edad"_s), u"21"_s);

        // The headings are kept for the column dialog, each with a sample value.
        const std::optional<GroupStore::SheetRecord> sheet = GroupStore::readSheet(db().database(), m_project.id);
        QVERIFY(sheet);
        // All 13 headings are kept, those of the time and the questions included, because the
        // dialog lets the user assign any of them.
        QCOMPARE(sheet->headings.size(), 13);
        // Samples are found by column number: 4 is Sexo, and F comes from the first row.
        QCOMPARE(sheet->samples.value(4), u"F"_s);

        // A re-import adds nothing and changes no stored value.
        GoogleSheetsService::storeSheet((kInterleaved + u"06/03/2024 10:00:00,30,No,x,M,No,1,3ro,Muy buena,Sí,C,a,b\r\n"_s)
                                            .toUtf8(),
                                        m_project.id);
        const QList<Survey> again = stored();
        QCOMPARE(again.size(), 4);
        QCOMPARE(groupOf(again[0], u"Sexo"_s), u"F"_s);
        QCOMPARE(groupOf(again[3], u"Año"_s), u"3ro"_s);
    }

    void savedChoiceFollowsMovedColumns()
    {
        // Headings that name no question: the fixed positions would read the wrong cells.
        const QString first = u"Fecha,Sexo,P1,P2,P3,Abierta A,Abierta B,Comentario\r\n"
                              u"05/03/2024 09:05:07,F,Sí,Sí,Muy buena,a1,b1,c1\r\n"_s;
        // The choice names columns by heading and not by number, which is what lets it survive a
        // rearranged sheet.
        ColumnChoice choice;
        choice.timestamp = u"Fecha"_s;
        choice.answers = {u"P1"_s, u"P2"_s, u"P3"_s, u"Abierta A"_s, u"Abierta B"_s};
        choice.groups = {u"Sexo"_s};
        // Must be written before the import, which takes the project's saved choice from the
        // database.
        GroupStore::writeColumnMap(db().database(), m_project.id, choice.toJson());
        GoogleSheetsService::storeSheet(first.toUtf8(), m_project.id);
        // The form was edited: the columns moved and one was added.
        const QString moved = u"P3,Nueva,P1,Abierta B,Sexo,Fecha,P2,Abierta A\r\n"
                              u"No es tan buena,z,No,b2,M,06/03/2024 10:00:00,No sé,a2\r\n"_s;
        GoogleSheetsService::storeSheet(moved.toUtf8(), m_project.id);
        const QList<Survey> surveys = stored();
        QCOMPARE(surveys.size(), 2);
        // The cells are found by name in the new order: P1 is "No" (3), P2 is "No sé" (2) and P3
        // is "No es tan buena" (2).
        QCOMPARE((QList<int> {surveys[1].question1, surveys[1].question2, surveys[1].question3}), (QList<int> {3, 2, 2}));
        QCOMPARE(surveys[1].openAnswer1, u"a2"_s);
        QCOMPARE(surveys[1].openAnswer2, u"b2"_s);
        // The new column Nueva was not chosen, so it is not stored. Comentario in the first sheet
        // was left out for the same reason.
        QCOMPARE(db().getSurveyGroups(surveys[1].id, m_project.id), (GroupValues {{u"Sexo"_s, u"M"_s}}));
        // Only the chosen columns are group data.
        QCOMPARE(db().getGroupFields(m_project.id), QStringList {u"Sexo"_s});
    }

    void choiceRefusals_data()
    {
        QTest::addColumn<QString>("headings");
        QTest::addColumn<QString>("message");
        // The first sheet lacks P3. The second has all the columns, but P1 stands there twice and
        // the import will not pick one of them.
        QTest::newRow("missing column") << u"Fecha,P1,P2,Sexo"_s << u"La hoja no tiene la columna «P3»"_s;
        QTest::newRow("heading twice") << u"Fecha,P1,P2,P3,P1"_s << u"La columna «P1» aparece más de una vez en la hoja"_s;
    }

    void choiceRefusals()
    {
        QFETCH(QString, headings);
        QFETCH(QString, message);
        ColumnChoice choice;
        choice.timestamp = u"Fecha"_s;
        // The two open answers have no column here, and neither expected message complains about
        // them.
        choice.answers = {u"P1"_s, u"P2"_s, u"P3"_s, QString(), QString()};
        GroupStore::writeColumnMap(db().database(), m_project.id, choice.toJson());
        QCOMPARE(importFailure(headings + u"\r\n05/03/2024 09:05:07,Sí,Sí,Muy buena,x\r\n"_s), message);
        // The refusal comes before any row is stored, so there is no half import to undo.
        QCOMPARE(stored().size(), 0);

        // A map that gives two answers one column is refused before it is kept.
        choice.answers = {u"P1"_s, u"P1"_s, u"P3"_s, QString(), QString()};
        try {
            // Here the choice is checked directly against a list of headings, without a sheet or a
            // database. The next line is reached only if the check did not throw.
            SheetColumns::check(choice, {u"Fecha"_s, u"P1"_s, u"P2"_s, u"P3"_s});
            QFAIL("a column given two answers was accepted");
        } catch (const Failure &failure) {
            QCOMPARE(failure.message(), u"La columna «P1» está elegida para dos datos a la vez"_s);
        }
    }

    void sheetOfTodayImportsAsBefore()
    {
        // Headings that are not the wordings: cells 0 to 5 as always, and a seventh column kept as group data.
        const QString sheet = u"Marca temporal,Pregunta 1,Pregunta 2,Pregunta 3,Valioso,Sugerencias,Turno\r\n"
                              u"05/03/2024 09:05:07,Sí,No sé,Muy buena,007,s,Mañana\r\n"
                              u"05/03/2024 09:06:00,No,No,Muy buena,v\r\n"_s;
        GoogleSheetsService::storeSheet(sheet.toUtf8(), m_project.id);
        const QList<Survey> surveys = stored();
        QCOMPARE(surveys.size(), 2);
        QCOMPARE(surveys[0].openAnswer1, u"007"_s); // the respondent's own text
        // The second row ends after five cells. Its missing sixth cell reads as an empty answer
        // and its missing seventh as "(sin dato)".
        QCOMPARE(surveys[1].openAnswer2, QString());
        QCOMPARE(groupOf(surveys[0], u"Turno"_s), u"Mañana"_s);
        QCOMPARE(groupOf(surveys[1], u"Turno"_s), u"(sin dato)"_s);
        // A sheet of five columns has no group data at all.
        m_project = sampleProject(u"Otro"_s);
        db().insertProject(m_project);
        // The sixth cell, the second open answer, is missing from the headings as well, and the
        // sheet is still accepted.
        GoogleSheetsService::storeSheet(u"t,a,b,c,d\r\n05/03/2024 09:05:07,Sí,Sí,Muy buena,x\r\n"_s.toUtf8(),
                                        m_project.id);
        // A project without extra columns gets an empty field list, not a list of "(sin dato)"
        // entries.
        QCOMPARE(db().getGroupFields(m_project.id), QStringList());
        QCOMPARE(db().getSurveyGroups(stored().first().id, m_project.id), GroupValues());
    }

    void windows1252SemicolonFile()
    {
        QString text = kInterleaved;
        // No cell of the sample contains a comma, so each one replaced is a separator. The added
        // "Mañana" gives a group value with a letter outside ASCII.
        text.replace(u',', u';').replace(u"Mucho"_s, u"Mañana"_s);
        QByteArray bytes;
        // Each character becomes one byte with the same code, ñ (U+00F1) becoming F1. That equals
        // Windows-1252 for the letters and signs used here, and the check stops any character that
        // does not fit in a byte.
        for (const QChar c : text) {
            QVERIFY(c.unicode() < 0x100);
            bytes += char(c.unicode());
        }
        const ImportSummary summary =
            runSync(GoogleSheetsService::importSurveysFromFile(writeFile(u"respuestas.csv"_s, bytes), m_project.id));
        QCOMPARE(summary.added, 3);
        const QList<Survey> surveys = stored();
        // "No sé" gives 2 only if its é was decoded properly, so this checks the encoding as well
        // as the separator.
        QCOMPARE(surveys[0].question2, 2);
        QCOMPARE(groupOf(surveys[0], u"Le gusta leer"_s), u"Mañana"_s);
        QCOMPARE(groupOf(surveys[0], u"Año"_s), u"1ro"_s);
    }

    void typedSurveyKeepsItsGroups()
    {
        Survey survey = sampleSurvey(m_project.id);
        db().insertSurvey(survey, {{u"Sexo"_s, u"F"_s}, {u"Año"_s, u"2do"_s}});
        // The field list fills from the inserted survey itself, in the order of its values, with
        // no sheet involved.
        QCOMPARE(db().getGroupFields(m_project.id), (QStringList {u"Sexo"_s, u"Año"_s}));
        QCOMPARE(groupOf(survey, u"Año"_s), u"2do"_s);
        survey.question3 = 2;
        // The index is stored with the survey and not derived on reading, so a changed answer
        // needs it worked out again before the update.
        survey.isi = calculateISI(survey.question1, survey.question2, survey.question3);
        // Quotes, a backslash and ñ must come back unchanged, since the values are kept as encoded
        // text.
        db().updateSurvey(survey, {{u"Sexo"_s, u"M \"quoted\" \\ ñ"_s}, {u"Año"_s, u"2do"_s}});
        QCOMPARE(groupOf(survey, u"Sexo"_s), u"M \"quoted\" \\ ñ"_s);
        // Deleting the survey takes its group data with it.
        db().deleteSurvey(survey.id);
        // Counts the table directly: rows left behind by the deleted survey would be seen here
        // whichever survey they name.
        SQLite::Statement left(db().database(), "SELECT count(*) FROM survey_groups");
        QVERIFY(left.executeStep());
        QCOMPARE(left.getColumn(0).getInt(), 0);
    }

    void groupDataTravelsWithTheDatabaseFile()
    {
        GoogleSheetsService::storeSheet(kInterleaved.toUtf8(), m_project.id);
        const QByteArray snapshot = runSync(DatabaseTransfer::exportSnapshot());
        // The snapshot arrives as bytes and is written out because the import takes a path.
        const QString copy = writeFile(u"copia.db"_s, snapshot);
        // Another database in use, then the copy imported over it.
        db().deleteProject(m_project.id);
        QCOMPARE(stored().size(), 0);
        DatabaseTransfer::importDatabase(copy);
        const QList<Survey> surveys = stored();
        QCOMPARE(surveys.size(), 3);
        QCOMPARE(groupOf(surveys[1], u"Sexo"_s), u"M"_s);
        // Seven fields are the 13 headings less the time and the five questions. They are back
        // although the project was deleted in between, so the field list travels in the file too.
        QCOMPARE(db().getGroupFields(m_project.id).size(), 7);
    }

    void fileWithoutTheNewTables()
    {
        // A file as earlier versions wrote it: only projects and surveys.
        const QString path = QDir(m_store->platform.root()).filePath(u"antigua.db"_s);
        {
            SQLite::Database file(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            // The schema of version 2 is created and the same number is then written to
            // user_version, so the file's tables and its stated version agree.
            DatabaseHelper::createSchema(file, 2);
            file.exec("PRAGMA user_version = 2");
            file.exec("INSERT INTO projects(id, createdAt, name, factibilityQuestion, viabilityQuestion, "
                      "qualityQuestion, openQuestion1, openQuestion2) VALUES ('p', '2024-01-01T00:00:00.000', "
                      "'Viejo', 'f', 'v', 'q', 'a', 'b')");
        }
        // Throws when it refuses a file, so merely returning is the pass: lacking the newer tables
        // is no reason for refusal.
        DatabaseTransfer::checkTamselDatabase(path);
        DatabaseTransfer::importDatabase(path);
        // Opened, it gets the tables, and imports with group data.
        m_project = db().getProjects().first();
        QCOMPARE(m_project.name, u"Viejo"_s);
        QVERIFY(GroupStore::hasTables(db().database()));
        GoogleSheetsService::storeSheet(u"t,a,b,c,d,e,Sexo\r\n05/03/2024 09:05:07,Sí,Sí,Muy buena,x,y,F\r\n"_s.toUtf8(),
                                        m_project.id);
        QCOMPARE(groupOf(stored().first(), u"Sexo"_s), u"F"_s);

        // A table of ours in another shape is not ours.
        const QString odd = QDir(m_store->platform.root()).filePath(u"rara.db"_s);
        {
            SQLite::Database file(odd.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            DatabaseHelper::createSchema(file, 2);
            file.exec("PRAGMA user_version = 2");
            // The table has the right name but not the right columns, so a check that looked at
            // names alone would let the file through.
            file.exec("CREATE TABLE survey_groups(surveyId TEXT, other TEXT)");
        }
        try {
            DatabaseTransfer::checkTamselDatabase(odd);
            QFAIL("a file with a foreign survey_groups table was accepted");
        } catch (const Failure &failure) {
            QCOMPARE(failure.message(), u"El archivo elegido no es una base de datos de Tamsel"_s);
        }
    }

    void breakdownFigures()
    {
        // Girls: ISI 1 ×6, 2 ×2, 4 ×2 (10); boys: ISI 1 ×2, 2 ×3, 4 ×5, 5 ×0 (10); no datum: one ISI 1.
        std::vector<GroupStore::GroupRow> rows;
        // Appends the given number of equal answers. The row count serves as id and time, which
        // makes both unique, and an empty sex leaves the row without any group data.
        const auto add = [&rows](const QString &sex, int isi, int times) {
            for (int i = 0; i < times; ++i) {
                GroupStore::GroupRow row;
                row.isi = isi;
                row.timeKey = 1000 + qint64(rows.size());
                row.surveyId = std::to_string(rows.size());
                row.encoded = sex.isEmpty() ? std::string() : GroupData::encode({{u"Sexo"_s, sex}});
                rows.push_back(row);
            }
        };
        add(u"F"_s, 1, 6);
        add(u"F"_s, 2, 2);
        add(u"F"_s, 4, 2);
        add(u"M"_s, 1, 2);
        add(u"M"_s, 2, 3);
        add(u"M"_s, 4, 5);
        add(QString(), 1, 1);

        const Breakdown all = GroupBreakdown::compute(u"Sexo"_s, rows);
        // All 21 rows give three groups. The one without a value comes last, and Welch's test is
        // left out because it compares exactly two means.
        QCOMPARE(all.groups.size(), 3);
        QCOMPARE(all.groups.last().value, u"(sin dato)"_s);
        QVERIFY(!all.welch); // three groups

        SurveyFilter known;
        // Naming F and M leaves out the row without a value, so 20 of the 21 remain and two groups
        // are left to compare.
        known.groups = {{u"Sexo"_s, {u"F"_s, u"M"_s}}};
        const Breakdown b = GroupBreakdown::compute(u"Sexo"_s, rows, known);
        QCOMPARE(b.groups.size(), 2);
        QCOMPARE(b.total, 20);
        const IsiDistribution &girls = b.groups[0].distribution;
        const IsiDistribution &boys = b.groups[1].distribution;
        QCOMPARE(b.groups[0].value, u"F"_s);
        QCOMPARE(girls.total, 10);
        QCOMPARE(girls.count(1), 6);
        QCOMPARE(boys.count(4), 5);

        // ISG and its interval by hand: weights +1, +0.5, -0.5.
        const auto stats = [](QList<double> weights) {
            double mean = 0;
            for (double w : weights) {
                mean += w;
            }
            mean /= weights.size();
            double ss = 0;
            for (double w : weights) {
                ss += (w - mean) * (w - mean);
            }
            return std::pair {mean, ss / (weights.size() - 1)};
        };
        QList<double> girlWeights(6, 1.0);
        girlWeights << 0.5 << 0.5 << -0.5 << -0.5;
        QList<double> boyWeights(2, 1.0);
        // Two of 1, three of 0.5 and five of -0.5 add up to 1, so the boys' mean is 0.1.
        boyWeights << 0.5 << 0.5 << 0.5 << -0.5 << -0.5 << -0.5 << -0.5 << -0.5;
        const auto [girlMean, girlVar] = stats(girlWeights);
        const auto [boyMean, boyVar] = stats(boyWeights);
        // Figures are compared as rounded text, so tiny differences in floating point do not
        // matter.
        QCOMPARE(QString::number(girls.isg, 'f', 2), QString::number(girlMean, 'f', 2));
        // In numbers: 0.6 - 1.96 * 0.194 is about 0.22.
        QCOMPARE(QString::number(girls.intervalLow, 'f', 2),
                 QString::number(girlMean - 1.96 * std::sqrt(girlVar / 10), 'f', 2));
        QCOMPARE(QString::number(boys.isg, 'f', 2), QString::number(boyMean, 'f', 2));

        // Chi-square of homogeneity over ISI 1, 2 and 4 (df = 2).
        const double observed[2][3] = {{6, 2, 2}, {2, 3, 5}};
        double chi = 0;
        for (int g = 0; g < 2; ++g) {
            for (int c = 0; c < 3; ++c) {
                // Both groups have 10 of the 20 answers, so each expects half of a column's sum:
                // 4, 2.5 and 3.5. The sum comes to about 3.49, and p to about 0.175.
                const double expected = 10.0 * (observed[0][c] + observed[1][c]) / 20.0;
                chi += (observed[g][c] - expected) * (observed[g][c] - expected) / expected;
            }
        }
        QVERIFY(b.homogeneity);
        QCOMPARE(b.homogeneity->degreesOfFreedom, 2);
        QCOMPARE(QString::number(b.homogeneity->chiSquare, 'f', 2), QString::number(chi, 'f', 2));
        QCOMPARE(QString::number(b.homogeneity->p, 'f', 3), QString::number(chiSquareUpperTail(chi, 2), 'f', 3));
        // Expected counts as low as 2.5 and 3.5 must raise the warning, while the test's figures
        // are still given.
        QVERIFY(b.homogeneity->fewExpected);
        QCOMPARE(b.homogeneityWarning(), u"Pocas respuestas para esta prueba"_s);

        // Welch's t on the weights.
        const double se = std::sqrt(girlVar / 10 + boyVar / 10);
        // The difference of 0.5 over a standard error of about 0.285 gives t of about 1.76.
        const double t = (girlMean - boyMean) / se;
        // Welch's degrees of freedom, where 9 is each group's size less one. The result, about
        // 17.9, is not a whole number, so it is compared with one decimal.
        const double nu = std::pow(girlVar / 10 + boyVar / 10, 2)
                          / (std::pow(girlVar / 10, 2) / 9 + std::pow(boyVar / 10, 2) / 9);
        QVERIFY(b.welch);
        QCOMPARE(QString::number(b.welch->t, 'f', 2), QString::number(t, 'f', 2));
        QCOMPARE(QString::number(b.welch->degreesOfFreedom, 'f', 1), QString::number(nu, 'f', 1));
        QCOMPARE(QString::number(b.welch->p, 'f', 3), QString::number(studentTwoSided(t, nu), 'f', 3));

        // A filter narrows the breakdown and the list alike.
        SurveyFilter girlsOnly;
        girlsOnly.groups = {{u"Sexo"_s, {u"F"_s}}};
        girlsOnly.selectedIsis = {1};
        QCOMPARE(GroupBreakdown::compute(u"Sexo"_s, rows, girlsOnly).total, 6);
        // Ten and not six: the chosen ISI narrows the breakdown to the six girls with ISI 1, but
        // matchingIds goes by the group values alone.
        QCOMPARE(GroupBreakdown::matchingIds(girlsOnly, rows).size(), size_t(10));
    }

    void freeTextFieldIsNotOffered()
    {
        std::vector<GroupStore::GroupRow> rows;
        for (int i = 0; i < 40; ++i) {
            GroupStore::GroupRow row;
            row.isi = 1;
            // Sexo alternates between two values while Comentario differs in each of the 40 rows,
            // which makes it free text.
            row.encoded = GroupData::encode({{u"Sexo"_s, i % 2 ? u"F"_s : u"M"_s}, {u"Comentario"_s, QString::number(i)}});
            rows.push_back(row);
        }
        const QList<GroupFieldInfo> fields = GroupBreakdown::describeFields({u"Sexo"_s, u"Comentario"_s}, rows);
        // The values come sorted: M is in the first row, yet F is listed first.
        QCOMPARE(fields[0].values, (QStringList {u"F"_s, u"M"_s}));
        QVERIFY(!fields[0].freeText);
        QVERIFY(fields[1].freeText);
    }

    void fieldsReadAloneAsTheWholeReadFindsThem()
    {
        // A field of two values that some surveys lack, one of free text, one of thirty values that some lack (one
        // value too many with "(sin dato)"), and one that no survey has.
        for (int i = 0; i < 40; ++i) {
            GroupValues values;
            // Every fourth survey has no Sexo, ten in all, so "(sin dato)" joins its values.
            if (i % 4 != 0) {
                values << GroupValue {u"Sexo"_s, i % 2 == 1 ? u"F"_s : u"M"_s};
            }
            values << GroupValue {u"Comentario"_s, u"texto "_s + QString::number(i)};
            if (i < 35) {
                // Surveys 0 to 34 use the numbers 0 to 29, the last five repeating 0 to 4. Surveys
                // 35 to 39 have no Grupo, so "(sin dato)" becomes the 31st value.
                values << GroupValue {u"Grupo"_s, QString::number(i % 30)};
            }
            db().insertSurvey(sampleSurvey(m_project.id), values);
        }
        // Adds the field to the project's list without giving any survey a value for it.
        GroupStore::addFields(db().database(), m_project.id, {u"Aula"_s});
        const std::optional<GroupBreakdown::ProjectGroups> whole =
            runSync(GroupBreakdown::readInBackground(m_project.id, {}));
        const std::optional<QList<GroupFieldInfo>> alone =
            runSync(GroupBreakdown::readFieldsInBackground(m_project.id, {}));
        QVERIFY(whole && alone);
        // Turns each field into one line of text, so that a mismatch shows up readably and one
        // list serves for both reads.
        const auto described = [](const QList<GroupFieldInfo> &fields) {
            QStringList lines;
            for (const GroupFieldInfo &field : fields) {
                lines << field.name + (field.freeText ? u": texto libre"_s : u": "_s + field.values.join(u'|'));
            }
            return lines;
        };
        // Fields come in the order they first appeared. Survey 0 has no Sexo and brings Comentario
        // and Grupo, survey 1 adds Sexo, and Aula was added last. Its single value stands for all
        // the surveys that lack it.
        const QStringList expected {u"Comentario: texto libre"_s, u"Grupo: texto libre"_s,
                                    u"Sexo: F|M|(sin dato)"_s, u"Aula: (sin dato)"_s};
        QCOMPARE(described(whole->fields), expected);
        QCOMPARE(described(*alone), expected);
        // A read no longer wanted gives nothing.
        QVERIFY(!runSync(GroupBreakdown::readFieldsInBackground(m_project.id, [] { return true; })).has_value());
    }

    void storedFormReadsBack_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << u"2do año"_s;
        QTest::newRow("quotes and backslash") << u"a \"b\" \\ c"_s;
        QTest::newRow("control characters") << u"línea\nnueva\ttab\u0001"_s;
        // These characters take two UTF-16 units each, and must be neither split nor changed on
        // the way through UTF-8.
        QTest::newRow("outside the basic plane") << u"👍🏽 ok"_s;
    }

    void storedFormReadsBack()
    {
        QFETCH(QString, value);
        // The field's name has quotes too, so names need the same escaping as values. The second
        // field has an empty value and must not be dropped.
        const GroupValues values {{u"Campo \"x\""_s, value}, {u"Otro"_s, u""_s}};
        const std::string stored = GroupData::encode(values);
        QCOMPARE(GroupData::decode(stored), values);
        std::string found;
        // Searches the encoded text for one field without decoding the rest. The name is passed as
        // it reads, without escapes, and the value comes back with its escapes undone.
        QVERIFY(GroupData::findEncoded(stored, "Campo \"x\"", found));
        QCOMPARE(QString::fromStdString(found), value);
        // What SQLite's own JSON reads from it is the same.
        SQLite::Database memory(":memory:", SQLite::OPEN_READWRITE);
        SQLite::Statement query(memory, "SELECT json_extract(?, '$.Otro'), json_valid(?)");
        query.bind(1, stored);
        query.bind(2, stored);
        QVERIFY(query.executeStep());
        QCOMPARE(query.getColumn(0).getString(), std::string());
        QCOMPARE(query.getColumn(1).getInt(), 1);
    }
};

// Nothing here shows a widget, so a QCoreApplication is enough, which still gives runSync() an
// event loop to wait in.
QTEST_GUILESS_MAIN(TestGroups)
#include "tst_groups.moc"
