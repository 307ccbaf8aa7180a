/*
 * Turns QPainter calls into PDF operators and appends them to the page content a PdfWriter holds.
 * State changes arrive in updateState() and are stored; each drawing call then writes its own
 * group between open() and close(), applying the stored pen, brush, transformation, opacity and
 * clips afresh. Pictures and fonts are registered with the writer, which answers with the index
 * they are named by, and text goes through its showGlyphs() inside the same kind of group. A
 * figure the engine cannot express is left out and sets a flag that stays set.
 */
#include "pdf_paint_device.h"

#include "pdf_writer.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <climits>
#include <cmath>

namespace {

// Writes four fixed decimals, takes the padding off again and adds a space so operands can follow
// one another: 12.5 becomes "12.5000", then "12.5 ". The point stops the first loop, so 100 loses
// its decimals but keeps its own zeros. A value closer to zero than 1e-9 is written as 0 without a
// sign.
void appendNumber(QByteArray &out, qreal value)
{
    out += QByteArray::number(std::abs(value) < 1e-9 ? 0.0 : value, 'f', 4);
    while (out.endsWith('0')) {
        out.chop(1);
    }
    if (out.endsWith('.')) {
        out.chop(1);
    }
    out += ' ';
}

void appendPoint(QByteArray &out, QPointF point)
{
    appendNumber(out, point.x());
    appendNumber(out, point.y());
}

void appendColour(QByteArray &out, const QColor &colour, const char *op)
{
    appendNumber(out, colour.redF());
    appendNumber(out, colour.greenF());
    appendNumber(out, colour.blueF());
    out += op;
    out += '\n';
}

// The path's segments; a figure that ends where it began is closed.
void appendPath(QByteArray &out, const QPainterPath &path)
{
    // Index of the current figure's MoveTo. The -1 also keeps closeFigure() from reading element
    // -1 when the path is empty or at its first element.
    int start = -1;
    // The h joins the last segment to the first; a figure that merely returned to its start would
    // get two line caps there. Comparing exactly is enough for closeSubpath() and addRect(), which
    // end on the start point's own coordinates.
    const auto closeFigure = [&](int last) {
        if (start >= 0 && path.elementAt(start).x == path.elementAt(last).x
            && path.elementAt(start).y == path.elementAt(last).y) {
            out += "h\n";
        }
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closeFigure(i - 1);
            appendPoint(out, e);
            out += "m\n";
            start = i;
            break;
        case QPainterPath::LineToElement:
            appendPoint(out, e);
            out += "l\n";
            break;
        case QPainterPath::CurveToElement:
            // A curve fills three elements: two control points and the end point, of which the
            // last two are typed as data. All three are written here, so the index then skips the
            // data elements.
            if (i + 2 < path.elementCount()) {
                appendPoint(out, e);
                appendPoint(out, path.elementAt(i + 1));
                appendPoint(out, path.elementAt(i + 2));
                out += "c\n";
            }
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    closeFigure(path.elementCount() - 1);
}

} // namespace

// Each drawing call becomes a group of operators of its own: the clip, the painter's transformation, the
// colours, then the figure, so that nothing it sets reaches the writer's own text.
class PdfPaintEngine final : public QPaintEngine
{
public:
    // Claiming a feature makes QPainter pass it on instead of emulating it, so a linear gradient,
    // for one, arrives in the brush as such and drawPath() can report it.
    explicit PdfPaintEngine(PdfWriter &writer)
        : QPaintEngine(AllFeatures & ~(PorterDuff | PerspectiveTransform | ObjectBoundingModeGradients
                                       | ConicalGradientFill))
        , m_writer(writer)
    {
    }

    // begin() does not clear this, so one refused figure marks everything drawn through the
    // engine, whichever painter or page comes next.
    bool failed = false;

    // A new painter starts from the defaults without telling the engine (a pen it sets equal to its default is
    // not passed on either): what the last painter left is forgotten here, or one page's colours reach the next.
    bool begin(QPaintDevice *) override
    {
        m_pen = QPen();
        m_brush = QBrush();
        m_transform = QTransform();
        m_opacity = 1;
        m_clipEnabled = false;
        m_clips.clear();
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags flags = state.state();
        // The transformation is taken over before the clips, because clip() maps a new path with
        // m_transform. In the other order, a clip set together with a translation would land in
        // the old place.
        if (flags & DirtyTransform) {
            m_transform = state.transform();
        }
        if (flags & DirtyPen) {
            m_pen = state.pen();
        }
        if (flags & DirtyBrush) {
            m_brush = state.brush();
        }
        if (flags & DirtyOpacity) {
            m_opacity = state.opacity();
        }
        // Clips are kept in page coordinates, mapped by the transformation in force when they were set.
        if (flags & DirtyClipPath) {
            m_clipEnabled = true;
            clip(state.clipPath(), state.clipOperation());
        } else if (flags & DirtyClipRegion) {
            m_clipEnabled = true;
            QPainterPath path;
            path.addRegion(state.clipRegion());
            clip(path, state.clipOperation());
        } else if (flags & DirtyClipEnabled) {
            // The list of clips is kept when clipping is switched off, so switching it on again
            // brings the same clips back.
            m_clipEnabled = state.isClipEnabled();
        }
    }

    void drawPath(const QPainterPath &path) override
    {
        const bool fill = m_brush.style() != Qt::NoBrush;
        const bool stroke = m_pen.style() != Qt::NoPen;
        if ((!fill && !stroke) || path.isEmpty()) {
            return;
        }
        // Tested before open(), so a refused figure leaves no half-written group in the content.
        if ((fill && m_brush.style() != Qt::SolidPattern) || (stroke && !solidPen())) {
            failed = true;
            return;
        }
        // The colour's alpha and the painter's opacity multiply: 128 at opacity 0.5 gives 64. A
        // part that is not painted counts as 255, so it does not call for a transparency state by
        // itself.
        const int fillAlpha = fill ? qRound(m_brush.color().alpha() * m_opacity) : 255;
        const int strokeAlpha = stroke ? qRound(m_pen.color().alpha() * m_opacity) : 255;
        QByteArray *g = open(fillAlpha, strokeAlpha);
        if (g == nullptr) {
            return;
        }
        // Both f and S use up the current path, so a figure that is filled and stroked has its
        // segments written twice, with the stroke on top.
        if (fill) {
            appendColour(*g, m_brush.color(), "rg");
            appendPath(*g, path);
            *g += path.fillRule() == Qt::WindingFill ? "f\n" : "f*\n";
        }
        if (stroke) {
            appendColour(*g, m_pen.color(), "RG");
            // The width is in the painter's coordinates. open() has already written the
            // transformation, so lines scale with the drawing.
            appendNumber(*g, m_pen.widthF());
            *g += "w ";
            *g += m_pen.capStyle() == Qt::FlatCap ? "0 J " : m_pen.capStyle() == Qt::RoundCap ? "1 J " : "2 J ";
            *g += m_pen.joinStyle() == Qt::RoundJoin ? "1 j " : m_pen.joinStyle() == Qt::BevelJoin ? "2 j " : "0 j ";
            appendNumber(*g, m_pen.miterLimit());
            *g += "M [] 0 d\n";
            appendPath(*g, path);
            *g += "S\n";
        }
        close();
    }

    void drawRects(const QRectF *rects, int count) override
    {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.addRect(rects[i]);
        }
        drawPath(path);
    }

    // Each line is a figure of its own within one path, and strokeOnly() keeps the current brush
    // out of it.
    void drawLines(const QLineF *lines, int count) override
    {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        strokeOnly(path);
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (count <= 0) {
            return;
        }
        QPainterPath path;
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i) {
            path.lineTo(points[i]);
        }
        // A polyline stays open and is not filled. The other modes are closed, which lets
        // appendPath() end the figure with h.
        if (mode == PolylineMode) {
            strokeOnly(path);
            return;
        }
        path.closeSubpath();
        drawPath(path);
    }

    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &sr) override
    {
        if (pixmap.depth() == 1) {
            // A bitmap takes the pen's colour: not drawn here.
            failed = true;
            return;
        }
        drawImage(r, pixmap.toImage(), sr, Qt::AutoColor);
    }

    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { failed = true; }

    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags) override
    {
        if (sr.isEmpty() || r.isEmpty() || image.isNull()) {
            return;
        }
        // The source is rounded to whole pixels. A picture used in full is passed on uncopied,
        // because the writer recognises pictures by their cache key and a copy would have a new
        // one.
        const QRect source = sr.toRect();
        const QImage picture = source != image.rect() ? image.copy(source) : image;
        const int index = m_writer.image(picture);
        const int alpha = qRound(255 * m_opacity);
        QByteArray *g = open(alpha, alpha);
        if (g == nullptr) {
            return;
        }
        // PDF paints a picture into the unit square, its top row at y = 1. The second matrix
        // spreads that square over the picture's pixels with the top row at 0, as page coordinates
        // run down, and place takes the pixels to r. A 200 by 100 source in a 100 by 50 rectangle
        // gets the factor 0.5 both ways.
        const QTransform place(r.width() / sr.width(), 0, 0, r.height() / sr.height(), r.x(), r.y());
        appendMatrix(*g, place);
        appendNumber(*g, picture.width());
        *g += "0 0 ";
        appendNumber(*g, -picture.height());
        *g += "0 ";
        appendNumber(*g, picture.height());
        *g += "cm /I" + QByteArray::number(index) + " Do\n";
        close();
    }

    // Laid out again from its text and font, to learn its glyphs (the item does not give them).
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        if (m_pen.style() == Qt::NoPen || item.text().isEmpty()) {
            return;
        }
        if (m_pen.brush().style() != Qt::SolidPattern) {
            failed = true;
            return;
        }
        QTextLayout layout(item.text(), item.font());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(item.renderFlags() & QTextItem::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();

        const int alpha = qRound(m_pen.color().alpha() * m_opacity);
        // open() ends the writer's running text and makes it forget font and colour, so
        // showGlyphs() starts a new text object inside this q/Q pair and sets both again.
        if (open(alpha, alpha) == nullptr) {
            return;
        }
        for (const QGlyphRun &run : runs) {
            const QRawFont face = run.rawFont();
            const int font = m_writer.font(face);
            if (font < 0) {
                // Leaves the loop and not the method, so that close() still writes the Q that
                // matches the q of open().
                failed = true;
                break;
            }
            const QList<quint32> glyphs = run.glyphIndexes();
            QList<QPointF> positions = run.positions();
            // The layout counts from the top of the line, while p lies on the baseline: with an
            // ascent of 11, a glyph on the baseline arrives with y = 11 and becomes 0.
            for (QPointF &at : positions) {
                at.ry() -= line.ascent();
            }
            // Unhinted widths from the font's design. The writer takes them as the glyphs' widths
            // and corrects the places where the layout puts the next glyph elsewhere.
            QList<QPointF> advances(glyphs.size());
            face.advancesForGlyphIndexes(glyphs.constData(), advances.data(), int(glyphs.size()),
                                         QRawFont::UseDesignMetrics);
            QList<qreal> widths(glyphs.size());
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                widths[i] = advances[i].x();
            }
            const bool fakeBold = face.weight() >= QFont::Bold && !m_writer.isBold(font);
            if (!m_writer.showGlyphs(font, m_pen.color().rgb(), p, glyphs.constData(), positions.constData(),
                                     widths.constData(), int(glyphs.size()), fakeBold)) {
                failed = true;
                break;
            }
        }
        close();
    }

private:
    bool solidPen() const
    {
        return m_pen.style() == Qt::SolidLine && m_pen.brush().style() == Qt::SolidPattern;
    }

    // Takes the brush away for one drawPath() call and puts it back, because QPainter does not
    // send a brush again that has not changed.
    void strokeOnly(const QPainterPath &path)
    {
        const QBrush brush = m_brush;
        m_brush = Qt::NoBrush;
        drawPath(path);
        m_brush = brush;
    }

    // An intersection is kept as a list and not computed: open() writes the paths one after
    // another, and successive W operators intersect.
    void clip(const QPainterPath &path, Qt::ClipOperation operation)
    {
        const QPainterPath mapped = m_transform.map(path);
        switch (operation) {
        case Qt::NoClip:
            m_clipEnabled = false;
            m_clips.clear();
            break;
        case Qt::ReplaceClip:
            m_clips = {mapped};
            break;
        case Qt::IntersectClip:
            m_clips.append(mapped);
            break;
        }
    }

    static void appendMatrix(QByteArray &out, const QTransform &m)
    {
        for (const qreal v : {m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()}) {
            appendNumber(out, v);
        }
        out += "cm\n";
    }

    // Starts the call's group: nothing when everything is clipped away.
    QByteArray *open(int fillAlpha, int strokeAlpha)
    {
        // One empty path in the intersection leaves nothing visible. The test comes before the q,
        // so a caller that gets nullptr must return without calling close().
        if (m_clipEnabled) {
            for (const QPainterPath &path : std::as_const(m_clips)) {
                if (path.isEmpty()) {
                    return nullptr;
                }
            }
        }
        QByteArray &g = m_writer.graphics();
        g += "q\n";
        if (m_clipEnabled) {
            // The clips are already in page coordinates, so they are written before the painter's
            // transformation, which would move them a second time. The n ends each path without
            // painting it.
            for (const QPainterPath &path : std::as_const(m_clips)) {
                appendPath(g, path);
                g += path.fillRule() == Qt::WindingFill ? "W n\n" : "W* n\n";
            }
        }
        if (!m_transform.isIdentity()) {
            appendMatrix(g, m_transform);
        }
        // The page's base state is opaque already, so a state of its own is named when either
        // value is below 255.
        if (fillAlpha != 255 || strokeAlpha != 255) {
            g += "/G" + QByteArray::number(m_writer.alphaState(fillAlpha, strokeAlpha)) + " gs\n";
        }
        return &g;
    }

    // Going through graphics() ends a text object started in the group before the Q is written;
    // otherwise the BT/ET and q/Q pairs would cross.
    void close() { m_writer.graphics() += "Q\n"; }

    PdfWriter &m_writer;
    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    qreal m_opacity = 1;
    bool m_clipEnabled = false;
    QList<QPainterPath> m_clips;
};

// Device and engine both hold the writer by reference, so it has to outlive them.
PdfPaintDevice::PdfPaintDevice(PdfWriter &writer)
    : m_writer(writer)
    , m_engine(std::make_unique<PdfPaintEngine>(writer))
{
}

// Defined here, where PdfPaintEngine is complete: the header merely declares it, and unique_ptr
// needs the full type to delete it.
PdfPaintDevice::~PdfPaintDevice() = default;

QPaintEngine *PdfPaintDevice::paintEngine() const
{
    return m_engine.get();
}

bool PdfPaintDevice::failed() const
{
    return m_engine->failed;
}

// Sizes are in the page's coordinates, which are points divided by the scale: paper 595 wide at
// scale 0.75 gives 793. The millimetres follow from the same unrounded figure at 72 dots to the
// inch, here 793.33 * 25.4 / 72, or 280.
int PdfPaintDevice::metric(PaintDeviceMetric metric) const
{
    const QSize paper = m_writer.paper();
    const qreal scale = m_writer.scale();
    switch (metric) {
    case PdmWidth:
        return qRound(paper.width() / scale);
    case PdmHeight:
        return qRound(paper.height() / scale);
    case PdmWidthMM:
        return qRound(paper.width() / scale * 25.4 / 72);
    case PdmHeightMM:
        return qRound(paper.height() / scale * 25.4 / 72);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 72;
    case PdmDevicePixelRatio:
        return 1;
    // Qt divides this value by the same factor to get the ratio, so the bare factor stands for 1.
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}
