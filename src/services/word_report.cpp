/*
 * Builds the survey reports as Word block lists, one for a single project and one for a
 * comparison, and passes them to docxBytes for the finished file. projectDocument and
 * comparisonDocument set the order of the parts, and each part is a free function that appends its
 * headings, texts, tables and pictures through a shared Sections object. The order of the calls is
 * therefore the order on the page. Counts, indices and test results arrive already computed in the
 * results; the code here formats them, classifies the ISG and words the conclusions. Charts are
 * painted into images at print resolution before they join the list.
 */
#include "word_report.h"

#include "core/decimal_text.h"
#include "core/isg.h"
#include "core/isi_calculator.h"
#include "core/survey_answers_text.h"
#include "core/survey_isi_text.h"
#include "services/breakdown_chart.h"
#include "services/isi_distribution_chart.h"
#include "services/pdf_export.h"
#include "services/safe_file_name.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;
using namespace WordDocument;

namespace WordReport {

namespace {

// The charts are drawn in the PDF report's points, 16 cm wide, then set at 300 dots per inch.
constexpr double kPictureCm = 16;
constexpr double kDpi = 300;
// Centimetres to inches to points: 16 / 2.54 * 72 is about 453.5 points, the width the chart
// painters lay out in.
constexpr double kChartWidthPoints = kPictureCm / 2.54 * 72;

// The blocks of a document, added section by section.
class Sections
{
public:
    // Keeps a reference to the document's own list, so the Document has to outlive this object and
    // what is added shows up in it at once.
    explicit Sections(Document &document)
        : m_blocks(document.blocks)
    {
    }

    // Also used for the document's title, with Style::Title as the level.
    void heading(const QString &text, Style level = Style::Heading1) { m_blocks << paragraph(text, level); }
    void text(const QString &text, Style style = Style::Normal) { m_blocks << paragraph(text, style); }
    // A bold label and its text in one paragraph.
    void labelled(const QString &label, const QString &text, Style style = Style::Normal)
    {
        // Nothing is put between the two runs, so callers end the label with its own colon and
        // space.
        m_blocks << Paragraph {style, {Run {label, true}, Run {text}}, false};
    }
    // Separate from table(), so call it immediately before: the caption is a block of its own and
    // nothing else ties it to the table.
    void tableCaption(const QString &text) { m_blocks << Caption {Caption::Kind::Table, text}; }
    void table(Table table) { m_blocks << std::move(table); }
    void figure(Picture picture, const QString &caption)
    {
        m_blocks << std::move(picture);
        m_blocks << Caption {Caption::Kind::Figure, caption};
    }

private:
    QList<Block> &m_blocks;
};

// The singular is for exactly 1, so 0 takes the plural ("0 encuestas"). The words may hold a verb
// too, as in "1 persona respondió".
QString count(qint64 n, const QString &one, const QString &many)
{
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

// Takes a percentage from 0 to 100, not a fraction: the total row passes 100 to get its "100" with
// one decimal.
QString percentText(double percent)
{
    return decimalText(percent, 1) + u" %"_s;
}

// A weight as the formula writes it: "+0.5", "0.0", "-1.0".
QString weightText(double weight)
{
    return (weight > 0 ? u"+"_s : QString()) + decimalText(weight, 1);
}

QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

// Bold is set on the cell itself, whichever row it lands in. A span above 1 takes the place of
// that many grid columns, so the row needs fewer cells.
Cell header(const QString &text, Align align = Align::Center, int span = 1)
{
    return Cell {text, span, align, true};
}

// Centred and not bold; short texts such as dates, intervals and class names go through it as
// well.
Cell number(const QString &text)
{
    return Cell {text, 1, Align::Center, false};
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    // The buffer writes into bytes through the pointer, so bytes is declared first and outlives
    // it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Draws at print resolution what paint draws in points over a white page.
Picture drawnPicture(qreal heightPoints, const std::function<void(QPainter &, const QRectF &)> &paint,
                     const QString &description)
{
    // Pixels per point: 300 / 72 is about 4.17, which makes the 453.5 point width 1890 pixels.
    const double scale = kDpi / 72;
    QImage image(QSize(qRound(kChartWidthPoints * scale), qRound(heightPoints * scale)), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the white page has to be painted before anything
    // else.
    image.fill(Qt::white);
    // QImage stores its resolution per metre: 300 / 0.0254 rounds to 11811.
    const int dotsPerMeter = qRound(kDpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    {
        // The enclosing block ends the painter before pngBytes reads the image, so all drawing is
        // finished by then.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        // From here one unit is one point, so paint can use the same measures whatever the
        // resolution.
        painter.scale(scale, scale);
        // A little room on the right, where the longest count's label ends.
        paint(painter, QRectF(0, 0, kChartWidthPoints - 6, heightPoints));
    }
    // Setting the 1890 pixels over 16 cm gives back the 300 dots per inch they were drawn for;
    // changing the width in one place alone would alter the print size of the chart's text.
    return Picture {pngBytes(image), image.size(), kPictureCm, description};
}

// Gives an empty text when either end of the period is missing, "del X" for a single day and "del
// X al Y" otherwise.
QString periodText(const ProjectResults &results)
{
    if (!results.firstDay || !results.lastDay) {
        return {};
    }
    const QString first = results.firstDay->toString(u"dd/MM/yyyy"_s);
    const QString last = results.lastDay->toString(u"dd/MM/yyyy"_s);
    // Both arms are wrapped in QString so that they share one type even where Qt's string builder
    // makes + return a temporary type.
    return first == last ? QString(u"del "_s + first) : QString(u"del "_s + first + u" al "_s + last);
}

// 1. Title, and a line with the surveys, the days they span and the report's date.
void titleSection(Sections &s, const ProjectResults &results, const QDateTime &made)
{
    s.heading(results.project.name, Style::Title);
    // Without surveys the line reads "Sin encuestas" and periodText isn't called, as there are no
    // days to span.
    const qint64 n = results.distribution.total;
    QString line = n == 0 ? u"Sin encuestas"_s
                          : QString(count(n, u"encuesta"_s, u"encuestas"_s) + u", "_s + periodText(results));
    line += u". Informe del "_s + made.date().toString(u"dd/MM/yyyy"_s) + u'.';
    s.text(line, Style::Subtitle);
    // Tells the reader that the figures cover a selection and not the whole project; with no
    // filter the line is left out.
    if (!results.filterSummary.isEmpty()) {
        s.labelled(u"Solo las encuestas del filtro: "_s, results.filterSummary);
    }
}

// The logical table in its usual layout: a row per answer to question 3, a column per pair of answers to questions
// 1 and 2, the ISI in each cell.
Table logicalTable()
{
    // These lists start at 0 while the answers are numbered from 1, hence the q - 1 below. value()
    // gives an empty text, not a crash, for an index past the end.
    const QStringList yesNo = answerTexts(ClosedQuestion::Factibility);
    const QStringList secondAnswers = answerTexts(ClosedQuestion::Viability);
    const QStringList quality = answerTexts(ClosedQuestion::Quality);
    Table table;
    table.headerRows = 2;
    // One label column and nine answer columns. The widths are relative, so their sum of 102 does
    // no harm.
    table.widths = {30};
    for (int i = 0; i < 9; ++i) {
        table.widths << 8;
    }
    // Both heading rows have to cover the same ten columns: the first does it with one cell and
    // three of span 3, the second with ten single cells.
    QList<Cell> first {header(u"Pregunta 1"_s, Align::Left)};
    QList<Cell> second {header(u"Pregunta 2"_s, Align::Left)};
    for (int q1 = 1; q1 <= 3; ++q1) {
        first << header(yesNo.value(q1 - 1), Align::Center, 3);
        for (int q2 = 1; q2 <= 3; ++q2) {
            second << header(secondAnswers.value(q2 - 1));
        }
    }
    table.rows << first << second;
    for (int q3 = 1; q3 <= 6; ++q3) {
        QList<Cell> row {Cell {quality.value(q3 - 1)}};
        // The question 1 loop stays outside and question 2 inside, as in the headings, or the
        // values would sit under the wrong answers. For q1 = 2 and q2 = 3 the value is the sixth
        // after the label. Six rows of nine values give the 54 combinations the method text speaks
        // of.
        for (int q1 = 1; q1 <= 3; ++q1) {
            for (int q2 = 1; q2 <= 3; ++q2) {
                row << number(QString::number(calculateISI(q1, q2, q3)));
            }
        }
        table.rows << row;
    }
    return table;
}

// Each entry holds a comma ("1, ..."), so the entries are joined with semicolons. Lower case lets
// the names run on inside a sentence.
QString categoryList()
{
    QStringList parts;
    for (int isi = 1; isi <= 6; ++isi) {
        parts << QString::number(isi) + u", "_s + getISIText(isi).toLower();
    }
    return parts.join(u"; "_s);
}

// The limits are written out here and not read from classifyISG, so a change to the classes has to
// be made in both places. As worded, the ends belong to the outer classes: 0.5 is satisfactory and
// 0.49 neutral.
QString classLimitsText()
{
    return u"El ISG se clasifica en tres clases: "_s + isgClassLabel(IsgClass::Satisfactory).toLower() + u", de "_s
           + decimalText(0.5, 1) + u" a +1; "_s + isgClassLabel(IsgClass::Neutral).toLower() + u", mayor que "_s
           + decimalText(-0.5, 1) + u" y menor que "_s + decimalText(0.5, 1) + u"; "_s
           + isgClassLabel(IsgClass::Unsatisfactory).toLower() + u", de -1 a "_s + decimalText(-0.5, 1) + u'.';
}

// Has to agree with testParagraphs, which likewise reports the Welch test just for two groups.
const QString kTestsText =
    u"Las diferencias se prueban al nivel de significación del 5 %: la diferencia entre dos ISG, con la prueba t "
    u"de Welch sobre los pesos de las encuestas (solo cuando se comparan dos grupos), y la distribución del ISI, con "
    u"la prueba chi-cuadrado de homogeneidad de Pearson. Los grupos con menos de dos encuestas no entran en las "
    u"pruebas."_s;

// 2. How the figures were obtained: the questions, the logical table, the ISG's weights, interval and classes.
void methodSection(Sections &s, const Project *project, bool withTests)
{
    s.heading(u"Método"_s);
    s.text(u"La satisfacción se midió con la técnica de Iadov. Cada persona encuestada respondió un cuestionario de "
           u"cinco preguntas: tres cerradas, cuyas respuestas combinadas dan su índice de satisfacción individual "
           u"(ISI), y dos abiertas, que recogen su opinión con sus propias palabras y no intervienen en el cálculo "
           u"de los índices."_s);
    // A comparison passes null, as it has no single project whose questions could be quoted; the
    // rest of the method is the same for both reports.
    if (project != nullptr) {
        s.text(u"Las preguntas cerradas fueron:"_s);
        // The order gives the questions their numbers 1 to 3, which the logical table uses in its
        // headings and calculateISI in its arguments. Each project wording is paired with a
        // fallback title for questionWording to choose from.
        const QList<std::tuple<QString, QString, ClosedQuestion>> closed {
            {project->factibilityQuestion, FallbackQuestionTitle::factibility(), ClosedQuestion::Factibility},
            {project->viabilityQuestion, FallbackQuestionTitle::viability(), ClosedQuestion::Viability},
            {project->qualityQuestion, FallbackQuestionTitle::quality(), ClosedQuestion::Quality}};
        int index = 1;
        for (const auto &[wording, fallback, question] : closed) {
            s.text(QString::number(index++) + u". "_s + quoted(questionWording(wording, fallback)) + u" ("_s
                   + answerTexts(question).join(u", "_s) + u")."_s);
        }
        s.text(u"Las preguntas abiertas fueron "_s
               + quoted(questionWording(project->openQuestion1, FallbackQuestionTitle::open1())) + u" y "_s
               + quoted(questionWording(project->openQuestion2, FallbackQuestionTitle::open2())) + u'.');
    }
    s.text(u"El ISI de cada encuesta se obtiene del cuadro lógico de Iadov (tabla 1), que asigna a cada una de las 54 "
           u"combinaciones de respuestas a las tres preguntas cerradas una de seis categorías: "_s
           + categoryList() + u'.');
    // The texts say "tabla 1" and "tabla 2" literally, while Word numbers the captions in
    // sequence. This caption and the one for the weights must therefore stay the first two table
    // captions of either report.
    s.tableCaption(u"Cuadro lógico de Iadov: el ISI según las respuestas a las preguntas 1 y 2 (columnas) y 3 "
                   u"(filas)."_s);
    s.table(logicalTable());
    // For ten surveys with A = 4, B = 2, C = 1, D = 1, E = 1 and one contradictory, the sum is 4 +
    // 1 + 0 - 0.5 - 1 = 3.5 and the ISG 3.5 / 10 = 0.35. Leaving the contradictory one out of N
    // would give 0.39.
    s.text(u"El índice de satisfacción grupal (ISG) resume al grupo en un número de -1 a +1: es la media de los pesos "
           u"de sus encuestas, que dependen del ISI (tabla 2). Así, ISG = (A · (+1) + B · (+0.5) + C · 0 + D · (-0.5) "
           u"+ E · (-1)) / N, donde A, B, C, D y E son las cantidades de encuestas con ISI 1, 2, 3, 4 y 5, y N es el "
           u"total de encuestas. Las respuestas contradictorias (ISI 6) cuentan en N y pesan 0, como las de "
           u"satisfacción no definida (ISI 3): acercan el ISG a 0 sin inclinarlo hacia ningún lado."_s);
    s.tableCaption(u"Peso de cada categoría de ISI en el ISG."_s);
    Table weights;
    weights.widths = {10, 60, 30};
    weights.rows << QList<Cell> {header(u"ISI"_s), header(u"Categoría"_s, Align::Left), header(u"Peso en el ISG"_s)};
    for (int isi = 1; isi <= 6; ++isi) {
        // A category for which isgWeight has no value is shown as 0.0, in keeping with the text
        // above, where contradictory answers weigh 0.
        weights.rows << QList<Cell> {number(QString::number(isi)), Cell {getISIText(isi)},
                                     number(weightText(isgWeight(isi).value_or(0)))};
    }
    s.table(weights);
    // With the weights 1, 1, 0.5 and 0.5 the mean is 0.75 and the sample deviation 0.289, so the
    // margin is 1.96 * 0.289 / 2 = 0.28. The interval runs from 0.47 to 1.03, and its upper end is
    // cut to 1.
    s.text(u"El intervalo de confianza del 95 % del ISG es la media de los pesos más o menos 1.96 veces su desviación "
           u"típica muestral dividida por la raíz cuadrada de N, limitado a valores de -1 a +1; se calcula con dos "
           u"encuestas o más. "_s
           + classLimitsText());
    if (withTests) {
        s.text(kTestsText);
    }
}

// The one-sentence reading of the group index.
QString readingText(const IsiDistribution &d)
{
    const IsgClass cls = classifyISG(d.isg);
    const QString n = u"n = "_s + QString::number(d.total);
    // Without an interval the brackets hold just the number of surveys, as in "(n = 1)".
    const QString figures =
        d.hasInterval ? QString(u" (IC 95 %: "_s + comparisonIntervalText(d) + u"; "_s + n + u')') : u" ("_s + n + u')';
    QString meaning;
    // There is no default case: a class added to IsgClass needs its own wording here, or the
    // sentence would lack its meaning.
    switch (cls) {
    case IsgClass::Satisfactory:
        meaning = u"indica un grupo satisfecho"_s;
        break;
    case IsgClass::Neutral:
        meaning = u"indica una satisfacción neutral del grupo"_s;
        break;
    case IsgClass::Unsatisfactory:
        meaning = u"indica un grupo insatisfecho"_s;
        break;
    }
    QString text = u"El ISG de "_s + decimalText(d.isg, 2) + figures + u' ' + meaning + u" (clase "_s
                   + quoted(isgClassLabel(cls)) + u")."_s;
    // The classes are consecutive ranges, so comparing the two ends is enough: if they agree,
    // everything between them does too. An ISG of 0.60 with an interval from 0.40 to 0.80 goes
    // from neutral to satisfactory, so the warning is added.
    if (d.hasInterval && classifyISG(d.intervalLow) != classifyISG(d.intervalHigh)) {
        text += u" El intervalo alcanza valores de otra clase, así que la clase no es concluyente con estas "
                u"encuestas."_s;
    }
    return text;
}

// 3. The ISI table, the ISG with its interval and class, the chart and the reading.
void resultsSection(Sections &s, const ProjectResults &results)
{
    const IsiDistribution &d = results.distribution;
    s.heading(u"Resultados"_s);
    // Stops before the table, the index and the chart, since with no surveys there is nothing to
    // take a share or a mean of.
    if (d.total == 0) {
        s.text(u"No hay encuestas: no hay índices que informar."_s);
        return;
    }
    s.tableCaption(u"Encuestas por categoría de ISI (n = "_s + QString::number(d.total) + u")."_s);
    Table table;
    table.widths = {10, 50, 20, 20};
    table.rows << QList<Cell> {header(u"ISI"_s), header(u"Categoría"_s, Align::Left), header(u"Encuestas"_s),
                               header(u"Porcentaje"_s)};
    // Categories nobody falls into keep their row with a 0, so the table has the same six rows in
    // every report.
    for (int isi = 1; isi <= 6; ++isi) {
        table.rows << QList<Cell> {number(QString::number(isi)), Cell {getISIText(isi)},
                                   number(QString::number(d.count(isi))), number(percentText(d.percent(isi)))};
    }
    // The 100 is written as such and not added up from the rounded rows: three categories of one
    // survey each show 33.3 and would add up to 99.9.
    table.rows << QList<Cell> {Cell {}, Cell {u"Total"_s, 1, Align::Left, true},
                               Cell {QString::number(d.total), 1, Align::Center, true},
                               Cell {percentText(100), 1, Align::Center, true}};
    s.table(table);
    QString isg = decimalText(d.isg, 2);
    // The interval is added to the value just when there is one; the class follows in either case.
    if (d.hasInterval) {
        isg += u" · "_s + isgIntervalText(d);
    }
    s.labelled(u"ISG: "_s, isg + u" · Clase: "_s + isgClassLabel(classifyISG(d.isg)));
    s.labelled(u"Respuestas contradictorias: "_s,
               QString::number(d.contradictory()) + u" ("_s + contradictoryShareText(d) + u')');
    s.figure(isiChartPicture(d), u"Encuestas por categoría de ISI."_s);
    s.text(readingText(d));
}

// Shared by the breakdowns and the comparison. A test without a result is still named, with a
// pointer to the notes, so the reader sees that it was not skipped by mistake.
void testParagraphs(Sections &s, const std::optional<ComparisonStatistics::WelchResult> &welch,
                    const std::optional<ComparisonStatistics::HomogeneityResult> &homogeneity, bool twoGroups,
                    const QString &welchDetails, const QString &homogeneityDetails, const QString &warning,
                    const QStringList &notes)
{
    const QString missing = u"No calculada (ver notas)."_s;
    // The Welch test compares exactly two means, so with three or more groups its line is left out
    // altogether and not shown as missing.
    if (twoGroups) {
        s.labelled(u"Diferencia de ISG (prueba t de Welch): "_s,
                   welch ? ComparisonStatistics::verdict(welch->p) + u". "_s + welchDetails : missing);
    }
    s.labelled(u"Distribución de ISI (chi-cuadrado de homogeneidad): "_s,
               homogeneity ? ComparisonStatistics::verdict(homogeneity->p) + u". "_s + homogeneityDetails : missing);
    // The warning qualifies the chi-square result, so it makes no sense without one.
    if (homogeneity && !warning.isEmpty()) {
        s.text(warning + u'.', Style::Note);
    }
    // Printed whether or not the tests have a result, because the text for a missing one refers to
    // these notes.
    for (const QString &note : notes) {
        s.text(note, Style::Note);
    }
}

// 4. A part per group field chosen: its table, its bars and its tests.
void breakdownSection(Sections &s, const ProjectResults &results)
{
    // The total is checked as well as the list: fields may have been chosen for a project that has
    // no surveys.
    if (results.breakdowns.isEmpty() || results.distribution.total == 0) {
        return;
    }
    s.heading(u"Resultados por grupos"_s);
    for (const Breakdown &b : results.breakdowns) {
        s.heading(u"Desglose por "_s + b.field, Style::Heading2);
        s.tableCaption(u"ISI, ISG e intervalo por "_s + b.field
                       + u" (en cada categoría, encuestas y porcentaje del grupo)."_s);
        Table table;
        table.compact = true;
        // Eleven relative widths: the group, n, the six ISI categories, the ISG, its interval and
        // its class. They must stay in step with the heading and with the cells of each row.
        table.widths = {40, 16, 30, 30, 30, 30, 30, 30, 26, 40, 42};
        QList<Cell> heading {header(u"Grupo"_s, Align::Left), header(u"n"_s)};
        for (int isi = 1; isi <= 6; ++isi) {
            heading << header(u"ISI "_s + QString::number(isi));
        }
        heading << header(u"ISG"_s) << header(u"IC 95 %"_s) << header(u"Clase"_s);
        table.rows << heading;
        for (const Breakdown::Group &group : b.groups) {
            const IsiDistribution &d = group.distribution;
            QList<Cell> row {Cell {group.value}, number(QString::number(d.total))};
            for (int isi = 1; isi <= 6; ++isi) {
                // The line break splits the cell into two paragraphs, the count above its
                // percentage, which keeps the six columns narrow.
                row << number(QString::number(d.count(isi)) + u'\n' + percentText(d.percent(isi)));
            }
            const QString interval = comparisonIntervalText(d);
            // An empty interval text becomes a dash, so the cell doesn't look forgotten.
            row << number(decimalText(d.isg, 2)) << number(interval.isEmpty() ? u"—"_s : interval)
                << number(isgClassLabel(classifyISG(d.isg)));
            table.rows << row;
        }
        s.table(table);
        s.figure(breakdownChartPicture(b), u"Distribución del ISI por "_s + b.field + u'.');
        testParagraphs(s, b.welch, b.homogeneity, b.groups.size() == 2, b.welchDetails(), b.homogeneityDetails(),
                       b.homogeneityWarning(), b.notes);
    }
}

// 5. What respondents named in each open question: its categories with their counts and quotes, and by group.
void openAnswersSection(Sections &s, const OpenAnswers::ProjectResults &open)
{
    if (!open.hasCategories()) {
        return;
    }
    s.heading(u"Respuestas abiertas"_s);
    s.text(u"Las respuestas a cada pregunta abierta se agruparon en categorías; una respuesta puede estar en "
           u"varias. Cada categoría lleva el número de personas que la mencionaron, su porcentaje sobre las que "
           u"respondieron la pregunta y, como cita, la respuesta dada más veces en ella."_s);
    // q is also the number that each by-group result carries in its question field, which is how
    // the tables further down find theirs.
    for (int q = 0; q < OpenAnswers::kQuestions; ++q) {
        const OpenAnswers::QuestionResult &r = open.questions[q];
        // Skips the by-group tables of the question too, as they come later in the same pass.
        if (!r.hasCategories()) {
            continue;
        }
        s.heading(r.wording, Style::Heading2);
        s.tableCaption(u"Categorías de las respuestas ("_s + count(r.answered, u"persona respondió"_s,
                                                                   u"personas respondieron"_s)
                       + u")."_s);
        Table table;
        table.widths = {28, 15, 12, 45};
        table.rows << QList<Cell> {header(u"Categoría"_s, Align::Left), header(u"Personas"_s), header(u"%"_s),
                                   header(u"Cita"_s, Align::Left)};
        // The percentages can add up to more than 100, because one answer may be in several
        // categories: of ten people, six in one and seven in another give 60 and 70.
        for (const OpenAnswers::ResultRow &row : r.rows) {
            table.rows << QList<Cell> {Cell {row.category}, number(QString::number(row.respondents)),
                                       number(percentText(row.percent)),
                                       Cell {row.quote.isEmpty() ? QString() : quoted(row.quote)}};
        }
        // Added even when its count is 0, so the reader can see how much the categories leave out.
        // It has no quote.
        table.rows << QList<Cell> {Cell {OpenAnswers::uncategorisedLabel()},
                                   number(QString::number(r.uncategorised)),
                                   number(percentText(r.uncategorisedPercent)), Cell {}};
        s.table(std::move(table));
        // The list mixes the results of all questions and fields, so each pass picks out those of
        // the current question.
        for (const OpenAnswers::ResultByGroup &g : open.byGroup) {
            if (g.question != q) {
                continue;
            }
            s.tableCaption(u"Categorías por "_s + g.field
                           + u" (personas y porcentaje de las que respondieron en cada grupo)."_s);
            Table byGroup;
            byGroup.compact = g.groups.size() > 4;
            byGroup.widths = {30};
            QList<Cell> heading {header(u"Categoría"_s, Align::Left)};
            for (qsizetype i = 0; i < g.groups.size(); ++i) {
                // The groups share 70 parts by whole division: three groups get 23 each, which
                // with the 30 of the label makes 99. The lost part doesn't matter in relative
                // widths.
                byGroup.widths << 70 / int(std::max<qsizetype>(1, g.groups.size()));
                heading << header(g.heading(i));
            }
            byGroup.rows << heading;
            // The position in counts is also the group's index for cellText, so counts must follow
            // the order of the headings.
            const auto line = [&g](const QString &name, const QList<int> &counts) {
                QList<Cell> cells {Cell {name}};
                for (qsizetype i = 0; i < counts.size(); ++i) {
                    cells << number(g.cellText(counts[i], i));
                }
                return cells;
            };
            for (qsizetype i = 0; i < g.categories.size(); ++i) {
                byGroup.rows << line(g.categories[i], g.counts[i]);
            }
            byGroup.rows << line(OpenAnswers::uncategorisedLabel(), g.uncategorised);
            s.table(std::move(byGroup));
        }
    }
}

// 7. Every survey's two open answers, in the report's order.
void appendixSection(Sections &s, const Project &project, const QList<Survey> &surveys)
{
    // An empty list is how a caller asks for a report without the appendix.
    if (surveys.isEmpty()) {
        return;
    }
    s.heading(u"Anexo. Respuestas abiertas"_s);
    s.text(u"Las respuestas de las "_s + QString::number(surveys.size())
           + u" encuestas a las dos preguntas abiertas, tal como se escribieron."_s);
    s.tableCaption(u"Respuestas abiertas de cada encuesta."_s);
    Table table;
    table.compact = true;
    table.widths = {7, 13, 40, 40};
    // One more than the surveys, for the heading row.
    table.rows.reserve(surveys.size() + 1);
    table.rows << QList<Cell> {header(u"Nº"_s), header(u"Fecha"_s),
                               header(questionWording(project.openQuestion1, FallbackQuestionTitle::open1()),
                                      Align::Left),
                               header(questionWording(project.openQuestion2, FallbackQuestionTitle::open2()),
                                      Align::Left)};
    // Numbers the rows by their place in the list given; it is not an identifier of the survey.
    qint64 index = 0;
    for (const Survey &survey : surveys) {
        // An open answer that was not given leaves its cell empty.
        table.rows << QList<Cell> {number(QString::number(++index)), number(survey.createdAt.toDayMonthYear()),
                                   Cell {survey.openAnswer1.value_or(QString())},
                                   Cell {survey.openAnswer2.value_or(QString())}};
    }
    s.table(std::move(table));
}

// 6. The compared items side by side, their tests and the reading of each.
void comparisonSection(Sections &s, const Comparison &c)
{
    s.heading(u"Resultados"_s);
    s.tableCaption(u"Elementos comparados: encuestas, ISG, intervalo y distribución del ISI."_s);
    Table table;
    table.widths = {22};
    QList<Cell> heading {header(u"Elemento"_s, Align::Left)};
    for (const ComparedItem &entry : c.items) {
        // The label takes 22 parts and the items share the other 78: with three items each gets
        // 26.
        table.widths << int(78 / c.items.size());
        heading << header(entry.item.name);
    }
    table.rows << heading;
    // The items are columns, so a row is one measure asked of each item in turn. Going through
    // c.items in the same order as the heading keeps the values under the right name.
    const auto row = [&](const QString &label, const std::function<QString(const ComparedItem &)> &cell) {
        QList<Cell> cells {Cell {label, 1, Align::Left, true}};
        for (const ComparedItem &entry : c.items) {
            cells << number(cell(entry));
        }
        table.rows << cells;
    };
    // The lambdas state QString as their return type so that a + expression is turned into a real
    // string before its temporaries are gone.
    row(u"Periodo"_s, [](const ComparedItem &e) -> QString { return e.item.periodText(); });
    row(u"N"_s, [](const ComparedItem &e) -> QString { return QString::number(e.distribution.total); });
    row(u"ISG"_s, [](const ComparedItem &e) -> QString { return comparisonIsgText(e.distribution); });
    row(u"IC 95 %"_s, [](const ComparedItem &e) -> QString {
        const QString interval = comparisonIntervalText(e.distribution);
        return interval.isEmpty() ? u"—"_s : interval;
    });
    row(u"Contradictorias"_s, [](const ComparedItem &e) -> QString { return contradictoryShareText(e.distribution); });
    for (int isi = 1; isi <= 6; ++isi) {
        // The percentage comes first here, with the count in brackets, because items of different
        // sizes are compared by their shares.
        row(u"ISI "_s + QString::number(isi), [isi](const ComparedItem &e) -> QString {
            return percentText(e.distribution.percent(isi)) + u" ("_s + QString::number(e.distribution.count(isi))
                   + u')';
        });
    }
    s.table(table);
    s.heading(u"Pruebas"_s, Style::Heading2);
    testParagraphs(s, c.welch, c.homogeneity, c.items.size() == 2, c.welchDetails(), c.homogeneityDetails(),
                   c.homogeneityWarning(), c.notes);
    s.heading(u"Lectura"_s, Style::Heading2);
    for (const ComparedItem &entry : c.items) {
        s.labelled(entry.item.name + u" ("_s + entry.item.periodText() + u"): "_s, readingText(entry.distribution));
    }
}

} // namespace

// The same style gives the height and paints the chart, so the image is as tall as its text needs.
// The lambda can capture by reference because drawnPicture calls it before returning.
Picture isiChartPicture(const IsiDistribution &distribution)
{
    const IsiChartStyle style = PdfExport::chartStyle();
    return drawnPicture(
        isiChartPreferredHeight(style.font),
        [&](QPainter &painter, const QRectF &rect) { paintIsiDistribution(painter, rect, distribution, style); },
        u"Gráfico de barras: encuestas por categoría de ISI"_s);
}

// Takes its font from the ISI chart's style, so the two kinds of chart match in the document.
Picture breakdownChartPicture(const Breakdown &breakdown)
{
    const QFont font = PdfExport::chartStyle().font;
    return drawnPicture(
        breakdownChartHeight(breakdown, font, kChartWidthPoints),
        [&](QPainter &painter, const QRectF &rect) {
            paintBreakdownChart(painter, rect, breakdown, {font, Qt::black});
        },
        u"Gráfico de barras: distribución del ISI por "_s + breakdown.field);
}

// The date is a parameter, so the one in the subtitle and the one in the file's properties are the
// same moment.
Document projectDocument(const ProjectResults &results, const QList<Survey> &appendix, const QDateTime &made)
{
    Document document;
    document.title = results.project.name;
    document.subject = u"Satisfacción por la técnica de Iadov"_s;
    document.created = made;
    Sections s(document);
    titleSection(s, results, made);
    // The tests are explained just when there are breakdowns, the part of this report that uses
    // them.
    methodSection(s, &results.project, !results.breakdowns.isEmpty());
    resultsSection(s, results);
    breakdownSection(s, results);
    openAnswersSection(s, results.openAnswers);
    appendixSection(s, results.project, appendix);
    return document;
}

Document comparisonDocument(const Comparison &comparison, const QDateTime &made)
{
    Document document;
    document.title = u"Comparación de proyectos"_s;
    document.subject = u"Satisfacción por la técnica de Iadov"_s;
    document.created = made;
    Sections s(document);
    s.heading(document.title, Style::Title);
    QStringList items;
    for (const ComparedItem &entry : comparison.items) {
        // The period is put in lower case because it stands inside brackets in the middle of a
        // line.
        items << entry.item.name + u" ("_s + entry.item.periodText().toLower() + u')';
    }
    s.text(items.join(u"; "_s) + u". Informe del "_s + made.date().toString(u"dd/MM/yyyy"_s) + u'.', Style::Subtitle);
    // No project is given, so the questions aren't quoted; the tests are explained in every
    // comparison.
    methodSection(s, nullptr, true);
    comparisonSection(s, comparison);
    return document;
}

QByteArray projectDocx(const ProjectResults &results, const QList<Survey> &appendix, const Progress &progress)
{
    // The whole document, charts included, is built before progress is first called, so cancelling
    // takes effect during the writing and not before.
    return docxBytes(projectDocument(results, appendix, QDateTime::currentDateTime()), progress);
}

QByteArray comparisonDocx(const Comparison &comparison)
{
    // Passes no progress function, so this export can't be cancelled.
    return docxBytes(comparisonDocument(comparison, QDateTime::currentDateTime()));
}

QString proposedSaveName(const Project &project)
{
    // The id goes into the suffix to tell apart projects that share a name, and is itself made fit
    // for a file name first.
    return safeFileName(project.name, u'_' + safeFileName(project.id) + u".docx"_s);
}

QString shareFileName(const QString &projectName)
{
    // Has just the name to go on, so projects with the same name get the same file name.
    return safeFileName(projectName, u"_informe.docx"_s);
}

} // namespace WordReport
