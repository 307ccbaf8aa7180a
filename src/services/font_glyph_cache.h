#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QStringView>
#include <QVarLengthArray>

#include <array>
#include <optional>

// The glyph and the advance of each character of one font that needs no shaping (Latin letters, digits, the
// usual punctuation and currency signs), found once each. Text made only of such characters is measured and set
// by adding up its characters, which gives what the toolkit's own layout gives: shaping is off in the report's
// fonts and a font with a kerning table is never taken this way. Anything else answers nothing, and the caller
// asks the toolkit.
class FontGlyphCache
{
public:
    explicit FontGlyphCache(const QFont &font);

    const QFont &font() const { return m_font; }
    // The font's own face, of which the characters taken here have glyphs.
    const QRawFont &rawFont() const { return m_raw; }

    // The text's width, when every character is one taken here.
    std::optional<qreal> advance(QStringView text);
    // Its glyphs and each one's advance, or false when some character is not taken here.
    bool glyphs(QStringView text, QVarLengthArray<quint32, 128> &glyphs, QVarLengthArray<qreal, 128> &advances);

private:
    struct Entry
    {
        quint32 glyph = 0;
        qreal advance = -1; // negative: not looked at yet (first table) or not taken
    };

    const Entry *entry(char16_t c);
    Entry lookUp(char16_t c) const;

    QFont m_font;
    QFontMetricsF m_metrics;
    QRawFont m_raw;
    bool m_usable = false;
    // Up to the end of Latin Extended-B, by code; the punctuation and currency blocks in a hash.
    std::array<Entry, 0x250> m_latin;
    std::array<bool, 0x250> m_latinKnown {};
    QHash<char16_t, Entry> m_other;
};
