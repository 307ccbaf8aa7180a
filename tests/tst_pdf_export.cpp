/*
 * Checks the PDF reports at several levels: the layout, the bytes the direct writer makes of it,
 * the fonts inside, and the dialogs that lead a user to a file, a share or a print. Most tests
 * build a project and surveys with fixed values, lay them out, write a PDF into one temporary
 * folder and read it back with command-line tools as text or pictures. The toolkit's own PDF
 * writer serves as the yardstick for how pages should look. Where the text tools are missing, the
 * checks that need none still run and the PDF can be kept for later reading.
 */
#include "core/failure.h"
#include "core/group_values.h"
#include "core/open_answers.h"
#include "core/ulid.h"
#include "services/comparison_report.h"
#include "services/font_glyph_cache.h"
#include "services/group_breakdown.h"
#include "services/pdf_export.h"
#include "services/pdf_font_subset.h"
#include "services/pdf_paint_device.h"
#include "services/pdf_writer.h"
#include "services/questionnaire.h"
#include "storage/database_helper.h"
#include "support/gui_harness.h"
#include "support/run_sync.h"
#include "support/samples.h"
#include "ui/flows/background_job.h"
#include "ui/flows/report_export.h"
#include "ui/theme/theme.h"
#include "ui/widgets/export_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QPageLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Runs a command-line tool to its end and returns what it wrote, standard output first and errors
// after it, read as UTF-8. The exit code is handed over only to callers that pass a place for it.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // Waits at most a minute. A tool that has not finished leaves a warning in the log, and the
    // text read so far is returned.
    if (!process.waitForFinished(60000)) {
        qWarning() << program << "did not finish";
    }
    if (exitCode) {
        *exitCode = process.exitCode();
    }
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// The id, date, address and questions are fixed, so the tests can spell out the lines they expect
// in the PDF.
Project reportProject()
{
    Project p;
    p.id = u"01HQ3K5Z8Y7X6W5V4T3S2R1Q0P"_s;
    // The time is given in microseconds since midnight: (10 * 60 + 23) * 60 + 45 is 37425 seconds,
    // plus 123456 for the fraction, which prints as 10:23:45.123456. The LL suffix is needed
    // because the product does not fit in 32 bits.
    p.createdAt = DateTime(QDate(2024, 3, 15), ((10 * 60 + 23) * 60 + 45) * 1000000LL + 123456);
    p.name = u"Curso de cálculo"_s;
    // The parentheses are there on purpose: they also delimit strings in a PDF, and the link test
    // looks at how they are written.
    p.csvUrl = u"https://docs.example.com/spreadsheets/d/e/2PACX-1vR(abc)/pub?output=csv&gid=0"_s;
    p.factibilityQuestion = u"¿Le resulta factible?"_s;
    p.viabilityQuestion = u"¿Es viable?"_s;
    p.qualityQuestion = u"¿Qué calidad tiene?"_s;
    p.openQuestion1 = u"¿Qué le gustó?"_s;
    p.openQuestion2 = u"¿Qué cambiaría?"_s;
    return p;
}

// The ISI is set as given and not worked out from the three answers, which are 1, 2 and 3 in each
// survey. A test can thus choose any class, but the answers printed need not agree with it.
Survey reportSurvey(const Project &p, const QString &id, int isi, DateTime when, QString answer1, QString origin)
{
    Survey s;
    s.id = id;
    s.createdAt = when;
    s.projectId = p.id;
    s.question1 = 1;
    s.question2 = 2;
    s.question3 = 3;
    s.isi = isi;
    s.openAnswer1 = answer1;
    s.openAnswer2 = u"Nada"_s;
    s.origin = origin;
    return s;
}

} // namespace

// pdftotext, pdffonts and qpdf are Linux tools: where they are missing (on Windows) a test checks the rest, keeps
// the PDF for scripts/windows-test to read on Linux, and says that it skipped the text.
#define SKIP_TEXT_WITHOUT_PDF_TOOLS(path)                                                                          \
    if (!m_pdfTools) {                                                                                             \
        keep(path);                                                                                                \
        QSKIP("pdftotext, pdffonts and qpdf (Linux tools) are missing: scripts/windows-test checks the text"); \
    }

// The PDF report: its text in order, its numbers and dates, the link, the fonts, page flow, and the flow
// that shares, saves and prints it.
class TestPdfExport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Set once in initTestCase. It stands for pdftotext, pdffonts and qpdf together; pdftoppm is
    // looked for separately by the tests that render pages.
    bool m_pdfTools = false;

    // An existing file of the same name is replaced, and an empty path comes back if the file
    // cannot be opened. The QFile is closed on return, so a tool started afterwards finds the
    // whole content.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return {};
        }
        file.write(bytes);
        return path;
    }

    // Kept for a look at the rendered pages when pictures are asked for, and for the Windows build's text check.
    static void keep(const QString &path)
    {
        // Without the variable nothing is copied, so ordinary runs leave no files behind outside
        // the temporary folder.
        if (const QString shots = qEnvironmentVariable("TAMSEL_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            // The test's name goes in front because several tests write a report.pdf, for example
            // itemsAndBlocksInOrder_report.pdf.
            const QString copy = QDir(shots).filePath(u"%1_%2"_s.arg(QLatin1StringView(QTest::currentTestFunction())).arg(QFileInfo(path).fileName()));
            // QFile::copy does not overwrite, so the copy of an earlier run has to go first or it
            // would be kept in place of the new one.
            QFile::remove(copy);
            QFile::copy(path, copy);
        }
    }

    // The report's text as pdftotext lays it out, after qpdf has found the file sound.
    QString textOf(const QString &path)
    {
        keep(path);
        int exitCode = -1;
        const QString check = run(u"qpdf"_s, {u"--check"_s, path}, &exitCode);
        // qpdf also ends with a code other than 0 when it has mere warnings, so a file that
        // readers would still open can fail here.
        if (exitCode != 0) {
            qWarning().noquote() << check;
            // This text stands in for the page text, so the searches that follow fail on it; the
            // link test looks for its beginning.
            return u"<qpdf --check failed>"_s;
        }
        // With -layout the columns of a table stay side by side on one line, and the dash sends
        // the text to standard output, where run picks it up.
        return run(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    }

    // The file is report.pdf on each call, so a second call within a test replaces the first one's
    // file. The layout is handed out for tests that count pages without reading the PDF.
    QString reportPdf(const Project &p, const QList<Survey> &surveys, PdfExport::ReportLayout *layout = nullptr)
    {
        const PdfExport::ReportLayout laidOut = PdfExport::layoutReport(p, surveys, QImage(u":/images/logo_icon.png"_s));
        if (layout) {
            *layout = laidOut;
        }
        return writeFile(u"report.pdf"_s, PdfExport::writePdf(laidOut));
    }

    // The same pages drawn by the printer's routine onto the toolkit's own PDF writer: how writePdf's pages look.
    QString toolkitPdf(const QString &name, const PdfExport::ReportLayout &layout)
    {
        const QString path = dir.filePath(name);
        QPdfWriter writer(path);
        // At 72 dots per inch one unit of the painter is one point, the unit of the layout, so
        // nothing needs scaling.
        writer.setResolution(72);
        // The page size is taken from the layout and the margins are zero, so the origin is the
        // corner of the paper and both writers place things alike.
        writer.setPageLayout(QPageLayout(QPageSize(layout.pageSize, QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(), QPageLayout::Point));
        PdfExport::paintReport(writer, layout);
        return path;
    }

    // Every page as poppler renders it at 60 dots per inch.
    QList<QImage> rendered(const QString &path)
    {
        // Returns an empty list if pdftoppm made no pictures, so callers must compare the number
        // of pages before they look at any.
        const QString stem = path + u"-page"_s;
        run(u"pdftoppm"_s, {u"-r"_s, u"60"_s, u"-png"_s, path, stem});
        QList<QImage> pages;
        for (int page = 1;; ++page) {
            QImage image;
            // pdftoppm pads the page number to the width of the highest one: page 1 is "-1.png" in
            // a short file and "-01.png" in one of ten pages or more. Each width up to 4 is tried.
            for (int digits = 1; digits <= 4 && image.isNull(); ++digits) {
                image.load(stem + u'-' + QString::number(page).rightJustified(digits, u'0') + u".png"_s);
            }
            // The first number without a picture marks the end of the document.
            if (image.isNull()) {
                return pages;
            }
            // One format with 32 bits a pixel lets the comparison read a line as an array of QRgb
            // and sets pictures from both writers on the same footing.
            pages << image.convertToFormat(QImage::Format_RGB32);
        }
    }

    // Each needle appears, in this order.
    static void verifyInOrder(const QString &text, const QStringList &needles)
    {
        // The search goes on behind the last match, so a needle listed twice must occur twice, and
        // short ones such as "3" only count after what precedes them.
        qsizetype at = 0;
        for (const QString &needle : needles) {
            const qsizetype found = text.indexOf(needle, at);
            if (found < 0) {
                // The beginning of the text goes to the log, as the message of the failure names
                // only the needle.
                qWarning().noquote() << text.left(3000);
                QFAIL(qPrintable(u"missing or out of order: "_s + needle));
            }
            // Skips the whole needle and not just its first character, so two needles cannot share
            // the same letters of the text.
            at = found + needle.size();
        }
    }

private Q_SLOTS:
    // Qt Test calls this once before the first test. The fonts have to be registered by then,
    // since the layouts measure text with them.
    void initTestCase()
    {
        Theme::registerFonts();
        // An image that cannot be loaded is a null QImage and raises no error, so a missing
        // resource is caught here and not as an odd page later.
        QVERIFY(!QImage(u":/images/logo_icon.png"_s).isNull());
        m_pdfTools = !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()
                     && !QStandardPaths::findExecutable(u"pdffonts"_s).isEmpty()
                     && !QStandardPaths::findExecutable(u"qpdf"_s).isEmpty();
    }

    void breakdownSection()
    {
        const Project p = reportProject();
        const DateTime when(QDate(2024, 3, 15), 36000LL * 1000000);
        QList<Survey> surveys;
        std::vector<GroupStore::GroupRow> rows;
        // With ISI 1, 2, 4 and 5 worth 1, 0.5, -0.5 and -1, the morning gives (1 + 1 + 0.5) / 3 =
        // 0.83 and the afternoon (-0.5 - 1 + 1) / 3 = -0.17, the figures looked for below.
        const QList<std::pair<QString, int>> people {{u"Mañana"_s, 1}, {u"Mañana"_s, 1}, {u"Mañana"_s, 2},
                                                     {u"Tarde"_s, 4}, {u"Tarde"_s, 5}, {u"Tarde"_s, 1}};
        // The survey and its group row are made from the same pair, so the breakdown describes the
        // same people as the report around it.
        for (const auto &[shift, isi] : people) {
            surveys << reportSurvey(p, Ulid::generate(), isi, when, u"a"_s, u"csv"_s);
            GroupStore::GroupRow row;
            row.isi = isi;
            row.encoded = GroupData::encode({{u"Turno"_s, shift}});
            rows.push_back(row);
        }
        const PdfExport::ReportLayout layout = PdfExport::layoutReport(
            p, surveys, QImage(u":/images/logo_icon.png"_s), {}, {GroupBreakdown::compute(u"Turno"_s, rows)});
        // Needs no tool, so it stands before the macro, which ends the test at once where the text
        // tools are missing.
        QCOMPARE(layout.pages.first().breakdownCharts.size(), 1);
        const QString path = writeFile(u"desglose.pdf"_s, PdfExport::writePdf(layout));
        SKIP_TEXT_WITHOUT_PDF_TOOLS(path);
        const QString text = textOf(path);
        // Its table after the project's chart and before the first survey; then its tests.
        verifyInOrder(text, {u"Contradictoria"_s, u"Desglose por Turno"_s, u"Grupo"_s, u"ISI 1"_s, u"IC 95 %"_s,
                             u"Clase"_s, u"Mañana"_s, u"3"_s, u"0.83"_s, u"Satisfactorio"_s, u"66.7 %"_s,
                             u"33.3 %"_s, u"Tarde"_s, u"-0.17"_s, u"Neutral"_s, u"33.3 %"_s,
                             u"Clara satisfacción"_s, u"Mañana (n = 3)"_s, u"Tarde (n = 3)"_s,
                             u"Diferencia de ISG (prueba t de Welch):"_s,
                             u"Distribución de ISI (chi-cuadrado de homogeneidad):"_s, u"Encuesta ID:"_s});
    }

    // The open answers' tables after the breakdowns and before the first survey, by group too.
    void openAnswerSection()
    {
        const Project p = reportProject();
        const DateTime when(QDate(2024, 3, 15), 36000LL * 1000000);
        QList<Survey> surveys;
        QList<QString> texts;
        QList<QString> keys;
        QList<QString> shifts;
        std::vector<GroupStore::GroupRow> rows;
        // Two of the four people give the same answer in different spellings, one in each shift,
        // so both the grouping and the split by shift have something to do.
        const QList<std::pair<QString, QString>> people {{u"Las prácticas"_s, u"Mañana"_s}, {u"las practicas"_s, u"Tarde"_s},
                                                         {u"El profesor"_s, u"Tarde"_s}, {u"Nada"_s, u"Tarde"_s}};
        // Texts, keys, shifts and rows are filled in step: the same index must mean the same
        // person in each, as resultByGroup pairs keys and shifts by position.
        for (const auto &[text, shift] : people) {
            surveys << reportSurvey(p, Ulid::generate(), 1, when, text, u"csv"_s);
            texts << text;
            keys << OpenAnswers::answerKey(text);
            shifts << shift;
            GroupStore::GroupRow row;
            row.isi = 1;
            row.encoded = GroupData::encode({{u"Turno"_s, shift}});
            rows.push_back(row);
        }
        OpenAnswers::ProjectResults open;
        // Only the first question gets categories. The second keeps an empty coding, to show
        // further down that such a question prints no table.
        open.codings[0].categories = {{1, u"Prácticas de laboratorio"_s}, {2, u"Docentes"_s}};
        open.codings[0].byKey[OpenAnswers::answerKey(u"las prácticas"_s)] = {1};
        open.codings[0].byKey[OpenAnswers::answerKey(u"el profesor"_s)] = {2};
        open.questions[0] = OpenAnswers::result(OpenAnswers::group(texts), open.codings[0], u"¿Qué valora más?"_s);
        open.questions[1] = OpenAnswers::result(OpenAnswers::group({}), open.codings[1], u"¿Qué sugiere?"_s);
        // Uses the result computed just above for the same question, so that line has to come
        // first.
        open.byGroup << OpenAnswers::resultByGroup(u"Turno"_s, {u"Mañana"_s, u"Tarde"_s}, keys, shifts,
                                                   open.codings[0], open.questions[0]);
        const PdfExport::ReportLayout layout =
            PdfExport::layoutReport(p, surveys, QImage(u":/images/logo_icon.png"_s), {},
                                    {GroupBreakdown::compute(u"Turno"_s, rows)}, {}, &open);
        const QString path = writeFile(u"abiertas.pdf"_s, PdfExport::writePdf(layout));
        SKIP_TEXT_WITHOUT_PDF_TOOLS(path);
        const QString text = textOf(path);
        verifyInOrder(text, {u"Desglose por Turno"_s, u"Respuestas abiertas"_s, u"¿Qué valora más?"_s,
                             u"Categoría"_s, u"Personas"_s, u"Cita"_s, u"Prácticas de laboratorio"_s, u"2"_s,
                             u"50.0 %"_s, u"«Las prácticas»"_s, u"Docentes"_s, u"1"_s, u"25.0 %"_s,
                             u"«El profesor»"_s, u"Sin categorizar"_s, u"1"_s, u"25.0 %"_s,
                             u"Porcentajes sobre las 4 personas"_s, u"Por Turno"_s, u"Mañana (n = 1)"_s,
                             u"Tarde (n = 3)"_s, u"Prácticas de laboratorio"_s, u"1 (100.0 %)"_s, u"1 (33.3 %)"_s,
                             u"Docentes"_s, u"0 (0.0 %)"_s, u"1 (33.3 %)"_s, u"Encuesta ID:"_s});
        // The question without categories has no table.
        QVERIFY(!text.contains(u"¿Qué sugiere?"_s));
    }

    void itemsAndBlocksInOrder()
    {
        const Project p = reportProject();
        const DateTime imported(QDate(2024, 3, 15), ((10 * 60 + 23) * 60 + 45) * 1000000LL);
        // 5001 microseconds after 23:59:59 must print as .005001, with the zeros in front kept,
        // and the last argument makes it a UTC time, printed with a Z. The other date has no
        // fraction and prints as .000.
        const DateTime utc(QDate(2023, 12, 31), ((23 * 60 + 59) * 60 + 59) * 1000000LL + 5001, true);
        // The third survey has ISI 6, the contradictory class: it adds 0 to the ISG but still
        // counts among the four it is divided by, and it is the 1 in the count of contradictory
        // answers.
        const QList<Survey> surveys {reportSurvey(p, u"SURVEYA"_s, 1, imported, u"Todo, \"bien\""_s, u"csv"_s),
                                     reportSurvey(p, u"SURVEYB"_s, 1, utc, u"Sin quejas"_s, u"local"_s),
                                     reportSurvey(p, u"SURVEYC"_s, 6, imported, u"Nada"_s, u"local"_s),
                                     reportSurvey(p, u"SURVEYD"_s, 1, imported, u"Bien"_s, u"local"_s)};
        const QString path = reportPdf(p, surveys);
        SKIP_TEXT_WITHOUT_PDF_TOOLS(path);
        const QString text = textOf(path);
        // ISG (1 + 1 + 0 + 1) / 4 = 0.75, with its interval beside it.
        verifyInOrder(text, {u"Curso de cálculo"_s, u"ISG: 0.75"_s, u"IC 95 %: "_s, u"ID: 01HQ3K5Z8Y7X6W5V4T3S2R1Q0P"_s,
                             u"Fecha de creación: 2024-03-15 10:23:45.123456"_s, u"Google Form - CSV URL: https://"_s,
                             u"Cantidad de respuestas contradictorias: 1"_s, u"Pregunta 1: ¿Le resulta factible?"_s,
                             u"Pregunta 2: ¿Es viable?"_s, u"Pregunta 3: ¿Qué calidad tiene?"_s,
                             u"Pregunta Abierta 1: ¿Qué le gustó?"_s, u"Pregunta Abierta 2: ¿Qué cambiaría?"_s,
                             u"Encuestas registradas: (4)"_s, u"Contradictoria"_s,
                             // the first block, line by line
                             u"Encuesta ID: SURVEYA"_s, u"ISI: 1"_s, u"Fecha: 2024-03-15 10:23:45.000"_s,
                             u"Proyecto ID: 01HQ3K5Z8Y7X6W5V4T3S2R1Q0P"_s, u"Origen: csv"_s,
                             u"¿Le resulta factible?: 1"_s, u"¿Es viable?: 2"_s, u"¿Qué calidad tiene?: 3"_s,
                             u"¿Qué le gustó?: Todo, \"bien\""_s, u"¿Qué cambiaría?: Nada"_s,
                             u"Encuesta ID: SURVEYB"_s, u"Fecha: 2023-12-31 23:59:59.005001Z"_s, u"Origen: local"_s,
                             u"Encuesta ID: SURVEYC"_s, u"ISI: 6"_s, u"Encuesta ID: SURVEYD"_s, u"Tamsel"_s});
    }

    void linkIsAnAnnotationAndFontsAreEmbedded()
    {
        const Project p = reportProject();
        // No surveys are needed, as the link stands in the project's part. The bytes are kept to
        // be searched directly, which works without any tool.
        const QByteArray pdf = PdfExport::writePdf(PdfExport::layoutReport(p, {}, QImage(u":/images/logo_icon.png"_s)));
        const QString path = writeFile(u"link.pdf"_s, pdf);
        // Parentheses in the address are escaped so they cannot end the PDF string early.
        QVERIFY2(pdf.contains("/URI (https://docs.example.com/spreadsheets/d/e/2PACX-1vR%28abc%29/pub?output=csv&gid=0)"),
                 pdf.mid(pdf.indexOf("/URI"), 120).constData());
        SKIP_TEXT_WITHOUT_PDF_TOOLS(path);
        // Catches the marker textOf returns when qpdf finds fault with the file.
        QVERIFY(!textOf(path).startsWith(u"<qpdf"_s));
        const QString fonts = run(u"pdffonts"_s, {path});
        // Regular and bold are two font files, and the report's first page uses both.
        QVERIFY2(fonts.contains(u"NotoSans-Regular"_s) && fonts.contains(u"NotoSans-Bold"_s), qPrintable(fonts));
        for (const QString &line : fonts.split(u'\n')) {
            if (line.contains(u"NotoSans"_s)) {
                QVERIFY2(line.contains(u" yes "_s), qPrintable(line)); // embedded
            }
        }
    }

    // With no surveys and no address the labels must still print, and the ISG is 0.00 where a mean
    // over nobody would divide by zero.
    void noSurveysGiveOnePage()
    {
        Project p = reportProject();
        p.csvUrl.clear();
        PdfExport::ReportLayout layout;
        const QString path = reportPdf(p, {}, &layout);
        QCOMPARE(layout.pages.size(), 1);
        SKIP_TEXT_WITHOUT_PDF_TOOLS(path);
        const QString text = textOf(path);
        verifyInOrder(text, {u"ISG: 0.00"_s, u"Google Form - CSV URL:"_s, u"Cantidad de respuestas contradictorias: 0"_s,
                             u"Encuestas registradas: (0)"_s, u"Tamsel"_s});
        // An interval needs answers to be worked out from, so its label is left out and not
        // printed with empty figures.
        QVERIFY(!text.contains(u"IC 95"_s));
        QVERIFY(!text.contains(u"Encuesta ID"_s));
    }

    void anyCharacterPrints()
    {
        Project p = reportProject();
        // The curved quotes here and the euro sign below are outside Latin-1, so a writer limited
        // to one byte per character would lose them.
        p.name = u"Evaluación “final” ñ¿¡"_s;
        const DateTime when(QDate(2024, 1, 2), 0);
        const QString path = reportPdf(p, {reportSurvey(p, u"S1"_s, 2, when, u"Cuesta 5 € y vale ‘mucho’"_s, u"local"_s)});
        SKIP_TEXT_WITHOUT_PDF_TOOLS(path);
        const QString text = textOf(path);
        // The one survey has ISI 2, which is worth 0.5, hence the ISG of 0.50.
        verifyInOrder(text, {u"Evaluación “final” ñ¿¡"_s, u"ISG: 0.50"_s, u"Cuesta 5 € y vale ‘mucho’"_s});
    }

    void emojiAndControlCharactersPrint()
    {
        const Project p = reportProject();
        const DateTime when(QDate(2024, 1, 2), 0);
        const QString answer = u"Genial 👍🏽 fiesta 🎉 y\u0001fin"_s;
        const PdfExport::ReportLayout laidOut =
            PdfExport::layoutReport(p, {reportSurvey(p, u"S1"_s, 2, when, answer, u"local"_s)},
                                    QImage(u":/images/logo_icon.png"_s));
        const QString path = writeFile(u"emoji.pdf"_s, PdfExport::writePdf(laidOut));
        SKIP_TEXT_WITHOUT_PDF_TOOLS(path);
        const QString text = textOf(path);
        // The emoji come from the bundled emoji font, embedded (the text layer does not name them); the control
        // character prints as a blank.
        verifyInOrder(text, {u"Genial"_s, u"fiesta"_s, u" y fin"_s});
        const QString fonts = run(u"pdffonts"_s, {path});
        // One line of the listing has to show both the emoji font and a "yes"; other fonts may
        // appear around it.
        bool emojiEmbedded = false;
        for (const QString &line : fonts.split(u'\n')) {
            emojiEmbedded = emojiEmbedded || (line.contains(u"NotoEmoji"_s) && line.contains(u" yes "_s));
        }
        QVERIFY2(emojiEmbedded, qPrintable(fonts));
    }

    // A skin-tone modifier prints as the window draws it: the emoji alone, not the emoji and the tone's swatch. A
    // modifier on its own is a character of its own and prints.
    void skinToneModifierPrintsAsInTheWindow()
    {
        if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty()) {
            QSKIP("pdftoppm (Linux) is missing");
        }
        const Project p = reportProject();
        const DateTime when(QDate(2024, 1, 2), 0);
        // Makes a PDF with one survey and returns its first page as a picture. The logo is left
        // out, so the answer is what differs between two calls.
        const auto page = [&](const QString &answer) {
            const PdfExport::ReportLayout laidOut =
                PdfExport::layoutReport(p, {reportSurvey(p, u"S1"_s, 2, when, answer, u"local"_s)}, QImage());
            const QString path = writeFile(u"tono.pdf"_s, PdfExport::writePdf(laidOut));
            // The picture of the last call is removed first. If the rendering failed, the old one
            // would be loaded again and the comparison would pass for nothing.
            QFile::remove(dir.filePath(u"tono.png"_s));
            // With -singlefile just the first page is rendered and the name gets no page number,
            // so the result is tono.png whatever the length of the document.
            run(u"pdftoppm"_s, {u"-r"_s, u"72"_s, u"-png"_s, u"-singlefile"_s, path, dir.filePath(u"tono"_s)});
            return QImage(dir.filePath(u"tono.png"_s));
        };
        const QImage toned = page(u"Genial 👍🏽 y 👋🏿 fin"_s);
        // Two null pictures compare equal, so one of them has to be shown to hold something before
        // the comparison means anything.
        QVERIFY(!toned.isNull());
        // The comparison is pixel by pixel, so the modifier may not even shift the text that
        // follows it.
        QCOMPARE(toned, page(u"Genial 👍 y 👋 fin"_s));
        // The other side: a tone with no emoji before it must leave a mark, so it cannot simply be
        // dropped from each text.
        QVERIFY(page(u"Genial 🏽 fin"_s) != page(u"Genial  fin"_s));

        // The comparison's report, whose names show in the table and above the charts.
        const auto comparisonPage = [&](const QString &name) {
            // The two items carry no counts, as the test is about how the first one's name is
            // drawn.
            ComparedItem first;
            first.item.projectId = u"A"_s;
            first.item.name = name;
            ComparedItem second;
            second.item.projectId = u"B"_s;
            second.item.name = u"Otro"_s;
            const Comparison comparison = Comparison::build({first, second});
            const QString path =
                writeFile(u"tono.pdf"_s, PdfExport::writePdf(ComparisonReport::layout(comparison, QImage())));
            // The same file names serve again, so the last picture has to be removed here too.
            QFile::remove(dir.filePath(u"tono.png"_s));
            run(u"pdftoppm"_s, {u"-r"_s, u"72"_s, u"-png"_s, u"-singlefile"_s, path, dir.filePath(u"tono"_s)});
            return QImage(dir.filePath(u"tono.png"_s));
        };
        const QImage tonedName = comparisonPage(u"Curso 👍🏽 de 👋🏿 verano"_s);
        QVERIFY(!tonedName.isNull());
        QCOMPARE(tonedName, comparisonPage(u"Curso 👍 de 👋 verano"_s));
    }

    void tallAnswerBreaksAcrossPages()
    {
        const Project p = reportProject();
        QStringList lines;
        // Two hundred lines in a single answer: the block cannot fit on a page and has to be split
        // inside the answer, not moved to the next page whole.
        for (int i = 1; i <= 200; ++i) {
            lines << u"renglón %1"_s.arg(i);
        }
        PdfExport::ReportLayout layout;
        const QString path = reportPdf(
            p, {reportSurvey(p, u"TALL"_s, 5, DateTime(QDate(2024, 1, 2), 0), lines.join(u'\n'), u"local"_s)}, &layout);
        QVERIFY2(layout.pages.size() >= 5, qPrintable(QString::number(layout.pages.size())));
        SKIP_TEXT_WITHOUT_PDF_TOOLS(path);
        const QString text = textOf(path);
        // The first line of the answer follows its question on the same line, so it is looked for
        // together with it.
        QStringList expected {u"ISG: -1.00"_s, u"¿Qué le gustó?: renglón 1"_s};
        for (int i = 2; i <= 200; ++i) {
            // The line break ends the number: without it "renglón 2" would also be found in
            // "renglón 20", and a lost line could go unnoticed.
            expected << u"renglón %1\n"_s.arg(i);
        }
        // What follows the long answer must come after its last line, on the page where it ends.
        expected << u"¿Qué cambiaría?: Nada"_s << u"Tamsel"_s;
        verifyInOrder(text, expected);
        // A page break shows in the extracted text as a form feed.
        QVERIFY(text.count(u'\f') >= 5);
    }

    // Text of simple characters is measured and set by adding up its characters: exactly the widths, glyphs and
    // places of the toolkit's own layout, in every font of the report; anything else is left to the toolkit.
    void simpleTextAsTheToolkitSetsIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("simple");
        // "Simple" says whether the quick way may handle the text. The false rows need shaping,
        // another font or special treatment, where adding up single characters would give a wrong
        // width.
        QTest::newRow("identifier") << u"Encuesta ID: 01HQ3K5Z8Y7X6W5V4T3S2R1Q0P"_s << true;
        QTest::newRow("accents and signs") << u"¿Qué opinás? Año 2024, «ñandú» — 5 € “sí” ‘no’ 50 % (ok)… ÀÉÎÕÜ"_s
                                           << true;
        QTest::newRow("Latin Extended") << u"Łódź Ærø Şişli ǅ ȘȚ"_s << true;
        QTest::newRow("no-break space") << u"a\u00A0b"_s << true;
        QTest::newRow("emoji") << u"Genial 👍"_s << false;
        // The same letter as a single character, as in the second row, is simple; a plain e with a
        // separate accent is not, because the two have to be combined.
        QTest::newRow("combining accent") << u"e\u0301"_s << false;
        QTest::newRow("tab") << u"a\tb"_s << false;
        QTest::newRow("soft hyphen") << u"in\u00ADcre\u00ADíble"_s << false;
        QTest::newRow("Greek") << u"αβγ"_s << false;
    }

    void simpleTextAsTheToolkitSetsIt()
    {
        QFETCH(QString, text);
        QFETCH(bool, simple);
        // Widths depend on the size and the weight, so the rows are checked with five of the
        // report's fonts.
        for (const PdfExport::FontRole role : {PdfExport::FontRole::Regular12, PdfExport::FontRole::Bold12,
                                               PdfExport::FontRole::Regular9, PdfExport::FontRole::Bold40,
                                               PdfExport::FontRole::Link12}) {
            const QFont font = PdfExport::reportFont(role);
            FontGlyphCache cache(font);
            // No value means that the text is not simple and has to be measured by the toolkit.
            const std::optional<qreal> width = cache.advance(text);
            QVarLengthArray<quint32, 128> glyphs;
            QVarLengthArray<qreal, 128> advances;
            // Measuring and setting must agree on what is simple, or a text would be measured one
            // way and drawn another.
            QCOMPARE(cache.glyphs(text, glyphs, advances), simple);
            QCOMPARE(width.has_value(), simple);
            if (!simple) {
                continue;
            }
            QCOMPARE(*width, QFontMetricsF(font).horizontalAdvance(text));
            // The toolkit's own layout of the same text on one line starting at 0, from which
            // glyphs and places are taken for comparison.
            QTextLayout layout(text, font);
            layout.beginLayout();
            layout.createLine().setPosition(QPointF(0, 0));
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            // A single run means that one font was enough; a second one would show that the
            // toolkit had turned to another font for some character.
            QCOMPARE(runs.size(), 1);
            QCOMPARE(runs[0].rawFont(), cache.rawFont());
            QCOMPARE(QList<quint32>(glyphs.begin(), glyphs.end()), runs[0].glyphIndexes());
            qreal x = 0;
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                // The sum is compared before the advance is added, so it is the place where glyph
                // i begins: 0 for the first, the first one's advance for the second.
                QCOMPARE(x, runs[0].positions()[i].x());
                x += advances[i];
            }
        }
    }

    // The embedded font holds the glyphs used, those a composite glyph is made of (the accented letters are
    // such), and nothing else; its character map gives each glyph back its character.
    void fontSubsetKeepsTheGlyphsUsed()
    {
        const QRawFont face = QRawFont::fromFont(PdfExport::reportFont(PdfExport::FontRole::Regular12));
        // The order of the string is the order of the glyphs: used[0] is "A" and used[1] is "á".
        // The second is built from other glyphs, which the subset has to bring along although
        // nobody adds them.
        const QList<quint32> used = face.glyphIndexesForString(u"Aá"_s);
        const quint32 unused = face.glyphIndexesForString(u"B"_s).constFirst();
        PdfFontSubset subset(face);
        QVERIFY(subset.isEmbeddable());
        QVERIFY(!subset.isBold());
        for (const quint32 glyph : used) {
            subset.addGlyph(glyph);
        }
        // Loading the subset as a font shows that it is a complete font file. The size is the same
        // as the face's, so that outlines can be compared point by point.
        const QRawFont embedded(subset.fontProgram(), face.pixelSize());
        QVERIFY(embedded.isValid());
        for (const quint32 glyph : used) {
            const QPainterPath path = embedded.pathForGlyph(glyph);
            QVERIFY(!path.isEmpty());
            // The glyph is looked up under its old number: the subset must keep the numbering, as
            // the text in the PDF refers to glyphs by it.
            QCOMPARE(path, face.pathForGlyph(glyph));
        }
        // A glyph that was not added has an empty outline under its number.
        QVERIFY(embedded.pathForGlyph(unused).isEmpty());
        const QByteArray toUnicode = subset.toUnicode();
        // The codes are the characters U+0041 and U+00E1 in hexadecimal.
        for (const auto &[glyph, code] : {std::pair {used[0], "0041"}, std::pair {used[1], "00E1"}}) {
            // An entry pairs the glyph's number with its character, both in four upper-case
            // hexadecimal digits: a glyph numbered 36 with code 0041 would read <0024> <0041>.
            // This pairing is what lets a reader copy or search the text.
            const QByteArray entry =
                '<' + QByteArray::number(glyph, 16).rightJustified(4, '0').toUpper() + "> <" + code + '>';
            QVERIFY2(toUnicode.contains(entry), toUnicode.constData());
        }
        const QByteArray unusedEntry = '<' + QByteArray::number(unused, 16).rightJustified(4, '0').toUpper() + '>';
        QVERIFY(!toUnicode.contains(unusedEntry));
        // The weight is read from the face itself, so the bold font of the report must say the
        // opposite of the regular one above.
        QVERIFY(PdfFontSubset(QRawFont::fromFont(PdfExport::reportFont(PdfExport::FontRole::Bold12))).isBold());
    }

    // The direct writer's paint device draws solid figures, pictures and text, and reports what it cannot draw
    // as the toolkit's writer would (writePdf then uses that writer); what it drew makes a sound file.
    void paintDeviceReportsWhatItCannotDraw_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::addColumn<bool>("fails");
        QTest::newRow("solid figures, picture and text") << u"solid"_s << false;
        QTest::newRow("gradient") << u"gradient"_s << true;
        QTest::newRow("dashed line") << u"dashed"_s << true;
    }

    void paintDeviceReportsWhatItCannotDraw()
    {
        QFETCH(QString, figure);
        QFETCH(bool, fails);
        PdfWriter writer(QSize(595, 842), 1, u"Prueba"_s, u"Tamsel"_s);
        PdfPaintDevice device(writer);
        {
            // The block ends the painter before the device is asked for failures and before the
            // writer is finished.
            QPainter painter(&device);
            painter.setRenderHint(QPainter::Antialiasing, true);
            if (figure == u"gradient"_s) {
                QLinearGradient gradient(0, 0, 100, 0);
                gradient.setColorAt(0, Qt::red);
                gradient.setColorAt(1, Qt::blue);
                painter.fillRect(QRectF(50, 50, 100, 40), gradient);
            } else if (figure == u"dashed"_s) {
                painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
                painter.drawLine(QPointF(50, 50), QPointF(300, 50));
            } else {
                painter.setPen(Qt::NoPen);
                // The colour is mostly transparent (26 of 255), so a solid fill with alpha is
                // among the things the device has to manage.
                painter.setBrush(QColor(0, 78, 155, 26));
                painter.drawRoundedRect(QRectF(50, 50, 200, 20), 3, 3);
                painter.setClipRect(QRectF(50, 100, 48, 48));
                painter.drawImage(QRectF(50, 100, 48, 48), QImage(u":/images/logo_icon.png"_s));
                // The clip covers only the heights 100 to 148; left on, it would cut away the text
                // drawn at 200.
                painter.setClipping(false);
                painter.setPen(Qt::black);
                painter.setFont(PdfExport::reportFont(PdfExport::FontRole::Regular12));
                // The emoji is not in the report's text font, so the device also meets a change of
                // font inside one call.
                painter.drawText(QPointF(50, 200), u"Clara satisfacción 👍"_s);
            }
        }
        QCOMPARE(device.failed(), fails);
        // After a failure the content is incomplete, so no file is made or read in these cases.
        if (fails) {
            return;
        }
        const QString path = writeFile(u"figuras.pdf"_s, writer.finish());
        SKIP_TEXT_WITHOUT_PDF_TOOLS(path);
        QVERIFY(textOf(path).contains(u"Clara satisfacción"_s));
    }

    // writePdf sets the text and draws the rest itself: its pages read and look as those the toolkit's own
    // writer makes of the same layout (the glyph outlines come from the font itself, so edges may differ by a
    // shade).
    void samePagesAsTheToolkitWriter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("surveys") << u"surveys"_s;
        QTest::newRow("breakdown and open answers") << u"breakdown"_s;
        QTest::newRow("comparison") << u"comparison"_s;
        QTest::newRow("questionnaire on Letter") << u"questionnaire"_s;
    }

    void samePagesAsTheToolkitWriter()
    {
        QFETCH(QString, kind);
        if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty() || !m_pdfTools) {
            QSKIP("pdftoppm, pdftotext and qpdf (Linux tools) are missing");
        }
        const QImage logo(u":/images/logo_icon.png"_s);
        Project p = reportProject();
        PdfExport::ReportLayout layout;
        if (kind == u"surveys"_s) {
            // A bold label with an emoji (its face has no bold: drawn twice), a tab, a control character, a
            // line that wraps, and enough surveys for a second page.
            p.factibilityQuestion = u"¿Le resulta factible? 👍"_s;
            const DateTime when(QDate(2024, 3, 15), 36000LL * 1000000);
            QList<Survey> surveys;
            const QStringList answers {u"Todo, \"bien\" y más"_s, u"Genial 🎉 y\u0001fin"_s, u"a\tb"_s,
                                       u"Una respuesta larga que no cabe en una línea y sigue y sigue hasta el borde "
                                       u"de la página, donde se parte en dos"_s};
            // The ISI runs through 1 to 6 twice and the four answers come three times each, so
            // classes and kinds of text meet in different pairs.
            for (int i = 0; i < 12; ++i) {
                surveys << reportSurvey(p, u"S%1"_s.arg(i), 1 + i % 6, when, answers[i % answers.size()],
                                        i % 2 ? u"csv"_s : u"local"_s);
            }
            layout = PdfExport::layoutReport(p, surveys, logo);
        } else if (kind == u"breakdown"_s) {
            QList<Survey> surveys;
            std::vector<GroupStore::GroupRow> rows;
            const DateTime when(QDate(2024, 3, 15), 36000LL * 1000000);
            // The shifts alternate, 15 surveys each, and every third answer is "Nada", which
            // leaves 20 people in the category and 10 without one.
            for (int i = 0; i < 30; ++i) {
                surveys << reportSurvey(p, Ulid::generate(), 1 + i % 6, when, i % 3 ? u"Las prácticas"_s : u"Nada"_s,
                                        u"csv"_s);
                GroupStore::GroupRow row;
                row.isi = 1 + i % 6;
                row.encoded = GroupData::encode({{u"Turno"_s, i % 2 ? u"Mañana"_s : u"Tarde"_s}});
                rows.push_back(row);
            }
            OpenAnswers::ProjectResults open;
            open.codings[0].categories = {{1, u"Prácticas de laboratorio"_s}};
            open.codings[0].byKey[OpenAnswers::answerKey(u"las prácticas"_s)] = {1};
            QList<QString> texts;
            for (const Survey &s : surveys) {
                texts << s.openAnswer1.value_or(QString());
            }
            open.questions[0] = OpenAnswers::result(OpenAnswers::group(texts), open.codings[0], u"¿Qué valora?"_s);
            layout = PdfExport::layoutReport(p, surveys, logo, {}, {GroupBreakdown::compute(u"Turno"_s, rows)}, {},
                                             &open);
        } else if (kind == u"comparison"_s) {
            ComparedItem first;
            first.item.projectId = u"A"_s;
            first.item.name = u"Curso de la mañana"_s;
            // The six counts, one for each ISI, add up to the total given with them: 4 + 3 + 2 + 1
            // + 1 + 1 = 12, and in the other item 11.
            first.distribution = isiDistributionFromCounts({4, 3, 2, 1, 1, 1}, 12);
            ComparedItem second;
            second.item.projectId = u"B"_s;
            second.item.name = u"Curso de la tarde 🌙"_s;
            second.distribution = isiDistributionFromCounts({1, 1, 2, 3, 4, 0}, 11);
            layout = ComparisonReport::layout(Comparison::build({first, second}), logo);
        } else {
            Questionnaire::Options options;
            // Another size of paper shows that both writers take the page from the layout.
            options.paper = Questionnaire::Paper::Letter;
            layout = Questionnaire::layout(p, {{u"Turno"_s, {u"Mañana"_s, u"Tarde"_s}, false}}, options);
        }
        const QString ours = writeFile(kind + u".pdf"_s, PdfExport::writePdf(layout));
        const QString theirs = toolkitPdf(kind + u"-toolkit.pdf"_s, layout);
        // The text is compared as pdftotext lays it out, so the order and the spacing have to
        // agree too, not just the words.
        QCOMPARE(textOf(ours), textOf(theirs));
        // The pages below are the direct writer's (the toolkit's names itself as the producer); the title reads as
        // the layout has it.
        const QString ourInfo = run(u"pdfinfo"_s, {u"-enc"_s, u"UTF-8"_s, ours});
        // If writePdf had fallen back on the toolkit's writer, the comparison below would set that
        // writer against itself and prove nothing.
        QVERIFY2(!ourInfo.contains(u"Producer:"_s), qPrintable(ourInfo));
        const auto titleOf = [](const QString &info) {
            // The multiline option lets ^ and $ match at each line of what pdfinfo prints, so the
            // title is taken from its own line.
            static const QRegularExpression title(u"^Title: +(.*)$"_s, QRegularExpression::MultilineOption);
            return title.match(info).captured(1);
        };
        QCOMPARE(titleOf(ourInfo), layout.title);
        const QList<QImage> ourPages = rendered(ours);
        const QList<QImage> theirPages = rendered(theirs);
        // Compared with the layout first: if the rendering failed, both lists would be empty and
        // equal to each other.
        QCOMPARE(ourPages.size(), layout.pages.size());
        QCOMPARE(ourPages.size(), theirPages.size());
        for (qsizetype page = 0; page < ourPages.size(); ++page) {
            const QImage &a = ourPages[page];
            const QImage &b = theirPages[page];
            // The loops below run over the size of the first picture and index the second one with
            // it, so the sizes have to be equal.
            QCOMPARE(a.size(), b.size());
            // The outlines of thin emoji strokes differ by up to half a shade here and there; a glyph missing or
            // moved, a wrong colour, or a rule or chart drawn wrong shows as many pixels apart.
            qint64 apart = 0;
            qint64 far = 0;
            for (int y = 0; y < a.height(); ++y) {
                const QRgb *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
                const QRgb *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
                for (int x = 0; x < a.width(); ++x) {
                    // The difference of a pixel is that of the colour channel furthest apart, so a
                    // wrong hue of equal brightness counts as well.
                    const int d = std::max({std::abs(qRed(la[x]) - qRed(lb[x])),
                                            std::abs(qGreen(la[x]) - qGreen(lb[x])),
                                            std::abs(qBlue(la[x]) - qBlue(lb[x]))});
                    // A pixel counts as apart above 48 steps of 255, and above 128 as far too; the
                    // second count is thus part of the first.
                    apart += d > 48 ? 1 : 0;
                    far += d > 128 ? 1 : 0;
                }
            }
            // Two far pixels are allowed on a page, and one in 2000 apart: a Letter page at 60
            // dots per inch has 510 by 660 pixels, which allows 168.
            QVERIFY2(far <= 2 && apart <= qint64(a.width()) * a.height() / 2000,
                     qPrintable(u"page %1: %2 pixels differ, %3 by much"_s.arg(page + 1).arg(apart).arg(far)));
        }
    }

    void longWorkCanBeCancelledAndFailuresComeThrough()
    {
        QWidget window;
        window.show();
        // Cancelling from the progress dialog gives nothing back.
        auto slow = BackgroundJob::run<int>(&window, u"Exportar PDF"_s,
                                            [](qint64 done) { return u"Hecho %1"_s.arg(done); }, 100,
                                            [](const BackgroundJob::Progress &progress) {
                                                // The loop has no end of its own and its progress
                                                // starts again after 99, so the job can only stop by
                                                // being cancelled.
                                                for (qint64 i = 0;; ++i) {
                                                    if (!progress(i % 100)) {
                                                        // Cancelling is passed on as an exception, which
                                                        // leaves the work from any depth; the caller gets an
                                                        // empty optional and not an error.
                                                        throw ReportCancelled();
                                                    }
                                                    QThread::msleep(5);
                                                }
                                                // Not reached, but it makes int the return type of
                                                // the lambda.
                                                return 0;
                                            });
        QProgressDialog *dialog = nullptr;
        // The dialog appears only after the job has run for a while, so both its existence and its
        // being shown are waited for.
        QTRY_VERIFY((dialog = window.findChild<QProgressDialog *>(u"progressDialog"_s)) && dialog->isVisible());
        QVERIFY(dialog->labelText().startsWith(u"Hecho "_s));
        dialog->findChild<QPushButton *>()->click();
        QCOMPARE(runSync(std::move(slow)), std::optional<int>());

        // A quick job shows no dialog and gives its result; a failing one rethrows its failure.
        auto quick = BackgroundJob::run<int>(&window, u"t"_s, [](qint64) { return QString(); }, 1,
                                             [](const BackgroundJob::Progress &) { return 42; });
        QCOMPARE(runSync(std::move(quick)), std::optional<int>(42));
        // The return type has to be written out here, as a lambda that only throws would be
        // deduced to return void.
        auto failing = BackgroundJob::run<int>(&window, u"t"_s, [](qint64) { return QString(); }, 1,
                                               [](const BackgroundJob::Progress &) -> int {
                                                   throw Failure(u"sin espacio"_s);
                                               });
        // The failure arises in the job and must arrive here as the same type with the same
        // message, so that a caller can show it.
        try {
            runSync(std::move(failing));
            QFAIL("the failure was lost");
        } catch (const Failure &failure) {
            QCOMPARE(failure.message(), u"sin espacio"_s);
        }
    }

    void breakdownChosenBeforeTheReport()
    {
        GuiHarness h;
        Project p = reportProject();
        h.projects->addProject(p);
        const DateTime when(QDate(2024, 1, 2), 0);
        // The sexes alternate, 20 surveys each, while the comment has 40 different values.
        for (int i = 0; i < 40; ++i) {
            // A sex field to break down by, and a comment field of free text that is not offered.
            h.surveys->addSurvey(reportSurvey(p, Ulid::generate(), i % 3 == 0 ? 4 : 1, when, u"a"_s, u"csv"_s),
                                 {{u"Sexo"_s, i % 2 ? u"F"_s : u"M"_s}, {u"Comentario"_s, QString::number(i)}});
        }
        auto task = ReportExport::exportToPDF(h.app.get(), [] { return true; }, h.app->context(), p);
        QDialog *choice = nullptr;
        QTRY_VERIFY((choice = findDialog(u"reportFieldsDialog"_s)) != nullptr);
        const QList<QCheckBox *> checks = choice->findChildren<QCheckBox *>();
        // One box for two fields: the free text has been left out, as a group for each of its
        // values would say nothing.
        QCOMPARE(checks.size(), 1);
        QCOMPARE(checks.first()->text(), u"Sexo"_s);
        checks.first()->setChecked(true);
        choice->findChild<QPushButton *>(u"continueButton"_s)->click();
        ExportDialog *dialog = waitForExportDialog(h.app.get());
        QVERIFY(dialog);
        const QString saved = dir.filePath(u"desglose_elegido.pdf"_s);
        // The path the faked save dialog will answer with; it must be set before the entry is
        // pressed.
        h.platform.nextSavePath = saved;
        pressEntry(dialog, u"saveEntry"_s);
        QTRY_VERIFY(h.messages.contains(u"PDF guardado exitosamente"_s));
        // Where the tools are missing the test ends here, and the part with the filter below is
        // not run.
        SKIP_TEXT_WITHOUT_PDF_TOOLS(saved);
        verifyInOrder(textOf(saved), {u"Desglose por Sexo"_s, u"F"_s, u"20"_s, u"M"_s, u"20"_s, u"Encuesta ID:"_s});
        QVERIFY(!textOf(saved).contains(u"Desglose por Comentario"_s));
        // The first dialog has to be gone, or the wait for the next one could find it again.
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());

        // With the screen's filter, only the girls: said under the title, counted, and broken down.
        SurveyFilter girls;
        // A filter names a field and the values let through.
        girls.groups = {{u"Sexo"_s, {u"F"_s}}};
        auto filtered = ReportExport::exportToPDF(h.app.get(), [] { return true; }, h.app->context(), p, girls);
        QTRY_VERIFY((choice = findDialog(u"reportFieldsDialog"_s)) != nullptr);
        choice->findChild<QCheckBox *>()->setChecked(true);
        choice->findChild<QPushButton *>(u"continueButton"_s)->click();
        dialog = waitForExportDialog(h.app.get());
        QVERIFY(dialog);
        const QString girlsOnly = dir.filePath(u"solo_f.pdf"_s);
        h.platform.nextSavePath = girlsOnly;
        pressEntry(dialog, u"saveEntry"_s);
        // The messages pile up over the test and the first saving has already left one, so the
        // second is awaited by its count.
        QTRY_COMPARE(h.messages.count(u"PDF guardado exitosamente"_s), 2);
        const QString text = textOf(girlsOnly);
        // The filter reaches the whole report: the line under the title, the number of surveys, 20
        // of 40, and the table.
        verifyInOrder(text, {u"Solo las encuestas del filtro: Sexo: F"_s, u"Encuestas registradas: (20)"_s,
                             u"Desglose por Sexo"_s, u"F"_s, u"20"_s, u"Encuesta ID:"_s});
        // Looks for a line that begins with the other group's name, as the letter alone also
        // occurs inside words.
        QVERIFY(!text.contains(u"\nM "_s));
    }

    void shareSaveAndPrintFromTheDialog()
    {
        GuiHarness h;
        Project p = reportProject();
        // The name holds a step to the parent folder, separators and signs that file names may not
        // have on some systems, to see what becomes of it in paths.
        p.name = u"../a/b:c*"_s;
        h.projects->addProject(p);
        const DateTime when(QDate(2024, 1, 2), 0);
        h.surveys->addSurvey(reportSurvey(p, u"S1"_s, 1, when, u"Muy bien"_s, u"local"_s));
        // The task handle is destroyed when this lambda returns, while the dialog is still open,
        // so the export has to go on without its caller holding it.
        const auto open = [&] {
            auto task = ReportExport::exportToPDF(h.app.get(), [] { return true; }, h.app->context(), p);
            return waitForExportDialog(h.app.get());
        };

        // The dialog lies over the whole window: dimmed around a white panel with the entries in order.
        ExportDialog *dialog = open();
        QVERIFY(dialog);
        QStringList entries;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            entries << button->text();
        }
        QCOMPARE(entries, (QStringList {u"Compartir"_s, u"Guardar"_s, u"Imprimir"_s, u"Cancelar"_s}));
        const QImage shot = h.app->grab().toImage();
        saveShot(h.app.get(), u"pdf_export_dialog"_s);
        // A point 8 pixels in from the panel's left edge at half its height, meant to hit the
        // background beside the entries.
        const QPoint inside = dialog->panelGeometry().topLeft() + QPoint(8, dialog->panelGeometry().height() / 2);
        QCOMPARE(shot.pixelColor(inside), QColor(Qt::white));
        // A point near the window's lower left corner, outside the panel, has to be clearly darker
        // than a light window would be.
        QVERIFY(qGray(shot.pixel(3, shot.height() - 3)) < 140);

        // Saving cancelled keeps the dialog; saved, it proposes name_id.pdf and closes.
        h.platform.nextSavePath.reset();
        // With no path set the faked dialog answers as if the user had cancelled.
        pressEntry(dialog, u"saveEntry"_s);
        QTRY_COMPARE(h.platform.saveDialogs, 1);
        QCOMPARE(h.platform.lastSaveTitle, u"Guardar PDF"_s);
        // Each dot, slash, colon and star becomes an underscore: "../a/b:c*" gives "___a_b_c_",
        // then come another underscore and the project's id.
        QCOMPARE(h.platform.lastSuggestedName, u"___a_b_c__01HQ3K5Z8Y7X6W5V4T3S2R1Q0P.pdf"_s);
        // The entry is enabled again once the cancelled saving is over; pressing it sooner might
        // have no effect.
        QTRY_VERIFY(dialog->findChild<QPushButton *>(u"saveEntry"_s)->isEnabled());
        QVERIFY(dialog->isOpen());
        const QString saved = dir.filePath(u"saved.pdf"_s);
        h.platform.nextSavePath = saved;
        pressEntry(dialog, u"saveEntry"_s);
        QTRY_VERIFY(h.messages.contains(u"PDF guardado exitosamente"_s));
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());
        // An ordinary condition in place of the macro, which would end the test here and leave
        // sharing and printing untried.
        if (m_pdfTools) {
            verifyInOrder(textOf(saved), {u"ISG: 1.00"_s, u"Encuesta ID: S1"_s, u"Tamsel"_s});
        } else {
            keep(saved);
        }

        // Sharing writes name_surveys.pdf inside the documents folder, and again over it.
        for (int round = 1; round <= 2; ++round) {
            pressEntry(open(), u"shareEntry"_s);
            QTRY_COMPARE(h.platform.shares.size(), round);
            QTRY_VERIFY(!h.app->findChild<ExportDialog *>());
        }
        const QString shared = QDir(h.platform.documentsFolder()).filePath(u"___a_b_c__surveys.pdf"_s);
        // The shared file is named after the project too, with the same replacements, but ends in
        // "surveys" and not in the id.
        QCOMPARE(h.platform.shares.last().files, QStringList(shared));
        // In the text of the share the name stays as typed, since only file names need the
        // replacements.
        QCOMPARE(h.platform.shares.last().text, u"Exportación PDF: ../a/b:c*"_s);
        QCOMPARE(h.platform.shares.last().subject, u"Encuestas del proyecto"_s);
        // After two rounds there is a single file, so the second replaced the first and did not
        // take a new name.
        QCOMPARE(QDir(h.platform.documentsFolder()).entryList({u"*.pdf"_s}, QDir::Files),
                 QStringList(u"___a_b_c__surveys.pdf"_s));
        // No other folder has appeared beside the documents, so the "../" in the name did not lead
        // out of them.
        QCOMPARE(QDir(h.platform.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList(u"Documents"_s));
        if (m_pdfTools) {
            verifyInOrder(textOf(shared), {u"Encuesta ID: S1"_s});
        } else {
            keep(shared);
        }

        // A failed share says so and keeps the dialog.
        h.platform.shareFailure = u"sin destino"_s;
        dialog = open();
        pressEntry(dialog, u"shareEntry"_s);
        QTRY_VERIFY(h.messages.contains(u"Error al compartir: Exception: sin destino"_s));
        // The user can try again or choose another way, so the dialog has to be closed by hand
        // below.
        QVERIFY(dialog->isOpen());
        pressEntry(dialog, u"cancelButton"_s);
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());

        // Printing draws the same pages on the printer the dialog gave, as the job "Document".
        const QString printed = dir.filePath(u"printed.pdf"_s);
        h.platform.nextPrintPath = printed;
        pressEntry(open(), u"printEntry"_s);
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());
        QCOMPARE(h.platform.lastPrintJobName, u"Document"_s);
        // The file is written after the dialog has closed, so its content is waited for.
        QTRY_VERIFY(QFileInfo(printed).size() > 0);
        if (m_pdfTools) {
            // Printing and saving start from the same layout, so the text must be the same
            // although the routines that draw it differ.
            QCOMPARE(textOf(printed), textOf(saved));
        } else {
            keep(printed);
        }

        // A click outside the panel closes the dialog.
        dialog = open();
        // The click goes to the dialog itself, which covers the window, at a corner well away from
        // the panel.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_VERIFY(!h.app->findChild<ExportDialog *>());
        // Placed at the very end, so that the flow has been tried in full before the test is
        // reported as skipped for its text.
        SKIP_TEXT_WITHOUT_PDF_TOOLS(saved);
    }
};

// The tests show windows and measure fonts, so they need the application object that this macro
// creates before it runs them.
QTEST_MAIN(TestPdfExport)
#include "tst_pdf_export.moc"
