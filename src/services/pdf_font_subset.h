#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QRectF>

#include <vector>

// One font face as a PDF embeds it: a TrueType program holding only the glyphs the document uses (each under
// its own number, so the text names glyphs by their number in the face), and the map from those glyphs back
// to the characters, by which readers extract and search the text. Made from the face's own tables.
class PdfFontSubset
{
public:
    explicit PdfFontSubset(const QRawFont &font);

    // Whether the face has TrueType outlines to copy (a face of PostScript outlines has none).
    bool isEmbeddable() const { return m_embeddable; }
    // Whether the face is itself bold; asked for bold, a face that is not gets its glyphs drawn twice.
    bool isBold() const { return m_bold; }
    int glyphCount() const { return m_glyphCount; }

    void addGlyph(quint32 glyph);

    // The font program of the glyphs added (and the glyphs they are made of).
    QByteArray fontProgram() const;
    // A ToUnicode CMap: each glyph added to the lowest character of the Basic Multilingual Plane that the face
    // maps to it; glyphs no such character maps to (emoji, for one) stay out of the text.
    QByteArray toUnicode() const;

    QByteArray postscriptName() const { return m_postscriptName; }
    // In thousandths of the em, as a font descriptor gives them.
    QRectF boundingBox() const;
    qreal ascent() const;
    qreal descent() const;
    qreal capHeight() const;
    qreal italicAngle() const;

private:
    quint32 glyphOffset(quint32 glyph) const;
    QByteArray glyphData(quint32 glyph) const;
    void addComponents(const QByteArray &data);

    QByteArray m_head;
    QByteArray m_hhea;
    QByteArray m_maxp;
    QByteArray m_loca;
    QByteArray m_glyf;
    QByteArray m_hmtx;
    QByteArray m_cmap;
    QByteArray m_os2;
    QByteArray m_post;
    QByteArray m_cvt;
    QByteArray m_fpgm;
    QByteArray m_prep;
    QByteArray m_postscriptName;
    bool m_embeddable = false;
    bool m_bold = false;
    bool m_longOffsets = false;
    int m_glyphCount = 0;
    int m_unitsPerEm = 1000;
    std::vector<bool> m_used;
};
