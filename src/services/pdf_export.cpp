/*
 * Makes a project's report in two steps. layoutReport turns results and surveys into pages of
 * placed texts, rules and figure boxes in points; writePdf and paintReport then draw those pages
 * without breaking any text again. In the first step Composer holds the pages and the y of the
 * next item, so the order of its calls is the order of the report. writePdf first writes the file
 * directly and turns to Qt's writer when that yields nothing. Each step makes its own Fonts with
 * the same settings, which keeps drawn text at its measured size. A progress callback answering
 * false ends either step with ReportCancelled.
 */
#include "pdf_export.h"

#include "breakdown_chart.h"
#include "core/brand_colors.h"
#include "core/comparison.h"
#include "core/decimal_text.h"
#include "core/failure.h"
#include "core/isg.h"
#include "core/visible_text.h"
#include "font_glyph_cache.h"
#include "isi_distribution_chart.h"
#include "pdf_paint_device.h"
#include "pdf_writer.h"
#include "report_cancelled.h"
#include "safe_file_name.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QStringBuilder>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace PdfExport {

namespace {

constexpr qreal kContentWidth = kPageWidth - 2 * kMargin;
constexpr qreal kContentBottom = kPageHeight - kMargin;
constexpr qreal kLogoSize = 48;
constexpr qreal kLogoRadius = 8;
constexpr qreal kRuleBand = 16;
constexpr qreal kRuleThickness = 0.75;
constexpr qreal kSpace = 20;
constexpr qreal kChartGap = 8;
constexpr QRgb kBlack = BrandColors::black;
constexpr QRgb kAccent = BrandColors::primary;
constexpr QRgb kRuleColour = BrandColors::midGrey;
constexpr QRgb kContradictory = BrandColors::error;
constexpr QRgb kShareGrey = BrandColors::darkGrey;
constexpr qint64 kProgressEvery = 100;
// Counts the roles by the last one: Bold9 must stay at the end of FontRole, or the arrays indexed
// by role become too short.
constexpr size_t kFontRoles = size_t(FontRole::Bold9) + 1;

// One font object per role, made on the thread that uses them. Hinting is off so that what layout measures
// is what the PDF and the printer draw.
class Fonts
{
public:
    Fonts()
    {
        const auto make = [](int pixels, bool bold, bool underline = false) {
            QFont font(u"Noto Sans"_s);
            font.setPixelSize(pixels);
            font.setBold(bold);
            font.setUnderline(underline);
            font.setHintingPreference(QFont::PreferNoHinting);
            // No ligatures: the report's text is searched and copied, and "fi" must stay two letters.
            font.setStyleStrategy(QFont::PreferNoShaping);
            return font;
        };
        // The list follows the order of FontRole, because each lookup uses the role's number as
        // the index. A role added in the middle needs its font at the same place here.
        m_fonts = {make(12, false), make(12, true), make(16, false),      make(16, true), make(24, false),
                   make(40, true),  make(9, true) /* replaced below */, make(9, false), make(9, true)};
        m_fonts[size_t(FontRole::Link12)] = make(12, false, true);
        for (const QFont &font : m_fonts) {
            // QFontMetricsF has no default constructor, so the metrics are appended to a vector;
            // going through m_fonts in order keeps the same index for a role in all three
            // containers.
            m_metrics.emplace_back(font);
            const QFontMetricsF &m = m_metrics.back();
            m_lines.push_back({m.ascent(), m.descent(), m.leading()});
        }
    }

    // What a line of the role's text takes above and below its baseline, and the space after it (each asked of
    // the font engine when asked of the metrics).
    struct LineMetrics
    {
        qreal ascent = 0;
        qreal descent = 0;
        qreal leading = 0;
    };

    const QFont &font(FontRole role) const { return m_fonts[size_t(role)]; }
    const QFontMetricsF &metrics(FontRole role) const { return m_metrics[size_t(role)]; }
    const LineMetrics &line(FontRole role) const { return m_lines[size_t(role)]; }

    // The glyphs of the role's simple characters, looked up once each (made when first asked for).
    FontGlyphCache &glyphs(FontRole role) const
    {
        // Filled from a const method, hence mutable. No lock guards it, so a Fonts object must
        // stay with one thread.
        std::unique_ptr<FontGlyphCache> &cache = m_glyphs[size_t(role)];
        if (!cache) {
            cache = std::make_unique<FontGlyphCache>(m_fonts[size_t(role)]);
        }
        return *cache;
    }

    // The text's width in the role's font: added up from its characters when they are simple ones, else as the
    // toolkit measures it.
    qreal advance(FontRole role, const QString &text) const
    {
        // The test is for a missing answer, not for zero: a width of 0 is a valid result and is
        // returned as such.
        if (const std::optional<qreal> width = glyphs(role).advance(text)) {
            return *width;
        }
        return metrics(role).horizontalAdvance(text);
    }

private:
    std::array<QFont, kFontRoles> m_fonts;
    std::vector<QFontMetricsF> m_metrics;
    std::vector<LineMetrics> m_lines;
    mutable std::array<std::unique_ptr<FontGlyphCache>, kFontRoles> m_glyphs;
};

// A piece of a row in one style.
struct Segment
{
    Segment(QString t, FontRole f, QRgb c = kBlack, QString l = {})
        : text(std::move(t)), font(f), colour(c), link(std::move(l))
    {
    }

    QString text;
    FontRole font = FontRole::Regular12;
    QRgb colour = kBlack;
    QString link;
};

// One laid-out line of a row: texts placed relative to the line's left edge and baseline.
struct Line
{
    QList<PlacedText> texts;
    // Distance from the line's top to its baseline; placeRow adds it to the page's y to place the
    // texts.
    qreal ascent = 0;
    // The whole step down to the next line, with the leading included.
    qreal height = 0;
};

// Text as the layout engine breaks it: every kind of line break becomes a line separator, and other control
// characters, which no font draws, become blanks.
QString layoutText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            // A carriage return followed by a line feed is one break, not two: "a", CR, LF, "b"
            // comes out as three characters. The result can thus be shorter than the input, which
            // is why breakWithLayout measures the converted piece and not the segment.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') {
                ++i;
            }
            out += QChar::LineSeparator;
        } else if (c == u'\n' || c == QChar::ParagraphSeparator) {
            out += QChar::LineSeparator;
        } else if (c != u'\t' && (c.unicode() < 0x20 || c.unicode() == 0x7F)) {
            out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Link targets as the PDF writer stores them: in a literal string, unescaped and in Latin-1, so everything
// outside printable ASCII and the string's own delimiters are percent-encoded first.
QString safeLink(const QString &address)
{
    const QByteArray encoded = QUrl(address.trimmed()).toEncoded();
    QString out;
    for (const char c : encoded) {
        const auto byte = static_cast<unsigned char>(c);
        // The percent sign is not in this list, so escapes that toEncoded has already written are
        // not encoded a second time. "(" becomes %28 and a backslash %5C; the padding keeps two
        // digits for bytes below 0x10.
        if (byte <= 0x20 || byte >= 0x7F || c == '(' || c == ')' || c == '\\') {
            out += u'%' + QString::number(byte, 16).toUpper().rightJustified(2, u'0');
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

// Fills the pages from top to bottom. m_y is the top of the next item. An item that draws asks
// ensureRoom for its height first, reads m_y after that and then moves it down; reading m_y
// earlier would use a position on the old page when a new one is started. Pages already left are
// not touched again.
class Composer
{
public:
    explicit Composer(const Progress &progress)
        : m_progress(progress)
    {
        // page() returns the last page, so one has to exist before the first item is placed.
        m_pages.append(ReportPage());
    }

    const Fonts &fonts() const { return m_fonts; }

    // Breaks the segments into lines no wider than width. Most rows are one short line and are measured
    // directly; longer or multi-line rows go through the text layout engine.
    QList<Line> breakLines(QList<Segment> segments, qreal width) const
    {
        // Changed only where a text has a skin tone: the list is the caller's until then.
        for (qsizetype i = 0; i < segments.size(); ++i) {
            QString text = withoutSkinTones(segments.at(i).text);
            // at() is used for reading because operator[] on this non-const list would detach it
            // from the caller's copy, which is wanted only when a text really changes.
            if (!text.isSharedWith(segments.at(i).text)) {
                segments[i].text = std::move(text);
            }
        }
        bool simple = true;
        qreal total = 0;
        QVarLengthArray<qreal, 4> widths;
        for (const Segment &s : segments) {
            for (const QChar c : s.text) {
                // A tab is below 0x20 too, so a row holding one takes the layout path. After the
                // break widths has fewer entries than there are segments; that does no harm, since
                // it is read only while simple is true.
                if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
                    simple = false;
                    break;
                }
            }
            if (!simple) {
                break;
            }
            widths.append(m_fonts.advance(s.font, s.text));
            total += widths.back();
        }
        if (simple && total <= width) {
            Line line;
            line.texts.reserve(segments.size());
            qreal x = 0;
            qreal descent = 0;
            qreal leading = 0;
            for (qsizetype i = 0; i < segments.size(); ++i) {
                const Segment &s = segments[i];
                const Fonts::LineMetrics &m = m_fonts.line(s.font);
                // Styles of different size share one baseline, so the largest ascent, descent and
                // leading are taken separately. Ascents of 12 and 17 with descents of 5 and 4 and
                // no leading give a height of 17 + 5 = 22, more than either font needs alone.
                line.ascent = std::max(line.ascent, m.ascent);
                descent = std::max(descent, m.descent);
                leading = std::max(leading, m.leading);
                // An empty text places nothing but has already counted for the height, so a label
                // without a value, or a wholly empty row, still takes up its line.
                if (!s.text.isEmpty()) {
                    line.texts.append(PlacedText {QPointF(x, 0), s.font, s.colour, s.text, s.link});
                }
                x += widths[i];
            }
            line.height = line.ascent + descent + leading;
            return {line};
        }
        return breakWithLayout(segments, width);
    }

    // Joins the segments into one text, so that words wrap without regard to where a style ends,
    // then cuts each finished line back into pieces by segment. starts has one entry more than
    // there are segments: segment i covers starts[i] up to, but not including, starts[i + 1]. For
    // "ISG: " and "4,20" it holds 0, 5 and 9.
    QList<Line> breakWithLayout(const QList<Segment> &segments, qreal width) const
    {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        QList<qsizetype> starts;
        for (const Segment &s : segments) {
            starts.append(text.size());
            const QString piece = layoutText(s.text);
            QTextCharFormat format;
            format.setFont(m_fonts.font(s.font));
            // The format range is built before the piece is appended, while text.size() is still
            // the position at which the piece starts.
            formats.append(QTextLayout::FormatRange {int(text.size()), int(piece.size()), format});
            text += piece;
        }
        starts.append(text.size());

        QTextLayout layout(text, m_fonts.font(FontRole::Regular12));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setFormats(formats);
        layout.beginLayout();
        QList<Line> lines;
        for (QTextLine tl = layout.createLine(); tl.isValid(); tl = layout.createLine()) {
            // Setting the width is what fills the line with text. Its ascent, start and length are
            // read only after this, and the next createLine goes on where this line ends.
            tl.setLineWidth(width);
            Line line;
            line.ascent = tl.ascent();
            line.height = tl.ascent() + tl.descent() + tl.leading();
            const qsizetype lineStart = tl.textStart();
            const qsizetype lineEnd = lineStart + tl.textLength();
            for (qsizetype i = 0; i < segments.size(); ++i) {
                // The part of segment i on this line is the overlap of two ranges. With starts 0,
                // 5, 9 and a line covering 3 to 9, the first segment gives 3 to 5 and the second 5
                // to 9; a range without length means that the segment is not on this line.
                const qsizetype from = std::max(lineStart, starts[i]);
                const qsizetype to = std::min(lineEnd, starts[i + 1]);
                if (from >= to) {
                    continue;
                }
                QString piece = text.mid(from, to - from);
                // Only the drawn piece loses its trailing blanks and break. The x of each piece
                // comes from the full text through cursorToX, so a value after "ISG: " keeps its
                // distance though the label is drawn without its blank.
                while (!piece.isEmpty() && (piece.back() == QChar::LineSeparator || piece.back() == u' ')) {
                    piece.chop(1);
                }
                if (piece.isEmpty()) {
                    continue;
                }
                const Segment &s = segments[i];
                line.texts.append(PlacedText {QPointF(tl.cursorToX(int(from)), 0), s.font, s.colour, piece, s.link});
            }
            // Added even when it holds no texts: an empty line inside an answer keeps its height
            // on the page.
            lines.append(line);
        }
        layout.endLayout();
        return lines;
    }

    // Places a row's lines; a row that fits on a page is never split, a taller one breaks between lines.
    void placeRow(const QList<Line> &lines, qreal left = kMargin)
    {
        qreal total = 0;
        for (const Line &line : lines) {
            total += line.height;
        }
        // Moving a row taller than a page to a fresh page would not make it fit, so it starts
        // where the page stands and the check for each line below breaks it.
        if (total <= kContentBottom - kMargin) {
            ensureRoom(total);
        }
        for (const Line &line : lines) {
            ensureRoom(line.height);
            for (PlacedText text : line.texts) {
                // From line coordinates to page coordinates: a text at x 60 in a line with ascent
                // 12 goes to (110, 112) when left is 50 and m_y is 100. The loop works on a copy,
                // as the lines belong to the caller.
                text.baseline += QPointF(left, m_y + line.ascent);
                page().texts.append(std::move(text));
            }
            m_y += line.height;
        }
    }

    void row(const QList<Segment> &segments) { placeRow(breakLines(segments, kContentWidth)); }

    // The value follows the label directly, so the label has to bring its own colon and blank. A
    // long value wraps back to the left margin, not under its first word.
    void labelled(const QString &label, const QString &value)
    {
        row({Segment {label, FontRole::Bold12}, Segment {value, FontRole::Regular12}});
    }

    void rule()
    {
        ensureRoom(kRuleBand);
        // The rule lies in the middle of its band: with m_y at 100 it is drawn at 108 and the next
        // item starts at 116.
        page().rules.append(m_y + kRuleBand / 2);
        m_y += kRuleBand;
    }

    void space(qreal points)
    {
        // A space that does not fit is replaced by the page change; what is left of it is not
        // carried over to the top of the new page.
        if (m_y + points > kContentBottom) {
            newPage();
        } else {
            m_y += points;
        }
    }

    // Item 1: the name at the left, the logo at the right end of its first line.
    void heading(const QString &name)
    {
        // All lines of the name keep clear of the logo and a 12-point gap, not just the first one
        // beside it.
        QList<Line> lines = breakLines({Segment {name, FontRole::Regular24}}, kContentWidth - kLogoSize - 12);
        if (lines.isEmpty()) {
            lines.append(Line());
        }
        Line &first = lines.first();
        // A first line lower than the logo is stretched to the logo's height with its text in the
        // middle: height 32 and ascent 26 become 48 and 34. Without this a second line of the
        // name, or the next row, would start beside the logo.
        if (first.height < kLogoSize) {
            first.ascent += (kLogoSize - first.height) / 2;
            first.height = kLogoSize;
        }
        // The logo's box reads m_y before placeRow runs, so the room is asked for here first.
        ensureRoom(first.height);
        page().logos.append(QRectF(kMargin + kContentWidth - kLogoSize, m_y, kLogoSize, kLogoSize));
        placeRow(lines);
    }

    // Item 19: logo, 16 points, "Tamsel" in the accent colour, centred as one row.
    void closing()
    {
        const QFontMetricsF &m = m_fonts.metrics(FontRole::Bold40);
        const QString title = u"Tamsel"_s;
        const qreal width = kLogoSize + 16 + m.horizontalAdvance(title);
        const qreal height = std::max(kLogoSize, m.height());
        ensureRoom(height);
        const qreal left = kMargin + (kContentWidth - width) / 2;
        page().logos.append(QRectF(left, m_y + (height - kLogoSize) / 2, kLogoSize, kLogoSize));
        // Logo and title are each centred on the row's height. If the font is 54 high, the row is
        // 54, the logo moves down by 3 and the title's ascent counts from the row's top.
        const qreal baseline = m_y + (height - m.height()) / 2 + m.ascent();
        page().texts.append(PlacedText {QPointF(left + kLogoSize + 16, baseline), FontRole::Bold40, kAccent, title, {}});
        m_y += height;
    }

    void chart(qreal height)
    {
        ensureRoom(kChartGap + height);
        // The page keeps only the rectangle; the numbers come from the layout's distribution when
        // it is drawn. There is a single place per page, so a second call on the same page would
        // replace the first chart.
        page().chart = QRectF(kMargin, m_y + kChartGap, kContentWidth, height);
        m_y += kChartGap + height;
    }

    // One line of a table: each cell at its column, cut with "…" when wider than it.
    void tableRow(const QStringList &cells, const QList<qreal> &widths, FontRole font, QRgb colour = kBlack)
    {
        const QFontMetricsF &m = m_fonts.metrics(font);
        // The factor leaves air between table lines, and the baseline below centres the text in
        // it: a font height of 10 gives a line of 13.5 with 1.75 above the text.
        const qreal height = m.height() * 1.35;
        ensureRoom(height);
        qreal x = kMargin;
        // Stops at the shorter of the two lists, so a row may have fewer cells than the table has
        // columns.
        for (qsizetype i = 0; i < cells.size() && i < widths.size(); ++i) {
            // Four points of each column stay free, so that neighbouring cells do not touch.
            const QString text = m.elidedText(cells[i], Qt::ElideRight, widths[i] - 4);
            // Numbers sit centred in their column; the first column reads from the left.
            const qreal offset = i == 0 ? 0 : std::max<qreal>(0, (widths[i] - m.horizontalAdvance(text)) / 2);
            page().texts.append(PlacedText {QPointF(x + offset, m_y + (height - m.height()) / 2 + m.ascent()), font,
                                            colour, text, {}});
            x += widths[i];
        }
        m_y += height;
    }

    void breakdownChart(int index, qreal height)
    {
        ensureRoom(kChartGap + height);
        // The index is the breakdown's place in the layout's breakdowns; the drawing step looks
        // the data up there, so that list must keep the order used here.
        page().breakdownCharts.append({QRectF(kMargin, m_y + kChartGap, kContentWidth, height), index});
        m_y += kChartGap + height;
    }

    void surveyDone(qint64 done)
    {
        // Asks on each hundredth survey: with 250 surveys the callback runs at 100 and 200. An
        // empty callback is not called, and the survey just counted is already laid out when the
        // exception leaves the layout.
        if (done % kProgressEvery == 0 && m_progress && !m_progress(done)) {
            throw ReportCancelled();
        }
    }

    // Moves the pages out, so this has to be the last call: page() relies on there being a page.
    QList<ReportPage> takePages() { return std::move(m_pages); }

private:
    ReportPage &page() { return m_pages.last(); }

    void newPage()
    {
        // Room for as many texts as the page before held: a page of surveys holds some eighty.
        const qsizetype texts = m_pages.last().texts.size();
        m_pages.append(ReportPage());
        m_pages.last().texts.reserve(texts);
        m_y = kMargin;
    }

    // Starts a new page when the height does not fit below what the current page holds.
    void ensureRoom(qreal height)
    {
        // The second condition lets an item taller than a page be placed at the top margin, where
        // it runs past the bottom. Without it such an item would leave an empty page behind and
        // fit no better on the next one.
        if (m_y + height > kContentBottom && m_y > kMargin) {
            newPage();
        }
    }

    // Held by reference, so the caller's callback must live as long as the Composer.
    const Progress &m_progress;
    Fonts m_fonts;
    QList<ReportPage> m_pages;
    qreal m_y = kMargin;
};

// Used both to reserve the charts' heights during layout and to paint them, so that the rows come
// out at the size planned for them.
QFont chartFont()
{
    QFont font(u"Noto Sans"_s);
    font.setPixelSize(11);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void drawLogo(QPainter &painter, const QImage &logo, const QRectF &box)
{
    // Without a picture its box simply stays blank; the layout has reserved the room either way.
    if (logo.isNull()) {
        return;
    }
    // Scaled to fit the box, centred, corners rounded.
    QSizeF size = logo.size();
    // A picture of 200 by 100 in a box of 48 becomes 48 by 24 and sits 12 points below the box's
    // top.
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(target, kLogoRadius, kLogoRadius);
    // The clip lasts until the restore below; without it everything painted afterwards would be
    // cut to the logo's shape.
    painter.setClipPath(clip);
    painter.drawImage(target, logo);
    painter.restore();
}

void drawLink(QPainter &painter, const Fonts &fonts, const PlacedText &text)
{
    // Drawn through the text layout engine so that the PDF writer sees the anchor and adds a link annotation.
    QTextLayout layout(text.text, fonts.font(text.font));
    QTextCharFormat format;
    format.setFont(fonts.font(text.font));
    format.setForeground(QColor::fromRgba(text.colour));
    format.setAnchor(true);
    format.setAnchorHref(text.link);
    layout.setFormats({QTextLayout::FormatRange {0, int(text.text.size()), format}});
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The text is already one finished line. Giving the line its length in characters, not a
    // width, keeps it from being wrapped again through a rounding difference.
    line.setNumColumns(int(text.text.size()));
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    // The layout is drawn from its top left corner, whereas texts are stored by baseline, so the
    // ascent is taken off.
    layout.draw(&painter, text.baseline - QPointF(0, line.ascent()));
}

} // namespace

QFont reportFont(FontRole role)
{
    // Returned by value on purpose: the copy is made before the temporary Fonts and its font are
    // destroyed, while a reference would dangle.
    return Fonts().font(role);
}

IsiChartStyle chartStyle()
{
    // fullScalePercent stays at its default of 0, so bars scale to the largest count unless the
    // caller sets another scale.
    return IsiChartStyle {chartFont(), QColor::fromRgba(kBlack), QColor::fromRgba(kAccent),
                          QColor::fromRgba(kContradictory)};
}

QString isgText(double isg)
{
    return decimalText(isg, 2);
}

QString proposedSaveName(const Project &project)
{
    return safeFileName(project.name, u'_' + safeFileName(project.id) + u".pdf"_s);
}

QString shareFileName(const QString &projectName)
{
    return safeFileName(projectName, u"_surveys.pdf"_s);
}

namespace {

// Sets a breakdown as heading, table, chart, test results and notes, in that order. index must be
// the breakdown's position in the report's list, because the chart is painted later from there. A
// test without a result is still named, with a pointer to the notes.
void layoutBreakdown(Composer &c, const Breakdown &b, int index)
{
    c.space(kSpace / 2);
    c.row({Segment {u"Desglose por "_s + b.field, FontRole::Bold16}});
    // Points for the group, n, the six ISI columns, ISG, interval and class, 482 in all. tableRow
    // matches cells to widths by position alone, so the heading and both lines of a group must
    // keep this order.
    const QList<qreal> widths {64, 22, 40, 40, 40, 40, 40, 40, 28, 60, 68};
    QStringList heading {u"Grupo"_s, u"n"_s};
    for (int isi = 1; isi <= 6; ++isi) {
        heading << u"ISI "_s + QString::number(isi);
    }
    heading << u"ISG"_s << u"IC 95 %"_s << u"Clase"_s;
    c.tableRow(heading, widths, FontRole::Bold9);
    for (const Breakdown::Group &group : b.groups) {
        const IsiDistribution &d = group.distribution;
        // Counts on the group's line, their shares under them.
        QStringList cells {group.value, QString::number(d.total)};
        // Two blanks stand under the group's name and n, so that the shares fall under their
        // counts. The line ends after these eight cells, as ISG, interval and class have no share.
        QStringList shares {QString(), QString()};
        for (int isi = 1; isi <= 6; ++isi) {
            cells << QString::number(d.count(isi));
            shares << QString::number(d.percent(isi), 'f', 1) + u" %"_s;
        }
        cells << decimalText(d.isg, 2) << comparisonIntervalText(d) << isgClassLabel(classifyISG(d.isg));
        c.tableRow(cells, widths, FontRole::Regular9);
        c.tableRow(shares, widths, FontRole::Regular9, kShareGrey);
    }
    QFont font = chartFont();
    c.breakdownChart(index, breakdownChartHeight(b, font, kContentWidth));
    // Welch's test compares two means, so its row appears only for exactly two groups; the
    // chi-square row below has no such limit.
    if (b.groups.size() == 2) {
        c.row({Segment {u"Diferencia de ISG (prueba t de Welch): "_s, FontRole::Bold12},
               Segment {b.welch ? ComparisonStatistics::verdict(b.welch->p) : u"No calculada (ver notas)."_s,
                        FontRole::Regular12}});
        if (b.welch) {
            c.row({Segment {b.welchDetails(), FontRole::Regular9}});
        }
    }
    c.row({Segment {u"Distribución de ISI (chi-cuadrado de homogeneidad): "_s, FontRole::Bold12},
           Segment {b.homogeneity ? ComparisonStatistics::verdict(b.homogeneity->p) : u"No calculada (ver notas)."_s,
                    FontRole::Regular12}});
    if (b.homogeneity) {
        c.row({Segment {b.homogeneityDetails(), FontRole::Regular9}});
        if (!b.homogeneityWarning().isEmpty()) {
            c.row({Segment {b.homogeneityWarning(), FontRole::Bold9, kContradictory}});
        }
    }
    for (const QString &note : b.notes) {
        c.row({Segment {note, FontRole::Regular9}});
    }
}

// Gives each question that has categories its overall table, then the tables of the same question
// for each breakdown. Both end with the uncategorised answers in grey.
void layoutOpenAnswers(Composer &c, const OpenAnswers::ProjectResults &open)
{
    c.space(kSpace / 2);
    c.row({Segment {u"Respuestas abiertas"_s, FontRole::Bold16}});
    // The quote takes what the three fixed columns leave, so the table fills the content width;
    // tableRow cuts longer quotes with an ellipsis.
    const qreal quoteWidth = kContentWidth - 150 - 50 - 50;
    const QList<qreal> widths {150, 50, 50, quoteWidth};
    for (int q = 0; q < OpenAnswers::kQuestions; ++q) {
        const OpenAnswers::QuestionResult &r = open.questions[q];
        if (!r.hasCategories()) {
            continue;
        }
        c.space(kSpace / 4);
        c.row({Segment {r.wording, FontRole::Bold12}});
        c.tableRow({u"Categoría"_s, u"Personas"_s, u"%"_s, u"Cita"_s}, widths, FontRole::Bold9);
        for (const OpenAnswers::ResultRow &row : r.rows) {
            c.tableRow({row.category, QString::number(row.respondents), OpenAnswers::percentText(row.percent),
                        row.quote.isEmpty() ? QString() : u"«"_s + row.quote + u"»"_s},
                       widths, FontRole::Regular9);
        }
        c.tableRow({OpenAnswers::uncategorisedLabel(), QString::number(r.uncategorised),
                    OpenAnswers::percentText(r.uncategorisedPercent), QString()},
                   widths, FontRole::Regular9, kShareGrey);
        c.row({Segment {u"Porcentajes sobre las %1 personas que respondieron; una respuesta puede estar en varias "
                        u"categorías."_s.arg(r.answered),
                        FontRole::Regular9}});
        for (const OpenAnswers::ResultByGroup &g : open.byGroup) {
            // byGroup holds the tables of both questions in one list, so those of the other
            // question are passed over.
            if (g.question != q) {
                continue;
            }
            c.row({Segment {u"Por "_s + g.field, FontRole::Bold9}});
            const qsizetype columns = std::max<qsizetype>(1, g.groups.size());
            QList<qreal> groupWidths {150};
            QStringList heading {u"Categoría"_s};
            for (qsizetype i = 0; i < g.groups.size(); ++i) {
                // The category column keeps 150 points and the groups share the rest equally:
                // three groups get a third of it each, and long headings are cut to that.
                groupWidths << (kContentWidth - 150) / qreal(columns);
                heading << g.heading(i);
            }
            c.tableRow(heading, groupWidths, FontRole::Bold9);
            // Makes a table line from a name and one count per group. The position i is passed on
            // to cellText, so counts must follow the order of g.groups, as the headings do.
            const auto line = [&g](const QString &name, const QList<int> &counts) {
                QStringList cells {name};
                for (qsizetype i = 0; i < counts.size(); ++i) {
                    cells << g.cellText(counts[i], i);
                }
                return cells;
            };
            for (qsizetype i = 0; i < g.categories.size(); ++i) {
                // categories and counts run in step: counts[i] holds the numbers of categories[i]
                // for all groups.
                c.tableRow(line(g.categories[i], g.counts[i]), groupWidths, FontRole::Regular9);
            }
            c.tableRow(line(OpenAnswers::uncategorisedLabel(), g.uncategorised), groupWidths, FontRole::Regular9,
                       kShareGrey);
        }
    }
}

} // namespace

ReportLayout layoutReport(const Project &project, const QList<Survey> &surveys, const QImage &logo,
                          const Progress &progress, const QList<Breakdown> &breakdowns, const QString &filterSummary,
                          const OpenAnswers::ProjectResults *openAnswers)
{
    return layoutReport(ProjectResults::compute(project, surveys, breakdowns, filterSummary), surveys, logo,
                        progress, openAnswers);
}

// Sets the summary, the breakdowns, the open answers and then the surveys one by one, and ends
// with the closing row. The figures come from results, while the survey rows and the number of
// registered surveys come from surveys; both must cover the same surveys, or the report
// contradicts itself. Throws ReportCancelled from surveyDone.
ReportLayout layoutReport(const ProjectResults &results, const QList<Survey> &surveys, const QImage &logo,
                          const Progress &progress, const OpenAnswers::ProjectResults *openAnswers)
{
    const Project &project = results.project;
    const QList<Breakdown> &breakdowns = results.breakdowns;
    const QString &filterSummary = results.filterSummary;
    ReportLayout report;
    report.title = project.name;
    report.logo = logo;
    report.distribution = results.distribution;
    const IsiDistribution &d = report.distribution;

    Composer c(progress);
    c.heading(project.name);
    if (!filterSummary.isEmpty()) {
        c.row({Segment {u"Solo las encuestas del filtro: "_s, FontRole::Bold12, kAccent},
               Segment {filterSummary, FontRole::Regular12, kAccent}});
    }
    QList<Segment> isgRow {Segment {u"ISG: "_s, FontRole::Bold16}, Segment {isgText(d.isg), FontRole::Regular16}};
    const QString interval = isgIntervalText(d);
    // An empty interval text adds no segment, so the ISG then stands alone on its row.
    if (!interval.isEmpty()) {
        isgRow.append(Segment {u"   "_s + interval, FontRole::Regular12});
    }
    c.row(isgRow);
    c.labelled(u"ID: "_s, project.id);
    c.labelled(u"Fecha de creación: "_s, project.createdAt.toReportString());
    QList<Segment> linkRow {Segment {u"Google Form - CSV URL: "_s, FontRole::Bold12}};
    // Shown as the project holds it but linked through safeLink, since the target has to survive
    // as a PDF string. Without an address the label stays on its row alone.
    if (!project.csvUrl.isEmpty()) {
        linkRow.append(Segment {project.csvUrl, FontRole::Link12, kAccent, safeLink(project.csvUrl)});
    }
    c.row(linkRow);
    c.labelled(u"Cantidad de respuestas contradictorias: "_s, QString::number(d.contradictory()));
    c.rule();
    c.labelled(u"Pregunta 1: "_s, project.factibilityQuestion);
    c.labelled(u"Pregunta 2: "_s, project.viabilityQuestion);
    c.labelled(u"Pregunta 3: "_s, project.qualityQuestion);
    c.labelled(u"Pregunta Abierta 1: "_s, project.openQuestion1);
    c.labelled(u"Pregunta Abierta 2: "_s, project.openQuestion2);
    c.labelled(u"Encuestas registradas: "_s, u"("_s + QString::number(surveys.size()) + u")"_s);
    // With no surveys there is no distribution to draw, so no room is taken for a chart.
    if (d.total > 0) {
        c.chart(isiChartPreferredHeight(chartFont()));
    }
    // The layout carries its own list because the pages refer to breakdowns only by the index
    // passed in the loop below.
    report.breakdowns = breakdowns;
    for (qsizetype i = 0; i < breakdowns.size(); ++i) {
        layoutBreakdown(c, breakdowns[i], int(i));
    }
    if (openAnswers != nullptr && openAnswers->hasCategories()) {
        layoutOpenAnswers(c, *openAnswers);
    }
    c.rule();
    c.space(kSpace);
    c.rule();

    // Joined once before the loop, as these labels repeat for each survey.
    const QString q1 = project.factibilityQuestion + u": "_s;
    const QString q2 = project.viabilityQuestion + u": "_s;
    const QString q3 = project.qualityQuestion + u": "_s;
    const QString open1 = project.openQuestion1 + u": "_s;
    const QString open2 = project.openQuestion2 + u": "_s;
    qint64 done = 0;
    for (const Survey &s : surveys) {
        c.labelled(u"Encuesta ID: "_s, s.id);
        c.labelled(u"ISI: "_s, QString::number(s.isi));
        c.labelled(u"Fecha: "_s, s.createdAt.toReportString());
        c.labelled(u"Proyecto ID: "_s, s.projectId);
        c.labelled(u"Origen: "_s, s.origin);
        c.labelled(q1, QString::number(s.question1));
        c.labelled(q2, QString::number(s.question2));
        c.labelled(q3, QString::number(s.question3));
        // An absent answer (possible only in a file written by another tool) prints as nothing.
        c.labelled(open1, s.openAnswer1.value_or(QString()));
        c.labelled(open2, s.openAnswer2.value_or(QString()));
        c.rule();
        // Counted after the survey's rows and rule are placed, so the callback hears the number of
        // finished surveys.
        c.surveyDone(++done);
    }
    c.space(kSpace);
    c.closing();
    report.pages = c.takePages();
    return report;
}

namespace {

constexpr QRgb kBoxColour = kBlack;

// The page's pictures: logos and charts, drawn the same way on a printer and in the PDF.
void paintFigures(QPainter &painter, const ReportLayout &layout, const ReportPage &page,
                  const IsiChartStyle &isiStyle)
{
    for (const QRectF &box : page.logos) {
        drawLogo(painter, layout.logo, box);
    }
    if (page.chart) {
        paintIsiDistribution(painter, *page.chart, layout.distribution, isiStyle);
    }
    // index points into the layout's breakdowns, the list that layoutReport fills in the same
    // order.
    for (const auto &[rect, index] : page.breakdownCharts) {
        paintBreakdownChart(painter, rect, layout.breakdowns[index], {chartFont(), QColor::fromRgba(kBlack)});
    }
    for (const PlacedChart &placed : page.charts) {
        // These charts bring their own distribution and full scale, so the style is copied for
        // each; the shared one keeps the scale used for page.chart.
        IsiChartStyle style = isiStyle;
        style.fullScalePercent = placed.fullScalePercent;
        paintIsiDistribution(painter, placed.rect, placed.distribution, style);
    }
}

bool hasFigures(const ReportPage &page)
{
    // Has to name each kind of figure that paintFigures draws. One left out here would be missing
    // in writeDirectly from pages that hold no other figure.
    return !page.logos.isEmpty() || page.chart || !page.breakdownCharts.isEmpty() || !page.charts.isEmpty();
}

// The paper a layout's pages go on (its size in whole points, as the writer and printers take it) and the
// factor that fits the layout onto it.
struct Paper
{
    QSize points;
    qreal fit = 1;
};

Paper paperFor(const ReportLayout &layout, QSizeF paper)
{
    // The smaller ratio wins, and 1 caps it so that a layout is shrunk but not enlarged. A layout
    // of 600 by 800 on paper of 300 by 600 has ratios 0.5 and 0.75 and is fitted by 0.5.
    return {paper.toSize(), std::min({1.0, paper.width() / layout.pageSize.width(),
                                      paper.height() / layout.pageSize.height()})};
}

QPageLayout pageLayoutFor(const ReportLayout &layout)
{
    // The margins are zero because the placed coordinates already contain the report's own margin.
    return QPageLayout(QPageSize(layout.pageSize, QPageSize::Point), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point);
}

void appendColour(QByteArray &out, QRgb colour)
{
    // PDF takes colour parts from 0 to 1: pure red gives "1.0000 0.0000 0.0000". The alpha is
    // dropped, and the caller appends the operator that uses the three numbers.
    out += QByteArray::number(qRed(colour) / 255.0, 'f', 4) + ' ' + QByteArray::number(qGreen(colour) / 255.0, 'f', 4)
           + ' ' + QByteArray::number(qBlue(colour) / 255.0, 'f', 4);
}

// The report written straight into a PdfWriter: its text set from the glyph caches of its fonts, its rules and
// boxes as the printer's painter strokes them, its pictures painted. Nothing when something on its pages is
// not drawn this way as the toolkit's writer would draw it (a face that cannot be embedded, say).
std::optional<QByteArray> writeDirectly(const ReportLayout &layout, const Progress &progress)
{
    const Paper paper = paperFor(layout, pageLayoutFor(layout).fullRectPoints().size());
    PdfWriter writer(paper.points, paper.fit, layout.title, u"Tamsel"_s);
    PdfPaintDevice device(writer);
    const Fonts fonts;
    const IsiChartStyle isiStyle = chartStyle();
    const qreal pageWidth = layout.pageSize.width();
    // Each role's font in the writer, looked up at its first text (-2 until then).
    std::array<int, kFontRoles> writerFonts;
    // -2 means that the writer has not been asked for this role; a number from 0 up is a font that
    // showGlyphs can use.
    writerFonts.fill(-2);
    QVarLengthArray<quint32, 128> glyphs;
    QVarLengthArray<qreal, 128> advances;
    QVarLengthArray<QPointF, 128> positions;

    qint64 done = 0;
    for (const ReportPage &page : layout.pages) {
        if (done > 0) {
            writer.newPage();
        }
        if (!page.rules.isEmpty() || !page.boxes.isEmpty()) {
            QByteArray &g = writer.graphics();
            // q saves the graphics state and the Q below restores it, so the pen set for rules and
            // boxes does not reach the page's other content.
            g += "q\n";
            if (!page.rules.isEmpty()) {
                appendColour(g, kRuleColour);
                // 0 J is a flat cap and 2 j a bevel join, the same pen as rulePen in paintReport:
                // flat cap set there, bevel as QPen's default. A change to one has to be made in
                // the other.
                g += " RG " + QByteArray::number(kRuleThickness) + " w 0 J 2 j [] 0 d\n";
                for (const qreal y : page.rules) {
                    const QByteArray at = ' ' + QByteArray::number(y, 'f', 4) + ' ';
                    g += QByteArray::number(kMargin, 'f', 4) + at + "m "
                         + QByteArray::number(pageWidth - kMargin, 'f', 4) + at + "l S\n";
                }
            }
            if (!page.boxes.isEmpty()) {
                appendColour(g, kBoxColour);
                // 2 J, 2 M and 0 j are square cap, miter limit 2 and miter join, which matches
                // boxPen in paintReport with QPen's defaults. At a right angle the miter ratio is
                // about 1.41, below the limit, so corners stay sharp.
                g += " RG " + QByteArray::number(kRuleThickness) + " w 2 J 2 M 0 j [] 0 d\n";
                for (const QRectF &box : page.boxes) {
                    g += QByteArray::number(box.x(), 'f', 4) + ' ' + QByteArray::number(box.y(), 'f', 4) + ' '
                         + QByteArray::number(box.width(), 'f', 4) + ' ' + QByteArray::number(box.height(), 'f', 4)
                         + " re\n";
                }
                g += "S\n";
            }
            g += "Q\n";
        }
        // A painter only for pages with pictures, links or text the caches do not set.
        std::unique_ptr<QPainter> painter;
        const auto paint = [&]() -> QPainter & {
            if (!painter) {
                painter = std::make_unique<QPainter>(&device);
                painter->setRenderHint(QPainter::Antialiasing, true);
            }
            return *painter;
        };
        if (hasFigures(page)) {
            paintFigures(paint(), layout, page, isiStyle);
        }
        for (const PlacedText &text : page.texts) {
            if (!text.link.isEmpty()) {
                QPainter &p = paint();
                p.save();
                drawLink(p, fonts, text);
                p.restore();
                const QFontMetricsF &m = fonts.metrics(text.font);
                // The clickable area reaches from the baseline up by ascent minus descent. For a
                // baseline at (50, 100), a width of 200, ascent 13 and descent 4 the corner is
                // (250, 91); normalized() turns the negative height into a box of 200 by 9
                // starting at (50, 91).
                const QPointF corner(text.baseline.x() + fonts.advance(text.font, text.text),
                                     text.baseline.y() - (m.ascent() - m.descent()));
                writer.addLink(QRectF(text.baseline, corner).normalized(), text.link.toLatin1());
                continue;
            }
            FontGlyphCache &cache = fonts.glyphs(text.font);
            int &font = writerFonts[size_t(text.font)];
            if (font == -2) {
                font = writer.font(cache.rawFont());
            }
            // Three things must hold for the direct way: a usable font, a text the cache can turn
            // into glyphs, and a writer that accepts them. If one fails, the same text is painted
            // below at the same baseline.
            if (font >= 0 && cache.glyphs(text.text, glyphs, advances)) {
                positions.resize(glyphs.size());
                qreal x = 0;
                for (qsizetype i = 0; i < glyphs.size(); ++i) {
                    // Each glyph starts where the advances before it end: 5, 7 and 6 give x 0, 5
                    // and 12.
                    positions[i] = QPointF(x, 0);
                    x += advances[i];
                }
                if (writer.showGlyphs(font, text.colour, text.baseline, glyphs.constData(), positions.constData(),
                                      advances.constData(), int(glyphs.size()))) {
                    continue;
                }
            }
            QPainter &p = paint();
            p.setFont(fonts.font(text.font));
            p.setPen(QColor::fromRgba(text.colour));
            p.drawText(text.baseline, text.text);
        }
        if (painter) {
            // The painter is closed before failed() is read and before the next page begins, so
            // its work on this page is complete by then.
            painter->end();
        }
        if (device.failed()) {
            // Drops all pages written so far. writePdf then starts again with Qt's writer, and the
            // progress callback counts from page 1 once more.
            return std::nullopt;
        }
        ++done;
        if (progress && !progress(done)) {
            throw ReportCancelled();
        }
    }
    return writer.finish();
}

// The report through the toolkit's own PDF writer.
QByteArray writeWithToolkit(const ReportLayout &layout, const Progress &progress)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch a device unit is one point, so the scale in paintReport comes down
        // to the fit alone.
        writer.setResolution(72);
        writer.setPageLayout(pageLayoutFor(layout));
        writer.setTitle(layout.title);
        writer.setCreator(u"Tamsel"_s);
        paintReport(writer, layout, progress);
    }
    buffer.close();
    return bytes;
}

} // namespace

// Draws the layout on any paged Qt device, a printer as well as the QPdfWriter above. Throws
// Failure when the device refuses to begin, to add a page or to end, and ReportCancelled when
// progress answers false after a page.
void paintReport(QPagedPaintDevice &device, const ReportLayout &layout, const Progress &progress)
{
    QPainter painter;
    if (!painter.begin(&device)) {
        throw Failure(u"No se pudo empezar a dibujar el documento"_s);
    }
    const Fonts fonts;
    // Points to device units; on paper smaller than A4 the whole page shrinks so nothing is cut off.
    const Paper paper = paperFor(layout, device.pageLayout().fullRectPoints().size());
    const qreal pageWidth = layout.pageSize.width();
    // On a device of 600 dots per inch with a fit of 1, a point becomes 600 / 72, about 8.33
    // units.
    const qreal scale = device.logicalDpiX() / 72.0 * paper.fit;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const IsiChartStyle isiStyle = chartStyle();
    QPen rulePen(QColor::fromRgba(kRuleColour), kRuleThickness);
    // QPen's default square cap would lengthen each rule by half its thickness at both ends, past
    // the margins.
    rulePen.setCapStyle(Qt::FlatCap);

    qint64 done = 0;
    for (const ReportPage &page : layout.pages) {
        // begin() has already opened the first page, so a new one is asked for only before the
        // later pages.
        if (done > 0 && !device.newPage()) {
            throw Failure(u"No se pudo añadir una página al documento"_s);
        }
        // Set on each page, because the texts of the page before have left their own pen.
        painter.setPen(rulePen);
        for (const qreal y : page.rules) {
            painter.drawLine(QPointF(kMargin, y), QPointF(pageWidth - kMargin, y));
        }
        if (!page.boxes.isEmpty()) {
            QPen boxPen(QColor::fromRgba(kBoxColour), kRuleThickness);
            boxPen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(boxPen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRects(page.boxes.constData(), int(page.boxes.size()));
        }
        paintFigures(painter, layout, page, isiStyle);
        // current and colour mirror the painter's state, so that font and pen are set only when
        // they change. Their starting values must be the ones given to the painter just below.
        FontRole current = FontRole::Regular12;
        QRgb colour = kBlack;
        painter.setFont(fonts.font(current));
        painter.setPen(QColor::fromRgba(colour));
        for (const PlacedText &text : page.texts) {
            if (!text.link.isEmpty()) {
                painter.save();
                drawLink(painter, fonts, text);
                // Brings back font and pen after the link, so current and colour still describe
                // the painter for the next text.
                painter.restore();
                continue;
            }
            if (text.font != current) {
                current = text.font;
                painter.setFont(fonts.font(current));
            }
            if (text.colour != colour) {
                colour = text.colour;
                painter.setPen(QColor::fromRgba(colour));
            }
            painter.drawText(text.baseline, text.text);
        }
        ++done;
        if (progress && !progress(done)) {
            throw ReportCancelled();
        }
    }
    if (!painter.end()) {
        throw Failure(u"No se pudo terminar el documento"_s);
    }
}

QByteArray writePdf(const ReportLayout &layout, const Progress &progress)
{
    // Only an empty result leads to the second writer. A cancel or another exception passes
    // straight through, so a report the user stopped is not started again.
    if (std::optional<QByteArray> bytes = writeDirectly(layout, progress)) {
        return *std::move(bytes);
    }
    return writeWithToolkit(layout, progress);
}

} // namespace PdfExport
