/*
 * Lays out a printable survey form as pages of placed texts, tick boxes and ruled lines. Content
 * is first measured into blocks whose pieces are positioned relative to the block's own top, then
 * the same blocks are placed on fresh pages once per copy, with only the header number differing.
 * The composer keeps the page list and a vertical cursor, and shares one font metrics cache
 * between measuring and placing. Blocks must therefore be complete before a form is placed, and
 * the pages are taken out once, after the last copy.
 */
#include "questionnaire.h"

#include "core/brand_colors.h"
#include "core/survey_answers_text.h"
#include "core/visible_text.h"
#include "safe_file_name.h"
#include "text_wrap.h"

#include <QFontMetricsF>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;
using PdfExport::FontRole;
using PdfExport::PlacedText;
using PdfExport::ReportPage;

namespace {

constexpr qreal kMargin = PdfExport::kMargin;
// In points, 72 to the inch: 8.5 by 11 inches.
constexpr QSizeF kLetter {612, 792};
constexpr qreal kBox = 9;           // side of a box to tick
constexpr qreal kBoxGap = 6;        // from a box to its text
constexpr qreal kOptionGap = 18;    // between two answers on one line
constexpr qreal kBlockGap = 14;     // between two questions
constexpr qreal kWritingLine = 24;  // between the lines of an open answer
constexpr int kWritingLines = 4;
constexpr QRgb kBlack = BrandColors::black;
constexpr QRgb kGrey = BrandColors::darkGrey;

// One thing placed relative to the top of its block: a text (its top) or a box, or a line to write on.
struct Piece
{
    enum class Kind { Text, Box, Line } kind = Kind::Text;
    qreal x = 0;
    qreal top = 0;
    FontRole font = FontRole::Regular12;
    QString text;
};

// A question, or the heading: kept together on one page.
struct Block
{
    // The x of a piece counts from the left margin and its top from the top of the block, so one
    // block can be placed on many pages unchanged.
    QList<Piece> pieces;
    // Doubles as the cursor while the block is being built: new pieces go at this height, and
    // adding to it leaves a gap.
    qreal height = 0;
};

// Caches the metrics of each font role on first use. Callers hold the returned references while
// asking for other roles, which works because a std::map never moves its entries on insertion.
class Metrics
{
public:
    const QFontMetricsF &of(FontRole role)
    {
        const auto found = m_metrics.find(role);
        if (found != m_metrics.end()) {
            return found->second;
        }
        return m_metrics.emplace(role, QFontMetricsF(PdfExport::reportFont(role))).first->second;
    }
    qreal height(FontRole role) { return of(role).height(); }

private:
    std::map<FontRole, QFontMetricsF> m_metrics;
};

// Works in two phases: paragraph(), options() and writingLines() only grow a block, while form()
// turns finished blocks into pages. The Metrics passed in is kept by reference and must outlive
// the composer.
class Composer
{
public:
    Composer(QSizeF page, Metrics &metrics)
        : m_page(page)
        , m_width(page.width() - 2 * kMargin)
        , m_metrics(metrics)
    {
    }

    qreal width() const { return m_width; }

    // Wrapped text from the block's current height down.
    void paragraph(Block &block, const QString &text, FontRole font, qreal indent = 0)
    {
        const QString printed = withoutSkinTones(visibleText(text));
        // The indent narrows the wrapping width too, so indented text still ends at the right
        // margin.
        for (const QString &line : wrapWords(printed, m_metrics.of(font), m_width - indent)) {
            block.pieces.append({Piece::Kind::Text, indent, block.height, font, line});
            block.height += m_metrics.height(font);
        }
    }

    // Answers with a box each, flowing along lines of the width; each answer whole on its line.
    void options(Block &block, const QStringList &answers, qreal indent, bool oneAPerLine)
    {
        // A line is never lower than the box plus 4 points (13), even with a small font.
        const qreal lineHeight = std::max(m_metrics.height(FontRole::Regular12), kBox + 4);
        qreal x = indent;
        bool lineUsed = false;
        for (const QString &answer : answers) {
            const QString text = withoutSkinTones(visibleText(answer));
            const qreal needed = kBox + kBoxGap + m_metrics.of(FontRole::Regular12).horizontalAdvance(text);
            // The first answer on a line is never wrapped, however wide, or it would leave an
            // empty line behind. With indent 12 and a text 60 wide, needed is 75 and the next
            // answer starts at 105; it moves down if 105 plus its own width passes the right edge.
            if (lineUsed && (oneAPerLine || x + needed > m_width)) {
                block.height += lineHeight + 2;
                x = indent;
            }
            // Centres the box on the height of the text beside it.
            const qreal boxTop = block.height + (m_metrics.height(FontRole::Regular12) - kBox) / 2;
            block.pieces.append({Piece::Kind::Box, x, boxTop, FontRole::Regular12, {}});
            const qreal room = m_width - (x + kBox + kBoxGap);
            // Shortens only an answer too wide for a whole line, since any other has already been
            // found to fit or been moved down.
            const QString shown = m_metrics.of(FontRole::Regular12).elidedText(text, Qt::ElideRight, room);
            block.pieces.append({Piece::Kind::Text, x + kBox + kBoxGap, block.height, FontRole::Regular12, shown});
            x += needed + kOptionGap;
            lineUsed = true;
        }
        // The loop adds height only when it starts another line, so the last line is counted here.
        block.height += lineHeight;
    }

    // Each line is drawn at the bottom of its 24 points, leaving the writing space above it. Four
    // lines fall at 24, 48, 72 and 96 below the starting height, and the block grows by 100.
    void writingLines(Block &block, int count)
    {
        for (int i = 0; i < count; ++i) {
            block.height += kWritingLine;
            block.pieces.append({Piece::Kind::Line, 0, block.height, FontRole::Regular12, {}});
        }
        block.height += 4;
    }

    // Places the blocks of one form from a new page on; every page of the form carries its header.
    void form(const QString &title, const QString &number, const QList<Block> &blocks, int pagesPerForm)
    {
        const qsizetype firstPage = m_pages.size();
        newPage(title, number);
        for (const Block &block : blocks) {
            // The gap after a block is not part of the test, so a block may end exactly at the
            // bottom margin.
            const qreal bottom = m_page.height() - kMargin;
            // A question that does not fit goes whole to the next page; one taller than a page starts at the top.
            if (m_y + block.height > bottom && m_y > m_contentTop) {
                newPage(title, number);
            }
            place(block);
            m_y += block.height + kBlockGap;
        }
        // On both sides of a sheet: the next form starts on a new sheet.
        while (pagesPerForm == 2 && (m_pages.size() - firstPage) % 2 != 0) {
            // Counts only this form's pages: a form of three gets a fourth with just the header,
            // one of two gets none.
            newPage(title, number);
        }
    }

    // Moves the pages out, so call it once, after the last form.
    QList<ReportPage> take() { return std::move(m_pages); }

private:
    void newPage(const QString &title, const QString &number)
    {
        m_pages.append(ReportPage());
        ReportPage &page = m_pages.last();
        const QFontMetricsF &small = m_metrics.of(FontRole::Regular9);
        const qreal baseline = kMargin + small.ascent();
        // Measured before the title is set, because the title is shortened to leave the number its
        // width plus 12 points.
        const qreal numberWidth = number.isEmpty() ? 0 : m_metrics.of(FontRole::Bold12).horizontalAdvance(number);
        page.texts.append(PlacedText {QPointF(kMargin, baseline), FontRole::Regular9, kGrey,
                                      small.elidedText(title, Qt::ElideRight, m_width - numberWidth - 12), {}});
        if (!number.isEmpty()) {
            const QFontMetricsF &bold = m_metrics.of(FontRole::Bold12);
            page.texts.append(PlacedText {QPointF(kMargin + m_width - numberWidth, kMargin + bold.ascent()),
                                          FontRole::Bold12, kBlack, number, {}});
        }
        // The bold height counts even without a number, so content starts at the same height on
        // numbered and unnumbered forms.
        const qreal rule = kMargin + std::max(small.height(), m_metrics.height(FontRole::Bold12)) + 4;
        page.rules.append(rule);
        m_contentTop = rule + 12;
        m_y = m_contentTop;
    }

    void place(const Block &block)
    {
        ReportPage &page = m_pages.last();
        for (const Piece &piece : block.pieces) {
            const qreal top = m_y + piece.top;
            switch (piece.kind) {
            case Piece::Kind::Text:
                // Pieces store the top of the text but PlacedText takes its baseline, hence the
                // added ascent.
                page.texts.append(PlacedText {QPointF(kMargin + piece.x, top + m_metrics.of(piece.font).ascent()),
                                              piece.font, kBlack, piece.text, {}});
                break;
            case Piece::Kind::Box:
                page.boxes.append(QRectF(kMargin + piece.x, top, kBox, kBox));
                break;
            case Piece::Kind::Line:
                // Only the vertical position is kept, in the same list as the header's rule; the
                // piece's x is not used.
                page.rules.append(top);
                break;
            }
        }
    }

    QSizeF m_page;
    qreal m_width;
    Metrics &m_metrics;
    QList<ReportPage> m_pages;
    qreal m_y = kMargin;
    qreal m_contentTop = kMargin;
};

} // namespace

namespace Questionnaire {

QString defaultInstructions()
{
    return u"Esta encuesta es anónima. Lea cada pregunta y marque con una X la casilla de la respuesta que mejor "
           u"exprese su opinión; marque una sola respuesta en cada pregunta cerrada. Escriba en las líneas sus "
           u"respuestas a las preguntas abiertas. Gracias por su colaboración."_s;
}

QString formNumberText(int number)
{
    // Pads to four digits without cutting longer numbers: 7 gives "Nº 0007", 12345 gives "Nº
    // 12345".
    return u"Nº "_s + QString::number(number).rightJustified(4, u'0');
}

// All six orders of the three closed questions, as the 1-based indexes that layout() reads from
// closedOrder.
QList<std::array<int, 3>> closedOrders()
{
    return {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}, {1, 3, 2}, {2, 1, 3}, {3, 2, 1}};
}

PdfExport::ReportLayout layout(const Project &project, const QList<GroupField> &groups, const Options &options)
{
    PdfExport::ReportLayout result;
    result.pageSize = options.paper == Paper::Letter ? kLetter : QSizeF(PdfExport::kPageWidth, PdfExport::kPageHeight);
    result.title = u"Cuestionario: "_s + project.name;
    Metrics metrics;
    Composer composer(result.pageSize, metrics);

    // The blocks are the same on every copy; only the number changes.
    QList<Block> blocks;
    Block heading;
    composer.paragraph(heading, project.name, FontRole::Bold16);
    heading.height += 8;
    composer.paragraph(heading, u"Fecha: ____________________"_s, FontRole::Regular12);
    heading.height += 8;
    if (!options.instructions.trimmed().isEmpty()) {
        // Each non-blank line of the instructions becomes a paragraph of its own; blank lines are
        // dropped and add no space.
        for (const QString &paragraph : options.instructions.split(u'\n')) {
            if (!paragraph.trimmed().isEmpty()) {
                composer.paragraph(heading, paragraph.trimmed(), FontRole::Regular12);
            }
        }
    }
    blocks << heading;

    for (const GroupField &field : groups) {
        Block block;
        composer.paragraph(block, field.name, FontRole::Bold12);
        if (field.freeText) {
            composer.writingLines(block, 1);
        } else {
            block.height += 4;
            QStringList answers = field.values;
            // Added after the field's own values, so a respondent whose answer is not listed can
            // write it in.
            answers << u"Otro: ____________________"_s;
            composer.options(block, answers, 12, false);
        }
        blocks << block;
    }

    struct Closed
    {
        QString wording;
        ClosedQuestion question;
    };
    // The position in this array is the question's index less one, so its order must stay in step
    // with closedOrders().
    const std::array<Closed, 3> closed {{
        {questionWording(project.factibilityQuestion, FallbackQuestionTitle::factibility()),
         ClosedQuestion::Factibility},
        {questionWording(project.viabilityQuestion, FallbackQuestionTitle::viability()), ClosedQuestion::Viability},
        {questionWording(project.qualityQuestion, FallbackQuestionTitle::quality()), ClosedQuestion::Quality},
    }};
    int shown = 0;
    for (const int index : options.closedOrder) {
        // An index out of range is clamped rather than rejected: 0 picks the first question, 5 the
        // third.
        const Closed &question = closed.at(size_t(std::clamp(index, 1, 3) - 1));
        Block block;
        // Numbers follow the printed order, not the index: with 2, 3, 1 viability is printed as 1,
        // quality as 2 and factibility as 3. The open questions carry on the same count.
        composer.paragraph(block, QString::number(++shown) + u". "_s + question.wording, FontRole::Bold12);
        block.height += 4;
        const QStringList answers = answerTexts(question.question);
        composer.options(block, answers, 12, true);
        blocks << block;
    }
    for (const QString &wording : {questionWording(project.openQuestion1, FallbackQuestionTitle::open1()),
                                   questionWording(project.openQuestion2, FallbackQuestionTitle::open2())}) {
        Block block;
        composer.paragraph(block, QString::number(++shown) + u". "_s + wording, FontRole::Bold12);
        composer.writingLines(block, kWritingLines);
        blocks << block;
    }

    const int copies = std::clamp(options.copies, 1, kMaxCopies);
    for (int copy = 0; copy < copies; ++copy) {
        // Copies are numbered consecutively: starting from 15, three copies get 15, 16 and 17. An
        // empty number makes the header leave it out and give the title its room.
        const QString number = options.numbered ? formNumberText(options.firstNumber + copy) : QString();
        composer.form(project.name, number, blocks, options.pagesPerForm);
    }
    result.pages = composer.take();
    return result;
}

QString proposedSaveName(const Project &project)
{
    return safeFileName(project.name, u"_cuestionario.pdf"_s);
}

} // namespace Questionnaire
