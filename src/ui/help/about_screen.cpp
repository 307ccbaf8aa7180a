/*
 * Fills one scrolling column from top to bottom in the constructor: name, description, features,
 * then the logo beside the credits. Nothing changes after that, so the page keeps no state of its
 * own beyond its widgets. The logo is painted once by roundedLogo(), and the authors' names come
 * from the build settings.
 */
#include "about_screen.h"

#include "build_settings.h"
#include "ui/theme/theme.h"
#include "ui/widgets/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Scales the picture to a square of the given size and clips it to a rounded rectangle, so the
// corners keep the transparent background of the pixmap. The clip must be set before the picture
// is drawn, as it affects only later painting. The smooth transform keeps the scaled picture from
// looking jagged.
QPixmap roundedLogo(int size, int radius, qreal ratio)
{
    const QPixmap source(u":/images/logo_icon.png"_s);
    QPixmap result = Widgets::transparentPixmap(QSize(size, size), ratio);
    QPainter p(&result);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    p.setClipPath(clip);
    p.drawPixmap(QRect(0, 0, size, size), source);
    return result;
}

} // namespace

AboutScreen::AboutScreen(AppContext context, QWidget *parent)
    : Screen(context, parent)
{
    setTitle(u"Acerca de..."_s, true);
    const Widgets::ScrollingPage page = Widgets::scrollingPage(this, u"aboutScroll"_s, 24);
    // The page has no control of its own: the page itself takes the keyboard, so the arrows scroll it.
    page.scroll->setFocusPolicy(Qt::StrongFocus);
    QVBoxLayout *column = page.column;
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(0);

    QLabel *name = Widgets::label(u"Tamsel"_s, Theme::font(70, QFont::Bold));
    name->setObjectName(u"appNameLabel"_s);
    name->setAlignment(Qt::AlignCenter);
    // Works on a copy of the label's palette, so the other colour roles stay as they were.
    QPalette namePalette = name->palette();
    namePalette.setColor(QPalette::WindowText, Theme::primary);
    name->setPalette(namePalette);
    column->addWidget(name);

    QLabel *description = Widgets::label(
        u"Esta herramienta fue diseñada para facilitar la obtención y evaluación de opiniones de usuarios en "
        u"proyectos de investigación de cualquier tipo. Ofrece una manera sencilla y precisa de calcular tanto el "
        u"índice de satisfacción individual como el índice de satisfacción global, generando resultados claros y "
        u"fáciles de entender. Es ideal para equipos multidisciplinarios que necesitan medir y analizar la "
        u"percepción de los usuarios de forma confiable."_s,
        Theme::font(16));
    description->setAlignment(Qt::AlignJustify);
    column->addWidget(description);
    column->addSpacing(24);
    column->addWidget(Widgets::label(u"Características principales"_s, Theme::font(16, QFont::Bold)));
    column->addSpacing(8);
    for (const QString &feature : {u"• Manejo de múltiples proyectos."_s, u"• Integración con formularios de Google."_s,
                                   u"• Exportación de resultados a PDF."_s, u"• Exportación de datos a CSV."_s}) {
        column->addWidget(Widgets::label(feature, Theme::font(14)));
    }
    column->addSpacing(48);

    auto *signature = new QHBoxLayout;
    signature->setSpacing(12);
    auto *logo = new QLabel;
    logo->setObjectName(u"logoLabel"_s);
    logo->setFixedSize(48, 48);
    // Asks for a ratio of at least 2: a screen at 1.25 gets 2, one at 3 gets 3. It is read once,
    // while the page is built, so a later move to another screen doesn't redraw the logo.
    logo->setPixmap(roundedLogo(48, 8, qMax<qreal>(2.0, devicePixelRatioF())));
    signature->addWidget(logo, 0, Qt::AlignTop);
    auto *credits = new QVBoxLayout;
    credits->setSpacing(2);
    // The names arrive as one string separated by semicolons and become lines of a single label:
    // "A;B" gives A above B, and a string without a semicolon stays on one line.
    const QString authors = QString::fromUtf16(BuildSettings::kAuthors).split(u';').join(u'\n');
    for (const QString &line : {u"\"Creado por investigadores para investigadores\""_s, authors}) {
        QLabel *text = Widgets::label(line, Theme::font(14, QFont::Normal, true));
        QPalette pal = text->palette();
        pal.setColor(QPalette::WindowText, Theme::grey);
        text->setPalette(pal);
        credits->addWidget(text);
    }
    signature->addLayout(credits, 1);
    column->addLayout(signature);
    column->addSpacing(32);
    // Takes up the spare height, so a page shorter than the window stays at the top.
    column->addStretch(1);
}
