/*
 * Cuts a TrueType face down to the glyphs a PDF uses and supplies the font program, character map
 * and measures that go with it. The constructor copies the face's tables and decides whether it
 * can be embedded. addGlyph then marks glyphs in m_used, the one state that changes afterwards.
 * fontProgram and toUnicode both work from those marks, so glyphs have to be added before either
 * is called. The measures come straight from the tables, scaled to 1000 units per em.
 */
#include "pdf_font_subset.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// Font tables are big-endian. A read outside the table gives 0, so a missing or short table reads
// as zeros, and callers for whom 0 is a real value check the size themselves.
quint16 u16(const QByteArray &table, qsizetype at)
{
    if (at < 0 || at + 2 > table.size()) {
        return 0;
    }
    return qFromBigEndian<quint16>(table.constData() + at);
}

qint16 s16(const QByteArray &table, qsizetype at)
{
    return qint16(u16(table, at));
}

quint32 u32(const QByteArray &table, qsizetype at)
{
    if (at < 0 || at + 4 > table.size()) {
        return 0;
    }
    return qFromBigEndian<quint32>(table.constData() + at);
}

void put16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8)).append(char(value & 0xFF));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, quint16(value >> 16));
    put16(out, quint16(value & 0xFFFF));
}

// Adds up the table as big-endian 32-bit words, wrapping on overflow. A short last word counts as
// padded with zeros: a 5-byte table ending in 0x12 adds 0x12000000 for its second word. The zero
// padding written between tables therefore doesn't alter the sum.
quint32 checksum(const QByteArray &table)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i) {
            word = (word << 8) | (at + i < table.size() ? quint8(table[at + i]) : 0);
        }
        sum += word;
    }
    return sum;
}

// The face's PostScript name (name 6), Windows Unicode first, then the Macintosh Roman one.
QByteArray postscriptNameOf(const QByteArray &name)
{
    const quint16 count = u16(name, 2);
    const quint16 strings = u16(name, 4);
    QByteArray mac;
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        const quint16 platform = u16(name, record);
        const quint16 id = u16(name, record + 6);
        const quint16 length = u16(name, record + 8);
        // A record's offset counts from the start of the string storage, not of the table.
        const qsizetype offset = qsizetype(strings) + u16(name, record + 10);
        if (id != 6 || offset + length > name.size()) {
            continue;
        }
        if (platform == 3) {
            QByteArray ascii;
            for (qsizetype at = offset; at + 1 < offset + length; at += 2) {
                // The Windows string is UTF-16, so each unit is cut to its low seven bits.
                ascii.append(char(u16(name, at) & 0x7F));
            }
            return ascii;
        }
        // Kept but not returned yet, since a Windows record may still follow.
        if (platform == 1) {
            mac = name.mid(offset, length);
        }
    }
    return mac;
}

// A PDF name may hold letters, digits and a few signs; anything else becomes a hyphen.
QByteArray safeName(QByteArray name)
{
    for (char &c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
                             || c == '_' || c == '.' || c == '+';
        if (!allowed) {
            c = '-';
        }
    }
    return name.isEmpty() ? QByteArray("Font") : name;
}

} // namespace

PdfFontSubset::PdfFontSubset(const QRawFont &font)
{
    m_head = font.fontTable("head");
    m_hhea = font.fontTable("hhea");
    m_maxp = font.fontTable("maxp");
    m_loca = font.fontTable("loca");
    m_glyf = font.fontTable("glyf");
    m_hmtx = font.fontTable("hmtx");
    m_cmap = font.fontTable("cmap");
    m_os2 = font.fontTable("OS/2");
    m_post = font.fontTable("post");
    m_cvt = font.fontTable("cvt ");
    m_fpgm = font.fontTable("fpgm");
    m_prep = font.fontTable("prep");
    m_glyphCount = u16(m_maxp, 4);
    // The lower bound keeps the later divisions by the em size away from zero.
    m_unitsPerEm = std::max<int>(16, u16(m_head, 18));
    m_longOffsets = s16(m_head, 50) == 1;
    // loca holds one entry more than there are glyphs, because a glyph ends where the next one
    // starts.
    const qsizetype locaSize = qsizetype(m_glyphCount + 1) * (m_longOffsets ? 4 : 2);
    // Only faces with TrueType outlines pass: one with CFF outlines has no glyf table. The size
    // checks also cover the fixed positions that fontProgram overwrites in head.
    m_embeddable = m_head.size() >= 54 && m_hhea.size() >= 36 && m_maxp.size() >= 6 && !m_glyf.isEmpty()
                   && m_glyphCount > 0 && m_loca.size() >= locaSize && !m_hmtx.isEmpty();
    // As the font engine reads it: the style bits of OS/2 when the face has that table, else those of head.
    m_bold = m_os2.size() >= 64 ? (u16(m_os2, 62) & 0x20) != 0 : (u16(m_head, 44) & 0x01) != 0;
    m_postscriptName = safeName(postscriptNameOf(font.fontTable("name")));
    // "Font" is what safeName returns for an empty name, so the family and style stand in: "Noto
    // Sans" and "Bold" become "Noto-Sans-Bold".
    if (m_postscriptName == "Font") {
        m_postscriptName = safeName((font.familyName() + u'-' + font.styleName()).toLatin1());
    }
    // At least one entry even for a face without glyphs, so that marking glyph 0, the one for
    // missing characters, stays within the vector.
    m_used.assign(size_t(std::max(m_glyphCount, 1)), false);
    m_used[0] = true;
}

// Short offsets are stored halved: an entry of 150 means byte 300.
quint32 PdfFontSubset::glyphOffset(quint32 glyph) const
{
    return m_longOffsets ? u32(m_loca, qsizetype(glyph) * 4) : quint32(u16(m_loca, qsizetype(glyph) * 2)) * 2;
}

QByteArray PdfFontSubset::glyphData(quint32 glyph) const
{
    if (glyph >= quint32(m_glyphCount)) {
        return {};
    }
    const quint32 from = glyphOffset(glyph);
    const quint32 to = glyphOffset(glyph + 1);
    // Equal offsets mark a glyph without an outline, such as a space. Offsets that run backwards
    // or past the table also give empty data.
    if (to <= from || to > quint32(m_glyf.size())) {
        return {};
    }
    return m_glyf.mid(from, to - from);
}

void PdfFontSubset::addGlyph(quint32 glyph)
{
    if (glyph >= m_used.size() || m_used[glyph]) {
        return;
    }
    // Marked before its components are followed, so glyphs that refer to each other in a circle
    // can't recurse forever.
    m_used[glyph] = true;
    const QByteArray data = glyphData(glyph);
    // A negative contour count marks a composite glyph. Empty data reads as 0 and has no
    // components.
    if (s16(data, 0) < 0) {
        addComponents(data);
    }
}

// A composite glyph is drawn from others: they go in too.
void PdfFontSubset::addComponents(const QByteArray &data)
{
    enum : quint16 { WordArguments = 0x1, Scale = 0x8, MoreComponents = 0x20, XYScale = 0x40, TwoByTwo = 0x80 };
    // The components start after the contour count and the four bounds, five 16-bit values.
    qsizetype at = 10;
    quint16 flags = MoreComponents;
    while ((flags & MoreComponents) && at + 4 <= data.size()) {
        flags = u16(data, at);
        addGlyph(u16(data, at + 2));
        // Flags and glyph number take 4 bytes, then come two arguments of one or two bytes each.
        // With flags 0x21 the next component starts 8 bytes on, at 18 after the first. A scale,
        // when present, adds 2, 4 or 8 bytes more.
        at += 4 + ((flags & WordArguments) ? 4 : 2);
        if (flags & Scale) {
            at += 2;
        } else if (flags & XYScale) {
            at += 4;
        } else if (flags & TwoByTwo) {
            at += 8;
        }
    }
}

// Needs a face that passed the constructor's embedding check. Since glyph numbers don't change,
// the component references inside composite glyphs can be copied as they are.
QByteArray PdfFontSubset::fontProgram() const
{
    // The glyphs keep their numbers: those not used are empty, and so are their metrics.
    QByteArray glyf;
    QByteArray loca;
    for (quint32 g = 0; g < quint32(m_glyphCount); ++g) {
        // Written for unused glyphs too: two equal offsets in a row make a glyph empty.
        put32(loca, quint32(glyf.size()));
        if (m_used[g]) {
            glyf += glyphData(g);
            while (glyf.size() % 4 != 0) {
                glyf.append('\0');
            }
        }
    }
    put32(loca, quint32(glyf.size()));

    QByteArray hmtx(m_hmtx.size(), '\0');
    const quint16 metrics = u16(m_hhea, 34);
    for (quint32 g = 0; g < quint32(m_glyphCount); ++g) {
        if (!m_used[g]) {
            continue;
        }
        // The first glyphs have 4 bytes each, advance and side bearing, and the rest only a 2-byte
        // bearing. With 3 full entries, glyph 5 is at 3 * 4 + 2 * 2 = 16.
        const qsizetype at = g < metrics ? qsizetype(g) * 4 : qsizetype(metrics) * 4 + qsizetype(g - metrics) * 2;
        const qsizetype size = g < metrics ? 4 : 2;
        if (at + size <= m_hmtx.size()) {
            hmtx.replace(at, size, m_hmtx.mid(at, size));
        }
    }

    QByteArray head = m_head;
    head.replace(8, 4, QByteArray(4, '\0')); // checkSumAdjustment, set below
    // loca is rebuilt with 32-bit offsets whatever the face used, so head has to say so.
    head[50] = 0;
    head[51] = 1; // long offsets in loca

    // Tables in the order of their tags. The glyphs' hinting instructions call on the face's own programs and
    // values (cvt, fpgm, prep): copied whole where the face has them, for readers that hint.
    std::vector<std::pair<const char *, const QByteArray *>> tables;
    for (const auto &[tag, data] :
         std::initializer_list<std::pair<const char *, const QByteArray *>> {
             {"cvt ", &m_cvt}, {"fpgm", &m_fpgm}, {"glyf", &glyf}, {"head", &head}, {"hhea", &m_hhea},
             {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &m_maxp}, {"prep", &m_prep}}) {
        if (!data->isEmpty()) {
            tables.emplace_back(tag, data);
        }
    }
    // The search fields: the largest power of two not above the count, its logarithm, and the rest.
    quint16 power = 1;
    quint16 log2 = 0;
    // With all nine tables this ends at power 8 and log2 3, giving the fields 128, 3 and 144 - 128
    // = 16.
    while (size_t(power) * 2 <= tables.size()) {
        power *= 2;
        ++log2;
    }
    QByteArray font;
    put32(font, 0x00010000);
    put16(font, quint16(tables.size()));
    put16(font, quint16(power * 16));
    put16(font, log2);
    put16(font, quint16(tables.size() * 16 - power * 16));
    // The first table follows the 12-byte header and 16 bytes per directory entry: 156 for nine
    // tables. Offsets advance by padded sizes, while the directory records the unpadded ones, so
    // the padding below has to match.
    quint32 offset = quint32(12 + tables.size() * 16);
    for (const auto &[tag, data] : tables) {
        font.append(tag, 4);
        put32(font, checksum(*data));
        put32(font, offset);
        put32(font, quint32(data->size()));
        offset += quint32((data->size() + 3) / 4 * 4);
    }
    qsizetype headAt = 0;
    for (const auto &[tag, data] : tables) {
        if (data == &head) {
            headAt = font.size();
        }
        font += *data;
        while (font.size() % 4 != 0) {
            font.append('\0');
        }
    }
    // Taken over the finished font while the field in head is still zero, so it has to come last:
    // any later change of a byte would make it wrong.
    const quint32 adjustment = 0xB1B0AFBA - checksum(font);
    font[headAt + 8] = char(adjustment >> 24);
    font[headAt + 9] = char((adjustment >> 16) & 0xFF);
    font[headAt + 10] = char((adjustment >> 8) & 0xFF);
    font[headAt + 11] = char(adjustment & 0xFF);
    return font;
}

QByteArray PdfFontSubset::toUnicode() const
{
    // The character map the font engine reads: Windows' full Unicode one, else its BMP one, else a Unicode one.
    qsizetype subtable = -1;
    int rank = 0;
    const quint16 count = u16(m_cmap, 2);
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype record = 4 + qsizetype(i) * 8;
        const quint16 platform = u16(m_cmap, record);
        const quint16 encoding = u16(m_cmap, record + 2);
        const qsizetype at = u32(m_cmap, record + 4);
        const quint16 format = u16(m_cmap, at);
        if (format != 4 && format != 12) {
            continue;
        }
        // Other maps get 0 and are never chosen. Among equals the first stays.
        const int r = platform == 3 && encoding == 10 ? 3 : platform == 3 && encoding == 1 ? 2 : platform == 0 ? 1 : 0;
        if (r > rank) {
            rank = r;
            subtable = at;
        }
    }
    std::vector<char16_t> character(m_used.size(), 0);
    const auto map = [&](quint32 code, quint32 glyph) {
        // The first code found for a glyph wins, as a glyph gets a single entry. Codes above
        // 0xFFFF don't fit the one UTF-16 unit kept here and are left out.
        if (code > 0 && code < 0x10000 && glyph < m_used.size() && m_used[glyph] && character[glyph] == 0) {
            character[glyph] = char16_t(code);
        }
    };
    if (subtable >= 0 && u16(m_cmap, subtable) == 4) {
        const int segments = u16(m_cmap, subtable + 6) / 2;
        const qsizetype ends = subtable + 14;
        // Two padding bytes separate the end codes from the start codes.
        const qsizetype starts = ends + segments * 2 + 2;
        const qsizetype deltas = starts + segments * 2;
        const qsizetype ranges = deltas + segments * 2;
        for (int s = 0; s < segments; ++s) {
            const quint32 start = u16(m_cmap, starts + s * 2);
            const quint32 end = u16(m_cmap, ends + s * 2);
            const quint16 delta = u16(m_cmap, deltas + s * 2);
            const quint16 range = u16(m_cmap, ranges + s * 2);
            for (quint32 code = start; code <= end && code < 0xFFFF; ++code) {
                quint32 glyph = 0;
                if (range == 0) {
                    // The sum wraps at 16 bits, which is how a delta lowers a code: 0x41 with
                    // delta 0xFFE4 gives glyph 0x25.
                    glyph = quint16(code + delta);
                } else {
                    // The range offset counts from its own position in the table, hence the
                    // entry's address in the sum.
                    glyph = u16(m_cmap, ranges + s * 2 + range + qsizetype(code - start) * 2);
                    if (glyph != 0) {
                        glyph = quint16(glyph + delta);
                    }
                }
                map(code, glyph);
            }
        }
    } else if (subtable >= 0) {
        const quint32 groups = u32(m_cmap, subtable + 12);
        for (quint32 g = 0; g < groups; ++g) {
            const qsizetype at = subtable + 16 + qsizetype(g) * 12;
            const quint32 start = u32(m_cmap, at);
            const quint32 end = std::min<quint32>(u32(m_cmap, at + 4), 0xFFFF);
            const quint32 first = u32(m_cmap, at + 8);
            for (quint32 code = start; code <= end; ++code) {
                map(code, first + (code - start));
            }
        }
    }

    QByteArray cmap("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                    "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                    // Never empty: a reader given a map without entries reads each glyph as the character of its
                    // own number.
                    "1 beginbfrange\n<0000> <0000> <0000>\nendbfrange\n");
    std::vector<quint32> mapped;
    for (quint32 g = 1; g < character.size(); ++g) {
        if (character[g] != 0) {
            mapped.push_back(g);
        }
    }
    // A CMap block may hold at most 100 entries, so 250 glyphs make blocks of 100, 100 and 50.
    for (size_t from = 0; from < mapped.size(); from += 100) {
        const size_t to = std::min(mapped.size(), from + 100);
        cmap += QByteArray::number(qulonglong(to - from)) + " beginbfchar\n";
        for (size_t i = from; i < to; ++i) {
            const quint32 g = mapped[i];
            // Glyph 37 standing for "A" is written as <0025> <0041>.
            cmap += '<' + QByteArray::number(g, 16).rightJustified(4, '0').toUpper() + "> <"
                    + QByteArray::number(uint(character[g]), 16).rightJustified(4, '0').toUpper() + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

// The y axis points up as in the font, so the rectangle's top() is the lowest edge and its
// bottom() the highest.
QRectF PdfFontSubset::boundingBox() const
{
    const qreal scale = 1000.0 / m_unitsPerEm;
    const qreal left = s16(m_head, 36) * scale;
    const qreal bottom = s16(m_head, 38) * scale;
    const qreal right = s16(m_head, 40) * scale;
    const qreal top = s16(m_head, 42) * scale;
    return QRectF(QPointF(left, bottom), QPointF(right, top));
}

qreal PdfFontSubset::ascent() const
{
    return s16(m_hhea, 4) * 1000.0 / m_unitsPerEm;
}

// Keeps the sign of hhea, where a depth below the baseline is negative.
qreal PdfFontSubset::descent() const
{
    return s16(m_hhea, 6) * 1000.0 / m_unitsPerEm;
}

qreal PdfFontSubset::capHeight() const
{
    // OS/2 has it from its second version on.
    return u16(m_os2, 0) >= 2 && m_os2.size() >= 90 ? s16(m_os2, 88) * 1000.0 / m_unitsPerEm : ascent();
}

// The angle is a 16.16 fixed-point number: 0xFFF40000 gives -12 degrees. Without a post table it
// is 0, upright.
qreal PdfFontSubset::italicAngle() const
{
    return qint32(u32(m_post, 4)) / 65536.0;
}
