/*
 * Builds a PDF document in memory as a run of numbered objects, noting where each begins for the
 * cross-reference table at the end. Text and graphics are appended as operators to the content of
 * the open page, which newPage() packs into objects before starting the next. Pictures, links and
 * transparency states are written as they come, while fonts wait for finish(), since their glyphs
 * and widths are gathered from all the text. finish() also writes the objects that tie the
 * document together and hands the buffer over, so it comes last.
 */
#include "pdf_writer.h"

#include "pdf_font_subset.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QImageWriter>

#include <zlib.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Fixed numbers, so that these objects can be referred to before they are written: each page names
// the page tree and the resources, which finish() writes at the end. The numbers from kFirstFree
// on are handed out by reserve().
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kResources = 3;
constexpr int kInfo = 4;
constexpr int kBaseState = 5;
constexpr int kFirstFree = 6;

// Numbers are written with at most four decimals.
constexpr double kDecimals = 10000.0;
// The most a number takes written, sign and point included.
constexpr qsizetype kNumberSize = 24;

// A number as PDF operators take it: no trailing zeros, no sign on a zero. Returns the end of what it wrote.
char *writeNumber(char *out, double value)
{
    // A value that is not finite, or is 1e12 or more in size, becomes 0, which keeps the product
    // inside qint64 and the text inside kNumberSize. Rounding comes before the sign is looked at,
    // so -0.00004 ends as a plain 0.
    qint64 scaled = std::isfinite(value) && std::abs(value) < 1e12 ? std::llround(value * kDecimals) : 0;
    if (scaled < 0) {
        *out++ = '-';
        scaled = -scaled;
    }
    qint64 whole = scaled / qint64(kDecimals);
    int fraction = int(scaled % qint64(kDecimals));
    char digits[kNumberSize];
    int count = 0;
    // The digits come out lowest first and are written in reverse. The do loop yields at least
    // one, which gives 0.5 its leading 0.
    do {
        digits[count++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    if (fraction != 0) {
        *out++ = '.';
        // Ends as soon as the rest is zero, which drops trailing zeros but keeps inner ones: for
        // 12.05 the fraction is 500, giving 0 at divisor 1000 and 5 at divisor 100.
        for (int divisor = int(kDecimals) / 10; fraction != 0; divisor /= 10) {
            *out++ = char('0' + fraction / divisor);
            fraction %= divisor;
        }
    }
    return out;
}

void appendNumber(QByteArray &out, double value)
{
    // writeNumber() leaves no terminator, so the length comes from the pointer it returns.
    char text[kNumberSize];
    out.append(text, writeNumber(text, value) - text);
}

// The number as written: what a reader takes the value for.
double written(double value)
{
    // Rounds halves away from zero, as llround() does in writeNumber(), so both agree on the last
    // decimal.
    return std::round(value * kDecimals) / kDecimals;
}

// A glyph's two-byte code inside a literal string, escaped where the string's syntax asks for it (a carriage
// return would be read as a line feed).
char *writeCode(char *out, quint32 glyph)
{
    // The high byte goes first. Glyph 0x0128 has the bytes 01 and 28, and as 28 is an opening
    // bracket it is written 01 5C 28; with both bytes escaped a code takes four bytes, the most
    // glyphPass() has to make room for.
    for (const char byte : {char((glyph >> 8) & 0xFF), char(glyph & 0xFF)}) {
        if (byte == '(' || byte == ')' || byte == '\\') {
            *out++ = '\\';
            *out++ = byte;
        } else if (byte == '\r') {
            *out++ = '\\';
            *out++ = 'r';
        } else {
            *out++ = byte;
        }
    }
    return out;
}

char *writeText(char *out, const char *text)
{
    while (*text != '\0') {
        *out++ = *text++;
    }
    return out;
}

// A text string in UTF-16 with its byte-order mark, escaped for a literal string. A carriage return byte is
// written as its escape: a reader takes a bare one (and one before a line feed) for a line end of its own.
QByteArray textString(const QString &text)
{
    QByteArray out("(\xFE\xFF");
    for (const QChar c : text) {
        // Each half of a UTF-16 unit is escaped by itself, since either can look like syntax: an
        // opening bracket is 00 28 and is written 00 5C 28.
        for (const char byte : {char(c.unicode() >> 8), char(c.unicode() & 0xFF)}) {
            if (byte == '\r') {
                out += "\\r";
                continue;
            }
            if (byte == '(' || byte == ')' || byte == '\\') {
                out += '\\';
            }
            out += byte;
        }
    }
    out += ')';
    return out;
}

QByteArray objectRef(int object)
{
    return QByteArray::number(object) + " 0 R";
}

// One font file as the document embeds it, shared by the sizes it is used in.
struct Face
{
    PdfFontSubset subset;
    // What tells one font file from another: its header and naming tables. A face's family and style names do
    // not, as some systems' font engines leave the style name empty (a regular and a bold face would be one).
    QByteArray identity;
    QByteArray baseFont; // the name the document gives it, set as it is written
};

// One face at one size. Its index in the list of fonts is the number in its /F name.
struct SizedFont
{
    int face = 0;
    qreal size = 0;
    qreal lineThickness = 0;
    // Each glyph's advance in points as set, NaN until the glyph is used at this size.
    std::vector<double> widths;
};

} // namespace

struct PdfWriter::Private
{
    QSize paper;
    qreal scale = 1;
    QString title;
    QString creator;

    // The document so far. Bytes already in it must stay where they are, because offsets holds
    // positions within it by object number.
    QByteArray out;
    std::vector<qint64> offsets;
    int nextObject = kFirstFree;
    QList<int> pages;

    // The operators of the open page, kept apart from the document so that pictures and links can
    // be written there in the meantime.
    QByteArray content;
    QList<int> annotations;
    bool pageOpen = false;
    bool inText = false;
    // Where the current line of text starts, in page coordinates, once a text matrix is set.
    bool lineKnown = false;
    QPointF line;
    // The font and colour in force in the content, so that showGlyphs() writes them when they
    // change. A font of -1, or colourKnown being false, makes it write them in any case.
    int currentFont = -1;
    QRgb currentColour = 0;
    bool colourKnown = false;

    std::vector<std::unique_ptr<Face>> faces;
    std::vector<SizedFont> fonts;
    QList<std::pair<QRawFont, int>> fontsByFace;
    // From a picture's cache key to its index in imageObjects, which is also the number in its /I
    // name.
    QHash<qint64, int> imagesByKey;
    QList<int> imageObjects;
    QHash<int, int> alphaByKey;
    QList<int> alphaObjects;

    z_stream zip {};
    bool zipReady = false;

    // Gives out a number without writing anything, so that an object can be referred to first.
    // Whoever takes a number must also write the object, or its entry in the cross-reference table
    // stays 0.
    int reserve() { return nextObject++; }

    // Objects are not written in the order of their numbers, so the table grows to the highest
    // number seen, with 0 in the gaps. The position is taken before the header, where the
    // cross-reference entry has to point.
    void beginObject(int object)
    {
        if (offsets.size() <= size_t(object)) {
            offsets.resize(size_t(object) + 1, 0);
        }
        offsets[size_t(object)] = out.size();
        out += QByteArray::number(object) + " 0 obj\n";
    }

    void writeObject(int object, const QByteArray &body)
    {
        beginObject(object);
        out += body;
        out += "\nendobj\n";
    }

    // One deflate state serves the whole document: set up at the first use, reset for each later
    // stream.
    QByteArray compressed(const QByteArray &data)
    {
        if (!zipReady) {
            // Pages take some ten kilobytes: a smaller hash table than the default (cleared for every stream) finds
            // the same matches.
            deflateInit2(&zip, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 6, Z_DEFAULT_STRATEGY);
            zipReady = true;
        } else {
            deflateReset(&zip);
        }
        // deflateBound() gives the most the data can take, so a single call with Z_FINISH has room
        // for the whole stream. What is left over shows in avail_out and is cut off.
        QByteArray packed(qsizetype(deflateBound(&zip, uLong(data.size()))), Qt::Uninitialized);
        zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        zip.avail_in = uInt(data.size());
        zip.next_out = reinterpret_cast<Bytef *>(packed.data());
        zip.avail_out = uInt(packed.size());
        deflate(&zip, Z_FINISH);
        packed.truncate(packed.size() - qsizetype(zip.avail_out));
        return packed;
    }

    // A compressed stream object; the dictionary's other entries come in extra.
    void writeStream(int object, const QByteArray &data, const QByteArray &extra = {})
    {
        // Compressed before the object begins, because the dictionary in front of the data states
        // the packed length.
        const QByteArray packed = compressed(data);
        beginObject(object);
        out += "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode" + extra + " >>\nstream\n";
        out += packed;
        out += "\nendstream\nendobj\n";
    }

    void endText()
    {
        if (inText) {
            content += "ET\n";
            inText = false;
        }
    }

    // Turns the page over so that y runs down from the top edge: on paper 842 high, y = 100 lands
    // at 742. The scale comes after, so callers draw in the page's own coordinates. Font and
    // colour are forgotten because a new page's content starts without those of the last.
    void beginPage()
    {
        // Unlike clear(), resize(0) keeps the reserved memory for the next page.
        content.resize(0);
        annotations.clear();
        content += "/GS gs\n1 0 0 -1 0 ";
        appendNumber(content, paper.height());
        content += " cm\n";
        if (scale != 1) {
            // In full: four decimals would move the foot of the page by a fortieth of a point.
            const QByteArray factor = QByteArray::number(scale, 'f', 9);
            content += factor + " 0 0 " + factor + " 0 0 cm\n";
        }
        pageOpen = true;
        currentFont = -1;
        colourKnown = false;
    }

    // Writes the content stream, then the page that refers to it, and does nothing when no page is
    // open. The pages share one resources object, so a name such as /F0 means the same font
    // throughout the document.
    void endPage()
    {
        if (!pageOpen) {
            return;
        }
        endText();
        const int stream = reserve();
        writeStream(stream, content);
        const int page = reserve();
        QByteArray dict = "<< /Type /Page /Parent " + objectRef(kPageTree) + " /MediaBox [0 0 "
                          + QByteArray::number(paper.width()) + ' ' + QByteArray::number(paper.height())
                          + "] /Resources " + objectRef(kResources) + " /Contents " + objectRef(stream);
        if (!annotations.isEmpty()) {
            dict += " /Annots [";
            for (const int annotation : std::as_const(annotations)) {
                dict += ' ' + objectRef(annotation);
            }
            dict += " ]";
        }
        writeObject(page, dict + " >>");
        pages.append(page);
        pageOpen = false;
    }

    // Starts a line of text at the point: the text matrix once after BT, then moves from line to line.
    char *moveTo(char *out, QPointF at)
    {
        if (lineKnown) {
            // The step is rounded as it will be written and line moves by the rounded step, so
            // line stays where a reader has it and rounding errors do not add up. Going from (72,
            // 100) to (72, 114) writes "0 -14 Td".
            const QPointF step(written(at.x() - line.x()), written(at.y() - line.y()));
            out = writeNumber(out, step.x());
            *out++ = ' ';
            out = writeNumber(out, -step.y()); // the text space runs upwards
            out = writeText(out, " Td");
            line += step;
        } else {
            line = QPointF(written(at.x()), written(at.y()));
            // Mirrors y once more: the page is already turned over, and without this the letters
            // would stand upside down.
            out = writeText(out, "1 0 0 -1 ");
            out = writeNumber(out, line.x());
            *out++ = ' ';
            out = writeNumber(out, line.y());
            out = writeText(out, " Tm");
            lineKnown = true;
        }
        return out;
    }

    // The glyphs as strings of two-byte codes, with a correction before each glyph the font's own widths would
    // not bring to its place.
    void glyphPass(const SizedFont &font, QPointF origin, const quint32 *glyphs, const QPointF *positions, int count)
    {
        int i = 0;
        while (i < count) {
            // Each turn of the outer loop takes the glyphs that share one baseline. A TJ
            // correction moves along the line, so a change of y needs a new line start.
            const qreal y = positions[i].y();
            qreal pen = origin.x() + positions[i].x();
            const qsizetype start = content.size();
            // Makes room for the worst case and cuts it back below. A glyph takes at most one
            // number, the two brackets around it and four bytes of code, hence kNumberSize + 6.
            // The text is written through a raw pointer, so nothing may append to content before
            // the truncate.
            content.resize(start + 3 * kNumberSize + qsizetype(count - i) * (kNumberSize + 6) + 16);
            char *out = moveTo(content.data() + start, QPointF(pen, origin.y() + y));
            out = writeText(out, "[(");
            for (; i < count && positions[i].y() == y; ++i) {
                const qreal x = origin.x() + positions[i].x();
                // TJ subtracts its numbers, in thousandths of the font size, from the pen. At size
                // 12, with the pen at 100 and the glyph due at 100.6, the number is (100 - 100.6)
                // * 1000 / 12 = -50, a move of 0.6 to the right.
                if (std::abs(x - pen) > 1e-6) {
                    *out++ = ')';
                    out = writeNumber(out, (pen - x) * 1000.0 / font.size);
                    *out++ = '(';
                }
                out = writeCode(out, glyphs[i]);
                // The pen goes on by the recorded width, because that is what a reader adds from
                // the font's width array, whatever advance the current call gave.
                pen = x + font.widths[glyphs[i]];
            }
            out = writeText(out, ")]TJ\n");
            content.truncate(out - content.constData());
        }
    }

    // Lists runs of neighbouring used glyphs as the first number and then the widths, in
    // thousandths of the size; a NaN ends a run. At size 12, advances of 6 and 7.2 for glyphs 36
    // and 37 give "36 [500 600 ]".
    QByteArray widthArray(const SizedFont &font) const
    {
        QByteArray w("[");
        const size_t count = font.widths.size();
        size_t g = 0;
        while (g < count) {
            if (std::isnan(font.widths[g])) {
                ++g;
                continue;
            }
            w += QByteArray::number(qulonglong(g)) + " [";
            for (; g < count && !std::isnan(font.widths[g]); ++g) {
                appendNumber(w, font.widths[g] * 1000.0 / font.size);
                w += ' ';
            }
            w += "]\n";
        }
        return w + ']';
    }

    // Writes the objects of each face, then those of each size, which refer by index to their
    // face's descriptor and character map. It has to run after the last text is shown, when the
    // glyphs and widths are complete.
    void writeFonts(QByteArray &resources)
    {
        std::vector<int> descriptors(faces.size());
        std::vector<int> maps(faces.size());
        for (size_t f = 0; f < faces.size(); ++f) {
            const PdfFontSubset &subset = faces[f]->subset;
            const QByteArray program = subset.fontProgram();
            const int file = reserve();
            // /Length1 is the size of the font program unpacked, beside the packed /Length.
            writeStream(file, program, " /Length1 " + QByteArray::number(program.size()));
            maps[f] = reserve();
            writeStream(maps[f], subset.toUnicode());
            // The six capitals before the name mark a subset, one name for each in the document.
            QByteArray tag(6, 'A');
            // Counts in base 26 from the last letter: the first face has n = 1 and gets AAAAAB,
            // the 26th has n = 26 and gets AAAABA.
            for (qsizetype i = 5, n = qsizetype(f) + 1; i >= 0 && n > 0; --i, n /= 26) {
                tag[i] = char('A' + n % 26);
            }
            descriptors[f] = reserve();
            const QRectF box = subset.boundingBox();
            QByteArray descriptor = "<< /Type /FontDescriptor /FontName /" + tag + '+' + subset.postscriptName()
                                    + " /Flags 4 /FontBBox [";
            for (const qreal v : {box.left(), box.top(), box.right(), box.bottom()}) {
                appendNumber(descriptor, std::round(v));
                descriptor += ' ';
            }
            descriptor += "] /ItalicAngle ";
            appendNumber(descriptor, subset.italicAngle());
            descriptor += " /Ascent ";
            appendNumber(descriptor, std::round(subset.ascent()));
            descriptor += " /Descent ";
            appendNumber(descriptor, std::round(subset.descent()));
            descriptor += " /CapHeight ";
            appendNumber(descriptor, std::round(subset.capHeight()));
            descriptor += " /StemV 80 /FontFile2 " + objectRef(file) + " >>";
            writeObject(descriptors[f], descriptor);
            faces[f]->baseFont = tag + '+' + subset.postscriptName();
        }
        resources += "/Font <<";
        for (size_t i = 0; i < fonts.size(); ++i) {
            const SizedFont &font = fonts[i];
            const QByteArray name = faces[size_t(font.face)]->baseFont;
            const int cid = reserve();
            // The codes in the text are glyph numbers all the way: Identity-H reads two bytes as a
            // number and the identity map takes that number as the glyph. This relies on the
            // subset keeping the face's own numbering.
            writeObject(cid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
                                 + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                   " /FontDescriptor "
                                 + objectRef(descriptors[size_t(font.face)]) + " /CIDToGIDMap /Identity /W "
                                 + widthArray(font) + " >>");
            const int type0 = reserve();
            writeObject(type0, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name
                                   + " /Encoding /Identity-H /DescendantFonts [" + objectRef(cid) + "] /ToUnicode "
                                   + objectRef(maps[size_t(font.face)]) + " >>");
            resources += " /F" + QByteArray::number(qulonglong(i)) + ' ' + objectRef(type0);
        }
        resources += " >>\n";
    }
};

// Leaves the first page open, so newPage() is called between pages and not before the first.
PdfWriter::PdfWriter(QSize paper, qreal scale, const QString &title, const QString &creator)
    : d(std::make_unique<Private>())
{
    d->paper = paper;
    d->scale = scale;
    d->title = title;
    d->creator = creator;
    d->out.reserve(1 << 20);
    d->content.reserve(1 << 16);
    // The bytes above 127 in the second line mark the file as binary for programs that would
    // otherwise treat it as text.
    d->out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    // As the toolkit's writer sets every page: strokes adjusted to the device's pixels, no transparency.
    d->writeObject(kBaseState, "<< /Type /ExtGState /SA true /SM 0.02 /ca 1.0 /CA 1.0 /AIS false /SMask /None >>");
    d->beginPage();
}

PdfWriter::~PdfWriter()
{
    // The deflate state exists once something has been compressed; a writer dropped before that
    // has none to end.
    if (d->zipReady) {
        deflateEnd(&d->zip);
    }
}

QSize PdfWriter::paper() const
{
    return d->paper;
}

qreal PdfWriter::scale() const
{
    return d->scale;
}

// Finds the index of a face at a size, from the cheapest test to the dearest: a QRawFont met
// before, then the same file by its tables, then that file at exactly this size. What is not found
// is added. A face without TrueType outlines gives -1 and leaves the lists as they were.
int PdfWriter::font(const QRawFont &face)
{
    for (const auto &[known, index] : std::as_const(d->fontsByFace)) {
        if (known == face) {
            return index;
        }
    }
    const QByteArray identity = face.familyName().toUtf8() + '\n' + face.styleName().toUtf8() + '\n'
                                + face.fontTable("head") + face.fontTable("name");
    int faceIndex = -1;
    for (size_t f = 0; f < d->faces.size() && faceIndex < 0; ++f) {
        if (d->faces[f]->identity == identity) {
            faceIndex = int(f);
        }
    }
    if (faceIndex < 0) {
        auto made = std::make_unique<Face>(Face {PdfFontSubset(face), identity, {}});
        if (!made->subset.isEmbeddable()) {
            return -1;
        }
        faceIndex = int(d->faces.size());
        d->faces.push_back(std::move(made));
    }
    int index = -1;
    for (size_t i = 0; i < d->fonts.size() && index < 0; ++i) {
        if (d->fonts[i].face == faceIndex && d->fonts[i].size == face.pixelSize()) {
            index = int(i);
        }
    }
    if (index < 0) {
        SizedFont font;
        font.face = faceIndex;
        font.size = face.pixelSize();
        font.lineThickness = face.lineThickness();
        // One entry for each glyph of the face, so a glyph number is an index and showGlyphs() can
        // check it against the size.
        font.widths.assign(size_t(d->faces[size_t(faceIndex)]->subset.glyphCount()),
                           std::numeric_limits<double>::quiet_NaN());
        index = int(d->fonts.size());
        d->fonts.push_back(std::move(font));
    }
    d->fontsByFace.append({face, index});
    return index;
}

bool PdfWriter::isBold(int font) const
{
    return font >= 0 && size_t(font) < d->fonts.size()
           && d->faces[size_t(d->fonts[size_t(font)].face)]->subset.isBold();
}

// Positions are relative to origin, in page coordinates. An unknown font, or a glyph number past
// the end of the face, returns false before anything is recorded or written, so a refused run
// leaves no trace. An empty run succeeds and writes nothing.
bool PdfWriter::showGlyphs(int font, QRgb colour, QPointF origin, const quint32 *glyphs, const QPointF *positions,
                           const qreal *advances, int count, bool fakeBold)
{
    if (font < 0 || size_t(font) >= d->fonts.size()) {
        return false;
    }
    SizedFont &sized = d->fonts[size_t(font)];
    for (int i = 0; i < count; ++i) {
        if (glyphs[i] >= sized.widths.size()) {
            return false;
        }
    }
    if (count <= 0) {
        return true;
    }
    PdfFontSubset &subset = d->faces[size_t(sized.face)]->subset;
    for (int i = 0; i < count; ++i) {
        // The first advance seen for a glyph at this size becomes its width in the document. If a
        // later call brings another, the first one stays and glyphPass() makes up the difference
        // with corrections.
        if (std::isnan(sized.widths[glyphs[i]])) {
            sized.widths[glyphs[i]] = advances[i];
            subset.addGlyph(glyphs[i]);
        }
    }
    QByteArray &content = d->content;
    // A text object stays open over successive calls, until graphics() or the end of the page
    // closes it. BT resets the text matrix, so the next line start has to be given in full.
    if (!d->inText) {
        content += "BT\n";
        d->inText = true;
        d->lineKnown = false;
    }
    if (d->currentFont != font) {
        content += "/F" + QByteArray::number(font) + ' ';
        appendNumber(content, sized.size);
        content += " Tf\n";
        d->currentFont = font;
    }
    // Compared with the alpha set to full, since rg carries none; transparency comes from the
    // graphics state.
    if (!d->colourKnown || d->currentColour != (colour | 0xFF000000)) {
        appendNumber(content, qRed(colour) / 255.0);
        content += ' ';
        appendNumber(content, qGreen(colour) / 255.0);
        content += ' ';
        appendNumber(content, qBlue(colour) / 255.0);
        content += " rg\n";
        d->currentColour = colour | 0xFF000000;
        d->colourKnown = true;
    }
    // The toolkit puts text on the 64th of a point.
    const QPointF start(std::round(origin.x() * 64) / 64, std::round(origin.y() * 64) / 64);
    // The rounding touches the origin alone: 10.01 becomes 641 / 64 = 10.015625, and the spacing
    // within the run stays as given.
    d->glyphPass(sized, start, glyphs, positions, count);
    if (fakeBold) {
        // The second impression adds nothing to the text a reader extracts.
        content += "/Span << /ActualText <> >> BDC\n";
        // The same glyphs again, half a line thickness to the right, which thickens the upright
        // strokes.
        d->glyphPass(sized, start + QPointF(sized.lineThickness / 2, 0), glyphs, positions, count);
        content += "EMC\n";
    }
    return true;
}

// The way in for operators other than text. It ends the text object, as q and paths may not stand
// inside one, and forgets font and colour, because a Q written by the caller brings back earlier
// ones.
QByteArray &PdfWriter::graphics()
{
    d->endText();
    d->currentFont = -1;
    d->colourKnown = false;
    return d->content;
}

// Returns the number in the picture's /I name. Its objects are written at the first sight of its
// cache key; later calls with the same key get the same number.
int PdfWriter::image(const QImage &source)
{
    const auto known = d->imagesByKey.constFind(source.cacheKey());
    if (known != d->imagesByKey.constEnd()) {
        return *known;
    }
    // Encoded as the toolkit's writer encodes a picture: the colours in JPEG at quality 94, the transparency in
    // a soft mask (or a plain mask when every pixel is either clear or solid).
    QImage image = source;
    // Both accepted formats hold a pixel as one QRgb whose colours are not multiplied by the
    // alpha, which is how the loop below reads them.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        image = image.convertToFormat(QImage::Format_ARGB32);
    }
    const int w = image.width();
    const int h = image.height();
    QByteArray colours;
    QByteArray alpha(qsizetype(w) * h, '\0');
    bool hasAlpha = false;
    bool hasMask = false;
    const bool jpeg = QImageWriter::supportedImageFormats().contains("jpeg");
    if (jpeg) {
        QBuffer buffer(&colours);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(94);
        writer.write(image);
    } else {
        colours.resize(qsizetype(w) * h * 3);
    }
    char *rgb = colours.data();
    char *mask = alpha.data();
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = qAlpha(line[x]);
            *mask++ = char(a);
            // Alphas of 0 and 255 alone set hasMask; one of 128 sets both flags, and hasAlpha then
            // decides for the soft mask.
            hasMask |= a < 255;
            hasAlpha |= a != 0 && a != 255;
            if (!jpeg) {
                *rgb++ = char(qRed(line[x]));
                *rgb++ = char(qGreen(line[x]));
                *rgb++ = char(qBlue(line[x]));
            }
        }
    }
    // In RGB32 the top byte carries no meaning, so what the loop made of it is dropped.
    if (image.format() == QImage::Format_RGB32) {
        hasAlpha = hasMask = false;
    }
    const QByteArray kind = " /Type /XObject /Subtype /Image /Width " + QByteArray::number(w) + " /Height "
                            + QByteArray::number(h);
    QByteArray extra = kind + " /BitsPerComponent 8 /ColorSpace /DeviceRGB";
    if (hasAlpha) {
        // The mask is written as a whole before the picture's object begins, since both go into
        // the same buffer and objects cannot nest.
        const int soft = d->reserve();
        d->writeStream(soft, alpha, kind + " /BitsPerComponent 8 /ColorSpace /DeviceGray");
        extra += " /SMask " + objectRef(soft);
    } else if (hasMask) {
        // One bit for each pixel, with rows padded to whole bytes: a width of 10 takes 2 bytes,
        // and x = 9 is bit 0x40 of the second. The /Decode [1 0] below makes the set bits the
        // visible ones.
        const int bytesPerLine = (w + 7) / 8;
        QByteArray bits(qsizetype(bytesPerLine) * h, '\0');
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (alpha[qsizetype(y) * w + x] != 0) {
                    char &byte = bits[qsizetype(y) * bytesPerLine + x / 8];
                    byte = char(byte | (0x80 >> (x % 8)));
                }
            }
        }
        const int plain = d->reserve();
        d->writeStream(plain, bits, kind + " /ImageMask true /Decode [1 0]");
        extra += " /Mask " + objectRef(plain);
    }
    const int object = d->reserve();
    if (jpeg) {
        // JPEG data is compressed already, so it goes in unchanged under DCTDecode and does not
        // pass through writeStream().
        d->beginObject(object);
        d->out += "<< /Length " + QByteArray::number(colours.size()) + " /Filter /DCTDecode" + extra + " >>\nstream\n";
        d->out += colours;
        d->out += "\nendstream\nendobj\n";
    } else {
        d->writeStream(object, colours, extra);
    }
    const int index = int(d->imageObjects.size());
    d->imageObjects.append(object);
    d->imagesByKey.insert(source.cacheKey(), index);
    return index;
}

// Both values run from 0 to 255 and share one key, so each pair is written once: 128 and 255 make
// the key 33023 and an object with /ca 0.502 and /CA 1. The result is the number in the /G name.
int PdfWriter::alphaState(int fillAlpha, int strokeAlpha)
{
    const int key = (fillAlpha << 8) | strokeAlpha;
    const auto known = d->alphaByKey.constFind(key);
    if (known != d->alphaByKey.constEnd()) {
        return *known;
    }
    const int object = d->reserve();
    QByteArray body("<< /ca ");
    appendNumber(body, fillAlpha / 255.0);
    body += " /CA ";
    appendNumber(body, strokeAlpha / 255.0);
    d->writeObject(object, body + " >>");
    const int index = int(d->alphaObjects.size());
    d->alphaObjects.append(object);
    d->alphaByKey.insert(key, index);
    return index;
}

// The transformation at the head of the page's content does not reach annotations, so scale and
// turn are worked out here. On paper 842 high at scale 0.75, a rectangle from y = 100 to 120
// becomes 752 to 767; its bottom edge comes first because PDF counts upwards.
void PdfWriter::addLink(const QRectF &rect, const QByteArray &address)
{
    const qreal s = d->scale;
    const qreal h = d->paper.height();
    QByteArray body("<< /Type /Annot /Subtype /Link /Rect [");
    for (const qreal v : {s * rect.left(), h - s * rect.bottom(), s * rect.right(), h - s * rect.top()}) {
        appendNumber(body, v);
        body += ' ';
    }
    body += "] /Border [0 0 0] /A << /Type /Action /S /URI /URI (" + address + ") >> >>";
    const int object = d->reserve();
    d->writeObject(object, body);
    // Ties the link to the page now open, whose endPage() lists it, so links are added before
    // newPage().
    d->annotations.append(object);
}

void PdfWriter::newPage()
{
    d->endPage();
    d->beginPage();
}

QByteArray PdfWriter::finish()
{
    d->endPage();
    QByteArray resources("<< /ProcSet [/PDF /Text /ImageB /ImageC]\n");
    d->writeFonts(resources);
    resources += "/ExtGState << /GS " + objectRef(kBaseState);
    // The position in the list is the number alphaState() returned, so these names match those
    // already in the pages; the pictures below work the same way.
    for (qsizetype i = 0; i < d->alphaObjects.size(); ++i) {
        resources += " /G" + QByteArray::number(i) + ' ' + objectRef(d->alphaObjects[i]);
    }
    resources += " >>\n/XObject <<";
    for (qsizetype i = 0; i < d->imageObjects.size(); ++i) {
        resources += " /I" + QByteArray::number(i) + ' ' + objectRef(d->imageObjects[i]);
    }
    d->writeObject(kResources, resources + " >>\n>>");

    QByteArray tree = "<< /Type /Pages /Count " + QByteArray::number(d->pages.size()) + " /Kids [";
    for (const int page : std::as_const(d->pages)) {
        tree += objectRef(page) + '\n';
    }
    d->writeObject(kPageTree, tree + "] >>");
    d->writeObject(kCatalog, "<< /Type /Catalog /Pages " + objectRef(kPageTree) + " >>");

    const QDateTime now = QDateTime::currentDateTime();
    // Minutes from UTC, split into hours and minutes below: 330 is written +05'30'.
    const int offset = now.offsetFromUtc() / 60;
    QByteArray when = "(D:" + now.toString(u"yyyyMMddHHmmss"_s).toLatin1();
    if (offset == 0) {
        when += 'Z';
    } else {
        when += (offset < 0 ? '-' : '+') + QByteArray::number(std::abs(offset) / 60).rightJustified(2, '0') + '\''
                + QByteArray::number(std::abs(offset) % 60).rightJustified(2, '0') + '\'';
    }
    d->writeObject(kInfo, "<< /Title " + textString(d->title) + " /Creator " + textString(d->creator)
                              + " /CreationDate " + when + ") >>");

    const qint64 xref = d->out.size();
    // Taken after the last reserve(), which writeFonts() makes. It is one more than the highest
    // number in use, the count that includes the free entry 0.
    const int objects = d->nextObject;
    d->offsets.resize(size_t(objects), 0);
    d->out += "xref\n0 " + QByteArray::number(objects) + "\n0000000000 65535 f \n";
    for (int object = 1; object < objects; ++object) {
        // An entry has to be exactly 20 bytes, counting the space before the line feed, because
        // readers find an entry by multiplying its number.
        d->out += QByteArray::number(d->offsets[size_t(object)]).rightJustified(10, '0') + " 00000 n \n";
    }
    d->out += "trailer\n<< /Size " + QByteArray::number(objects) + " /Root " + objectRef(kCatalog) + " /Info "
              + objectRef(kInfo) + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    // Moves the document out without a copy. The writer no longer has it afterwards, so finish()
    // is called once.
    return std::move(d->out);
}
