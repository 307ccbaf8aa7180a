/*
 * Tests the Excel export by writing real workbooks and reading them back with openpyxl in a
 * separate Python process. A test builds a project and surveys, has XlsxExport write the file into
 * a temporary folder that the tests share, and compares what the reader reports with the values it
 * started from. The reader's JSON reaches the tests as a Workbook, where cells are looked up by
 * coordinate or by their label on the summary. The file must be written before
 * SKIP_WITHOUT_READER, which may copy it and end the test there. Cancelling and file names are
 * checked without the reader, and the last test runs the export through the project screen and its
 * dialog.
 */
#include "core/isg.h"
#include "core/isi_distribution.h"
#include "core/survey_answers_text.h"
#include "core/survey_isi_text.h"
#include "services/report_cancelled.h"
#include "services/safe_file_name.h"
#include "core/group_values.h"
#include "core/open_answers.h"
#include "services/group_breakdown.h"
#include "services/xlsx_export.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/projects/project_detail_screen.h"
#include "ui/widgets/export_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Reads a workbook with openpyxl, an independent reader, and prints what a user of it would see as JSON:
// each sheet's cells (value, type, number format), its frozen panes, filter and charts.
const char *const kReader = R"(
import json, sys, datetime
import openpyxl
from openpyxl.utils.escape import unescape
book = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": book.sheetnames}
for ws in book.worksheets:
    cells = []
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            v = c.value
            if isinstance(v, datetime.datetime):
                v = v.strftime("%Y-%m-%d %H:%M:%S")
            # This openpyxl leaves "_xHHHH_" in a text as written; Excel shows the character of that code.
            if isinstance(v, str):
                v = unescape(v)
            cells.append([c.coordinate, v, c.data_type, c.number_format])
    charts = []
    for ch in ws._charts:
        refs = [s.val.numRef.f for s in ch.series]
        cats = [s.cat.strRef.f if s.cat.strRef is not None else s.cat.numRef.f for s in ch.series]
        charts.append({"type": ch.tagname, "values": refs, "categories": cats})
    out[ws.title] = {"cells": cells, "freeze": ws.freeze_panes, "filter": ws.auto_filter.ref,
                     "charts": charts, "rows": ws.max_row}
print(json.dumps(out))
)";

// One cell as the reader printed it. The script skips cells without a value, so a default Cell,
// with an empty type, stands for a cell that is not there.
struct Cell
{
    // A number or a text. Dates arrive as texts like "2024-02-01 08:30:00", because the script
    // formats them before printing JSON.
    QJsonValue value;
    // openpyxl's type letter, such as "n" for a number and "s" for a text.
    QString type;
    QString format;
};

// Wraps the whole JSON object of the reader. Lookups never fail: an unknown sheet or cell gives an
// empty value, which then shows up as a failed comparison in the test.
class Workbook
{
public:
    explicit Workbook(const QJsonObject &json)
        : m_json(json)
    {
    }
    QStringList sheets() const { return m_json.value(u"sheets"_s).toVariant().toStringList(); }
    // The sheets lie in the same JSON object as the key "sheets", each under its title, so a sheet
    // with that title would replace the list of names.
    QJsonObject sheet(const QString &name) const { return m_json.value(name).toObject(); }
    Cell cell(const QString &sheetName, const QString &coordinate) const
    {
        for (const QJsonValue &c : sheet(sheetName).value(u"cells"_s).toArray()) {
            const QJsonArray a = c.toArray();
            // The positions follow the script's list for each cell: 0 is the coordinate, 1 the
            // value, 2 the type and 3 the number format.
            if (a[0].toString() == coordinate) {
                return {a[1], a[2].toString(), a[3].toString()};
            }
        }
        // Converted to a number or a text this reads as 0 or "", so only the empty type tells a
        // missing cell from one that holds such a value.
        return {};
    }
    // The value of the cell to the right of the label in column A of the summary.
    Cell besideLabel(const QString &label) const
    {
        for (const QJsonValue &c : sheet(u"Resumen"_s).value(u"cells"_s).toArray()) {
            const QJsonArray a = c.toArray();
            // The script lists cells row by row, so a label that occurs twice is found at its
            // upper row. A number in column A reads as an empty text here and matches no label.
            if (a[1].toString() == label && a[0].toString().startsWith(u'A')) {
                // Dropping the column letter leaves the row: a label in "A7" leads to "B7".
                return cell(u"Resumen"_s, u"B"_s + a[0].toString().mid(1));
            }
        }
        return {};
    }

private:
    QJsonObject m_json;
};

} // namespace

// Windows has no openpyxl: there the workbook is kept for scripts/windows-test, which reads it on Linux.
#ifdef Q_OS_WIN
#define SKIP_WITHOUT_READER(path)                                                                                  \
    if (QStandardPaths::findExecutable(u"python3"_s).isEmpty()) {                                                  \
        keep(path);                                                                                                \
        QSKIP("python3 with openpyxl (Linux) is missing: scripts/windows-test reads the workbook");               \
    }
#else
// Here the macro does nothing, so a missing reader is a failure at QVERIFY(book), not a skip. The
// Windows form contains QSKIP, which returns from the function it stands in; it therefore belongs
// directly in a test function, after the workbook is written.
#define SKIP_WITHOUT_READER(path)
#endif

// The Excel workbook, read back by an independent reader.
class TestXlsxExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Copies the workbook to the folder named by TAMSEL_SHOTS, since the temporary folder goes
    // away with the test object. Without that variable it does nothing. The test function's name
    // goes in front, as in "emptyProject_vacio.xlsx", so that files of different tests stay apart.
    static void keep(const QString &path)
    {
        if (const QString shots = qEnvironmentVariable("TAMSEL_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            const QString copy = QDir(shots).filePath(
                u"%1_%2"_s.arg(QLatin1StringView(QTest::currentTestFunction()), QFileInfo(path).fileName()));
            // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
            QFile::remove(copy);
            QFile::copy(path, copy);
        }
    }

    // Runs the script on the file and wraps its output. A missing interpreter, a timeout or an
    // error in the script gives nullopt, with the reason logged as a warning, so callers check the
    // result before using it.
    std::optional<Workbook> readBack(const QString &path)
    {
        // Debian's interpreter first: python3-openpyxl serves that one, whatever else is on the path.
        QString python = QStandardPaths::findExecutable(u"python3"_s, {u"/usr/bin"_s});
        if (python.isEmpty()) {
            python = QStandardPaths::findExecutable(u"python3"_s);
        }
        if (python.isEmpty()) {
            qWarning("python3 with openpyxl is needed (scripts/install-deps installs them)");
            return std::nullopt;
        }
        QProcess reader;
        // After "-c" Python puts the next argument in sys.argv[1], where the script expects the
        // path. The arguments go as a list and not through a shell, so a path with spaces needs no
        // quotes.
        reader.start(python, {u"-c"_s, QString::fromUtf8(kReader), path});
        // Waits up to 60 seconds. The exit code is asked for only once the process has finished;
        // an uncaught Python exception, such as openpyxl rejecting the file or not being
        // installed, makes it non-zero.
        if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
            qWarning("%s", reader.readAllStandardError().constData());
            return std::nullopt;
        }
        // Output that is not valid JSON becomes an empty object, and with it a Workbook without
        // sheets.
        return Workbook(QJsonDocument::fromJson(reader.readAllStandardOutput()).object());
    }

    // A sample survey with the given closed answers, date and open answers. The second open answer
    // is empty unless given.
    static Survey survey(const Project &project, int q1, int q2, int q3, const QString &when, QString open1,
                         QString open2 = {})
    {
        Survey s = sampleSurvey(project.id, q1, q2, q3);
        // The result is dereferenced unchecked, so the date must be one that parseIso accepts.
        s.createdAt = *DateTime::parseIso(when);
        s.openAnswer1 = std::move(open1);
        s.openAnswer2 = std::move(open2);
        return s;
    }

private Q_SLOTS:
    // Checks both standard sheets cell by cell. The list has its headings in row 1, so surveys[i]
    // is in row i + 2: surveys[1] in row 3, surveys[3] in row 5.
    void summaryAndSurveys()
    {
        Project project = sampleProject(u"Curso de Álgebra"_s);
        project.csvUrl = u"https://example.org/pub?output=csv"_s;
        project.createdAt = *DateTime::parseIso(u"2024-02-01T08:30:00.000"_s);
        // Each survey brings its own hard cases: texts that begin like formulas, a date with
        // microseconds, accents with a line break, and a UTC date with a text of 40000 characters,
        // longer than a cell may hold.
        QList<Survey> surveys {
            survey(project, 1, 1, 1, u"2024-03-05T09:05:07.000"_s, u"=1+1"_s, u"+34 600"_s),
            survey(project, 1, 2, 1, u"2024-03-15T10:23:45.123456"_s, u"-menos"_s, u"@arroba"_s),
            survey(project, 3, 3, 5, u"2024-12-31T23:59:00.000"_s, u"Ñandú, «comillas» y\nsalto"_s),
            survey(project, 1, 3, 1, u"2024-12-31T23:59:30.000Z"_s, QString(40000, u'x')),
        };
        // Just one survey gets this origin; cell C5 is checked for it below.
        surveys[3].origin = u"csv"_s;
        const QString path = m_dir.filePath(u"libro.xlsx"_s);
        XlsxExport::writeWorkbook(path, project, surveys);
        SKIP_WITHOUT_READER(path);
        const std::optional<Workbook> book = readBack(path);
        QVERIFY(book);
        QCOMPARE(book->sheets(), (QStringList {u"Resumen"_s, u"Encuestas"_s}));

        // Summary: the project, the index as a number shown with two decimals, the categories and a chart.
        QCOMPARE(book->cell(u"Resumen"_s, u"A1"_s).value.toString(), project.name);
        QCOMPARE(book->besideLabel(u"ID"_s).value.toString(), project.id);
        // Value and format are checked apart: the cell must hold a real date, which the script
        // prints its own way, and carry the format that Excel shows it in.
        const Cell created = book->besideLabel(u"Fecha de creación"_s);
        QCOMPARE(created.value.toString(), u"2024-02-01 08:30:00"_s);
        QCOMPARE(created.format, u"dd/mm/yyyy hh:mm"_s);
        QCOMPARE(book->besideLabel(u"Enlace de la hoja (CSV)"_s).value.toString(), project.csvUrl);
        QCOMPARE(book->besideLabel(u"Pregunta 3"_s).value.toString(), project.qualityQuestion);
        QCOMPARE(book->besideLabel(u"Pregunta abierta 2"_s).value.toString(), project.openQuestion2);
        QCOMPARE(book->besideLabel(u"Encuestas (N)"_s).value.toDouble(), 4.0);
        const Cell isg = book->besideLabel(u"ISG"_s);
        QCOMPARE(isg.type, u"n"_s);
        QCOMPARE(isg.format, u"0.00"_s);
        // The expected index is computed from the same surveys. The small tolerance is there
        // because the number has passed through text on its way back.
        QVERIFY(qAbs(isg.value.toDouble() - computeIsiDistribution(surveys).isg) < 1e-9);
        // The class is worked out from the index read in the cell, so the two cells are also
        // checked against each other.
        QCOMPARE(book->besideLabel(u"Clase"_s).value.toString(), isgClassLabel(classifyISG(isg.value.toDouble())));
        QCOMPARE(book->besideLabel(u"IC 95 %: límite inferior"_s).type, u"n"_s);
        QCOMPARE(book->besideLabel(u"Respuestas contradictorias"_s).value.toDouble(), double(countContradictory(surveys)));
        QCOMPARE(book->cell(u"Encuestas"_s, u"J3"_s).value.toDouble(), double(surveys[1].isi));

        const QJsonArray charts = book->sheet(u"Resumen"_s).value(u"charts"_s).toArray();
        QCOMPARE(charts.size(), 1);
        QCOMPARE(charts[0].toObject().value(u"type"_s).toString(), u"barChart"_s);
        const QString values = charts[0].toObject().value(u"values"_s).toArray()[0].toString();
        // The chart's values are the six counts of the table.
        // 'Resumen'!$C$21:$C$26
        QVERIFY2(values.startsWith(u"'Resumen'!$C$"_s) || values.startsWith(u"Resumen!$C$"_s), qPrintable(values));
        // Split at "$", the example gives "'Resumen'!", "C", "21:", "C" and "26". Part 2 is "21:",
        // and what stands before the colon is the first row, 21.
        const int firstRow = values.section(u'$', 2, 2).section(u':', 0, 0).toInt();
        // The part after the last "$" is the last row: 26 = 21 + 5, six rows in all. Taking the
        // rows from the chart lets the table move without breaking the test, and proves that the
        // chart points at the table read below.
        QCOMPARE(values.section(u'$', -1).toInt(), firstRow + 5);
        for (int isi = 1; isi <= 6; ++isi) {
            const QString row = QString::number(firstRow + isi - 1);
            QCOMPARE(book->cell(u"Resumen"_s, u"A"_s + row).value.toDouble(), double(isi));
            QCOMPARE(book->cell(u"Resumen"_s, u"B"_s + row).value.toString(), getISIText(isi));
            // Kept as a double because QCOMPARE wants the same type on both sides.
            const double count = std::count_if(surveys.cbegin(), surveys.cend(), [isi](const Survey &s) { return s.isi == isi; });
            QCOMPARE(book->cell(u"Resumen"_s, u"C"_s + row).value.toDouble(), count);
            // The share is a fraction of the four surveys: one survey of four is 0.25, not 25.
            QCOMPARE(book->cell(u"Resumen"_s, u"D"_s + row).value.toDouble(), count / 4.0);
        }

        // Surveys: one row each in the given order, a frozen heading row, a filter over every column.
        const QJsonObject list = book->sheet(u"Encuestas"_s);
        // One heading row and four surveys.
        QCOMPARE(list.value(u"rows"_s).toInt(), 5);
        // A pane frozen at A2 keeps what lies above row 2, the headings, in view while scrolling.
        QCOMPARE(list.value(u"freeze"_s).toString(), u"A2"_s);
        QCOMPARE(list.value(u"filter"_s).toString(), u"A1:M5"_s);
        QCOMPARE(book->cell(u"Encuestas"_s, u"B1"_s).value.toString(), u"Fecha"_s);
        QCOMPARE(book->cell(u"Encuestas"_s, u"A2"_s).value.toString(), surveys[0].id);
        const Cell date = book->cell(u"Encuestas"_s, u"B3"_s);
        // The script prints whole seconds, so the .123456 of this survey plays no part in the
        // comparison.
        QCOMPARE(date.value.toString(), u"2024-03-15 10:23:45"_s);
        QCOMPARE(date.format, u"dd/mm/yyyy hh:mm"_s);
        QCOMPARE(book->cell(u"Encuestas"_s, u"C5"_s).value.toString(), u"csv"_s);
        // Row 4 is the survey answered 3, 3, 5. A closed answer is there as its number, here in D,
        // and as its text, here in E.
        QCOMPARE(book->cell(u"Encuestas"_s, u"D4"_s).value.toDouble(), 3.0);
        QCOMPARE(book->cell(u"Encuestas"_s, u"E4"_s).value.toString(), getAnswer(ClosedQuestion::Factibility, 3));
        QCOMPARE(book->cell(u"Encuestas"_s, u"I4"_s).value.toString(), getAnswer(ClosedQuestion::Quality, 5));
        QCOMPARE(book->cell(u"Encuestas"_s, u"J4"_s).value.toDouble(), double(surveys[2].isi));
        QCOMPARE(book->cell(u"Encuestas"_s, u"K4"_s).value.toString(), getISIText(surveys[2].isi));
        QCOMPARE(book->cell(u"Encuestas"_s, u"L4"_s).value.toString(), u"Ñandú, «comillas» y\nsalto"_s);
        // Texts that look like formulas stay texts.
        for (const auto &[coordinate, text] : {std::pair {u"L2"_s, u"=1+1"_s}, std::pair {u"M2"_s, u"+34 600"_s},
                                               std::pair {u"L3"_s, u"-menos"_s}, std::pair {u"M3"_s, u"@arroba"_s}}) {
            const Cell c = book->cell(u"Encuestas"_s, coordinate);
            QCOMPARE(c.value.toString(), text);
            // The value alone would not prove it: openpyxl also returns a formula as its text
            // "=1+1", but with type "f".
            QCOMPARE(c.type, u"s"_s);
        }
        // The 40000 characters are cut to exactly the limit, not dropped or refused.
        QCOMPARE(book->cell(u"Encuestas"_s, u"L5"_s).value.toString().size(), XlsxExport::kMaxCellText);
    }

    // Four surveys alternate F, M, F, M with ISI 1, 1, 1, 5. So F has two surveys at ISI 1, and M
    // has one at ISI 1 and one at ISI 5.
    void groupColumnsAndBreakdownSheet()
    {
        const Project project = sampleProject(u"Curso"_s);
        QList<Survey> surveys;
        XlsxExport::WorkbookGroups groups;
        // The order here is the order of the columns: "Sexo" goes to N and "Año" to O, after the
        // 13 fixed columns A to M.
        groups.fields = {u"Sexo"_s, u"Año"_s};
        std::vector<GroupStore::GroupRow> rows;
        for (int i = 0; i < 4; ++i) {
            Survey s = survey(project, 1, 1, 1, u"2024-03-0%1T09:00:00.000"_s.arg(i + 1), u"a"_s);
            // Sets the ISI directly, whatever the closed answers would give, so that the
            // breakdown's figures can be foreseen.
            s.isi = i < 3 ? 1 : 5;
            surveys << s;
            const QString sex = i % 2 == 0 ? u"F"_s : u"M"_s;
            // The last survey has no year: its cell says so.
            GroupValues values {{u"Sexo"_s, sex}};
            if (i < 3) {
                values.append({u"Año"_s, u"1ro"_s});
            }
            // The same values are handed over twice: by survey id for the columns of "Encuestas",
            // and as rows for computing the breakdown. Both have to agree for the two sheets to
            // match.
            groups.encodedById.emplace(s.id.toStdString(), GroupData::encode(values));
            GroupStore::GroupRow row;
            row.isi = s.isi;
            row.encoded = GroupData::encode(values);
            rows.push_back(row);
        }
        groups.breakdowns = {GroupBreakdown::compute(u"Sexo"_s, rows)};
        const QString path = m_dir.filePath(u"grupos.xlsx"_s);
        XlsxExport::writeWorkbook(path, project, surveys, {}, groups);
        SKIP_WITHOUT_READER(path);
        const std::optional<Workbook> book = readBack(path);
        QVERIFY(book);
        QCOMPARE(book->sheets(), (QStringList {u"Resumen"_s, u"Encuestas"_s, u"Desglose"_s}));
        QCOMPARE(book->cell(u"Encuestas"_s, u"N1"_s).value.toString(), u"Sexo"_s);
        QCOMPARE(book->cell(u"Encuestas"_s, u"O1"_s).value.toString(), u"Año"_s);
        // Row 3 is the second survey, i = 1, and odd numbers are "M".
        QCOMPARE(book->cell(u"Encuestas"_s, u"N3"_s).value.toString(), u"M"_s);
        QCOMPARE(book->cell(u"Encuestas"_s, u"O5"_s).value.toString(), u"(sin dato)"_s);
        // The filter covers the group columns too.
        QCOMPARE(book->sheet(u"Encuestas"_s).value(u"filter"_s).toString(), u"A1:O5"_s);
        QCOMPARE(book->cell(u"Desglose"_s, u"A1"_s).value.toString(), u"Desglose por Sexo"_s);
        // The groups start in row 3: F there and M in row 4.
        QCOMPARE(book->cell(u"Desglose"_s, u"A3"_s).value.toString(), u"F"_s);
        QCOMPARE(book->cell(u"Desglose"_s, u"B3"_s).value.toInt(), 2);
        QCOMPARE(book->cell(u"Desglose"_s, u"C4"_s).value.toInt(), 1); // boys at ISI 1
        QCOMPARE(book->cell(u"Desglose"_s, u"K4"_s).value.toInt(), 1); // and at ISI 5
        QCOMPARE(book->cell(u"Desglose"_s, u"O4"_s).value.toDouble(), 0.0); // ISG (1 - 1) / 2
        // Both surveys of F are at ISI 1, so its index is (1 + 1) / 2 = 1, in the top class.
        QCOMPARE(book->cell(u"Desglose"_s, u"R3"_s).value.toString(), u"Satisfactorio"_s);
    }

    // The open answers' categories: their own sheet (by group too), and each survey's categories beside its
    // group values on "Encuestas".
    void openAnswerSheetAndColumns()
    {
        // The first two answers differ in case, accent and full stop but must share one key, as
        // the counts below rely on it. The last person left the question blank and must not count
        // as having answered.
        const Project project = sampleProject(u"Curso"_s);
        const QList<std::pair<QString, QString>> people {{u"Las prácticas"_s, u"F"_s}, {u"las practicas."_s, u"M"_s},
                                                         {u"El profesor"_s, u"F"_s}, {u"Nada"_s, u"M"_s},
                                                         {QString(), u"F"_s}};
        QList<Survey> surveys;
        // These three lists run in parallel: the same position is the same person in texts, keys
        // and sexes.
        QList<QString> texts;
        QList<QString> keys;
        QList<QString> sexes;
        XlsxExport::WorkbookGroups groups;
        groups.fields = {u"Sexo"_s};
        std::vector<GroupStore::GroupRow> rows;
        for (const auto &[text, sex] : people) {
            Survey s = survey(project, 1, 1, 1, u"2024-03-01T09:00:00.000"_s, text);
            surveys << s;
            texts << text;
            keys << OpenAnswers::answerKey(text);
            sexes << sex;
            groups.encodedById.emplace(s.id.toStdString(), GroupData::encode({{u"Sexo"_s, sex}}));
            // The ISI is left alone, as this test looks at the presence of the breakdown sheet and
            // not at its figures.
            GroupStore::GroupRow row;
            row.encoded = GroupData::encode({{u"Sexo"_s, sex}});
            rows.push_back(row);
        }
        OpenAnswers::ProjectResults open;
        open.codings[0].categories = {{1, u"Prácticas"_s}, {2, u"Docentes"_s}};
        // This answer belongs to both categories, so one person counts in each and the percentages
        // can add up to more than 100: here 75, 50 and 25.
        open.codings[0].byKey[OpenAnswers::answerKey(u"las prácticas"_s)] = {1, 2};
        open.codings[0].byKey[OpenAnswers::answerKey(u"el profesor"_s)] = {2};
        open.questions[0] = OpenAnswers::result(OpenAnswers::group(texts), open.codings[0], u"¿Qué valora?"_s);
        // The second question has neither answers nor categories, which is the case that must give
        // no column on "Encuestas".
        open.questions[1] = OpenAnswers::result(OpenAnswers::group({}), open.codings[1], u"¿Qué sugiere?"_s);
        // The order of the values given here is the order of the columns: F in B and C, M in D and
        // E.
        open.byGroup << OpenAnswers::resultByGroup(u"Sexo"_s, {u"F"_s, u"M"_s}, keys, sexes, open.codings[0],
                                                   open.questions[0]);
        groups.breakdowns = {GroupBreakdown::compute(u"Sexo"_s, rows)};
        groups.openAnswers = open;
        const QString path = m_dir.filePath(u"abiertas.xlsx"_s);
        XlsxExport::writeWorkbook(path, project, surveys, {}, groups);
        SKIP_WITHOUT_READER(path);
        const std::optional<Workbook> book = readBack(path);
        QVERIFY(book);
        QCOMPARE(book->sheets(),
                 (QStringList {u"Resumen"_s, u"Encuestas"_s, u"Desglose"_s, u"Respuestas abiertas"_s}));
        // Only the question with categories gets a column; an answer in none leaves its cell empty.
        QCOMPARE(book->cell(u"Encuestas"_s, u"O1"_s).value.toString(), u"Categorías abierta 1"_s);
        // The first person's answer has categories 1 and 2, joined with "; ". Row 4 below is "El
        // profesor", coded as 2 alone, and row 5 is "Nada", which has no coding.
        QCOMPARE(book->cell(u"Encuestas"_s, u"O2"_s).value.toString(), u"Prácticas; Docentes"_s);
        QCOMPARE(book->cell(u"Encuestas"_s, u"O4"_s).value.toString(), u"Docentes"_s);
        QVERIFY(book->cell(u"Encuestas"_s, u"O5"_s).type.isEmpty());
        QVERIFY(book->cell(u"Encuestas"_s, u"P1"_s).type.isEmpty());
        QCOMPARE(book->sheet(u"Encuestas"_s).value(u"filter"_s).toString(), u"A1:O6"_s);
        const QString sheet = u"Respuestas abiertas"_s;
        QCOMPARE(book->cell(sheet, u"A1"_s).value.toString(), u"¿Qué valora?"_s);
        // Docentes first (3 of the 4 who answered), then Prácticas (2), then those in none.
        QCOMPARE(book->cell(sheet, u"A4"_s).value.toString(), u"Docentes"_s);
        QCOMPARE(book->cell(sheet, u"B4"_s).value.toInt(), 3);
        // Here the share is a percentage, 3 / 4 = 75, unlike the fractions on the summary. The
        // blank answer is left out of the 4.
        QCOMPARE(book->cell(sheet, u"C4"_s).value.toDouble(), 75.0);
        // An example answer, in the spelling of the first person who gave it.
        QCOMPARE(book->cell(sheet, u"D4"_s).value.toString(), u"Las prácticas"_s);
        QCOMPARE(book->cell(sheet, u"A5"_s).value.toString(), u"Prácticas"_s);
        QCOMPARE(book->cell(sheet, u"B5"_s).value.toInt(), 2);
        QCOMPARE(book->cell(sheet, u"A6"_s).value.toString(), u"Sin categorizar"_s);
        QCOMPARE(book->cell(sheet, u"B6"_s).value.toInt(), 1);
        // By sex: of the two women who answered, both named Docentes; of the two men, one.
        QCOMPARE(book->cell(sheet, u"A8"_s).value.toString(), u"Por Sexo"_s);
        // Three women took part but one left the answer blank, hence n = 2.
        QCOMPARE(book->cell(sheet, u"B9"_s).value.toString(), u"F (n = 2)"_s);
        QCOMPARE(book->cell(sheet, u"B10"_s).value.toInt(), 2);
        QCOMPARE(book->cell(sheet, u"C10"_s).value.toDouble(), 100.0);
        // Of the men, "las practicas." falls under Docentes and "Nada" does not: 1 of 2, or 50 %.
        QCOMPARE(book->cell(sheet, u"D10"_s).value.toInt(), 1);
        QCOMPARE(book->cell(sheet, u"E10"_s).value.toDouble(), 50.0);
    }

    // Texts that look like the file format's own character codes ("_x0041_" is "A" to Excel) show as typed.
    void codeLikeTextsShowAsTyped()
    {
        // Complete codes, the code of the underscore itself, upper and lower case, codes side by
        // side, broken codes that must stay untouched, and one with extra underscores around it.
        const QStringList texts {u"_x0041_"_s, u"_x005F_"_s, u"a_x0041_b_X0042_c"_s, u"_x005F_x0041_"_s,
                                 u"_x00e9__x00E9_"_s, u"_x004_ _x00G1_"_s, u"__x0041__"_s};
        const Project project = sampleProject(u"_x0050_royecto"_s);
        QList<Survey> surveys;
        for (const QString &text : texts) {
            // XML 1.0 does not allow the character U+0001, so it has to be written as a code,
            // while the typed "_x0001_" after it must come back as seven characters. The two must
            // not be confused.
            surveys << survey(project, 1, 1, 1, u"2024-03-05T09:05:07.000"_s, text, u"\x01 y _x0001_"_s);
        }
        // Cut at the cell's limit as written, escapes included.
        const QString manyCodes = QString(XlsxExport::kMaxCellText / 7, u'y').replace(u"y"_s, u"_x0041_"_s);
        // The first text is exactly at the limit and needs no escapes, so it must come back whole.
        surveys << survey(project, 1, 1, 1, u"2024-03-05T09:05:07.000"_s, QString(XlsxExport::kMaxCellText, u'x'),
                          manyCodes);
        const QString path = m_dir.filePath(u"codigos.xlsx"_s);
        XlsxExport::writeWorkbook(path, project, surveys);
        SKIP_WITHOUT_READER(path);
        const std::optional<Workbook> book = readBack(path);
        QVERIFY(book);
        QCOMPARE(book->cell(u"Resumen"_s, u"A1"_s).value.toString(), project.name);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString row = QString::number(i + 2);
            QCOMPARE(book->cell(u"Encuestas"_s, u"L"_s + row).value.toString(), texts[i]);
            QCOMPARE(book->cell(u"Encuestas"_s, u"M"_s + row).value.toString(), u"\x01 y _x0001_"_s);
        }
        // The seven texts fill rows 2 to 8, which puts the long survey in row 9.
        const QString last = QString::number(texts.size() + 2);
        QCOMPARE(book->cell(u"Encuestas"_s, u"L"_s + last).value.toString().size(), XlsxExport::kMaxCellText);
        const QString codes = book->cell(u"Encuestas"_s, u"M"_s + last).value.toString();
        // Each code takes 13 characters as written.
        QVERIFY(manyCodes.startsWith(codes));
        // Dividing first gives the number of whole codes that fit, and each reads back as 7
        // characters. This keeps the cut from taking more than it needs.
        QVERIFY(codes.size() >= XlsxExport::kMaxCellText / 13 * 7);
    }

    // An ISG of -0.004 is 0.00 in a two-decimal cell, never "-0.00"; on the summary as on the breakdown.
    void nearZeroIsNoNegativeZero()
    {
        const Project project = sampleProject(u"Casi cero"_s);
        QList<Survey> surveys;
        XlsxExport::WorkbookGroups groups;
        groups.fields = {u"Sexo"_s};
        std::vector<GroupStore::GroupRow> rows;
        for (int i = 0; i < 125; ++i) {
            Survey s = survey(project, 1, 1, 1, u"2024-03-05T09:00:00.000"_s, u"a"_s);
            s.isi = i == 0 ? 4 : 3; // (-0.5) / 125
            surveys << s;
            const GroupValues values {{u"Sexo"_s, u"F"_s}};
            groups.encodedById.emplace(s.id.toStdString(), GroupData::encode(values));
            GroupStore::GroupRow row;
            row.isi = s.isi;
            row.encoded = GroupData::encode(values);
            rows.push_back(row);
        }
        groups.breakdowns = {GroupBreakdown::compute(u"Sexo"_s, rows)};
        const QString path = m_dir.filePath(u"casi_cero.xlsx"_s);
        XlsxExport::writeWorkbook(path, project, surveys, {}, groups);
        SKIP_WITHOUT_READER(path);
        const std::optional<Workbook> book = readBack(path);
        QVERIFY(book);
        for (const double shown : {book->besideLabel(u"ISG"_s).value.toDouble(),
                                   book->cell(u"Desglose"_s, u"O3"_s).value.toDouble()}) {
            QCOMPARE(shown, 0.0);
            // Needed besides the comparison, because -0.0 equals 0.0 and only the sign bit tells
            // them apart.
            QVERIFY(!std::signbit(shown));
        }
    }

    // Without surveys the workbook still has its headings and its chart. The index is 0, and the
    // interval's cell holds a text in place of a number.
    void emptyProject()
    {
        const Project project = sampleProject(u"Vacío"_s);
        const QString path = m_dir.filePath(u"vacio.xlsx"_s);
        XlsxExport::writeWorkbook(path, project, {});
        SKIP_WITHOUT_READER(path);
        const std::optional<Workbook> book = readBack(path);
        QVERIFY(book);
        QCOMPARE(book->sheet(u"Encuestas"_s).value(u"rows"_s).toInt(), 1);
        QCOMPARE(book->besideLabel(u"ISG"_s).value.toDouble(), 0.0);
        QVERIFY(book->besideLabel(u"IC 95 %: límite inferior"_s).value.toString().startsWith(u"Sin intervalo"_s));
        QCOMPARE(book->sheet(u"Resumen"_s).value(u"charts"_s).toArray().size(), 1);
    }

    // Cancelling by the progress callback, and the two proposed file names. The 2500 surveys are
    // there so that stopping at 2000 falls before the end.
    void cancelledAndNames()
    {
        const Project project = sampleProject(u"Grande"_s);
        QList<Survey> surveys;
        for (int i = 0; i < 2500; ++i) {
            surveys << sampleSurvey(project.id);
        }
        qint64 seen = 0;
        QVERIFY_THROWS_EXCEPTION(ReportCancelled,
                                 XlsxExport::workbookBytes(project, surveys, [&seen](qint64 done) {
                                     // Stored before answering, so it also keeps the count at
                                     // which the callback said no. Finding exactly 2000 afterwards
                                     // shows that no further progress was reported after the
                                     // refusal.
                                     seen = done;
                                     return done < 2000;
                                 }));
        QCOMPARE(seen, 2000);
        const QByteArray bytes = XlsxExport::workbookBytes(project, surveys);
        // An .xlsx file is a ZIP archive, and those begin with "PK". The same data exported
        // without a callback runs to its end, right after the cancelled attempt.
        QVERIFY(bytes.startsWith("PK"));

        // The colon and the slash cannot stand in a file name on every system. The name for saving
        // also carries the project's id; the one for sharing does not.
        Project named = sampleProject(u"Curso: 1/2"_s);
        QCOMPARE(XlsxExport::proposedSaveName(named), safeFileName(named.name) + u'_' + named.id + u".xlsx"_s);
        QCOMPARE(XlsxExport::shareFileName(named.name), safeFileName(named.name) + u"_surveys.xlsx"_s);
        QVERIFY(!XlsxExport::shareFileName(named.name).contains(u'/'));
    }

    // From the project screen's menu through the export dialog: saved where the user chose, shared from the
    // documents folder.
    void fromTheProjectMenu()
    {
        GuiHarness h;
        const Project project = sampleProject(u"Curso de Física"_s);
        h.projects->addProject(project);
        // Both surveys go into the harness's store before the screen opens; the workbook is later
        // compared with this list, in this order.
        const QList<Survey> surveys {sampleSurvey(project.id), sampleSurvey(project.id, 2, 3, 6)};
        for (const Survey &s : surveys) {
            h.surveys->addSurvey(s);
        }
        h.navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(project));
        auto *screen = h.top<ProjectDetailScreen>();
        QVERIFY(screen);
        QAction *action = h.app->findChild<QToolButton *>(u"projectMenuButton"_s)
                              ->menu()
                              ->findChild<QAction *>(u"exportXlsxAction"_s);
        QVERIFY(action);

        action->trigger();
        ExportDialog *dialog = waitForExportDialog(screen->window());
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(u"exportTitle"_s)->text(), u"Exportar Excel"_s);
        const QString saved = m_dir.filePath(u"guardado.xlsx"_s);
        // Has to be set before the entry is pressed, as it stands for the user's choice in the
        // save dialog.
        h.platform.nextSavePath = saved;
        pressEntry(dialog, u"saveEntry"_s);
        QTRY_VERIFY(h.messages.contains(u"Excel guardado exitosamente"_s));
        // The first dialog must be gone before the action is triggered again, or the next wait
        // could find the old one.
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());
        QCOMPARE(h.platform.lastSaveTitle, u"Guardar Excel"_s);
        QCOMPARE(h.platform.lastSuggestedName, XlsxExport::proposedSaveName(project));
        // Where this skips, the test ends here and the sharing below is not run.
        SKIP_WITHOUT_READER(saved);
        const std::optional<Workbook> book = readBack(saved);
        QVERIFY(book);
        QCOMPARE(book->sheet(u"Encuestas"_s).value(u"rows"_s).toInt(), 3);
        QCOMPARE(book->besideLabel(u"Respuestas contradictorias"_s).value.toDouble(), double(countContradictory(surveys)));
        QCOMPARE(book->cell(u"Encuestas"_s, u"J3"_s).value.toDouble(), double(surveys[1].isi));

        action->trigger();
        dialog = waitForExportDialog(screen->window());
        QVERIFY(dialog);
        pressEntry(dialog, u"shareEntry"_s);
        QTRY_COMPARE(h.platform.shares.size(), 1);
        // The shared file takes its name from the project's name and lies in the documents folder,
        // not at the path chosen for saving.
        const QString shared = QDir(h.platform.documentsFolder()).filePath(XlsxExport::shareFileName(project.name));
        QCOMPARE(h.platform.shares.last().files, QStringList(shared));
        QCOMPARE(h.platform.shares.last().text, u"Exportación Excel: Curso de Física"_s);
        // The shared file must be a workbook that the reader can open; its contents are not
        // compared again.
        QVERIFY(readBack(shared));
    }
};

// The test class is declared in this source file, so the code moc generates for its Q_OBJECT has
// to be included below for the program to link.
QTEST_MAIN(TestXlsxExport)
#include "tst_xlsx_export.moc"
