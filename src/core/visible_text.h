#pragma once

#include <QString>

// Stored text as the screens draw it. Control characters have no glyph in any font and would show as empty
// boxes: each becomes a blank; CR LF and a lone CR become line feeds; tabs and line feeds stay. The stored
// text itself is never changed.
QString visibleText(const QString &text);

// Text as a writer that does not shape it prints it (the PDF reports): a skin-tone modifier (U+1F3FB to U+1F3FF)
// after another character is left out. No font joins it to its emoji there, and the bundled emoji font would draw
// it apart as a swatch; the window, which shapes, shows the emoji alone. A modifier on its own stays.
QString withoutSkinTones(const QString &text);
