#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QRgb>
#include <QSize>
#include <QString>

#include <memory>

// A PDF document written page by page, for pages of much text: the text is set as runs of glyphs of fonts
// embedded once (only the glyphs used), each page's drawing compressed as soon as the page is done. The pages
// are drawn in points from their top-left corner, scaled by a factor (the layout's paper onto a slightly
// smaller one), over the paper's size in whole points.
class PdfWriter
{
public:
    PdfWriter(QSize paper, qreal scale, const QString &title, const QString &creator);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    QSize paper() const;
    qreal scale() const;

    // The font of this face at this size, or -1 when its face cannot be embedded.
    int font(const QRawFont &face);
    // Whether the font's face is itself bold.
    bool isBold(int font) const;
    // Glyphs of one font on one baseline: each at its position from the origin, drawn in the colour. advances
    // gives the glyphs' own widths. With fakeBold (a face that is not bold, asked for bold), drawn twice, the
    // second time a little to the right, as the toolkit draws such a face. False, and nothing drawn, when a
    // glyph is not one of the font's.
    bool showGlyphs(int font, QRgb colour, QPointF origin, const quint32 *glyphs, const QPointF *positions,
                    const qreal *advances, int count, bool fakeBold = false);

    // Operators for the current page, in its coordinates; graphics() first ends the text being set.
    QByteArray &graphics();
    int image(const QImage &image);
    int alphaState(int fillAlpha, int strokeAlpha);
    // A link annotation over the rectangle (page coordinates) to the address, already safe for a PDF string.
    void addLink(const QRectF &rect, const QByteArray &address);

    void newPage();
    // Ends the last page and the document.
    QByteArray finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
