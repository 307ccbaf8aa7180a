#include "font_glyph_cache.h"

#include <QString>

namespace {

// Characters the toolkit sets one glyph each, side by side, with shaping off: no combining marks, no
// invisible or direction characters, no breaks, tabs or soft hyphens.
bool takesNoShaping(char16_t c)
{
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c < 0x250 && c != 0xAD) || (c >= 0x2010 && c <= 0x2027)
           || (c >= 0x2030 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20CF);
}

} // namespace

FontGlyphCache::FontGlyphCache(const QFont &font)
    : m_font(font)
    , m_metrics(font)
    , m_raw(QRawFont::fromFont(font))
{
    // Pairs in a kerning table would move letters apart in the toolkit's layout: such a font is always asked.
    m_usable = m_raw.isValid() && m_raw.fontTable("kern").isEmpty();
}

FontGlyphCache::Entry FontGlyphCache::lookUp(char16_t c) const
{
    Entry entry;
    if (!m_usable || !takesNoShaping(c)) {
        return entry;
    }
    const QChar character(c);
    quint32 glyph = 0;
    int count = 1;
    if (!m_raw.glyphIndexesForChars(&character, 1, &glyph, &count) || count != 1 || glyph == 0) {
        return entry;
    }
    entry.glyph = glyph;
    entry.advance = m_metrics.horizontalAdvance(QString(character));
    return entry;
}

const FontGlyphCache::Entry *FontGlyphCache::entry(char16_t c)
{
    const Entry *found = nullptr;
    if (c < m_latin.size()) {
        if (!m_latinKnown[c]) {
            m_latin[c] = lookUp(c);
            m_latinKnown[c] = true;
        }
        found = &m_latin[c];
    } else {
        auto it = m_other.constFind(c);
        if (it == m_other.constEnd()) {
            it = m_other.insert(c, lookUp(c));
        }
        found = &*it;
    }
    return found->advance < 0 ? nullptr : found;
}

std::optional<qreal> FontGlyphCache::advance(QStringView text)
{
    qreal width = 0;
    for (const QChar c : text) {
        const Entry *e = entry(c.unicode());
        if (e == nullptr) {
            return std::nullopt;
        }
        width += e->advance;
    }
    return width;
}

bool FontGlyphCache::glyphs(QStringView text, QVarLengthArray<quint32, 128> &glyphs,
                            QVarLengthArray<qreal, 128> &advances)
{
    glyphs.resize(text.size());
    advances.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Entry *e = entry(text[i].unicode());
        if (e == nullptr) {
            return false;
        }
        glyphs[i] = e->glyph;
        advances[i] = e->advance;
    }
    return true;
}
