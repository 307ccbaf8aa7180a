#include "ui/theme/theme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Coverage
{
    double alphaSum = 0;
    int maxAlpha = 0;
    bool onlyTint = true;
};

// Sums the alpha of an icon image and checks that every visible pixel has the tint's colour.
Coverage coverage(const QImage &image, const QColor &tint)
{
    Coverage c;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor pixel = argb.pixelColor(x, y);
            c.alphaSum += pixel.alpha();
            c.maxAlpha = std::max(c.maxAlpha, pixel.alpha());
            // Antialiased edges lose colour precision once unpremultiplied: only look at nearly solid pixels.
            const bool offTint = std::abs(pixel.red() - tint.red()) > 2 || std::abs(pixel.green() - tint.green()) > 2
                                 || std::abs(pixel.blue() - tint.blue()) > 2;
            if (pixel.alpha() > 160 && offTint) {
                c.onlyTint = false;
            }
        }
    }
    return c;
}

} // namespace

// The icons: alpha masks made at build time, tinted at run time.
class TestThemeIcons : public QObject
{
    Q_OBJECT

    QStringList m_names;

private Q_SLOTS:
    void initTestCase()
    {
        Theme::registerFonts();
        static const QRegularExpression mask(u"^(.+)_(\\d+)\\.png$"_s);
        QSet<QString> names;
        for (const QString &file : QDir(u":/icons"_s).entryList(QDir::Files)) {
            const QRegularExpressionMatch match = mask.match(file);
            QVERIFY2(match.hasMatch(), qPrintable(file));
            names.insert(match.captured(1));
        }
        m_names = names.values();
        m_names.sort();
        QVERIFY(m_names.contains(u"search"_s));
        QVERIFY(m_names.contains(u"more_vert"_s));
    }

    void everyIconAtEverySize_data()
    {
        QTest::addColumn<int>("pixels");
        // The sizes the screens use at 1x and 2x, and sizes between them that are scaled from a larger mask.
        for (const int pixels : {16, 18, 20, 24, 28, 32, 36, 40, 48, 56, 22, 30, 64}) {
            QTest::addRow("%d px", pixels) << pixels;
        }
    }

    void everyIconAtEverySize()
    {
        QFETCH(int, pixels);
        for (const QString &name : std::as_const(m_names)) {
            const QImage image = Theme::icon(name, Theme::primary).pixmap(QSize(pixels, pixels)).toImage();
            QCOMPARE(image.size(), QSize(pixels, pixels));
            const Coverage c = coverage(image, Theme::primary);
            QVERIFY2(c.maxAlpha > 100 && c.onlyTint, qPrintable(name));
            // A glyph covers the same part of its square at every size: a mask drawn unscaled, clipped or from
            // the wrong file would not.
            const double share = c.alphaSum / (255.0 * pixels * pixels);
            const Coverage reference = coverage(Theme::icon(name).pixmap(QSize(48, 48)).toImage(), Theme::nearBlack);
            const double referenceShare = reference.alphaSum / (255.0 * 48 * 48);
            QVERIFY2(std::abs(share - referenceShare) < 0.25 * referenceShare, qPrintable(name));
        }
    }

    void disabledIconIsFaint()
    {
        const QIcon icon = Theme::icon(u"delete"_s, Theme::error);
        const Coverage normal = coverage(icon.pixmap(QSize(24, 24), QIcon::Normal).toImage(), Theme::error);
        const Coverage disabled = coverage(icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage(), Theme::error);
        QCOMPARE(normal.maxAlpha, 255);
        QVERIFY(disabled.maxAlpha > 80 && disabled.maxAlpha < 110);
    }

    void unknownIconIsEmpty()
    {
        const QImage image = Theme::icon(u"no_such_icon"_s).pixmap(QSize(24, 24)).toImage();
        QCOMPARE(coverage(image, Theme::nearBlack).maxAlpha, 0);
    }
};

QTEST_MAIN(TestThemeIcons)
#include "tst_theme_icons.moc"
