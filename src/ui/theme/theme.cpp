#include "ui/theme/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QResource>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

#ifdef TAMSEL_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <thread>
#include <utility>
#endif

using namespace Qt::StringLiterals;

namespace {

// A folder of the resources, whose entry names QResource gives only to subclasses: cheaper than a QDir listing,
// which makes a file entry for each.
class ResourceFolder final : public QResource
{
public:
    using QResource::children;
    using QResource::QResource;
};

// Paints a single-colour icon in the requested colour from the alpha masks made at build time
// (":/icons/<name>_<pixels>.png"). A size without its own mask is scaled down from the next larger one, so icons
// stay crisp. Window thread only.
class TintedMaskEngine final : public QIconEngine
{
public:
    TintedMaskEngine(QString name, QColor color)
        : m_name(std::move(name))
        , m_color(std::move(color))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->drawPixmap(rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, QIcon::Off));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        // Kept in the toolkit's pixmap cache: a list paints the same icon on every row, each time with a new
        // engine, and each paint decoded and tinted its mask again.
        const QString key = u"tamsel-icon/"_s + m_name + u'/' + QString::number(m_color.rgba(), 16) + u'/'
                            + QString::number(size.width()) + u'x' + QString::number(size.height()) + u'/'
                            + QString::number(int(mode));
        QPixmap cached;
        if (QPixmapCache::find(key, &cached)) {
            return cached;
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(image.rect(), mask(m_name, std::max(size.width(), size.height())));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QColor color = m_color;
        if (mode == QIcon::Disabled) {
            color.setAlphaF(0.38f);
        }
        p.fillRect(image.rect(), color);
        p.end();
        cached = QPixmap::fromImage(image);
        QPixmapCache::insert(key, cached);
        return cached;
    }

    QIconEngine *clone() const override { return new TintedMaskEngine(m_name, m_color); }

private:
    // The sizes of every icon's masks ("menu_24.png" gives 24 for "menu"), smallest first, read from the
    // resources in one pass the first time: a filtered listing for each icon cost more than its paint.
    static const QHash<QString, QList<int>> &sizesByName()
    {
        static const QHash<QString, QList<int>> sizes = [] {
            QHash<QString, QList<int>> found;
            for (const QString &file : ResourceFolder(u":/icons"_s).children()) {
                const qsizetype cut = file.lastIndexOf(u'_');
                if (cut < 0 || !file.endsWith(u".png"_s)) {
                    continue;
                }
                bool ok = false;
                const int px = QStringView(file).sliced(cut + 1).chopped(4).toInt(&ok);
                if (ok) {
                    found[file.left(cut)].append(px);
                }
            }
            for (QList<int> &list : found) {
                std::sort(list.begin(), list.end());
            }
            return found;
        }();
        return sizes;
    }

    // The smallest mask at least `pixels` wide, or the largest there is.
    static QImage mask(const QString &name, int pixels)
    {
        const auto found = sizesByName().constFind(name);
        if (found == sizesByName().constEnd() || found->isEmpty()) {
            return {};
        }
        const auto fit = std::lower_bound(found->cbegin(), found->cend(), pixels);
        const int px = fit == found->cend() ? found->last() : *fit;
        return Theme::pngResource(u":/icons/"_s + name + u'_' + QString::number(px) + u".png"_s);
    }

    QString m_name;
    QColor m_color;
};

} // namespace

// The resources live in a static library: they must be pulled in by name.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(icon_masks);
}

namespace Theme {

namespace {

#ifdef TAMSEL_FONTCONFIG
// Not a static object: an exit while it still runs must not end the program for a thread left unjoined.
std::thread *fontConfigReading = nullptr;
#endif

void waitForFontConfig()
{
#ifdef TAMSEL_FONTCONFIG
    if (fontConfigReading != nullptr) {
        fontConfigReading->join();
        delete std::exchange(fontConfigReading, nullptr);
    }
#endif
}

#ifdef Q_OS_WIN
// The bundled font as a file of the program's data folder; empty when it cannot be written. The file is named
// after the bundled font's size and date, so a file of that name and size is this very font and is used without
// reading either again (they are read, compared and written only when the program brings a different font).
QString fontFileCopy(const QString &resource, QLatin1StringView name)
{
    const QResource stored(resource);
    if (!stored.isValid()) {
        return {};
    }
    const qint64 size = stored.uncompressedSize();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/fuentes"_s;
    const QString stem = QString(name) + u'-';
    const QString fileName =
        stem + QString::number(size) + u'-' + QString::number(stored.lastModified().toSecsSinceEpoch()) + u".ttf"_s;
    const QString path = folder + u'/' + fileName;
    if (QFileInfo(path).size() == size) {
        return path;
    }
    QFile bundled(resource);
    if (!bundled.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = bundled.readAll();
    QSaveFile copy(path);
    if (!QDir().mkpath(folder) || !copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size()
        || !copy.commit()) {
        return {};
    }
    // Copies of earlier versions of this font are not used again.
    QDir dir(folder);
    for (const QString &old : dir.entryList({stem + u"*.ttf"_s}, QDir::Files)) {
        if (old != fileName) {
            dir.remove(old);
        }
    }
    return path;
}
#endif

// A bundled font is loaded the first time it is asked for: loading all of them before the first frame
// made start-up slower. Window thread only.
void ensureFont(const char *file)
{
    static QSet<QByteArray> loaded;
    if (loaded.contains(file)) {
        return;
    }
    loaded.insert(file);
    const QString path = u":/fonts/"_s + QLatin1StringView(file) + u".ttf"_s;
#ifdef Q_OS_WIN
    // The PDF writer embeds a font, and so keeps the report's text as text, only when the font engine names a
    // file; on Windows a font added from memory has none, and the report's letters became mere outlines. The
    // bundled font is kept as a file in the program's data folder and added from there.
    if (const QString copy = fontFileCopy(path, QLatin1StringView(file)); !copy.isEmpty()
        && QFontDatabase::addApplicationFont(copy) != -1) {
        return;
    }
#endif
    // Read in place from the program's image when stored uncompressed: a copy of half a megabyte costs a page
    // fault every 4 KB, and the font database keeps the bytes for the program's whole life anyway.
    const QResource stored(path);
    if (stored.isValid() && stored.compressionAlgorithm() == QResource::NoCompression) {
        QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char *>(stored.data()), stored.size()));
    } else {
        QFontDatabase::addApplicationFont(path);
    }
}

} // namespace

FontConfigPreload::FontConfigPreload()
{
#ifdef TAMSEL_FONTCONFIG
    if (fontConfigReading == nullptr) {
        // Safe beside the toolkit: the library makes its configuration once, whichever thread asks first.
        fontConfigReading = new std::thread([] { FcInit(); });
    }
#endif
}

FontConfigPreload::~FontConfigPreload()
{
    waitForFontConfig();
}

void registerFonts()
{
    waitForFontConfig();
    initResources();
    // Every font the home screen shows: the application font and its bold (the style sheet's bold texts), and
    // the monospaced one of the identifiers in both weights. A font added once text has been measured empties
    // the toolkit's font cache and its list of families, so that all the text measured before loads its fonts
    // and the list again. The others, which the first screen does not use, as asked for.
    ensureFont("NotoSans-Regular");
    ensureFont("NotoSans-Bold");
    ensureFont("RobotoMono-Regular");
    ensureFont("RobotoMono-Bold");
    // Emoji have no glyph in the text fonts: the monochrome emoji font stands in for them, in the window and
    // in the PDF report alike, instead of an empty box (or whatever the machine happens to have).
    ensureFont("NotoEmoji-Regular");
    QFont::insertSubstitution(u"Noto Sans"_s, u"Noto Emoji"_s);
    QFont::insertSubstitution(u"Roboto Mono"_s, u"Noto Emoji"_s);
}

void apply(QApplication &app)
{
    registerFonts();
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

    app.setStyleSheet(styleSheet());
    // Set after the style sheet: setting one installs a style, and that brings back the system's fonts for
    // menus, lists and message boxes (on Windows, the system's own face and size), which setting the
    // application's font clears again.
    QFont base(u"Noto Sans"_s);
    base.setPixelSize(14);
    app.setFont(base);
}

QString styleSheet()
{
    // The names the style sheet may use for the brand colours.
    static const QHash<QString, quint32> colours {
        {u"primary"_s, BrandColors::primary},
        {u"primaryHover"_s, BrandColors::primaryHover},
        {u"primaryPressed"_s, BrandColors::primaryPressed},
        {u"secondary"_s, BrandColors::secondary},
        {u"error"_s, BrandColors::error},
        {u"link"_s, BrandColors::link},
        {u"surface"_s, BrandColors::surface},
        {u"black"_s, BrandColors::black},
        {u"nearBlack"_s, BrandColors::nearBlack},
        {u"labelGrey"_s, BrandColors::labelGrey},
        {u"darkGrey"_s, BrandColors::darkGrey},
        {u"midGrey"_s, BrandColors::midGrey},
        {u"fieldBorder"_s, BrandColors::fieldBorder},
        {u"divider"_s, BrandColors::divider},
        {u"fieldFill"_s, BrandColors::fieldFill},
        {u"track"_s, BrandColors::track},
        {u"separator"_s, BrandColors::separator},
    };
    QFile file(u":/theme.qss"_s);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString source = QString::fromUtf8(file.readAll());
    static const QRegularExpression reference(u"@([A-Za-z]+)(?:/([0-9.]+))?"_s);
    QString filled;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &match : reference.globalMatch(source)) {
        const auto colour = colours.constFind(match.captured(1));
        Q_ASSERT_X(colour != colours.cend(), "Theme::styleSheet", "unknown colour name in theme.qss");
        if (colour == colours.cend()) {
            continue;
        }
        const QColor value = QColor::fromRgba(*colour);
        filled += QStringView(source).sliced(done, match.capturedStart() - done);
        filled += match.hasCaptured(2) ? cssRgba(value, match.captured(2).toDouble()) : value.name().toUpper();
        done = match.capturedEnd();
    }
    filled += QStringView(source).sliced(done);
    return filled;
}

QColor withAlpha(const QColor &colour, int alpha)
{
    QColor translucent = colour;
    translucent.setAlpha(alpha);
    return translucent;
}

QString cssRgba(const QColor &colour, double alpha)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

QColor isgClassColour(IsgClass cls)
{
    switch (cls) {
    case IsgClass::Satisfactory:
        return success;
    case IsgClass::Neutral:
        return secondary;
    case IsgClass::Unsatisfactory:
        break;
    }
    return error;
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
    return QIcon(new TintedMaskEngine(name, color));
}

QImage pngResource(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace Theme
