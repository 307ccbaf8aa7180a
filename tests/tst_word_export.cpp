/*
 * Builds Word reports from fixed survey data, writes them to a temporary folder and compares what
 * outside readers find in them with values worked out by hand. Most slots follow one path:
 * fixture() gives surveys and groups, fixtureResults() turns them into results, save() writes the
 * bytes, and readBack() runs a Python script whose JSON becomes a ReadDocument. The two GUI slots
 * reach the same reading step through the screens and export dialogs. Reading needs Python with
 * python-docx and conversion needs LibreOffice; where the tool is not found the slot is skipped,
 * but its document is written first.
 */
#include "core/group_values.h"
#include "core/isi_calculator.h"
#include "core/open_answers.h"
#include "core/project_results.h"
#include "services/group_breakdown.h"
#include "services/report_cancelled.h"
#include "services/word_report.h"
#include "storage/database_helper.h"
#include "storage/group_store.h"
#include "support/gui_harness.h"
#include "support/samples.h"
#include "ui/flows/report_export.h"
#include "ui/projects/compare_screen.h"
#include "ui/projects/project_detail_screen.h"
#include "ui/theme/theme.h"
#include "ui/widgets/export_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Reads a .docx with python-docx, an independent reader, after parsing every XML part of the package, and prints
// what a reader of the document meets as JSON: the paragraphs with their styles, the tables (and whether their
// first row repeats as a header), the pictures with their size in pixels and on the page.
const char *const kReader = R"(
import json, sys, zipfile, struct
import xml.dom.minidom
import docx
from docx.oxml.ns import qn
path = sys.argv[1]
with zipfile.ZipFile(path) as z:
    parts = z.namelist()
    for name in parts:
        if name.endswith(".xml") or name.endswith(".rels"):
            xml.dom.minidom.parseString(z.read(name))
d = docx.Document(path)
def text(element):
    out = []
    for node in element.iter():
        if node.tag == qn("w:t"):
            out.append(node.text or "")
        elif node.tag == qn("w:br"):
            out.append("\n")
        elif node.tag == qn("w:tab"):
            out.append("\t")
    return "".join(out)
paragraphs = [[p.style.name, text(p._p)] for p in d.paragraphs]
# Every paragraph written right to left, in the body or in a table's cell.
rtl = [text(p) for p in d.element.body.iter(qn("w:p"))
       if p.pPr is not None and p.pPr.find(qn("w:bidi")) is not None]
tables = []
for t in d.tables:
    first = t._tbl.tr_lst[0]
    header = first.trPr is not None and first.trPr.find(qn("w:tblHeader")) is not None
    rows = [["\n".join(text(p._p) for p in c.paragraphs) for c in r.cells] for r in t.rows]
    tables.append({"header": header, "style": t.style.name if t.style is not None else "", "rows": rows})
pictures = []
for shape in d.inline_shapes:
    rid = shape._inline.graphic.graphicData.pic.blipFill.blip.embed
    blob = d.part.related_parts[rid].blob
    width, height = struct.unpack(">II", blob[16:24])
    pictures.append({"png": blob[:8] == b"\x89PNG\r\n\x1a\n", "width": width, "height": height,
                     "cm": shape.width / 360000})
print(json.dumps({"parts": parts, "title": d.core_properties.title, "paragraphs": paragraphs, "rtl": rtl,
                  "tables": tables, "pictures": pictures}))
)";

// What the reader found.
struct ReadDocument
{
    QStringList parts;
    QString title;
    // Body paragraphs: python-docx's d.paragraphs does not descend into tables, so text in cells
    // is found in tables and not through withStyle() or startingWith().
    QList<std::pair<QString, QString>> paragraphs; // style, text
    QStringList rightToLeft;                       // texts of the paragraphs marked right to left
    // Indexed as table, row, column. Paragraphs of one cell are joined with a line feed, and a
    // break inside a paragraph reads as a line feed too, so the two look alike here.
    QList<QList<QStringList>> tables;
    // Runs parallel to tables, as tableStyles does: entry i tells whether the first row of table i
    // carries the repeat-as-header mark.
    QList<bool> tableHeaders;
    QStringList tableStyles;
    // Each object has the keys png (whether the signature matches), width and height in pixels,
    // taken from the PNG's own header, and cm, the width on the page.
    QList<QJsonObject> pictures;

    // Matches the style name exactly and keeps document order, so a comparison with a whole list
    // checks order and number as well as text.
    QStringList withStyle(const QString &style) const
    {
        QStringList texts;
        for (const auto &[s, text] : paragraphs) {
            if (s == style) {
                texts << text;
            }
        }
        return texts;
    }
    // Gives the first match in document order, or a null string when no paragraph matches; tests
    // of mere presence therefore check isEmpty().
    QString startingWith(const QString &start) const
    {
        for (const auto &[s, text] : paragraphs) {
            if (text.startsWith(start)) {
                return text;
            }
        }
        return {};
    }
};

// A folder list given to findExecutable replaces the search of PATH, which is why PATH needs a
// second call. The result is empty when neither search finds an interpreter.
QString python()
{
    // Debian's interpreter first: python3-docx serves that one, whatever else is on the path.
    QString program = QStandardPaths::findExecutable(u"python3"_s, {u"/usr/bin"_s});
    return program.isEmpty() ? QStandardPaths::findExecutable(u"python3"_s) : program;
}

// Finding an interpreter is not enough, since python-docx may not be installed for it; importing
// the module in a child process settles both. A process that cannot start makes waitForFinished
// return false, and the exit code counts only after a normal exit.
bool hasReader()
{
    if (python().isEmpty()) {
        return false;
    }
    QProcess probe;
    probe.start(python(), {u"-c"_s, u"import docx"_s});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Returns the first of the two command names found on PATH, or an empty string, which the caller
// takes as the reason to skip.
QString office()
{
    for (const QString &name : {u"soffice"_s, u"libreoffice"_s}) {
        if (const QString found = QStandardPaths::findExecutable(name); !found.isEmpty()) {
            return found;
        }
    }
    return {};
}

// The fixture's surveys: ISI 1, 1, 1, 2, 3 and 5, the first three of women.
struct Fixture
{
    Project project;
    QList<Survey> surveys;
    // groups[i] holds the values of surveys[i]. Both lists must keep the same order and length,
    // because the loops over surveys index groups with the same i.
    QList<GroupValues> groups;
};

// The counts, dates, percentages and texts expected in several tests are worked out from these six
// surveys, so a change here means recalculating them.
Fixture fixture()
{
    Fixture f;
    f.project = sampleProject(u"Curso de Metodología de la Investigación"_s);
    f.project.factibilityQuestion = u"¿Le gustaría seguir recibiendo el curso?"_s;
    f.project.viabilityQuestion = u"¿Lo elegiría otra vez?"_s;
    f.project.qualityQuestion = u"¿Qué le parece la calidad del curso?"_s;
    f.project.openQuestion1 = u"¿Qué le gustó más?"_s;
    f.project.openQuestion2 = u"¿Qué cambiaría?"_s;
    // One triple per survey, in the order sampleSurvey takes them. The first three give ISI 1, {1,
    // 2, 1} gives 2, {1, 1, 3} gives 3 and {3, 3, 5} gives 5, leaving categories 4 and 6 empty so
    // that their zero rows are tested too.
    const QList<std::array<int, 3>> answers {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 2, 1}, {1, 1, 3}, {3, 3, 5}};
    // Each text exercises something: an emoji with a skin tone, quotation marks, right-to-left
    // script, a line break, an empty answer that must not count as a respondent, and a plain word.
    const QStringList firstAnswers {u"Los ejemplos 👍🏽"_s, u"Todo, \"muy\" bien"_s, u"שלום עולם"_s,
                                    u"Las prácticas\ny los foros"_s, QString(), u"Nada"_s};
    for (qsizetype i = 0; i < answers.size(); ++i) {
        Survey s = sampleSurvey(f.project.id, answers[i][0], answers[i][1], answers[i][2]);
        // One survey a day from the 1st to the 6th of March, which gives the period in the
        // report's subtitle and the date column of the appendix.
        s.createdAt = DateTime(QDate(2024, 3, 1 + int(i)), 36000LL * 1000000);
        s.openAnswer1 = firstAnswers[i];
        s.openAnswer2 = u"Respuesta "_s + QString::number(i + 1);
        f.surveys << s;
        // Surveys 0 to 2 are F and 3 to 5 are M, so F holds the three with ISI 1 and M those with
        // 2, 3 and 5.
        f.groups << GroupValues {{u"Sexo"_s, i < 3 ? u"F"_s : u"M"_s}};
    }
    return f;
}

} // namespace

// The Word report, read back by python-docx and converted by LibreOffice.
class TestWordExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The file in the test's folder; kept for scripts/windows-test too, which reads it with python-docx on Linux.
    QString save(const QString &name, const QByteArray &bytes)
    {
        // A failed open or a short write gives an empty path, which callers check before going on.
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            return {};
        }
        // Closing flushes QFile's buffer; keep() copies the file by its path and could otherwise
        // copy it without its last bytes.
        file.close();
        keep(path);
        return path;
    }

    // Does nothing unless TAMSEL_SHOTS names a folder. The copy's name begins with the running
    // test function, so equal file names from two tests do not collide.
    static void keep(const QString &path)
    {
        if (const QString shots = qEnvironmentVariable("TAMSEL_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            const QString copy = QDir(shots).filePath(
                u"%1_%2"_s.arg(QLatin1StringView(QTest::currentTestFunction()), QFileInfo(path).fileName()));
            // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first.
            QFile::remove(copy);
            QFile::copy(path, copy);
        }
    }

    // The script exits with an error if any XML part fails to parse or python-docx cannot open the
    // file, so a returned value already shows that the package is well formed. On failure Python's
    // traceback goes to the test log.
    static std::optional<ReadDocument> readBack(const QString &path)
    {
        QProcess reader;
        // With -c the script itself is the program text, and the path after it arrives as
        // sys.argv[1].
        reader.start(python(), {u"-c"_s, QString::fromUtf8(kReader), path});
        if (!reader.waitForFinished(120000) || reader.exitCode() != 0) {
            qWarning("%s", reader.readAllStandardError().constData());
            return std::nullopt;
        }
        // Python's json.dumps escapes everything outside ASCII by default, so accents, emoji and
        // Hebrew arrive intact whatever encoding the child process gives its output.
        const QJsonObject json = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        ReadDocument read;
        read.parts = json.value(u"parts"_s).toVariant().toStringList();
        read.title = json.value(u"title"_s).toString();
        for (const QJsonValue &p : json.value(u"paragraphs"_s).toArray()) {
            const QJsonArray a = p.toArray();
            read.paragraphs.append({a[0].toString(), a[1].toString()});
        }
        read.rightToLeft = json.value(u"rtl"_s).toVariant().toStringList();
        for (const QJsonValue &t : json.value(u"tables"_s).toArray()) {
            QList<QStringList> rows;
            for (const QJsonValue &row : t.toObject().value(u"rows"_s).toArray()) {
                rows << row.toVariant().toStringList();
            }
            read.tables << rows;
            read.tableHeaders << t.toObject().value(u"header"_s).toBool();
            read.tableStyles << t.toObject().value(u"style"_s).toString();
        }
        for (const QJsonValue &p : json.value(u"pictures"_s).toArray()) {
            read.pictures << p.toObject();
        }
        return read;
    }

    // LibreOffice's conversion of the document to this format (pdf, txt), in its own profile; the path of what it
    // wrote, or nothing, having said why.
    std::optional<QString> convert(const QString &path, const QString &format)
    {
        const QString out = m_dir.filePath(u"convertido"_s);
        QDir().mkpath(out);
        // LibreOffice names its output after the input with the last extension replaced, and
        // completeBaseName() drops just that last extension, so the two agree.
        const QString target = QDir(out).filePath(QFileInfo(path).completeBaseName() + u'.' + format);
        // Removing an earlier result makes the existence check below prove that this run wrote the
        // file.
        QFile::remove(target);
        QProcess process;
        // A profile of its own keeps the conversion apart from the user's settings and from an
        // office already running, which would otherwise take over the request. The long filter
        // name for txt asks for UTF-8, which the caller decodes.
        process.start(office(),
                      {u"-env:UserInstallation="_s + QUrl::fromLocalFile(m_dir.filePath(u"perfil"_s)).toString(),
                       u"--headless"_s, u"--convert-to"_s, format == u"txt"_s ? u"txt:Text (encoded):UTF8"_s : format,
                       u"--outdir"_s, out, path});
        // The exit code alone is not enough, since LibreOffice can end with 0 without having
        // written anything; the target must exist as well.
        if (!process.waitForFinished(240000) || process.exitCode() != 0 || !QFileInfo::exists(target)) {
            qWarning("soffice: %s %s", process.readAllStandardOutput().constData(),
                     process.readAllStandardError().constData());
            return std::nullopt;
        }
        return target;
    }

    // Pairs each survey with its group values, encoded, and computes a single breakdown, by Sexo.
    // Breakdowns are passed in ready-made, so the report's group section depends on this list.
    static ProjectResults fixtureResults(const Fixture &f)
    {
        std::vector<GroupStore::GroupRow> rows;
        for (qsizetype i = 0; i < f.surveys.size(); ++i) {
            GroupStore::GroupRow row;
            row.surveyId = f.surveys[i].id.toStdString();
            row.isi = f.surveys[i].isi;
            row.timeKey = localTimeKey(f.surveys[i].createdAt);
            row.encoded = GroupData::encode(f.groups[i]);
            rows.push_back(row);
        }
        return ProjectResults::compute(f.project, f.surveys, {GroupBreakdown::compute(u"Sexo"_s, rows)});
    }

// A macro and not a function, because QSKIP works by returning from the function it stands in;
// inside a helper it would leave the helper and the test would run on. Call it after the document
// is written and before the first readBack().
#define SKIP_WITHOUT_READER(path)                                                                                  \
    if (!hasReader()) {                                                                                            \
        keep(path);                                                                                                \
        QSKIP("python3 with python-docx (Debian's python3-docx) is missing: scripts/install-deps installs it, and " \
              "scripts/windows-test reads the documents made under Wine");                                         \
    }

private Q_SLOTS:
    // Qt Test runs this once before the other slots and runs none of them if it fails, so the rest
    // can rely on the temporary folder.
    void initTestCase()
    {
        Theme::registerFonts();
        QVERIFY(m_dir.isValid());
    }

    // The whole report of a small project: its parts parse, and python-docx finds the headings in Word's own styles,
    // the logical table, the ISI table with the project's counts, the ISG with its reading, the two charts at print
    // resolution and the appendix with every open answer.
    void projectReport()
    {
        const Fixture f = fixture();
        const QString path = save(u"informe.docx"_s, WordReport::projectDocx(fixtureResults(f), f.surveys));
        QVERIFY(!path.isEmpty());
        SKIP_WITHOUT_READER(path);
        const std::optional<ReadDocument> read = readBack(path);
        QVERIFY(read);
        for (const QString &part : {u"[Content_Types].xml"_s, u"_rels/.rels"_s, u"word/document.xml"_s,
                                    u"word/styles.xml"_s, u"word/_rels/document.xml.rels"_s, u"docProps/core.xml"_s,
                                    u"word/media/imagen1.png"_s}) {
            QVERIFY2(read->parts.contains(part), qPrintable(part));
        }
        // The title is held twice: in the core properties, read here, and as the visible paragraph
        // in the Title style, compared next.
        QCOMPARE(read->title, f.project.name);
        QCOMPARE(read->withStyle(u"Title"_s), QStringList {f.project.name});
        QCOMPARE(read->withStyle(u"Heading 1"_s),
                 (QStringList {u"Método"_s, u"Resultados"_s, u"Resultados por grupos"_s,
                               u"Anexo. Respuestas abiertas"_s}));
        QCOMPARE(read->withStyle(u"Heading 2"_s), QStringList {u"Desglose por Sexo"_s});
        // The subtitle ends with the day the report was made. Keeping what comes before that
        // phrase makes the check independent of the date of the run, and value(0) gives an empty
        // string instead of reading past an empty list.
        QCOMPARE(read->withStyle(u"Subtitle"_s).value(0).section(u". Informe del "_s, 0, 0),
                 u"6 encuestas, del 01/03/2024 al 06/03/2024"_s);
        QVERIFY(!read->startingWith(u"1. «¿Le gustaría seguir recibiendo el curso?» (Sí, No sé, No)"_s).isEmpty());

        // Captions numbered by Word's fields, tables above and figures below.
        QCOMPARE(read->withStyle(u"Caption"_s).size(), 7);
        // python-docx does not evaluate fields, so the number must also be in the document as
        // text, as the field's stored result. The seven captions are those of five tables and two
        // figures.
        QVERIFY(read->withStyle(u"Caption"_s)[0].startsWith(u"Tabla 1. Cuadro lógico de Iadov"_s));
        QVERIFY(read->withStyle(u"Caption"_s).contains(u"Figura 1. Encuestas por categoría de ISI."_s));
        QVERIFY(read->withStyle(u"Caption"_s).contains(u"Figura 2. Distribución del ISI por Sexo."_s));

        // Logical, weights, ISI, breakdown, appendix; each with its header row repeated on every page.
        QCOMPARE(read->tables.size(), 5);
        QCOMPARE(read->tableHeaders, QList<bool>(5, true));
        QCOMPARE(read->tableStyles, QStringList(5, u"Tabla del informe"_s));

        // Two header rows and then one row for each of the six answers to the third question,
        // which is why row 1 + q3 belongs to answer q3 in the loop below.
        const QList<QStringList> &logical = read->tables[0];
        QCOMPARE(logical.size(), 8);
        QCOMPARE(logical[0].mid(1), (QStringList {u"Sí"_s, u"Sí"_s, u"Sí"_s, u"No sé"_s, u"No sé"_s, u"No sé"_s,
                                                  u"No"_s, u"No"_s, u"No"_s}));
        // Column 0 holds the row's label. The other nine run through the second question's answers
        // within each of the first's: column 5 stands for answers 1 + 5 / 3 = 2 and 1 + 5 % 3 = 3.
        // The expected figures come from calculateISI, so the printed table must agree with the
        // calculation used elsewhere.
        for (int q3 = 1; q3 <= 6; ++q3) {
            QCOMPARE(logical[1 + q3].size(), 10);
            for (int column = 0; column < 9; ++column) {
                const int isi = calculateISI(1 + column / 3, 1 + column % 3, q3);
                QCOMPARE(logical[1 + q3][1 + column], QString::number(isi));
            }
        }
        QCOMPARE(logical[2][0], u"Muy buena"_s);

        // Row 0 is the header, so the row index equals the ISI category.
        QCOMPARE(read->tables[1][5], (QStringList {u"5"_s, u"Clara insatisfacción"_s, u"-1.0"_s}));
        // Percentages are over all six surveys: 3 / 6 = 50.0 and 1 / 6 = 16.7. Categories nobody
        // fell in keep their row with zeros, and the total is printed as 100.0 although the
        // rounded rows add up to 100.1.
        const QList<QStringList> expectedIsi {
            {u"ISI"_s, u"Categoría"_s, u"Encuestas"_s, u"Porcentaje"_s},
            {u"1"_s, u"Clara satisfacción"_s, u"3"_s, u"50.0 %"_s},
            {u"2"_s, u"Más satisfecho que insatisfecho"_s, u"1"_s, u"16.7 %"_s},
            {u"3"_s, u"No definida"_s, u"1"_s, u"16.7 %"_s},
            {u"4"_s, u"Más insatisfecho que satisfecho"_s, u"0"_s, u"0.0 %"_s},
            {u"5"_s, u"Clara insatisfacción"_s, u"1"_s, u"16.7 %"_s},
            {u"6"_s, u"Contradictoria"_s, u"0"_s, u"0.0 %"_s},
            {QString(), u"Total"_s, u"6"_s, u"100.0 %"_s}};
        QCOMPARE(read->tables[2], expectedIsi);
        // (3 + 0.5 - 1) / 6, and 1.96 sample standard deviations of the weights over the root of 6, cut at +1.
        QCOMPARE(read->startingWith(u"ISG: "_s), u"ISG: 0.42 · IC 95 %: -0.22 a 1.00 (n = 6) · Clase: Neutral"_s);
        // The value 0.42 is read as Neutral, but the interval's upper end, 1.00, is in the class
        // Satisfactorio, which is why the text must warn that the class is not conclusive.
        QCOMPARE(read->startingWith(u"El ISG de "_s),
                 u"El ISG de 0.42 (IC 95 %: -0.22 a 1.00; n = 6) indica una satisfacción neutral del grupo (clase "
                 u"«Neutral»). El intervalo alcanza valores de otra clase, así que la clase no es concluyente con "
                 u"estas encuestas."_s);

        const QList<QStringList> &byGroup = read->tables[3];
        QCOMPARE(byGroup.size(), 3);
        // The count and its percentage share a cell on two lines, which the reader joins with a
        // line feed.
        QCOMPARE(byGroup[1].mid(0, 3), (QStringList {u"F"_s, u"3"_s, u"3\n100.0 %"_s}));
        // Columns 2 to 7 are the six ISI categories, so the ISG, its interval and its class start
        // at 8. The three surveys of F have the same weight, so there is no spread and both ends
        // of the interval are 1.00.
        QCOMPARE(byGroup[1].mid(8), (QStringList {u"1.00"_s, u"1.00 a 1.00"_s, u"Satisfactorio"_s}));
        QCOMPARE(byGroup[2].mid(0, 2), (QStringList {u"M"_s, u"3"_s}));
        QVERIFY(read->startingWith(u"Diferencia de ISG (prueba t de Welch): "_s).contains(u"(p = "_s));

        QCOMPARE(read->pictures.size(), 2);
        for (const QJsonObject &picture : read->pictures) {
            QVERIFY(picture.value(u"png"_s).toBool());
            // 16 cm at 300 dots per inch.
            QCOMPARE(picture.value(u"width"_s).toInt(), 1890);
            QVERIFY(picture.value(u"height"_s).toInt() > 300);
            // This is the width on the page, apart from the pixel count: 16 cm / 2.54 * 300 =
            // 1889.8, hence the 1890 above. The margin absorbs the rounding of the stored size and
            // of the division.
            QVERIFY(std::abs(picture.value(u"cm"_s).toDouble() - 16) < 0.01);
        }

        const QList<QStringList> &appendix = read->tables[4];
        QCOMPARE(appendix.size(), 7);
        QCOMPARE(appendix[0], (QStringList {u"Nº"_s, u"Fecha"_s, u"¿Qué le gustó más?"_s, u"¿Qué cambiaría?"_s}));
        QCOMPARE(appendix[1], (QStringList {u"1"_s, u"01/03/2024"_s, u"Los ejemplos 👍🏽"_s, u"Respuesta 1"_s}));
        // The line break stays inside one cell instead of starting a new row, and the empty answer
        // of the next survey leaves an empty cell while its row remains.
        QCOMPARE(appendix[4][2], u"Las prácticas\ny los foros"_s);
        QCOMPARE(appendix[5][2], QString());
        // This paragraph is in a table cell, which is why the script looks for right-to-left marks
        // throughout the body and not just in its top-level paragraphs. Comparing the whole list
        // also shows that no other paragraph is marked.
        QCOMPARE(read->rightToLeft, QStringList {u"שלום עולם"_s});
    }

    // The open answers' categories: a section after the breakdowns with a table per coded question (its quotes
    // included) and, by group, a table per breakdown.
    void openAnswerTables()
    {
        // The coding is filled in by hand on top of the usual results, and the categories are then
        // counted with the same OpenAnswers functions for the whole project and by sex.
        const Fixture f = fixture();
        ProjectResults results = fixtureResults(f);
        QList<QString> texts;
        QList<QString> keys;
        QList<QString> sexes;
        // texts, keys and sexes stay aligned by survey, and the empty answer keeps its place so
        // that later answers are not matched with someone else's group.
        for (qsizetype i = 0; i < f.surveys.size(); ++i) {
            texts << f.surveys[i].openAnswer1.value_or(QString());
            keys << OpenAnswers::answerKey(texts.back());
            sexes << f.groups[i].first().value;
        }
        // A reference into results, so what is set through it reaches the report.
        OpenAnswers::ProjectResults &open = results.openAnswers;
        open.codings[0].categories = {{1, u"Materiales"_s}, {2, u"Valoración general"_s}};
        // Categories hang on an answer's key and not on its text. Two of the texts given here
        // begin in lower case while the surveys' begin in upper case, so the expected counts also
        // need answerKey() to bring both to one key.
        open.codings[0].byKey[OpenAnswers::answerKey(u"los ejemplos 👍🏽"_s)] = {1};
        open.codings[0].byKey[OpenAnswers::answerKey(u"Las prácticas\ny los foros"_s)] = {1};
        open.codings[0].byKey[OpenAnswers::answerKey(u"todo, \"muy\" bien"_s)] = {2};
        open.questions[0] = OpenAnswers::result(OpenAnswers::group(texts), open.codings[0], u"¿Qué le gustó más?"_s);
        // The second question has no answers and no categories; the headings checked below show
        // that it gets no section of its own.
        open.questions[1] = OpenAnswers::result(OpenAnswers::group({}), open.codings[1], u"¿Qué cambiaría?"_s);
        open.byGroup << OpenAnswers::resultByGroup(u"Sexo"_s, {u"F"_s, u"M"_s}, keys, sexes, open.codings[0],
                                                   open.questions[0]);
        // An empty survey list leaves out the appendix, so the categories' section comes last.
        const QString path = save(u"abiertas.docx"_s, WordReport::projectDocx(results, {}));
        QVERIFY(!path.isEmpty());
        SKIP_WITHOUT_READER(path);
        const std::optional<ReadDocument> read = readBack(path);
        QVERIFY(read);
        QCOMPARE(read->withStyle(u"Heading 1"_s),
                 (QStringList {u"Método"_s, u"Resultados"_s, u"Resultados por grupos"_s, u"Respuestas abiertas"_s}));
        QCOMPARE(read->withStyle(u"Heading 2"_s), (QStringList {u"Desglose por Sexo"_s, u"¿Qué le gustó más?"_s}));
        // Logical, weights, ISI, breakdown, then the categories and the categories by sex.
        QCOMPARE(read->tables.size(), 6);
        // Percentages are over the five people who answered: two in Materiales are 40.0 %, one is
        // 20.0 %, and the Hebrew text and «Nada», which were given no category, make up the
        // remaining 40.0 %.
        const QList<QStringList> expected {{u"Categoría"_s, u"Personas"_s, u"%"_s, u"Cita"_s},
                                           {u"Materiales"_s, u"2"_s, u"40.0 %"_s, u"«Los ejemplos 👍🏽»"_s},
                                           {u"Valoración general"_s, u"1"_s, u"20.0 %"_s, u"«Todo, \"muy\" bien»"_s},
                                           {u"Sin categorizar"_s, u"2"_s, u"40.0 %"_s, QString()}};
        QCOMPARE(read->tables[4], expected);
        // Each column has its own base. M has three surveys but one empty answer, so n = 2 and a
        // single person is 50.0 %, against 33.3 % in F.
        QCOMPARE(read->tables[5][0], (QStringList {u"Categoría"_s, u"F (n = 3)"_s, u"M (n = 2)"_s}));
        QCOMPARE(read->tables[5][1], (QStringList {u"Materiales"_s, u"1 (33.3 %)"_s, u"1 (50.0 %)"_s}));
        QCOMPARE(read->tables[5][3], (QStringList {u"Sin categorizar"_s, u"1 (33.3 %)"_s, u"1 (50.0 %)"_s}));
        QVERIFY(read->withStyle(u"Caption"_s).contains(u"Tabla 5. Categorías de las respuestas (5 personas respondieron)."_s));
    }

    // LibreOffice opens the same document and converts it to PDF and to text without a complaint, and the text
    // holds every figure.
    void libreOfficeConvertsIt()
    {
        const Fixture f = fixture();
        const QString path = save(u"libreoffice.docx"_s, WordReport::projectDocx(fixtureResults(f), f.surveys));
        QVERIFY(!path.isEmpty());
        // Checked after saving, so that the document is kept even where it cannot be converted.
        if (office().isEmpty()) {
            QSKIP("LibreOffice is missing (scripts/install-deps installs Debian's libreoffice-writer-nogui)");
        }
        const std::optional<QString> pdf = convert(path, u"pdf"_s);
        QVERIFY(pdf);
        QFile pdfFile(*pdf);
        QVERIFY(pdfFile.open(QIODevice::ReadOnly));
        // The signature that opens a PDF, which tells a real conversion from an empty or foreign
        // file.
        QVERIFY(pdfFile.read(5) == "%PDF-");
        const std::optional<QString> txt = convert(path, u"txt"_s);
        QVERIFY(txt);
        QFile txtFile(*txt);
        QVERIFY(txtFile.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(txtFile.readAll());
        for (const QString &needle :
             {f.project.name, u"6 encuestas, del 01/03/2024 al 06/03/2024"_s, u"Tabla 1. Cuadro lógico de Iadov"_s,
              u"Clara satisfacción"_s, u"50.0 %"_s, u"16.7 %"_s, u"100.0 %"_s,
              u"ISG: 0.42 · IC 95 %: -0.22 a 1.00 (n = 6) · Clase: Neutral"_s, u"Figura 1. Encuestas por categoría"_s,
              u"Desglose por Sexo"_s, u"1.00 a 1.00"_s, u"Satisfactorio"_s, u"Respuestas contradictorias: 0 (0.0 %)"_s,
              u"Los ejemplos 👍🏽"_s, u"Todo, \"muy\" bien"_s, u"שלום עולם"_s, u"Respuesta 6"_s}) {
            QVERIFY2(text.contains(needle), qPrintable(needle));
        }
    }

    void xmlSafeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"Año «bueno»"_s << u"Año «bueno»"_s;
        // Tab, line feed and carriage return are the control characters that XML 1.0 allows, so
        // they pass unchanged.
        QTest::newRow("tab and line breaks stay") << u"a\tb\r\nc\nd"_s << u"a\tb\r\nc\nd"_s;
        QTest::newRow("control characters go") << u"a\u0001b\u000Bc\u001Fd\u0000e"_s << u"abcde"_s;
        QTest::newRow("emoji with a skin tone") << u"👍🏽 ok"_s << u"👍🏽 ok"_s;
        QTest::newRow("lone surrogates") << u"a"_s + QChar(0xD800) + u"b"_s + QChar(0xDC00)
                                         << u"a\uFFFDb\uFFFD"_s;
        QTest::newRow("noncharacters") << u"x\uFFFEy\uFFFFz"_s << u"xyz"_s;
        QTest::newRow("right to left") << u"مرحبا بالعالم"_s << u"مرحبا بالعالم"_s;
    }

    // Runs once for each row of xmlSafeText_data().
    void xmlSafeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(WordDocument::xmlSafeText(text), written);
    }

    // A name and answers with characters XML cannot hold still give a document every part of which parses, with
    // those characters left out; a project without surveys gives one without figures or pictures.
    void anyTextAndNoSurveys()
    {
        Project project = sampleProject(u"Evaluación\u0001 «final» 😀 \u0627\u0644\u0639\u0631\u0628\u064A\u0629 "_s
                                        + QChar(0xD800) + u"\uFFFE fin"_s);
        Survey survey = sampleSurvey(project.id);
        // The vertical tab must disappear, the tab must stay, and the carriage return with its
        // line feed must read back as a single break.
        survey.openAnswer1 = u"uno\u000Bdos\ttres\r\ncuatro"_s;
        const QString path = save(u"caracteres.docx"_s,
                                  WordReport::projectDocx(ProjectResults::compute(project, {survey}), {survey}));
        const QString empty = save(u"vacio.docx"_s, WordReport::projectDocx(ProjectResults::compute(project, {}), {}));
        QVERIFY(!path.isEmpty() && !empty.isEmpty());
        SKIP_WITHOUT_READER(path);
        const std::optional<ReadDocument> read = readBack(path);
        QVERIFY(read);
        const QString cleaned = u"Evaluación «final» 😀 \u0627\u0644\u0639\u0631\u0628\u064A\u0629 \uFFFD fin"_s;
        QCOMPARE(read->title, cleaned);
        QCOMPARE(read->withStyle(u"Title"_s), QStringList {cleaned});
        // The last table is the appendix; row 1 is the one survey and column 2 its first open
        // answer.
        QCOMPARE(read->tables.last()[1][2], u"unodos\ttres\ncuatro"_s);
        // One survey: no interval.
        QCOMPARE(read->startingWith(u"ISG: "_s), u"ISG: 1.00 · Clase: Satisfactorio"_s);

        const std::optional<ReadDocument> none = readBack(empty);
        QVERIFY(none);
        QVERIFY(none->withStyle(u"Subtitle"_s).value(0).startsWith(u"Sin encuestas. Informe del "_s));
        QCOMPARE(none->withStyle(u"Heading 1"_s), (QStringList {u"Método"_s, u"Resultados"_s}));
        QVERIFY(none->pictures.isEmpty());
        // The logical table and the weights remain, as they describe the method and need no
        // surveys.
        QCOMPARE(none->tables.size(), 2);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("shared");
        QTest::newRow("short") << u"Curso 1"_s << u"Curso 1_ID.docx"_s << u"Curso 1_informe.docx"_s;
        QTest::newRow("separators") << u"a/b\\c:d"_s << u"a_b_c_d_ID.docx"_s << u"a_b_c_d_informe.docx"_s;
        // The limit counts UTF-8 bytes, and ñ takes two. 123 of them are 246 bytes, and 8 for
        // _ID.docx make 254, where one more would give 256; for sharing, 121 * 2 + 13 is exactly
        // 255.
        QTest::newRow("long") << QString(300, u'ñ') << QString(123, u'ñ') + u"_ID.docx"_s
                              << QString(121, u'ñ') + u"_informe.docx"_s;
    }

    // Long names are cut before the suffix, which always stays whole.
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, saved);
        QFETCH(QString, shared);
        Project project = sampleProject(name);
        project.id = u"ID"_s;
        QCOMPARE(WordReport::proposedSaveName(project), saved);
        QCOMPARE(WordReport::shareFileName(name), shared);
        // 255 bytes is the usual longest file name on Linux file systems, so the check measures
        // the encoded name and not its characters.
        QVERIFY(WordReport::proposedSaveName(project).toUtf8().size() <= 255);
    }

    void cancelled()
    {
        const Project project = sampleProject(u"P"_s);
        QList<Survey> surveys;
        for (int i = 0; i < 2500; ++i) {
            surveys << sampleSurvey(project.id);
        }
        // Holds the last count the callback was given. Ending at 1000 of 2500 surveys shows that
        // the work stopped at that point instead of running to the end.
        qint64 told = 0;
        QVERIFY_THROWS_EXCEPTION(ReportCancelled,
                                 WordReport::projectDocx(ProjectResults::compute(project, surveys), surveys,
                                                         [&told](qint64 done) {
                                                             told = done;
                                                             // Returning false asks the report to stop, which
                                                             // reaches the caller as ReportCancelled and not as a
                                                             // partial document.
                                                             return false;
                                                         }));
        QCOMPARE(told, 1000);
    }

    // From the project menu: the options (a group field, the appendix), then the export dialog saves and shares.
    void fromTheProjectMenu()
    {
        GuiHarness h;
        const Fixture f = fixture();
        h.projects->addProject(f.project);
        // The field is created before the surveys, whose values for Sexo are stored along with
        // them.
        GroupStore::addFields(DatabaseHelper::instance().database(), f.project.id, {u"Sexo"_s});
        for (qsizetype i = 0; i < f.surveys.size(); ++i) {
            h.surveys->addSurvey(f.surveys[i], f.groups[i]);
        }
        h.navigator()->pushNamed(u"/project-detail"_s, QVariant::fromValue(f.project));
        auto *screen = h.top<ProjectDetailScreen>();
        QVERIFY(screen);
        QMenu *menu = h.app->findChild<QToolButton *>(u"projectMenuButton"_s)->menu();
        QVERIFY(chooseMenuEntry(menu, u"exportWordAction"_s));
        QDialog *options = nullptr;
        // The dialog opens while the event loop runs, so the macro repeats the search until it
        // gives a dialog; the assignment inside the condition leaves the pointer in options.
        QTRY_VERIFY((options = findDialog(u"reportFieldsDialog"_s)) != nullptr);
        auto *appendix = options->findChild<QCheckBox *>(u"appendixCheck"_s);
        QVERIFY(appendix);
        QCOMPARE(appendix->text(), u"Incluir un anexo con todas las respuestas abiertas"_s);
        QVERIFY(!appendix->isChecked());
        appendix->setChecked(true);
        // Fields are numbered from 0 in the check boxes' names, and Sexo is the one field added
        // above.
        options->findChild<QCheckBox *>(u"reportField0Check"_s)->setChecked(true);
        options->findChild<QPushButton *>(u"continueButton"_s)->click();
        ExportDialog *dialog = waitForExportDialog(screen->window());
        QVERIFY(dialog);
        const QString saved = m_dir.filePath(u"desde_el_menu.docx"_s);
        // Set before the save entry is pressed, since the harness's platform takes the destination
        // from here instead of asking the user.
        h.platform.nextSavePath = saved;
        pressEntry(dialog, u"saveEntry"_s);
        QTRY_VERIFY(h.messages.contains(u"Documento de Word guardado exitosamente"_s));
        QCOMPARE(h.platform.lastSuggestedName, WordReport::proposedSaveName(f.project));
        // Waits for the first export dialog to be gone; otherwise the later wait could return that
        // one in place of the new one.
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());

        // Without the appendix nor a breakdown this time, and shared.
        QVERIFY(chooseMenuEntry(menu, u"exportWordAction"_s));
        QTRY_VERIFY((options = findDialog(u"reportFieldsDialog"_s)) != nullptr);
        options->findChild<QPushButton *>(u"continueButton"_s)->click();
        dialog = waitForExportDialog(screen->window());
        QVERIFY(dialog);
        pressEntry(dialog, u"shareEntry"_s);
        QTRY_COMPARE(h.platform.shares.size(), 1);
        // Sharing writes its own file to the documents folder, under the share name and not the
        // one proposed for saving.
        const QString shared = QDir(h.platform.documentsFolder()).filePath(WordReport::shareFileName(f.project.name));
        QCOMPARE(h.platform.shares.last().files, QStringList(shared));
        QCOMPARE(h.platform.shares.last().text, u"Exportación Word: "_s + f.project.name);
        // The dialog wrote this file, so it did not pass through save() and has to be kept here.
        keep(saved);
        SKIP_WITHOUT_READER(saved);
        const std::optional<ReadDocument> full = readBack(saved);
        QVERIFY(full);
        QCOMPARE(full->withStyle(u"Heading 1"_s),
                 (QStringList {u"Método"_s, u"Resultados"_s, u"Resultados por grupos"_s,
                               u"Anexo. Respuestas abiertas"_s}));
        // The header and the six surveys, showing that the appendix chosen in the dialog reached
        // the report.
        QCOMPARE(full->tables.last().size(), 7);
        const std::optional<ReadDocument> plain = readBack(shared);
        QVERIFY(plain);
        QCOMPARE(plain->withStyle(u"Heading 1"_s), (QStringList {u"Método"_s, u"Resultados"_s}));
        // Table 2 is the ISI table and this cell the count for ISI 1: without the breakdown the
        // project's totals stay the same.
        QCOMPARE(plain->tables[2][1][2], u"3"_s);
    }

    // From the comparison screen, beside the SPSS export: the comparison's table, its tests and their reading.
    void fromTheComparisonScreen()
    {
        GuiHarness h;
        ComparedItem first {{u"p1"_s, u"Grupo de la mañana"_s, {}, {}}, {}};
        ComparedItem second {{u"p2"_s, u"Grupo de la tarde"_s, QDate(2024, 3, 1), {}}, {}};
        // Counts for ISI 1 to 6, followed by their total, 10 here and 8 for the second item. No
        // surveys are stored; the screen works from these figures alone.
        first.distribution = isiDistributionFromCounts({6, 2, 1, 1, 0, 0}, 10);
        second.distribution = isiDistributionFromCounts({1, 1, 2, 2, 1, 1}, 8);
        h.navigator()->pushNamed(u"/compare"_s, QVariant::fromValue(Comparison::build({first, second})));
        auto *screen = h.top<CompareScreen>();
        QVERIFY(screen);
        auto *button = screen->findChild<QPushButton *>(u"exportWordButton"_s);
        QVERIFY(button);
        QCOMPARE(button->text(), u"Exportar Word"_s);
        const QString saved = m_dir.filePath(u"comparacion.docx"_s);
        h.platform.nextSavePath = saved;
        button->click();
        QTRY_VERIFY(h.messages.contains(u"Documento de Word guardado exitosamente"_s));
        // The ends of the proposed name are checked and the part between them is left open.
        QVERIFY(h.platform.lastSuggestedName.startsWith(u"comparacion_"_s));
        QVERIFY(h.platform.lastSuggestedName.endsWith(u".docx"_s));
        keep(saved);
        SKIP_WITHOUT_READER(saved);
        const std::optional<ReadDocument> read = readBack(saved);
        QVERIFY(read);
        QCOMPARE(read->withStyle(u"Title"_s), QStringList {u"Comparación de proyectos"_s});
        QCOMPARE(read->withStyle(u"Heading 1"_s), (QStringList {u"Método"_s, u"Resultados"_s}));
        const QList<QStringList> &table = read->tables.last();
        QCOMPARE(table[0], (QStringList {u"Elemento"_s, u"Grupo de la mañana"_s, u"Grupo de la tarde"_s}));
        QCOMPARE(table[1], (QStringList {u"Periodo"_s, u"Todas las encuestas"_s, u"Desde 01/03/2024"_s}));
        QCOMPARE(table[2], (QStringList {u"N"_s, u"10"_s, u"8"_s}));
        // Weights run from 1 to -1 in steps of 0.5 for ISI 1 to 5, and ISI 6 adds 0 but still
        // counts in N. So (6 + 1 - 0.5) / 10 = 0.65, and (1 + 0.5 - 1 - 1) / 8 = -0.0625, printed
        // as -0.06.
        QCOMPARE(table[3], (QStringList {u"ISG"_s, u"0.65 - Satisfactorio"_s, u"-0.06 - Neutral"_s}));
        QCOMPARE(table[6], (QStringList {u"ISI 1"_s, u"60.0 % (6)"_s, u"12.5 % (1)"_s}));
        QVERIFY(read->startingWith(u"Diferencia de ISG (prueba t de Welch): "_s).contains(u"significativa (p = "_s));
        QVERIFY(!read->startingWith(u"Grupo de la tarde (Desde 01/03/2024): El ISG de -0.06 (IC 95 %: "_s).isEmpty());
    }
};

// Supplies main() with the application object the widgets need. The .moc file must be included
// after the class, because a class with Q_OBJECT declared in a .cpp has its generated code
// compiled there.
QTEST_MAIN(TestWordExport)
#include "tst_word_export.moc"
