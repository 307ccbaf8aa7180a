#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QApplication;

// The one place where the program's colours, fonts and icons come from.
namespace Theme {

inline const QColor primary {0x00, 0x4E, 0x9B};
inline const QColor secondary {0xEF, 0x94, 0x3A};
inline const QColor error {0xA0, 0x2A, 0x2A};
inline const QColor surface {Qt::white};
inline const QColor success {0x10, 0x56, 0x45};
inline const QColor fieldFill {0xF2, 0xF2, 0xF2};
inline const QColor separator {0xCF, 0xDD, 0xDA};
inline const QColor darkGrey {0x61, 0x61, 0x61};
inline const QColor grey {0x75, 0x75, 0x75};
inline const QColor nearBlack {0x21, 0x21, 0x21};
// The standard swatches used behind the count panels (at 10 % opacity).
inline const QColor standardBlue {0x21, 0x96, 0xF3};
inline const QColor standardRed {0xF4, 0x43, 0x36};
inline const QColor messageBackground {0x32, 0x32, 0x32};
// The veil over a window under an open dialog.
inline const QColor backdrop {0, 0, 0, 138};

inline constexpr int kRadius = 12;
inline constexpr int kContentWidth = 800;

// Registers the bundled application font (NotoSans and its bold); font() and monoFont() load the others
// the first time they are asked for.
void registerFonts();
// Palette and style sheet on the whole application.
void apply(QApplication &app);

QFont monoFont(int pixelSize, bool bold = true, double letterSpacing = 1.2);
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false);
// A bundled Material Symbols icon, painted in the given colour.
QIcon icon(const QString &name, const QColor &color = nearBlack);

} // namespace Theme
