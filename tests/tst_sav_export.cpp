/*
 * Writes SPSS data files with SavExport and reads them back with the pspp program, so the
 * expectations are about what a reader of the file gets and not about its bytes. The usual path is
 * to build a project and its surveys, turn them into bytes, store them with save(), and then ask
 * for tables with pspp() or for the plain cases with cases(). Every run of PSPP works in the one
 * temporary folder and reuses the same syntax and output names, so each result has to be read
 * before the next run. The slots on variable names and cancelling work without PSPP, and one slot
 * reaches the export through the project menu.
 */
#include "core/group_values.h"
#include "core/survey_isi_text.h"
#include "services/csv_reader.h"
#include "services/report_cancelled.h"
#include "core/open_answers.h"
#include "services/sav_export.h"
#include "storage/database_helper.h"
#include "storage/group_store.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/projects/project_detail_screen.h"
#include "ui/widgets/export_dialog.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// PSPP ends its rows with a line feed.
const CsvReader::Options kLines {u',', CsvReader::RowEnd::AnyBreak};

// PSPP's tables as it prints them in CSV: "Table: <title>", then its rows, a blank line after each table.
using Tables = std::multimap<QString, QList<QStringList>>;

// Cuts the output at its blank lines and files each block under its title. "Table: " has 7
// characters, so in "Table: Variables" followed by a line break at position 16, mid(7, 9) gives
// "Variables" and the rest goes to the CSV parser. Blocks without that prefix or without any row
// are passed over.
Tables readTables(const QString &output)
{
    Tables tables;
    for (const QString &block : output.split(u"\n\n"_s, Qt::SkipEmptyParts)) {
        const qsizetype end = block.indexOf(u'\n');
        if (!block.startsWith(u"Table: "_s) || end < 0) {
            continue;
        }
        tables.emplace(block.mid(7, end - 7), CsvReader::parse(block.mid(end + 1), kLines));
    }
    return tables;
}

// The rows of a table whose first cell is key, in order (a row with an empty first cell continues the last).
QList<QStringList> rowsOf(const Tables &tables, const QString &title)
{
    // A title may occur more than once in the output, and this returns the rows of just one such
    // table. An unknown title gives an empty list, on which the callers' mid(1) and value() still
    // work, so a missing table shows up as a failed comparison and not as a crash.
    const auto found = tables.find(title);
    return found == tables.end() ? QList<QStringList> {} : found->second;
}

} // namespace

// The SPSS data file, read back by PSPP: its dictionary, its frequencies and its data as PSPP gives them.
class TestSavExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Runs PSPP's command-line program over syntax; its tables (CSV), or nothing, having said why.
    std::optional<QString> pspp(const QString &syntax)
    {
        const QString program = QStandardPaths::findExecutable(u"pspp"_s);
        if (program.isEmpty()) {
            return std::nullopt;
        }
        const QString syntaxPath = m_dir.filePath(u"orden.sps"_s);
        const QString outputPath = m_dir.filePath(u"salida.csv"_s);
        QFile file(syntaxPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return std::nullopt;
        }
        file.write(syntax.toUtf8());
        file.close();
        // The output name is the same for every run. Without this, a run that wrote nothing could
        // pass off the tables of the previous one as its own.
        QFile::remove(outputPath);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The syntax is written and the tables are read as UTF-8, and titles such as "Año de
        // estudio" are looked up by their exact text, so PSPP has to work in UTF-8 as well.
        environment.insert(u"LANG"_s, u"C.UTF-8"_s);
        process.setProcessEnvironment(environment);
        // PSPP leaves its journal (pspp.jnl) where it runs.
        process.setWorkingDirectory(m_dir.path());
        process.start(program, {u"-O"_s, u"format=csv"_s, u"-o"_s, outputPath, syntaxPath});
        // Waits up to two minutes. A program that fails to start also ends here, since
        // waitForFinished() then returns false, and one still running is killed when process goes
        // out of scope.
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            qWarning("pspp: %s", process.readAllStandardError().constData());
            return std::nullopt;
        }
        QFile output(outputPath);
        if (!output.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return QString::fromUtf8(output.readAll());
    }

    // The file written to the test's folder; kept for scripts/windows-test too, which reads it with PSPP on Linux.
    QString save(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // A short write counts as a failure too. The empty path returned is what callers test
        // before going on.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            return {};
        }
        // QFile buffers what it writes, so the file is closed before it is copied here or opened
        // by PSPP.
        file.close();
        if (const QString shots = qEnvironmentVariable("TAMSEL_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            const QString copy =
                QDir(shots).filePath(u"%1_%2"_s.arg(QLatin1StringView(QTest::currentTestFunction()), name));
            // QFile::copy() refuses to overwrite, so a copy left by an earlier run has to go
            // first. The slot's name is part of the copy's name, as in
            // dictionaryAndFrequencies_curso.sav, which keeps files of different slots apart.
            QFile::remove(copy);
            QFile::copy(path, copy);
        }
        return path;
    }

    // The cases as PSPP writes them out: a heading row, then one row per case (values, not labels).
    std::optional<QList<QStringList>> cases(const QString &savPath)
    {
        const QString csvPath = m_dir.filePath(u"casos.csv"_s);
        QFile::remove(csvPath);
        // Only the success of the run matters here, as the data goes to the CSV file: an optional
        // that holds an empty string still tests true. Both paths are filled in by a single arg()
        // call, so a percent sign within the first can't be taken for a placeholder.
        if (!pspp(u"GET FILE='%1'.\nSAVE TRANSLATE /OUTFILE='%2' /TYPE=CSV /FIELDNAMES /CELLS=VALUES /REPLACE.\n"_s.arg(
                savPath, csvPath))) {
            return std::nullopt;
        }
        QFile file(csvPath);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return CsvReader::parse(QString::fromUtf8(file.readAll()), kLines);
    }

    // A sample survey with a fixed time and origin, so that both can be compared exactly after the
    // round trip. The parsed time is dereferenced unchecked, so when must be valid ISO text.
    static Survey survey(const Project &project, int q1, int q2, int q3, const QString &when, const QString &origin)
    {
        Survey s = sampleSurvey(project.id, q1, q2, q3);
        s.createdAt = *DateTime::parseIso(when);
        s.origin = origin;
        return s;
    }

// On Windows the files are kept (TAMSEL_SHOTS) for scripts/windows-test, which reads them with PSPP on Linux.
#define SKIP_WITHOUT_PSPP()                                                                                          \
    if (QStandardPaths::findExecutable(u"pspp"_s).isEmpty()) {                                                     \
        QSKIP("PSPP is missing (scripts/install-deps installs Debian's pspp; scripts/windows-test reads the file)"); \
    }

private Q_SLOTS:
    // Names, labels, value labels and measures as PSPP lists them; the ISI's frequencies as the project counts them.
    void dictionaryAndFrequencies()
    {
        Project project = sampleProject(u"Curso de cálculo"_s);
        project.factibilityQuestion = u"¿Le gustaría seguir con este método?"_s;
        project.viabilityQuestion = u"¿Lo recomendaría?"_s;
        project.qualityQuestion = u"¿Qué calidad tiene?"_s;
        project.openQuestion1 = u"Aspectos valiosos"_s;
        project.openQuestion2 = u"Sugerencias"_s;
        SavExport::SavGroups groups;
        groups.fields = {u"Sexo"_s, u"Año de estudio"_s};
        QList<Survey> surveys;
        // By the Iadov table these answers give the indexes 1, 1, 3, 5, 3 and 3. The frequencies
        // compared at the end are therefore uneven, 2, 3 and 1, and swapped categories would be
        // noticed.
        const QList<std::array<int, 3>> answers {{1, 1, 1}, {1, 1, 1}, {1, 3, 2}, {3, 3, 5}, {2, 2, 3}, {1, 1, 3}};
        for (qsizetype i = 0; i < answers.size(); ++i) {
            const Survey s = survey(project, answers[i][0], answers[i][1], answers[i][2], u"2024-03-15T10:23:45.000"_s,
                                    i % 2 ? u"csv"_s : u"local"_s);
            surveys << s;
            GroupValues values {{u"Sexo"_s, i % 2 ? u"M"_s : u"F"_s}};
            // The last has no year: missing, not a value.
            if (i < answers.size() - 1) {
                // Surveys 0 to 2 get "1ro", 3 and 4 get "3ro", and 5 gets no entry at all, which
                // is how a missing value is expressed.
                values.append({u"Año de estudio"_s, i < 3 ? u"1ro"_s : u"3ro"_s});
            }
            // Group values reach the export apart from the surveys, encoded and keyed by survey
            // id, so the key must be the id of the very survey added above.
            groups.encodedById.emplace(s.id.toStdString(), GroupData::encode(values));
        }
        const QString path = save(u"curso.sav"_s, SavExport::savBytes(project, surveys, {}, groups));
        QVERIFY(!path.isEmpty());
        // The macro contains QSKIP, which returns from the function it stands in, so it has to be
        // used in the slot itself. It comes after save() so that the file is written, and kept if
        // asked for, even where PSPP is absent.
        SKIP_WITHOUT_PSPP();
        const std::optional<QString> output =
            pspp(u"GET FILE='%1'.\nSYSFILE INFO FILE='%1'.\nDISPLAY DICTIONARY.\nFREQUENCIES isi sexo ano_de_estudio.\n"_s
                     .arg(path));
        QVERIFY(output);
        const Tables tables = readTables(*output);

        const QList<QStringList> info = rowsOf(tables, u"File Information"_s);
        QVERIFY(info.contains(QStringList {u"Label"_s, u"Curso de cálculo"_s}));
        QVERIFY(info.contains(QStringList {u"Encoding"_s, u"UTF-8"_s}));
        QVERIFY(info.contains(QStringList {u"Cases"_s, u"6"_s}));

        // Name, label, measure.
        QList<QStringList> variables;
        // The first row is the heading. value() gives an empty string for a cell that isn't there,
        // so a table of another shape fails the comparison below without reading out of bounds.
        for (const QStringList &row : rowsOf(tables, u"Variables"_s).mid(1)) {
            variables << QStringList {row.value(0), row.value(2), row.value(3)};
        }
        // The order counts as well: ten fixed variables first, then one for each group field in
        // the order of groups.fields. Code that picks columns by position, such as mid(10) in
        // categoryVariables, relies on it.
        const QList<QStringList> expected {
            {u"id"_s, u"Identificador de la encuesta"_s, u"Nominal"_s},
            {u"fecha"_s, u"Fecha de la encuesta"_s, u"Scale"_s},
            {u"origen"_s, u"Origen de la encuesta"_s, u"Nominal"_s},
            {u"p1"_s, project.factibilityQuestion, u"Ordinal"_s},
            {u"p2"_s, project.viabilityQuestion, u"Ordinal"_s},
            {u"p3"_s, project.qualityQuestion, u"Ordinal"_s},
            {u"isi"_s, u"Índice de satisfacción individual (ISI)"_s, u"Ordinal"_s},
            {u"peso_isg"_s, u"Peso de la encuesta en el ISG"_s, u"Scale"_s},
            {u"abierta1"_s, u"Aspectos valiosos"_s, u"Nominal"_s},
            {u"abierta2"_s, u"Sugerencias"_s, u"Nominal"_s},
            {u"sexo"_s, u"Sexo"_s, u"Nominal"_s},
            {u"ano_de_estudio"_s, u"Año de estudio"_s, u"Nominal"_s},
        };
        QCOMPARE(variables, expected);
        // The time as a date, and the data view's columns wide enough for the time and the identifier.
        const QStringList fecha = rowsOf(tables, u"Variables"_s).value(2);
        // Row 0 is the heading and row 1 is id, so row 2 is fecha. A date and time such as
        // 15-MAR-2024 10:23:45 takes 11 + 1 + 8 = 20 characters, hence the 20 in the format and in
        // the column width.
        QCOMPARE(fecha.value(7), u"DATETIME20.0"_s);
        QCOMPARE(fecha.value(5), u"20"_s);
        QCOMPARE(rowsOf(tables, u"Variables"_s).value(1).value(5), u"26"_s);

        // Value labels, by the variable's label.
        QMap<QString, QStringList> labels;
        QString current;
        for (const QStringList &row : rowsOf(tables, u"Value Labels"_s).mid(1)) {
            // Only the first row of each variable names it; the following ones leave that cell
            // empty. Carrying the name along puts the rows ("Sexo", 1, F) and ("", 2, M) together
            // as "1=F" and "2=M".
            if (!row.value(0).isEmpty()) {
                current = row.value(0);
            }
            labels[current] << row.value(1) + u'=' + row.value(2);
        }
        QCOMPARE(labels.value(project.factibilityQuestion), (QStringList {u"1=Sí"_s, u"2=No sé"_s, u"3=No"_s}));
        QCOMPARE(labels.value(project.qualityQuestion),
                 (QStringList {u"1=Muy buena"_s, u"2=No es tan buena"_s, u"3=Me es indiferente"_s,
                               u"4=Menos calidad de lo esperado"_s, u"5=No tiene ninguna calidad"_s,
                               u"6=No sé qué decir"_s}));
        QStringList isiNames;
        for (int isi = 1; isi <= 6; ++isi) {
            isiNames << QString::number(isi) + u'=' + getISIText(isi);
        }
        QCOMPARE(labels.value(u"Índice de satisfacción individual (ISI)"_s), isiNames);
        QCOMPARE(labels.value(u"Origen de la encuesta"_s), (QStringList {u"1=local"_s, u"2=csv"_s}));
        QCOMPARE(labels.value(u"Sexo"_s), (QStringList {u"1=F"_s, u"2=M"_s}));
        QCOMPARE(labels.value(u"Año de estudio"_s), (QStringList {u"1=1ro"_s, u"2=3ro"_s}));

        // The ISI's frequencies: category and count, as the project counts them.
        QMap<QString, int> counted;
        for (const Survey &s : surveys) {
            ++counted[getISIText(s.isi)];
        }
        QMap<QString, int> frequencies;
        for (const QStringList &row : rowsOf(tables, u"Índice de satisfacción individual (ISI)"_s).mid(1)) {
            // The second cell holds the category and the third its count. Total rows and rows
            // without a category are left out, so the map has only indexes that occur, like
            // counted, and the two can be compared whole.
            if (row.value(0) != u"Total"_s && !row.value(1).isEmpty()) {
                frequencies[row.value(1)] = row.value(2).toInt();
            }
        }
        QCOMPARE(frequencies, counted);
        // The survey without a year is missing, not a year.
        bool yearMissing = false;
        // The absence is looked for as a row that starts with "Missing" and has a count of 1, so
        // the sixth survey must be neither dropped nor turned into a category.
        for (const QStringList &row : rowsOf(tables, u"Año de estudio"_s)) {
            yearMissing = yearMissing || (row.value(0) == u"Missing"_s && row.value(2) == u"1"_s);
        }
        QVERIFY(yearMissing);
    }

    // Every value as PSPP reads it back: the time, the codes, the weight, and open answers of any length and script.
    void casesArriveIntact()
    {
        const Project project = sampleProject(u"Largo"_s);
        // The text is far longer than the 255 bytes that one string segment of the format can
        // hold, so it has to be split and joined again. Its end has characters of two and four
        // bytes in UTF-8, where a length counted in characters would cut it short.
        const QString longAnswer = QString(10000, u'x') + u" ñandú 👍🏽 fin"_s;
        Survey first = survey(project, 1, 1, 1, u"2024-03-15T10:23:45.000"_s, u"local"_s);
        first.openAnswer1 = longAnswer;
        // The quotes and the comma also have to survive PSPP's CSV output and CsvReader, so
        // trouble in either would show up here as well.
        first.openAnswer2 = u"Más \"práctica\", menos teoría"_s;
        Survey second = survey(project, 3, 3, 5, u"1999-12-31T23:59:59.000"_s, u"csv"_s);
        second.openAnswer1 = u"日本語のテキスト"_s;
        second.openAnswer2 = QString();
        const QString path = save(u"largo.sav"_s, SavExport::savBytes(project, {first, second}));
        QVERIFY(!path.isEmpty());
        SKIP_WITHOUT_PSPP();
        const std::optional<QList<QStringList>> rows = cases(path);
        QVERIFY(rows);
        QCOMPARE(rows->size(), 3);
        QCOMPARE(rows->at(0), (QStringList {u"id"_s, u"fecha"_s, u"origen"_s, u"p1"_s, u"p2"_s, u"p3"_s, u"isi"_s,
                                            u"peso_isg"_s, u"abierta1"_s, u"abierta2"_s}));
        QCOMPARE(rows->at(1).mid(0, 7), (QStringList {first.id, u"03/15/2024 10:23:45"_s, u"1"_s, u"1"_s, u"1"_s,
                                                      u"1"_s, QString::number(first.isi)}));
        // Compared as a number, so the way PSPP writes decimals doesn't matter. The answers
        // (1,1,1) give index 1 and weight 1, while (3,3,5) below gives index 5 and weight -1.
        QCOMPARE(rows->at(1).value(7).toDouble(), 1.0);
        QCOMPARE(rows->at(1).value(8), longAnswer);
        QCOMPARE(rows->at(1).value(9), first.openAnswer2.value());
        QCOMPARE(rows->at(2).mid(1, 6), (QStringList {u"12/31/1999 23:59:59"_s, u"2"_s, u"3"_s, u"3"_s, u"5"_s,
                                                      QString::number(second.isi)}));
        QCOMPARE(rows->at(2).value(7).toDouble(), -1.0);
        QCOMPARE(rows->at(2).value(8), second.openAnswer1.value());
        // The answer was set to a null string and comes back as an empty cell; QString treats the
        // two as equal.
        QCOMPARE(rows->at(2).value(9), QString());
    }

    // A 0/1 variable per open-answer category, labelled with its name; blank answers are missing.
    void categoryVariables()
    {
        const Project project = sampleProject(u"Curso"_s);
        const QList<std::pair<QString, QString>> answers {{u"Las prácticas"_s, u"Más horas"_s},
                                                          {u"el profesor."_s, QString()},
                                                          {QString(), u"Nada"_s}};
        QList<Survey> surveys;
        for (const auto &[valuable, suggestion] : answers) {
            Survey s = survey(project, 1, 1, 1, u"2024-03-15T10:23:45.000"_s, u"local"_s);
            s.openAnswer1 = valuable;
            s.openAnswer2 = suggestion;
            surveys << s;
        }
        SavExport::SavGroups groups;
        groups.codings[0].categories = {{7, u"Prácticas"_s}, {8, u"Docentes"_s}};
        // The keys are made from spellings that differ from the answers in case, accents and the
        // final full stop, so a match depends on answerKey() levelling these. One answer may
        // belong to several categories, as this one does to 7 and 8.
        groups.codings[0].byKey[OpenAnswers::answerKey(u"las practicas"_s)] = {7, 8};
        groups.codings[0].byKey[OpenAnswers::answerKey(u"El profesor"_s)] = {8};
        groups.codings[1].categories = {{9, u"Más horas"_s}};
        // "Nada" gets no entry on purpose: it is an answer that belongs to no category.
        groups.codings[1].byKey[OpenAnswers::answerKey(u"más horas"_s)] = {9};
        const QString path = save(u"categorias.sav"_s, SavExport::savBytes(project, surveys, {}, groups));
        QVERIFY(!path.isEmpty());
        SKIP_WITHOUT_PSPP();
        const std::optional<QList<QStringList>> rows = cases(path);
        QVERIFY(rows);
        // The category variables start after the ten fixed ones, with the prefix a1_ or a2_
        // telling which open question they come from.
        QCOMPARE(rows->at(0).mid(10), (QStringList {u"a1_practicas"_s, u"a1_docentes"_s, u"a2_mas_horas"_s}));
        QCOMPARE(rows->at(1).mid(10), (QStringList {u"1"_s, u"1"_s, u"1"_s}));
        // PSPP writes a missing number as a space.
        QCOMPARE(rows->at(2).mid(10), (QStringList {u"0"_s, u"1"_s, u" "_s}));
        // The third survey left the first question blank, so both of its variables are missing,
        // but it answered the second with "Nada", which gives 0. Blank and uncategorised must stay
        // distinct, or the share of each category would be taken over the wrong number of answers.
        QCOMPARE(rows->at(3).mid(10), (QStringList {u" "_s, u" "_s, u"0"_s}));
        const std::optional<QString> output =
            pspp(u"GET FILE='%1'.\nDISPLAY DICTIONARY.\nFREQUENCIES a1_docentes.\n"_s.arg(path));
        QVERIFY(output);
        QVERIFY(output->contains(u"Docentes (pregunta abierta 1)"_s));
        QVERIFY(output->contains(u"Más horas (pregunta abierta 2)"_s));
        QVERIFY(output->contains(u"Sí"_s));
    }

    // A comparison in one file: the item of each case in a labelled variable, the group fields of every item.
    void comparisonNamesTheItem()
    {
        const Project a = sampleProject(u"Grupo A"_s);
        const Project b = sampleProject(u"Grupo B"_s);
        SavExport::SavItem first {a, u"Grupo A · Todas las encuestas"_s, {}, {}};
        SavExport::SavItem second {b, u"Grupo B · Desde 01/03/2024"_s, {}, {}};
        for (int i = 0; i < 3; ++i) {
            // Three cases against one make the two items differ in count, so a case credited to
            // the wrong item would change the totals below.
            first.surveys << survey(a, 1, 1, 1, u"2024-03-15T10:00:00.000"_s, u"local"_s);
        }
        second.surveys << survey(b, 3, 3, 5, u"2024-03-16T10:00:00.000"_s, u"csv"_s);
        // Only the second item has this field. The file still needs a single variable for it, with
        // no value in the cases of the first item.
        second.groups.fields = {u"Facultad"_s};
        second.groups.encodedById.emplace(second.surveys.first().id.toStdString(),
                                          GroupData::encode({{u"Facultad"_s, u"Ciencias"_s}}));
        const QString path = save(u"comparacion.sav"_s, SavExport::comparisonSavBytes({first, second}));
        QVERIFY(!path.isEmpty());
        SKIP_WITHOUT_PSPP();
        const std::optional<QString> output = pspp(u"GET FILE='%1'.\nFREQUENCIES elemento facultad.\n"_s.arg(path));
        QVERIFY(output);
        const Tables tables = readTables(*output);
        QMap<QString, int> items;
        for (const QStringList &row : rowsOf(tables, u"Elemento comparado"_s).mid(1)) {
            if (row.value(0) != u"Total"_s && !row.value(1).isEmpty()) {
                items[row.value(1)] = row.value(2).toInt();
            }
        }
        // The whole item names, with their dots and slashes, must come back as the labels of the
        // codes.
        QCOMPARE(items, (QMap<QString, int> {{first.name, 3}, {second.name, 1}}));
        QVERIFY(tables.count(u"Facultad"_s) == 1);
    }

    // From the project menu, through the export dialog: the file saved and shared, with the project's group fields.
    void fromTheProjectMenu()
    {
        GuiHarness h;
        const Project project = sampleProject(u"Curso de Física"_s);
        h.projects->addProject(project);
        // The field is registered for the project through the database, and the surveys then bring
        // their values for it. The export has to collect both by itself, since this slot never
        // builds a SavGroups.
        GroupStore::addFields(DatabaseHelper::instance().database(), project.id, {u"Sexo"_s});
        const QList<Survey> surveys {sampleSurvey(project.id), sampleSurvey(project.id, 2, 3, 6)};
        h.surveys->addSurvey(surveys[0], {{u"Sexo"_s, u"F"_s}});
        h.surveys->addSurvey(surveys[1], {{u"Sexo"_s, u"M"_s}});
        h.navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(project));
        auto *screen = h.top<ProjectDetailScreen>();
        QVERIFY(screen);
        QAction *action = h.app->findChild<QToolButton *>(u"projectMenuButton"_s)
                              ->menu()
                              ->findChild<QAction *>(u"exportSavAction"_s);
        QVERIFY(action);
        QCOMPARE(action->text(), u"Exportar a SPSS (.sav)"_s);

        action->trigger();
        ExportDialog *dialog = waitForExportDialog(screen->window());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(u"exportTitle"_s)->text(), u"Exportar a SPSS"_s);
        const QString saved = m_dir.filePath(u"guardado.sav"_s);
        // The path has to be set before the entry is pressed, because the press is what makes the
        // application ask the platform where to save.
        h.platform.nextSavePath = saved;
        pressEntry(dialog, u"saveEntry"_s);
        QTRY_VERIFY(h.messages.contains(u"Archivo de SPSS guardado exitosamente"_s));
        // The export finishes some time after the press, so its effects are waited for. The dialog
        // must be gone before the action is triggered again, or the next search could find the old
        // one.
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());
        QCOMPARE(h.platform.lastSuggestedName, SavExport::proposedSaveName(project));

        action->trigger();
        dialog = waitForExportDialog(screen->window());
        QVERIFY(dialog);
        pressEntry(dialog, u"shareEntry"_s);
        // Waiting for the first share also makes the calls to last() below valid, as the list is
        // empty until then.
        QTRY_COMPARE(h.platform.shares.size(), 1);
        const QString shared = QDir(h.platform.documentsFolder()).filePath(SavExport::shareFileName(project.name));
        QCOMPARE(h.platform.shares.last().files, QStringList(shared));
        QCOMPARE(h.platform.shares.last().text, u"Exportación SPSS: Curso de Física"_s);

        SKIP_WITHOUT_PSPP();
        // The saved and the shared file go through the same checks: a heading and two cases, with
        // the group field as the last column.
        for (const QString &path : {saved, shared}) {
            const std::optional<QList<QStringList>> rows = cases(path);
            QVERIFY(rows);
            QCOMPARE(rows->size(), 3);
            QCOMPARE(rows->at(0).last(), u"sexo"_s);
            QStringList ids {rows->at(1).first(), rows->at(2).first()};
            // Both lists are sorted because this check is about which surveys arrive, not about
            // their order in the file.
            ids.sort();
            QStringList expected {surveys[0].id, surveys[1].id};
            expected.sort();
            QCOMPARE(ids, expected);
        }
    }

    // A project without surveys still gives a file the programs open: its dictionary, no cases.
    void emptyProject()
    {
        const Project project = sampleProject(u"Vacío"_s);
        const QString path = save(u"vacio.sav"_s, SavExport::savBytes(project, {}));
        QVERIFY(!path.isEmpty());
        SKIP_WITHOUT_PSPP();
        const std::optional<QString> output = pspp(u"GET FILE='%1'.\nSYSFILE INFO FILE='%1'.\n"_s.arg(path));
        QVERIFY(output);
        const QList<QStringList> info = rowsOf(readTables(*output), u"File Information"_s);
        QVERIFY(info.contains(QStringList {u"Cases"_s, u"0"_s}));
        // With no group fields and no categories only the ten fixed variables remain, and they
        // must be there even without a case to describe.
        QVERIFY(info.contains(QStringList {u"Variables"_s, u"10"_s}));
    }

    // The names must be valid in PSPP's syntax and new to the file. A leading digit gets the
    // prefix g_, a reserved word gets an underscore at its end, and a text with nothing usable
    // becomes "grupo". A name already taken gets the first free number: with id and id_2 in use,
    // "ID" becomes id_3.
    void variableNames_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        QTest::newRow("accents and spaces") << u"Año de estudio"_s << QStringList {} << u"ano_de_estudio"_s;
        QTest::newRow("punctuation") << u"¿Facultad?"_s << QStringList {} << u"facultad"_s;
        QTest::newRow("a digit first") << u"1er grupo"_s << QStringList {} << u"g_1er_grupo"_s;
        QTest::newRow("nothing ASCII") << u"性别"_s << QStringList {u"grupo"_s} << u"grupo_2"_s;
        QTest::newRow("a word of the syntax") << u"ALL"_s << QStringList {} << u"all_"_s;
        QTest::newRow("taken") << u"ID"_s << QStringList {u"id"_s, u"id_2"_s} << u"id_3"_s;
        QTest::newRow("long") << QString(40, u'b') << QStringList {} << QString(32, u'b');
        // The number must fit within the limit of 32, so the name is shortened to make room for
        // it: 30 letters plus the two characters of "_2".
        QTest::newRow("long and taken") << QString(40, u'b') << QStringList {QString(32, u'b')}
                                        << QString(30, u'b') + u"_2"_s;
    }

    void variableNames()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QCOMPARE(SavExport::variableName(field, taken), name);
    }

    void cancelled()
    {
        const Project project = sampleProject(u"P"_s);
        QList<Survey> surveys;
        for (int i = 0; i < 2500; ++i) {
            surveys << sampleSurvey(project.id);
        }
        qint64 told = 0;
        // The callback is told how many surveys are done and answers whether to go on. Returning
        // false must end the export with ReportCancelled, so no partial bytes come back.
        QVERIFY_THROWS_EXCEPTION(ReportCancelled, SavExport::savBytes(project, surveys, [&told](qint64 done) {
            told = done;
            return false;
        }));
        // told keeps the last count reported. A value of 1000 out of 2500 shows that the export
        // stopped well before the end and reported nothing more after the refusal.
        QCOMPARE(told, 1000);
    }
};

// The slot that goes through the menu creates widgets, so this main has to set up a full
// application object and not just the core one.
QTEST_MAIN(TestSavExport)
#include "tst_sav_export.moc"
