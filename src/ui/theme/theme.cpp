#include "ui/theme/theme.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QSet>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace {

// Paints a single-colour SVG glyph in the requested colour at any size, so icons stay crisp.
class TintedSvgEngine final : public QIconEngine
{
public:
    TintedSvgEngine(QString path, QColor color)
        : m_path(std::move(path))
        , m_color(std::move(color))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, QIcon::Off));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        QSvgRenderer renderer(m_path);
        renderer.render(&p);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor color = m_color;
        if (mode == QIcon::Disabled) {
            color.setAlphaF(0.38f);
        }
        p.fillRect(image.rect(), color);
        p.end();
        return QPixmap::fromImage(image);
    }

    QIconEngine *clone() const override { return new TintedSvgEngine(m_path, m_color); }

private:
    QString m_path;
    QColor m_color;
};

} // namespace

// The resources live in a static library: they must be pulled in by name.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace Theme {

namespace {

// A bundled font is loaded the first time it is asked for: loading all of them before the first frame
// made start-up slower. Window thread only.
void ensureFont(const char *file)
{
    static QSet<QByteArray> loaded;
    if (loaded.contains(file)) {
        return;
    }
    loaded.insert(file);
    QFontDatabase::addApplicationFont(u":/fonts/"_s + QLatin1StringView(file) + u".ttf"_s);
}

} // namespace

void registerFonts()
{
    initResources();
    // The application font and its bold (the style sheet's bold texts); the rest as asked for.
    ensureFont("NotoSans-Regular");
    ensureFont("NotoSans-Bold");
    // Emoji have no glyph in the text fonts: the monochrome emoji font stands in for them, in the window and
    // in the PDF report alike, instead of an empty box (or whatever the machine happens to have).
    ensureFont("NotoEmoji-Regular");
    QFont::insertSubstitution(u"Noto Sans"_s, u"Noto Emoji"_s);
    QFont::insertSubstitution(u"Roboto Mono"_s, u"Noto Emoji"_s);
}

void apply(QApplication &app)
{
    registerFonts();
    QFont base(u"Noto Sans"_s);
    base.setPixelSize(14);
    app.setFont(base);

    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, surface);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, fieldFill);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, primary);
    palette.setColor(QPalette::WindowText, nearBlack);
    palette.setColor(QPalette::Text, nearBlack);
    palette.setColor(QPalette::ButtonText, nearBlack);
    palette.setColor(QPalette::PlaceholderText, grey);
    palette.setColor(QPalette::ToolTipBase, messageBackground);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    app.setPalette(palette);

    QFile qss(u":/theme.qss"_s);
    if (qss.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(qss.readAll()));
    }
}

QFont monoFont(int pixelSize, bool bold, double letterSpacing)
{
    ensureFont(bold ? "RobotoMono-Bold" : "RobotoMono-Regular");
    QFont f(u"Roboto Mono"_s);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QFont font(int pixelSize, QFont::Weight weight, bool italic)
{
    const bool bold = weight >= QFont::DemiBold;
    if (italic) {
        ensureFont(bold ? "NotoSans-BoldItalic" : "NotoSans-Italic");
    } else if (weight >= QFont::ExtraBold) {
        ensureFont("NotoSans-Black");
    }
    QFont f(u"Noto Sans"_s);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

QIcon icon(const QString &name, const QColor &color)
{
    return QIcon(new TintedSvgEngine(u":/icons/"_s + name + u".svg"_s, color));
}

} // namespace Theme
