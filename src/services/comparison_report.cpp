/*
 * Turns a comparison into CSV text and into a laid-out PDF report. The report is only placed here,
 * not painted: a page cursor collects texts, rules, logos and charts with their positions, opening
 * a new page when a block does not fit. The table, charts and tests are placed in that order, each
 * going on from where the cursor was left. The CSV path is separate and works on the comparison
 * directly.
 */
#include "services/comparison_report.h"

#include "core/decimal_text.h"
#include "core/survey_isi_text.h"
#include "core/visible_text.h"
#include "services/isi_distribution_chart.h"
#include "services/text_wrap.h"

#include <QFontMetricsF>
#include <QStringList>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;
using PdfExport::FontRole;
using PdfExport::PlacedText;

namespace ComparisonReport {

namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kAccent = 0xFF004E9B;
constexpr QRgb kWarning = 0xFFA02A2A;
constexpr QRgb kGrey = 0xFF616161;
constexpr qreal kContentWidth = PdfExport::kPageWidth - 2 * PdfExport::kMargin;
constexpr qreal kContentBottom = PdfExport::kPageHeight - PdfExport::kMargin;
constexpr qreal kLogoSize = 48;
constexpr qreal kLabelColumn = 112;
constexpr qreal kCellGap = 6;
// Room in each row for a category name over two lines: the charts stand two to a line.
constexpr qreal kChartHeight = 190;

// Quotes only where a separator, quote or line break would split the cell, doubling the inner
// quotes: a "b", c becomes "a ""b"", c" while plain text passes unchanged.
QString csvCell(const QString &text)
{
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n')) {
        QString quoted = text;
        quoted.replace(u"\""_s, u"\"\""_s);
        return u'"' + quoted + u'"';
    }
    return text;
}

QString csvRow(const QStringList &cells)
{
    QStringList out;
    for (const QString &cell : cells) {
        out << csvCell(cell);
    }
    return out.join(u',');
}

QString pNumber(double p)
{
    return QString::number(p, 'g', 4);
}

// Places text top to bottom over as many pages as it takes.
class Pages
{
public:
    Pages() { m_pages.append(PdfExport::ReportPage()); }

    qreal y() const { return m_y; }
    PdfExport::ReportPage &page() { return m_pages.last(); }
    // Moves the pages out, so it must be the last call: page() needs at least one page in the
    // list.
    QList<PdfExport::ReportPage> take() { return std::move(m_pages); }

    // Called before placing a block, with its full height. At the top of a page no further page is
    // opened, since a block taller than a page would otherwise leave a blank one before it.
    void ensureRoom(qreal height)
    {
        if (m_y + height > kContentBottom && m_y > PdfExport::kMargin) {
            m_pages.append(PdfExport::ReportPage());
            m_y = PdfExport::kMargin;
        }
    }

    void advance(qreal height) { m_y += height; }

    // Texts reach here already without skin tones (printable), so that they are measured as they print.
    void text(qreal x, qreal top, FontRole role, const QString &text, QRgb colour = kBlack)
    {
        // Callers give the top of the line; adding the ascent turns it into the baseline. The
        // cursor does not move and no room is checked, so callers do both themselves, which lets
        // them place several texts side by side.
        page().texts.append(PlacedText {QPointF(x, top + metrics(role).ascent()), role, colour, text, {}});
    }

    // A paragraph across the content width.
    void paragraph(const QString &text, FontRole role, QRgb colour = kBlack)
    {
        // Room is asked for line by line, so a long paragraph may run on over a page break.
        for (const QString &line : wrapWords(withoutSkinTones(text), metrics(role), kContentWidth)) {
            ensureRoom(lineHeight(role));
            this->text(PdfExport::kMargin, m_y, role, line, colour);
            m_y += lineHeight(role);
        }
    }

    // Takes 12 in height with the line in its middle.
    void rule()
    {
        ensureRoom(12);
        page().rules.append(m_y + 6);
        m_y += 12;
    }

    // Metrics are made once per role and kept. The reference stays valid while other roles are
    // added, because a map does not move its entries.
    const QFontMetricsF &metrics(FontRole role)
    {
        const auto found = m_metrics.find(role);
        if (found != m_metrics.end()) {
            return found->second;
        }
        return m_metrics.emplace(role, QFontMetricsF(PdfExport::reportFont(role))).first->second;
    }

    qreal lineHeight(FontRole role) { return metrics(role).height(); }

private:
    QList<PdfExport::ReportPage> m_pages;
    std::map<FontRole, QFontMetricsF> m_metrics;
    qreal m_y = PdfExport::kMargin;
};

struct TableRow
{
    QString label;
    QStringList cells;
    FontRole font = FontRole::Regular12;
};

QList<TableRow> tableRows(const Comparison &c)
{
    QList<TableRow> rows;
    // Builds one row by asking the given function for each item's cell, so the cells of every row
    // stand in the order of the items.
    const auto row = [&c](const QString &label, FontRole font, const std::function<QString(const ComparedItem &)> &cell) {
        TableRow r {label, {}, font};
        for (const ComparedItem &entry : c.items) {
            r.cells << cell(entry);
        }
        return r;
    };
    rows << row(u"Proyecto"_s, FontRole::Bold12, [](const ComparedItem &e) -> QString { return e.item.name; });
    rows << row(u"Periodo"_s, FontRole::Regular12, [](const ComparedItem &e) -> QString { return e.item.periodText(); });
    rows << row(u"N"_s, FontRole::Regular12,
                [](const ComparedItem &e) -> QString { return QString::number(e.distribution.total); });
    rows << row(u"ISG"_s, FontRole::Bold12, [](const ComparedItem &e) -> QString { return comparisonIsgText(e.distribution); });
    // A missing interval shows as a dash, so that the cell does not look forgotten.
    rows << row(u"IC 95 %"_s, FontRole::Regular12, [](const ComparedItem &e) -> QString {
        const QString interval = comparisonIntervalText(e.distribution);
        return interval.isEmpty() ? u"—"_s : interval;
    });
    rows << row(u"Contradictorias"_s, FontRole::Regular12,
                [](const ComparedItem &e) -> QString { return contradictoryShareText(e.distribution); });
    for (int isi = 1; isi <= 6; ++isi) {
        // A share of 12.5 with 5 surveys reads "12.5 % (5)".
        rows << row(u"ISI "_s + QString::number(isi), FontRole::Regular12, [isi](const ComparedItem &e) -> QString {
            return QString::number(e.distribution.percent(isi), 'f', 1) + u" % ("_s
                   + QString::number(e.distribution.count(isi)) + u")"_s;
        });
    }
    return rows;
}

// Wraps all cells of a row first, because the row is as tall as its longest cell, and then moves
// it to the next page as a whole if needed. Labels are not wrapped but elided within their own
// column.
void placeTable(Pages &pages, const Comparison &c)
{
    // The lower limit of 1 avoids a division by zero when there are no items.
    const qreal column = (kContentWidth - kLabelColumn) / qreal(std::max<qsizetype>(1, c.items.size()));
    for (const TableRow &row : tableRows(c)) {
        QList<QStringList> cellLines;
        qsizetype lines = 1;
        for (const QString &cell : row.cells) {
            cellLines << wrapWords(withoutSkinTones(cell), pages.metrics(row.font), column - kCellGap);
            lines = std::max(lines, cellLines.last().size());
        }
        const qreal lineHeight = pages.lineHeight(row.font);
        // Three lines of height 15 make a row of 49: the 4 is split into 2 above the text and 2
        // below.
        const qreal height = qreal(lines) * lineHeight + 4;
        pages.ensureRoom(height);
        const qreal top = pages.y() + 2;
        pages.text(PdfExport::kMargin, top, FontRole::Bold12,
                   pages.metrics(FontRole::Bold12).elidedText(row.label, Qt::ElideRight, kLabelColumn - kCellGap));
        for (qsizetype i = 0; i < cellLines.size(); ++i) {
            const qreal x = PdfExport::kMargin + kLabelColumn + qreal(i) * column;
            for (qsizetype l = 0; l < cellLines[i].size(); ++l) {
                pages.text(x, top + qreal(l) * lineHeight, row.font, cellLines[i][l]);
            }
        }
        pages.advance(height);
        // The rules that group the table hang on the label text: rewording either label in
        // tableRows without changing it here loses its rule.
        if (row.label == u"Periodo"_s || row.label == u"Contradictorias"_s) {
            pages.rule();
        }
    }
}

void placeCharts(Pages &pages, const Comparison &c)
{
    const qreal gap = 16;
    const qreal width = (kContentWidth - gap) / 2;
    // One scale for all charts, so that bars of the same length mean the same share in each of
    // them.
    const qreal fullScale = c.largestPercent();
    // Goes by pairs so that both charts of a line share one page and one cursor position: five
    // items give three lines, the last with a single chart on the left.
    for (qsizetype i = 0; i < c.items.size(); i += 2) {
        const qreal caption = pages.lineHeight(FontRole::Bold12);
        pages.ensureRoom(caption + kChartHeight + 12);
        for (qsizetype j = i; j < std::min(i + 2, c.items.size()); ++j) {
            const qreal x = PdfExport::kMargin + qreal(j - i) * (width + gap);
            const ComparedItem &entry = c.items[j];
            const QString title = withoutSkinTones(entry.item.name + u" · "_s + entry.item.periodText());
            pages.text(x, pages.y(), FontRole::Bold12,
                       pages.metrics(FontRole::Bold12).elidedText(title, Qt::ElideRight, width));
            pages.page().charts.append(
                PdfExport::PlacedChart {QRectF(x, pages.y() + caption + 4, width, kChartHeight), entry.distribution,
                                        fullScale});
        }
        // The cursor moves only after both charts are placed; moving it within the pair would set
        // the second one lower.
        pages.advance(caption + 4 + kChartHeight + 12);
    }
}

void placeTests(Pages &pages, const Comparison &c)
{
    // The Welch test compares two means, so its section appears for exactly two items; the
    // homogeneity section appears for any number. A test without a result keeps its heading and
    // points to the notes.
    if (c.items.size() == 2) {
        pages.paragraph(u"Diferencia de ISG (prueba t de Welch)"_s, FontRole::Bold16);
        if (c.welch) {
            pages.paragraph(ComparisonStatistics::verdict(c.welch->p), FontRole::Bold12, kAccent);
            pages.paragraph(c.welchDetails(), FontRole::Regular12);
        } else {
            pages.paragraph(u"No calculada (ver notas)."_s, FontRole::Regular12, kGrey);
        }
        pages.advance(8);
    }
    pages.paragraph(u"Distribución de ISI (chi-cuadrado de homogeneidad)"_s, FontRole::Bold16);
    if (c.homogeneity) {
        pages.paragraph(ComparisonStatistics::verdict(c.homogeneity->p), FontRole::Bold12, kAccent);
        pages.paragraph(c.homogeneityDetails(), FontRole::Regular12);
        if (!c.homogeneityWarning().isEmpty()) {
            pages.paragraph(c.homogeneityWarning(), FontRole::Bold12, kWarning);
        }
    } else {
        pages.paragraph(u"No calculada (ver notas)."_s, FontRole::Regular12, kGrey);
    }
    if (!c.notes.isEmpty()) {
        pages.advance(8);
        pages.paragraph(u"Notas"_s, FontRole::Bold16);
        for (const QString &note : c.notes) {
            pages.paragraph(note, FontRole::Regular12);
        }
    }
}

} // namespace

// Unlike the report, a test that was not calculated gets no row here; the notes still follow.
QString csvText(const Comparison &comparison)
{
    QStringList rows;
    QStringList heading {u"Proyecto"_s, u"Periodo"_s, u"N"_s, u"ISG"_s, u"IC 95 % inferior"_s, u"IC 95 % superior"_s};
    for (int isi = 1; isi <= 6; ++isi) {
        heading << u"ISI "_s + QString::number(isi);
    }
    rows << csvRow(heading);
    for (const ComparedItem &entry : comparison.items) {
        const IsiDistribution &d = entry.distribution;
        // Missing bounds are left as empty cells, not dropped, so that the ISI counts stay under
        // their headings.
        QStringList cells {entry.item.name, entry.item.periodText(), QString::number(d.total), decimalText(d.isg, 4),
                           d.hasInterval ? decimalText(d.intervalLow, 4) : QString(),
                           d.hasInterval ? decimalText(d.intervalHigh, 4) : QString()};
        for (int isi = 1; isi <= 6; ++isi) {
            cells << QString::number(d.count(isi));
        }
        rows << csvRow(cells);
    }
    rows << QString();
    rows << csvRow({u"Prueba"_s, u"Diferencia"_s, u"IC 95 % inferior"_s, u"IC 95 % superior"_s, u"Estadístico"_s,
                    u"gl"_s, u"p"_s, u"Resultado"_s, u"Aviso"_s});
    if (const auto &w = comparison.welch) {
        rows << csvRow({u"t de Welch (diferencia de ISG)"_s, decimalText(w->difference, 4), decimalText(w->low, 4),
                        decimalText(w->high, 4), decimalText(w->t, 4), decimalText(w->degreesOfFreedom, 2),
                        pNumber(w->p), ComparisonStatistics::verdict(w->p), QString()});
    }
    // The difference and its two bounds do not apply to this test; the empty cells keep the
    // statistic in its column.
    if (const auto &h = comparison.homogeneity) {
        rows << csvRow({u"Chi-cuadrado de homogeneidad (ISI)"_s, QString(), QString(), QString(),
                        decimalText(h->chiSquare, 4), QString::number(h->degreesOfFreedom), pNumber(h->p),
                        ComparisonStatistics::verdict(h->p), comparison.homogeneityWarning()});
    }
    for (const QString &note : comparison.notes) {
        rows << csvRow({u"Nota"_s, note});
    }
    return rows.join(u"\r\n"_s);
}

QByteArray csvFileBytes(const Comparison &comparison)
{
    return QByteArray("\xEF\xBB\xBF") + csvText(comparison).toUtf8();
}

PdfExport::ReportLayout layout(const Comparison &comparison, const QImage &logo)
{
    PdfExport::ReportLayout report;
    report.title = u"Comparación de proyectos"_s;
    report.logo = logo;

    Pages pages;
    // The title line is as tall as the larger of logo and text, and the text is centred in it: a
    // text height of 30 beside the logo of 48 starts 9 below the margin.
    const qreal titleHeight = std::max(kLogoSize, pages.lineHeight(FontRole::Regular24));
    // Added to the first page only; pages opened later carry no logo from here.
    pages.page().logos.append(
        QRectF(PdfExport::kMargin + kContentWidth - kLogoSize, PdfExport::kMargin, kLogoSize, kLogoSize));
    pages.text(PdfExport::kMargin, PdfExport::kMargin + (titleHeight - pages.lineHeight(FontRole::Regular24)) / 2,
               FontRole::Regular24, report.title);
    pages.advance(titleHeight + 8);
    pages.rule();
    placeTable(pages, comparison);
    pages.rule();
    placeCharts(pages, comparison);
    pages.rule();
    placeTests(pages, comparison);
    report.pages = pages.take();
    return report;
}

// The extension comes without its dot: 1000 and "csv" give comparacion_1000.csv.
QString proposedSaveName(qint64 msSinceEpoch, const QString &extension)
{
    return u"comparacion_"_s + QString::number(msSinceEpoch) + u'.' + extension;
}

} // namespace ComparisonReport
