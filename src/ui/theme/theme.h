#pragma once

#include "core/brand_colors.h"
#include "core/isg.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>

class QApplication;

// The one place where the program's colours, fonts and icons come from.
namespace Theme {

inline const QColor primary = QColor::fromRgba(BrandColors::primary);
inline const QColor secondary = QColor::fromRgba(BrandColors::secondary);
inline const QColor error = QColor::fromRgba(BrandColors::error);
inline const QColor surface = QColor::fromRgba(BrandColors::surface);
inline const QColor success = QColor::fromRgba(BrandColors::success);
inline const QColor fieldFill = QColor::fromRgba(BrandColors::fieldFill);
inline const QColor separator = QColor::fromRgba(BrandColors::separator);
inline const QColor divider = QColor::fromRgba(BrandColors::divider);
inline const QColor darkGrey = QColor::fromRgba(BrandColors::darkGrey);
inline const QColor grey = QColor::fromRgba(BrandColors::grey);
inline const QColor nearBlack = QColor::fromRgba(BrandColors::nearBlack);
inline const QColor black = QColor::fromRgba(BrandColors::black);
// The standard swatches used behind the count panels (at 10 % opacity).
inline const QColor standardBlue = QColor::fromRgba(BrandColors::standardBlue);
inline const QColor standardRed = QColor::fromRgba(BrandColors::standardRed);
inline const QColor messageBackground = QColor::fromRgba(BrandColors::messageBackground);
// The veil over a window under an open dialog.
inline const QColor backdrop = QColor::fromRgba(BrandColors::backdrop);

inline constexpr int kRadius = 12;
inline constexpr int kContentWidth = 800;

// Reads the system's font configuration on a thread of its own from its construction on, where the toolkit uses
// one (fontconfig, on Linux): made before the application object, the reading overlaps the application object's
// start instead of holding up the first font registered, which otherwise reads it on the window thread.
// registerFonts() waits for the thread, and so does the destructor. Elsewhere it does nothing. Window thread only.
class FontConfigPreload final
{
public:
    FontConfigPreload();
    ~FontConfigPreload();
    Q_DISABLE_COPY_MOVE(FontConfigPreload)
};

// Registers the bundled fonts of the first screen (NotoSans and its bold, RobotoMono in both weights); font()
// loads the others the first time they are asked for.
void registerFonts();
// Palette and style sheet on the whole application.
void apply(QApplication &app);
// The application's style sheet with its colour names ("@primary", "@primary/0.08" for 8 % opacity) filled in.
QString styleSheet();

// The colour with the given opacity (0 to 255).
QColor withAlpha(const QColor &colour, int alpha);
// A colour at the given opacity, as a style sheet writes it: "rgba(0, 78, 155, 0.1)".
QString cssRgba(const QColor &colour, double alpha);
// The colour of an ISG class: its panel's icon, texts and (at 10 %) background.
QColor isgClassColour(IsgClass cls);

QFont monoFont(int pixelSize, bool bold = true, double letterSpacing = 1.2);
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false);
// A bundled Material Symbols icon, painted in the given colour.
QIcon icon(const QString &name, const QColor &color = nearBlack);
// A PNG image of the program's resources (":/images/logo_icon.png"), read as PNG: a reader left to find the
// format itself first loads every image format plugin of the toolkit to ask whether it reads the file.
QImage pngResource(const QString &path);

} // namespace Theme
