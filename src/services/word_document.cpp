/*
 * Builds a Word document in memory as a zip package of XML parts and PNG pictures. docxBytes
 * writes the small fixed parts first, each built by partBytes, and then sends the document's
 * blocks one by one through a BodyWriter into word/document.xml. The body writer numbers captions
 * and pictures as it meets them and remembers whether a table came just before, since that changes
 * the spacing of the next block. Parts refer to each other by style ids, relationship ids and file
 * names, so these must agree wherever they are written. Text from the caller goes through
 * xmlSafeText before it reaches the XML. A failed write or a cancelled report leaves by exception,
 * with no bytes returned.
 */
#include "word_document.h"

#include "core/brand_colors.h"
#include "core/failure.h"
#include "report_cancelled.h"
#include "zip_writer.h"

#include <QBuffer>
#include <QStringBuilder>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace WordDocument {

namespace {

const QString kMain = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main"_s;
// Serves twice: as the namespace behind the r: prefix in the body, and as the stem of the
// relationship types, to which "/styles" or "/image" is added.
const QString kRelationships = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;
const QString kPackageRelationships = u"http://schemas.openxmlformats.org/package/2006/relationships"_s;
const QString kDrawing = u"http://schemas.openxmlformats.org/drawingml/2006/main"_s;
// Both the namespace of the pic: elements and the uri that tells a:graphicData what kind of
// content it holds.
const QString kPictureUri = u"http://schemas.openxmlformats.org/drawingml/2006/picture"_s;
const QString kWordDrawing = u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"_s;

// A4 with margins of 2 cm, in twentieths of a point.
constexpr int kPageWidth = 11906;
constexpr int kPageHeight = 16838;
constexpr int kMargin = 1134;
// 11906 - 2 * 1134 = 9638 twentieths of a point, the width shared out among the columns of a
// table.
constexpr int kTextWidth = kPageWidth - 2 * kMargin;
// Drawing sizes are in English Metric Units: a picture 16 cm wide measures 5760000.
constexpr double kEmuPerCm = 360000;
// Table rows between two calls of the progress callback, counted across all the tables of the
// document.
constexpr qint64 kProgressEvery = 1000;
// The most rows, header rows included, that a table may have and still be held together on one
// page.
constexpr qsizetype kTogetherRows = 20;
const QString kTableStyle = u"TablaInforme"_s;
const QString kFont = u"Calibri"_s;

QString hexColour(quint32 argb)
{
    // The mask drops the alpha byte, and the padding restores leading zeros that number() leaves
    // out: 0xFF0A1B2C gives "a1b2c", then "0A1B2C".
    return QString::number(argb & 0xFFFFFF, 16).rightJustified(6, u'0').toUpper();
}

// The characters XML 1.0 accepts. Surrogates fall in the gap between 0xD7FF and 0xE000, so a
// caller that goes through UTF-16 units has to judge pairs before asking here.
bool xmlAllowed(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// These ids must match the ones styles() defines. Normal gives an empty id, for which
// paragraphProperties writes no w:pStyle, so the paragraph takes the default style.
QString styleId(Style style)
{
    switch (style) {
    case Style::Title:
        return u"Title"_s;
    case Style::Subtitle:
        return u"Subtitle"_s;
    case Style::Heading1:
        return u"Heading1"_s;
    case Style::Heading2:
        return u"Heading2"_s;
    case Style::Note:
        return u"Nota"_s;
    case Style::Normal:
        break;
    }
    return {};
}

// The XML of one part, written through a stream writer with the prefixes spelled out (the root declares them).
class Part
{
public:
    explicit Part(QIODevice *device)
        : m_xml(device)
    {
        m_xml.writeStartDocument(u"1.0"_s, true);
    }

    // For writing characters directly. Nothing is cleaned on this way, so text from outside must
    // pass through xmlSafeText first.
    QXmlStreamWriter &xml() { return m_xml; }

    void start(const QString &name) { m_xml.writeStartElement(name); }
    void end() { m_xml.writeEndElement(); }
    // Belongs to the element started last, so it must come before any content or child. Values are
    // escaped but not cleaned of characters XML forbids: the caller does that.
    void attribute(const QString &name, const QString &value) { m_xml.writeAttribute(name, value); }
    void empty(const QString &name) { m_xml.writeEmptyElement(name); }
    // An empty element with one w:val.
    void value(const QString &name, const QString &val)
    {
        m_xml.writeEmptyElement(name);
        m_xml.writeAttribute(u"w:val"_s, val);
    }
    void text(const QString &name, const QString &content) { m_xml.writeTextElement(name, xmlSafeText(content)); }

    void finish()
    {
        // Closes whatever is still open. The writer keeps its error once one has occurred, so this
        // single check covers every write made to the part; without the call a failed write would
        // go unnoticed.
        m_xml.writeEndDocument();
        if (m_xml.hasError()) {
            throw Failure(u"No se pudo escribir el documento de Word"_s);
        }
    }

private:
    QXmlStreamWriter m_xml;
};

// Builds a whole part in memory: the callback writes the root element and its contents, while the
// declaration and the error check are added around it. The buffer is declared before the Part that
// writes to it, so it outlives it.
QByteArray partBytes(const std::function<void(Part &)> &write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Part part(&buffer);
    write(part);
    part.finish();
    return bytes;
}

// Gives every file in the package its type, by extension or, for the parts whose type is more
// specific than plain XML, by name. A part added to docxBytes needs its entry here too. Part names
// start with a slash, which the names of the zip entries do not have.
QByteArray contentTypes(int pictures)
{
    return partBytes([pictures](Part &p) {
        p.start(u"Types"_s);
        p.attribute(u"xmlns"_s, u"http://schemas.openxmlformats.org/package/2006/content-types"_s);
        const auto defaultType = [&p](const QString &extension, const QString &type) {
            p.empty(u"Default"_s);
            p.attribute(u"Extension"_s, extension);
            p.attribute(u"ContentType"_s, type);
        };
        defaultType(u"rels"_s, u"application/vnd.openxmlformats-package.relationships+xml"_s);
        defaultType(u"xml"_s, u"application/xml"_s);
        // Declared only when the package will hold a PNG.
        if (pictures > 0) {
            defaultType(u"png"_s, u"image/png"_s);
        }
        const auto override = [&p](const QString &part, const QString &type) {
            p.empty(u"Override"_s);
            p.attribute(u"PartName"_s, part);
            p.attribute(u"ContentType"_s, type);
        };
        override(u"/word/document.xml"_s,
                 u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"_s);
        override(u"/word/styles.xml"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"_s);
        override(u"/word/settings.xml"_s,
                 u"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"_s);
        override(u"/docProps/core.xml"_s, u"application/vnd.openxmlformats-package.core-properties+xml"_s);
        p.end();
    });
}

// The target is relative to the folder of the part that owns the relationships: "styles.xml"
// listed for word/document.xml means word/styles.xml, while the package's own list starts from the
// root.
void relationship(Part &p, const QString &id, const QString &type, const QString &target)
{
    p.empty(u"Relationship"_s);
    p.attribute(u"Id"_s, id);
    p.attribute(u"Type"_s, type);
    p.attribute(u"Target"_s, target);
}

QByteArray packageRelationships()
{
    return partBytes([](Part &p) {
        p.start(u"Relationships"_s);
        p.attribute(u"xmlns"_s, kPackageRelationships);
        relationship(p, u"rId1"_s, kRelationships + u"/officeDocument"_s, u"word/document.xml"_s);
        relationship(p, u"rId2"_s,
                     u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"_s,
                     u"docProps/core.xml"_s);
        p.end();
    });
}

// Indexes count from 1 in the order of the pictures in the document. The relationships and the
// body both take the id from here, which is what links a drawing to its file.
QString pictureId(int index)
{
    return u"rIdImagen"_s + QString::number(index);
}

// Relative to word/, as the relationship needs it. docxBytes puts the folder in front for the zip
// entry: picture 1 is stored as word/media/imagen1.png.
QString pictureFile(int index)
{
    return u"media/imagen"_s + QString::number(index) + u".png"_s;
}

QByteArray documentRelationships(int pictures)
{
    return partBytes([pictures](Part &p) {
        p.start(u"Relationships"_s);
        p.attribute(u"xmlns"_s, kPackageRelationships);
        relationship(p, u"rIdEstilos"_s, kRelationships + u"/styles"_s, u"styles.xml"_s);
        relationship(p, u"rIdAjustes"_s, kRelationships + u"/settings"_s, u"settings.xml"_s);
        // Only the count is needed, because ids and file names follow from the index. That lets
        // this part be written before the body.
        for (int i = 1; i <= pictures; ++i) {
            relationship(p, pictureId(i), kRelationships + u"/image"_s, pictureFile(i));
        }
        p.end();
    });
}

QByteArray coreProperties(const Document &document)
{
    return partBytes([&document](Part &p) {
        p.start(u"cp:coreProperties"_s);
        p.attribute(u"xmlns:cp"_s, u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties"_s);
        p.attribute(u"xmlns:dc"_s, u"http://purl.org/dc/elements/1.1/"_s);
        p.attribute(u"xmlns:dcterms"_s, u"http://purl.org/dc/terms/"_s);
        p.attribute(u"xmlns:xsi"_s, u"http://www.w3.org/2001/XMLSchema-instance"_s);
        p.text(u"dc:title"_s, document.title);
        p.text(u"dc:subject"_s, document.subject);
        p.text(u"dc:language"_s, u"es-ES"_s);
        // Without a valid date both elements are left out, rather than written empty.
        if (document.created.isValid()) {
            // The Z in the format is a plain letter that claims UTC, so the time has to be
            // converted first: 12:30 at two hours ahead of UTC is written as 10:30:00Z.
            const QString when = document.created.toUTC().toString(u"yyyy-MM-ddTHH:mm:ssZ"_s);
            for (const QString &name : {u"dcterms:created"_s, u"dcterms:modified"_s}) {
                p.start(name);
                p.attribute(u"xsi:type"_s, u"dcterms:W3CDTF"_s);
                p.xml().writeCharacters(when);
                p.end();
            }
        }
        p.end();
    });
}

QByteArray settings()
{
    return partBytes([](Part &p) {
        p.start(u"w:settings"_s);
        p.attribute(u"xmlns:w"_s, kMain);
        // In twentieths of a point: 708 is about 1.25 cm.
        p.value(u"w:defaultTabStop"_s, u"708"_s);
        p.value(u"w:characterSpacingControl"_s, u"doNotCompress"_s);
        // The current layout rules of Word, not those of an old version.
        p.start(u"w:compat"_s);
        p.empty(u"w:compatSetting"_s);
        p.attribute(u"w:name"_s, u"compatibilityMode"_s);
        p.attribute(u"w:uri"_s, u"http://schemas.microsoft.com/office/word"_s);
        p.attribute(u"w:val"_s, u"15"_s);
        p.end();
        p.end();
    });
}

// Size in half-points.
void runSize(Part &p, int halfPoints)
{
    // Word takes w:sz for most scripts and w:szCs for complex ones such as Arabic and Hebrew. Both
    // are written, or text in those scripts would keep another size.
    p.value(u"w:sz"_s, QString::number(halfPoints));
    p.value(u"w:szCs"_s, QString::number(halfPoints));
}

void colour(Part &p, quint32 argb)
{
    p.value(u"w:color"_s, hexColour(argb));
}

void spacing(Part &p, int before, int after)
{
    // Distances are in twentieths of a point: 120 is 6 points.
    p.empty(u"w:spacing"_s);
    p.attribute(u"w:before"_s, QString::number(before));
    p.attribute(u"w:after"_s, QString::number(after));
}

void border(Part &p, const QString &side)
{
    p.empty(side);
    p.attribute(u"w:val"_s, u"single"_s);
    // Border widths are in eighths of a point, unlike the other sizes here: 4 is half a point.
    p.attribute(u"w:sz"_s, u"4"_s);
    p.attribute(u"w:space"_s, u"0"_s);
    p.attribute(u"w:color"_s, hexColour(BrandColors::midGrey));
}

void cellMargins(Part &p)
{
    p.start(u"w:tblCellMar"_s);
    // Twentieths of a point: 40 is 2 points and 85 about 1.5 mm. The sides go in the order the
    // schema asks for.
    for (const auto &[side, size] : {std::pair {u"w:top"_s, 40}, {u"w:left"_s, 85}, {u"w:bottom"_s, 40},
                                     {u"w:right"_s, 85}}) {
        p.empty(side);
        p.attribute(u"w:w"_s, QString::number(size));
        p.attribute(u"w:type"_s, u"dxa"_s);
    }
    p.end();
}

// Starts a style: its type, id, name, what it is based on and the flags that show it in Word's gallery, in the
// schema's order.
void startStyle(Part &p, const QString &type, const QString &id, const QString &name, int priority, bool quick,
                bool isDefault = false)
{
    // The element is left open: the caller adds the paragraph, run or table properties and then
    // calls end().
    p.start(u"w:style"_s);
    p.attribute(u"w:type"_s, type);
    if (isDefault) {
        p.attribute(u"w:default"_s, u"1"_s);
    }
    p.attribute(u"w:styleId"_s, id);
    p.value(u"w:name"_s, name);
    // A default style is the root of its kind, so it is based on nothing. The other paragraph
    // styles go back to Normal for the paragraph typed after them.
    if (type == u"paragraph"_s && !isDefault) {
        p.value(u"w:basedOn"_s, u"Normal"_s);
        p.value(u"w:next"_s, u"Normal"_s);
    } else if (type == u"table"_s && !isDefault) {
        p.value(u"w:basedOn"_s, u"TableNormal"_s);
    }
    p.value(u"w:uiPriority"_s, QString::number(priority));
    if (quick) {
        p.empty(u"w:qFormat"_s);
    }
}

// Defines every style id the body uses: those of styleId, Caption and kTableStyle. An id missing
// here would make Word show the text in the default style without any warning. Values that a style
// does not set come from the style it is based on, and in the end from the document defaults
// written first.
QByteArray styles()
{
    return partBytes([](Part &p) {
        p.start(u"w:styles"_s);
        p.attribute(u"xmlns:w"_s, kMain);
        p.start(u"w:docDefaults"_s);
        p.start(u"w:rPrDefault"_s);
        p.start(u"w:rPr"_s);
        p.empty(u"w:rFonts"_s);
        for (const QString &slot : {u"w:ascii"_s, u"w:eastAsia"_s, u"w:hAnsi"_s, u"w:cs"_s}) {
            p.attribute(slot, kFont);
        }
        // 22 half-points, so body text is 11 points unless a style says otherwise.
        runSize(p, 22);
        p.empty(u"w:lang"_s);
        p.attribute(u"w:val"_s, u"es-ES"_s);
        p.attribute(u"w:eastAsia"_s, u"en-US"_s);
        p.attribute(u"w:bidi"_s, u"ar-SA"_s);
        p.end();
        p.end();
        p.start(u"w:pPrDefault"_s);
        p.start(u"w:pPr"_s);
        p.empty(u"w:spacing"_s);
        p.attribute(u"w:after"_s, u"120"_s);
        // With the "auto" rule the line height is in 240ths of a line: 264 is 1.1 lines.
        p.attribute(u"w:line"_s, u"264"_s);
        p.attribute(u"w:lineRule"_s, u"auto"_s);
        p.end();
        p.end();
        p.end();

        // Flagged as the default, since paragraphs of Style::Normal and those in table cells are
        // written without a style id.
        startStyle(p, u"paragraph"_s, u"Normal"_s, u"Normal"_s, 0, true, true);
        p.end();

        startStyle(p, u"paragraph"_s, u"Title"_s, u"Title"_s, 10, true);
        p.start(u"w:pPr"_s);
        spacing(p, 0, 120);
        p.end();
        p.start(u"w:rPr"_s);
        colour(p, BrandColors::primary);
        runSize(p, 48);
        p.end();
        p.end();

        startStyle(p, u"paragraph"_s, u"Subtitle"_s, u"Subtitle"_s, 11, true);
        p.start(u"w:pPr"_s);
        spacing(p, 0, 360);
        p.end();
        p.start(u"w:rPr"_s);
        colour(p, BrandColors::darkGrey);
        runSize(p, 24);
        p.end();
        p.end();

        // The names "heading 1" and "heading 2", in lower case, are the ones Word knows as its
        // built-in headings.
        for (const auto &[id, level, size] : {std::tuple {u"Heading1"_s, 1, 32}, {u"Heading2"_s, 2, 26}}) {
            startStyle(p, u"paragraph"_s, id, u"heading "_s + QString::number(level), 9, true);
            p.start(u"w:pPr"_s);
            // Keeps a heading on the page of the text that follows it, and its own lines together.
            p.empty(u"w:keepNext"_s);
            p.empty(u"w:keepLines"_s);
            spacing(p, level == 1 ? 360 : 240, 120);
            // Outline levels count from 0, so heading 1 has level 0.
            p.value(u"w:outlineLvl"_s, QString::number(level - 1));
            p.end();
            p.start(u"w:rPr"_s);
            p.empty(u"w:b"_s);
            p.empty(u"w:bCs"_s);
            colour(p, BrandColors::primary);
            runSize(p, size);
            p.end();
            p.end();
        }

        startStyle(p, u"paragraph"_s, u"Caption"_s, u"caption"_s, 35, true);
        p.start(u"w:pPr"_s);
        spacing(p, 120, 120);
        p.end();
        p.start(u"w:rPr"_s);
        p.empty(u"w:i"_s);
        p.empty(u"w:iCs"_s);
        colour(p, BrandColors::labelGrey);
        runSize(p, 18);
        p.end();
        p.end();

        startStyle(p, u"paragraph"_s, u"Nota"_s, u"Nota"_s, 36, false);
        p.start(u"w:rPr"_s);
        colour(p, BrandColors::darkGrey);
        runSize(p, 18);
        p.end();
        p.end();

        // The base of the other table style. It is hidden in Word's lists and only supplies the
        // indent and the cell margins.
        startStyle(p, u"table"_s, u"TableNormal"_s, u"Normal Table"_s, 99, false, true);
        p.empty(u"w:semiHidden"_s);
        p.empty(u"w:unhideWhenUsed"_s);
        p.start(u"w:tblPr"_s);
        p.empty(u"w:tblInd"_s);
        p.attribute(u"w:w"_s, u"0"_s);
        p.attribute(u"w:type"_s, u"dxa"_s);
        cellMargins(p);
        p.end();
        p.end();

        startStyle(p, u"table"_s, kTableStyle, u"Tabla del informe"_s, 59, false);
        // Cancels the document's paragraph spacing inside cells: no space after and single line
        // height (240 of 240), where the defaults would give 6 points and 1.1 lines.
        p.start(u"w:pPr"_s);
        p.empty(u"w:spacing"_s);
        p.attribute(u"w:after"_s, u"0"_s);
        p.attribute(u"w:line"_s, u"240"_s);
        p.attribute(u"w:lineRule"_s, u"auto"_s);
        p.end();
        p.start(u"w:rPr"_s);
        runSize(p, 20);
        p.end();
        p.start(u"w:tblPr"_s);
        p.start(u"w:tblBorders"_s);
        for (const QString &side : {u"w:top"_s, u"w:left"_s, u"w:bottom"_s, u"w:right"_s, u"w:insideH"_s,
                                    u"w:insideV"_s}) {
            border(p, side);
        }
        p.end();
        cellMargins(p);
        p.end();
        // Takes effect only in tables whose w:tblLook has firstRow on, as put(Table) writes it.
        p.start(u"w:tblStylePr"_s);
        p.attribute(u"w:type"_s, u"firstRow"_s);
        p.start(u"w:rPr"_s);
        p.empty(u"w:b"_s);
        p.empty(u"w:bCs"_s);
        p.end();
        p.start(u"w:tcPr"_s);
        p.empty(u"w:shd"_s);
        p.attribute(u"w:val"_s, u"clear"_s);
        p.attribute(u"w:color"_s, u"auto"_s);
        p.attribute(u"w:fill"_s, hexColour(BrandColors::fieldFill));
        p.end();
        p.end();
        p.end();
        p.end();
    });
}

// Writes the body of word/document.xml block by block.
class BodyWriter
{
public:
    // Both arguments are kept by reference, so they must outlive the writer.
    BodyWriter(Part &part, const Progress &progress)
        : m_p(part)
        , m_progress(progress)
    {
    }

    // The pictures met so far, in order: the one at position i has index i + 1 in ids and file
    // names. The pointers lead into the blocks passed to write(), which must stay alive and in
    // place until the PNG bytes have been stored.
    QList<const Picture *> pictures;

    void write(const Block &block)
    {
        // The overload of put() is picked by the block's type at compile time, so a new kind of
        // block does not build until it has its own put().
        std::visit([this](const auto &b) { put(b); }, block);
    }

    void sectionProperties()
    {
        // Page size and margins of the whole document. The schema wants this as the last child of
        // w:body, so it is called once, after the last block.
        m_p.start(u"w:sectPr"_s);
        m_p.empty(u"w:pgSz"_s);
        m_p.attribute(u"w:w"_s, QString::number(kPageWidth));
        m_p.attribute(u"w:h"_s, QString::number(kPageHeight));
        m_p.empty(u"w:pgMar"_s);
        for (const QString &side : {u"w:top"_s, u"w:right"_s, u"w:bottom"_s, u"w:left"_s}) {
            m_p.attribute(side, QString::number(kMargin));
        }
        m_p.attribute(u"w:header"_s, u"709"_s);
        m_p.attribute(u"w:footer"_s, u"709"_s);
        m_p.attribute(u"w:gutter"_s, u"0"_s);
        m_p.end();
    }

private:
    // The runs of a text: line breaks as breaks, tabs as tabs, in one run with these properties.
    void run(const QString &text, bool bold, bool italic, int halfPoints = 0)
    {
        m_p.start(u"w:r"_s);
        // Properties must come first in the run, and an empty w:rPr is avoided. A size of 0 means
        // that the style decides.
        if (bold || italic || halfPoints > 0) {
            m_p.start(u"w:rPr"_s);
            if (bold) {
                m_p.empty(u"w:b"_s);
                m_p.empty(u"w:bCs"_s);
            }
            if (italic) {
                m_p.empty(u"w:i"_s);
                m_p.empty(u"w:iCs"_s);
            }
            if (halfPoints > 0) {
                runSize(m_p, halfPoints);
            }
            m_p.end();
        }
        const QString safe = xmlSafeText(text);
        qsizetype start = 0;
        // Goes one step past the end, so that the text after the last break is written by the same
        // code. For "a\tb" it writes the text "a" and a tab at i = 1, then the text "b" at i = 3.
        // Two breaks in a row leave nothing between them, and i > start skips the empty text.
        for (qsizetype i = 0; i <= safe.size(); ++i) {
            const QChar c = i < safe.size() ? safe.at(i) : QChar();
            if (i < safe.size() && c != u'\n' && c != u'\r' && c != u'\t') {
                continue;
            }
            if (i > start) {
                m_p.start(u"w:t"_s);
                // Without it Word drops spaces at either end of the text, such as the one after
                // "Tabla" in a caption.
                m_p.attribute(u"xml:space"_s, u"preserve"_s);
                m_p.xml().writeCharacters(safe.mid(start, i - start));
                m_p.end();
            }
            if (c == u'\t') {
                m_p.empty(u"w:tab"_s);
            } else if (c == u'\r' || c == u'\n') {
                // A Windows line end is one break, not two: the line feed is stepped over here.
                if (c == u'\r' && i + 1 < safe.size() && safe.at(i + 1) == u'\n') {
                    ++i;
                }
                m_p.empty(u"w:br"_s);
            }
            start = i + 1;
        }
        m_p.end();
    }

    // Paragraph properties in the schema's order: style, keep, bidi, spacing, justification.
    void paragraphProperties(const QString &style, bool keepNext, bool rightToLeft, Align align,
                             bool spaceBefore = false)
    {
        // With nothing to set the element is left out, which keeps the many plain paragraphs in
        // table cells small.
        if (style.isEmpty() && !keepNext && !rightToLeft && align == Align::Left && !spaceBefore) {
            return;
        }
        m_p.start(u"w:pPr"_s);
        if (!style.isEmpty()) {
            m_p.value(u"w:pStyle"_s, style);
        }
        if (keepNext) {
            m_p.empty(u"w:keepNext"_s);
        }
        if (rightToLeft) {
            m_p.empty(u"w:bidi"_s);
        }
        if (spaceBefore) {
            m_p.empty(u"w:spacing"_s);
            // 200 is 10 points. Only the space before is given, so the space after still comes
            // from the style.
            m_p.attribute(u"w:before"_s, u"200"_s);
        }
        // Left writes nothing, being what a paragraph has without w:jc.
        if (align == Align::Center) {
            m_p.value(u"w:jc"_s, u"center"_s);
        } else if (align == Align::Right) {
            m_p.value(u"w:jc"_s, u"right"_s);
        }
        m_p.end();
    }

    // Whether the text's first letter with a direction writes from right to left (Arabic, Hebrew…): then its
    // paragraph does too.
    static std::optional<bool> rightToLeft(const QString &text)
    {
        // Digits, spaces and punctuation have no strong direction and are passed over: "12"
        // followed by a Hebrew word counts as right to left. Text without any such letter gives
        // nullopt, which lets the caller go on to the next run.
        for (const QChar c : text) {
            switch (c.direction()) {
            case QChar::DirL:
                return false;
            case QChar::DirR:
            case QChar::DirAL:
                return true;
            default:
                break;
            }
        }
        return std::nullopt;
    }

    static bool rightToLeft(const QList<Run> &runs)
    {
        // The first run that has a direction decides for the whole paragraph. A paragraph with
        // none, or with no runs, is written from left to right.
        for (const Run &r : runs) {
            if (const std::optional<bool> found = rightToLeft(r.text)) {
                return *found;
            }
        }
        return false;
    }

    void put(const Paragraph &paragraph)
    {
        m_p.start(u"w:p"_s);
        // Text right under a table keeps a line's distance from it, as under any other paragraph.
        paragraphProperties(styleId(paragraph.style), paragraph.keepWithNext, rightToLeft(paragraph.runs),
                            Align::Left, m_afterTable && paragraph.style == Style::Normal);
        // The paragraph's properties are already written by now: the schema wants them before the
        // first run.
        for (const Run &r : paragraph.runs) {
            run(r.text, r.bold, r.italic);
        }
        m_p.end();
        m_afterTable = false;
    }

    void put(const Caption &caption)
    {
        const bool table = caption.kind == Caption::Kind::Table;
        const QString word = table ? u"Tabla"_s : u"Figura"_s;
        // Tables and figures are counted apart, each from 1, in the order of their captions.
        int &counter = table ? m_tables : m_figures;
        ++counter;
        m_p.start(u"w:p"_s);
        // The caption of a table goes above it and must not be parted from it by a page break.
        // That of a figure goes below, where the picture's own paragraph already keeps with it.
        paragraphProperties(u"Caption"_s, table, false, Align::Left, m_afterTable);
        run(word + u' ', false, false);
        // Word's own numbering, so that it renumbers and lists the captions; the number shown is the right one.
        m_p.start(u"w:fldSimple"_s);
        // The label doubles as the name of the sequence, so Word counts "Tabla" and "Figura"
        // separately, as the two counters do.
        m_p.attribute(u"w:instr"_s, u" SEQ "_s + word + u" \\* ARABIC "_s);
        // The field's stored result, which Word shows until the fields are updated.
        run(QString::number(counter), false, false);
        m_p.end();
        run(u". "_s + caption.text, false, false);
        m_p.end();
        m_afterTable = false;
    }

    void put(const Table &table)
    {
        // Two tables in a row would merge into one.
        if (m_afterTable) {
            // An empty paragraph is enough to keep them apart.
            m_p.empty(u"w:p"_s);
        }
        QList<int> widths = table.widths;
        // Without given widths the columns share the line equally. Their number is that of the
        // widest row, counting spans: a row of two cells with spans 1 and 3 needs four columns. A
        // table with no cells still gets one.
        if (widths.isEmpty()) {
            qsizetype columns = 0;
            for (const QList<Cell> &row : table.rows) {
                qsizetype spanned = 0;
                for (const Cell &cell : row) {
                    spanned += std::max(1, cell.span);
                }
                columns = std::max(columns, spanned);
            }
            widths = QList<int>(std::max<qsizetype>(1, columns), 1);
        }
        // The widths are relative shares, not lengths, and one below 1 counts as 1, so the sum
        // cannot be zero when there are columns.
        qint64 sum = 0;
        for (const int w : widths) {
            sum += std::max(1, w);
        }
        QList<int> twips;
        for (const int w : widths) {
            // Multiplied in 64 bits before dividing. Shares of 1, 2 and 1 give 2409, 4819 and
            // 2409: each rounds down, so the columns may fall a few twentieths of a point short of
            // 9638 but never exceed it.
            twips << int(qint64(kTextWidth) * std::max(1, w) / sum);
        }
        m_p.start(u"w:tbl"_s);
        m_p.start(u"w:tblPr"_s);
        m_p.value(u"w:tblStyle"_s, kTableStyle);
        m_p.empty(u"w:tblW"_s);
        m_p.attribute(u"w:w"_s, QString::number(kTextWidth));
        m_p.attribute(u"w:type"_s, u"dxa"_s);
        m_p.empty(u"w:tblLayout"_s);
        // Fixed layout makes Word use the widths given instead of fitting the columns to their
        // contents.
        m_p.attribute(u"w:type"_s, u"fixed"_s);
        if (table.compact) {
            // Narrow columns keep more of their width for the text.
            m_p.start(u"w:tblCellMar"_s);
            for (const QString &side : {u"w:left"_s, u"w:right"_s}) {
                m_p.empty(side);
                m_p.attribute(u"w:w"_s, u"40"_s);
                m_p.attribute(u"w:type"_s, u"dxa"_s);
            }
            m_p.end();
        }
        m_p.empty(u"w:tblLook"_s);
        // Header row, no banding: the same flags as the attributes below, in the older single value.
        m_p.attribute(u"w:val"_s, u"0620"_s);
        m_p.attribute(u"w:firstRow"_s, u"1"_s);
        m_p.attribute(u"w:lastRow"_s, u"0"_s);
        m_p.attribute(u"w:firstColumn"_s, u"0"_s);
        m_p.attribute(u"w:lastColumn"_s, u"0"_s);
        m_p.attribute(u"w:noHBand"_s, u"1"_s);
        m_p.attribute(u"w:noVBand"_s, u"1"_s);
        m_p.end();
        m_p.start(u"w:tblGrid"_s);
        // The grid has one entry per column. The cell widths below are sums of these same values,
        // so that both agree.
        for (const int w : twips) {
            m_p.empty(u"w:gridCol"_s);
            m_p.attribute(u"w:w"_s, QString::number(w));
        }
        m_p.end();
        // 16 half-points is 8 points. With 0 the runs carry no size and take the 10 points of the
        // table style.
        const int size = table.compact ? 16 : 0;
        // A short table stays on one page, with the text that introduces it.
        const bool together = table.rows.size() <= kTogetherRows;
        for (qsizetype r = 0; r < table.rows.size(); ++r) {
            const bool header = r < table.headerRows;
            m_p.start(u"w:tr"_s);
            if (header) {
                m_p.start(u"w:trPr"_s);
                // A header row is not broken across pages, and Word repeats it at the top of each
                // page the table goes on to.
                m_p.empty(u"w:cantSplit"_s);
                m_p.empty(u"w:tblHeader"_s);
                m_p.end();
            }
            qsizetype column = 0;
            for (const Cell &cell : table.rows[r]) {
                const int span = std::max(1, cell.span);
                int width = 0;
                // A cell is as wide as the columns it spans. With columns of 2409, 4819 and 2409,
                // a cell of span 2 at column 0 gets 7228. Columns beyond the grid add nothing, so
                // a row longer than the widths given does not read past the list.
                for (qsizetype c = column; c < column + span && c < twips.size(); ++c) {
                    width += twips[c];
                }
                column += span;
                // Word holds rows together through the paragraphs in them, each kept with the
                // next. The last row is left free, or the table would also drag along the text
                // after it: in a table of 20 rows the first 19 are kept.
                writeCell(cell, span, width, header, size, together && r + 1 < table.rows.size());
            }
            m_p.end();
            // The count runs on from table to table, so the callback is asked at 1000, 2000 and so
            // on, and not at all in a document with fewer rows. When it answers false, the
            // exception leaves the XML half written and docxBytes returns nothing.
            if (++m_rows % kProgressEvery == 0 && m_progress && !m_progress(m_rows)) {
                throw ReportCancelled();
            }
        }
        m_p.end();
        m_afterTable = true;
    }

    void writeCell(const Cell &cell, int span, int width, bool header, int halfPoints, bool keepNext)
    {
        m_p.start(u"w:tc"_s);
        m_p.start(u"w:tcPr"_s);
        m_p.empty(u"w:tcW"_s);
        m_p.attribute(u"w:w"_s, QString::number(width));
        m_p.attribute(u"w:type"_s, u"dxa"_s);
        // A span of 1 is what a cell has by default. The properties go in the schema's order:
        // width, span, shading.
        if (span > 1) {
            m_p.value(u"w:gridSpan"_s, QString::number(span));
        }
        // Set on the cell itself because the style's firstRow part reaches only the first row,
        // while a table may have several header rows.
        if (header) {
            m_p.empty(u"w:shd"_s);
            m_p.attribute(u"w:val"_s, u"clear"_s);
            m_p.attribute(u"w:color"_s, u"auto"_s);
            m_p.attribute(u"w:fill"_s, hexColour(BrandColors::fieldFill));
        }
        m_p.end();
        // Each line its own paragraph; a cell holds one at least.
        QString text = cell.text;
        // Pairs go first: replacing single returns before them would turn "a\r\nb" into three
        // lines instead of two. Text without a return is not touched.
        if (text.contains(u'\r')) {
            text.replace(u"\r\n"_s, u"\n"_s);
            text.replace(u'\r', u'\n');
        }
        // Empty parts are kept, so blank lines survive and an empty cell still gives one line,
        // hence the paragraph that Word requires in every cell.
        const QStringList lines = text.split(u'\n');
        for (const QString &line : lines) {
            m_p.start(u"w:p"_s);
            // Each line finds its own direction, so a cell can mix Arabic and Spanish lines. One
            // without letters goes from left to right.
            paragraphProperties({}, keepNext, rightToLeft(line).value_or(false), cell.align);
            if (!line.isEmpty()) {
                run(line, cell.bold || header, false, halfPoints);
            }
            m_p.end();
        }
        m_p.end();
    }

    void put(const Picture &picture)
    {
        // Added before the index is taken, so that the first picture is number 1, as in
        // documentRelationships.
        pictures << &picture;
        const int index = int(pictures.size());
        const qint64 cx = qRound64(picture.widthCm * kEmuPerCm);
        // The height follows the proportions of the pixels: 800 by 400 pixels at 16 cm wide gives
        // 5760000 by 2880000. An image without width would divide by zero, so it gets a square.
        const qint64 cy = picture.pixels.width() > 0
                              ? qRound64(double(cx) * picture.pixels.height() / picture.pixels.width())
                              : cx;
        const QString width = QString::number(cx);
        const QString height = QString::number(cy);
        m_p.start(u"w:p"_s);
        // Kept with the next paragraph, so that a caption right below stays on the picture's page.
        paragraphProperties({}, true, false, Align::Center, m_afterTable);
        m_p.start(u"w:r"_s);
        m_p.start(u"w:drawing"_s);
        m_p.start(u"wp:inline"_s);
        for (const QString &distance : {u"distT"_s, u"distB"_s, u"distL"_s, u"distR"_s}) {
            m_p.attribute(distance, u"0"_s);
        }
        m_p.empty(u"wp:extent"_s);
        m_p.attribute(u"cx"_s, width);
        m_p.attribute(u"cy"_s, height);
        m_p.empty(u"wp:effectExtent"_s);
        for (const QString &side : {u"l"_s, u"t"_s, u"r"_s, u"b"_s}) {
            m_p.attribute(side, u"0"_s);
        }
        m_p.empty(u"wp:docPr"_s);
        m_p.attribute(u"id"_s, QString::number(index));
        m_p.attribute(u"name"_s, u"Imagen "_s + QString::number(index));
        // The description comes from the caller, and attribute() does not clean its value.
        m_p.attribute(u"descr"_s, xmlSafeText(picture.description));
        m_p.start(u"wp:cNvGraphicFramePr"_s);
        m_p.empty(u"a:graphicFrameLocks"_s);
        // The root does not declare the a: prefix, so it is declared where it is used: here and
        // again on a:graphic, which is a sibling and does not inherit it.
        m_p.attribute(u"xmlns:a"_s, kDrawing);
        m_p.attribute(u"noChangeAspect"_s, u"1"_s);
        m_p.end();
        m_p.start(u"a:graphic"_s);
        m_p.attribute(u"xmlns:a"_s, kDrawing);
        m_p.start(u"a:graphicData"_s);
        m_p.attribute(u"uri"_s, kPictureUri);
        m_p.start(u"pic:pic"_s);
        m_p.attribute(u"xmlns:pic"_s, kPictureUri);
        m_p.start(u"pic:nvPicPr"_s);
        m_p.empty(u"pic:cNvPr"_s);
        m_p.attribute(u"id"_s, QString::number(index));
        m_p.attribute(u"name"_s, u"imagen"_s + QString::number(index) + u".png"_s);
        m_p.empty(u"pic:cNvPicPr"_s);
        m_p.end();
        m_p.start(u"pic:blipFill"_s);
        m_p.empty(u"a:blip"_s);
        // The link to the image file: this id has to be the one documentRelationships wrote for
        // the same index.
        m_p.attribute(u"r:embed"_s, pictureId(index));
        m_p.start(u"a:stretch"_s);
        m_p.empty(u"a:fillRect"_s);
        m_p.end();
        m_p.end();
        m_p.start(u"pic:spPr"_s);
        m_p.start(u"a:xfrm"_s);
        m_p.empty(u"a:off"_s);
        m_p.attribute(u"x"_s, u"0"_s);
        m_p.attribute(u"y"_s, u"0"_s);
        m_p.empty(u"a:ext"_s);
        // The same size as in wp:extent, so that the image fills the room the line reserves for
        // it.
        m_p.attribute(u"cx"_s, width);
        m_p.attribute(u"cy"_s, height);
        m_p.end();
        m_p.start(u"a:prstGeom"_s);
        m_p.attribute(u"prst"_s, u"rect"_s);
        m_p.empty(u"a:avLst"_s);
        m_p.end();
        m_p.end();
        m_p.end(); // pic:pic
        m_p.end(); // a:graphicData
        m_p.end(); // a:graphic
        m_p.end(); // wp:inline
        m_p.end(); // w:drawing
        m_p.end(); // w:r
        m_p.end(); // w:p
        m_afterTable = false;
    }

    Part &m_p;
    const Progress &m_progress;
    int m_tables = 0;
    int m_figures = 0;
    // Rows written in the whole document, not in the current table.
    qint64 m_rows = 0;
    // True only when the last block written was a table. Each put() must set it at its end, or the
    // next block gets the wrong spacing, or two tables run into one.
    bool m_afterTable = false;
};

} // namespace

Paragraph paragraph(const QString &text, Style style)
{
    return Paragraph {style, {Run {text}}, false};
}

// Makes text fit for XML: half of a surrogate pair on its own becomes U+FFFD, and other characters
// XML forbids are dropped, so "a", U+0001, "b" gives "ab". Tabs and line ends stay, and run()
// turns them into elements.
QString xmlSafeText(const QString &text)
{
    // Judges one UTF-16 unit by its neighbours in the original text, never in the output, where
    // units may already be missing. Both halves of a whole pair pass.
    const auto fine = [&text](qsizetype i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c)) {
            return i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode());
        }
        if (QChar::isLowSurrogate(c)) {
            return i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode());
        }
        return xmlAllowed(c);
    };
    qsizetype i = 0;
    // Most text needs no change: it is scanned once and returned as it is, sharing its data.
    while (i < text.size() && fine(i)) {
        ++i;
    }
    if (i == text.size()) {
        return text;
    }
    // What was scanned so far is good and is copied in one go. The loop goes on from the first bad
    // unit.
    QString out = text.left(i);
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (fine(i)) {
            out += QChar(c);
        } else if (QChar::isSurrogate(c)) {
            out += QChar::ReplacementCharacter;
        }
    }
    return out;
}

// Throws Failure when a part cannot be written, and ReportCancelled when the progress callback
// answers false.
QByteArray docxBytes(const Document &document, const Progress &progress)
{
    // The package's parts first, as Word writes them; the pictures are known before the body is written.
    int pictureCount = 0;
    // Counted ahead because the content types and the relationships depend on it and go into the
    // package before the body. The body meets the same blocks, so its list of pictures ends up
    // with this many.
    for (const Block &block : document.blocks) {
        pictureCount += std::holds_alternative<Picture>(block) ? 1 : 0;
    }
    ZipWriter zip;
    zip.add(u"[Content_Types].xml"_s, contentTypes(pictureCount));
    zip.add(u"_rels/.rels"_s, packageRelationships());
    zip.add(u"docProps/core.xml"_s, coreProperties(document));
    zip.add(u"word/_rels/document.xml.rels"_s, documentRelationships(pictureCount));
    zip.add(u"word/styles.xml"_s, styles());
    zip.add(u"word/settings.xml"_s, settings());
    QList<const Picture *> pictures;
    {
        // The body can be large, so it goes straight to the entry's device instead of through
        // partBytes. The scope ends the Part before endEntry() closes the entry it writes to.
        Part part(zip.beginEntry(u"word/document.xml"_s));
        part.start(u"w:document"_s);
        part.attribute(u"xmlns:w"_s, kMain);
        part.attribute(u"xmlns:r"_s, kRelationships);
        part.attribute(u"xmlns:wp"_s, kWordDrawing);
        part.start(u"w:body"_s);
        BodyWriter body(part, progress);
        for (const Block &block : document.blocks) {
            body.write(block);
        }
        body.sectionProperties();
        part.end();
        part.end();
        part.finish();
        // The list is copied out because the writer ends with this scope. The pointers stay good,
        // since they lead into the caller's document.
        pictures = body.pictures;
    }
    zip.endEntry();
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // PNG data is already compressed, so deflating it again would cost time and save next to
        // nothing. Position i + 1 gives the file name the relationship points to.
        zip.add(u"word/"_s + pictureFile(int(i + 1)), pictures[i]->png, ZipWriter::Compression::Store);
    }
    return zip.finish();
}

} // namespace WordDocument
