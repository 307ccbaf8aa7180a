#pragma once

#include <QString>

// Stored text as the screens draw it. Control characters have no glyph in any font and would show as empty
// boxes: each becomes a blank; CR LF and a lone CR become line feeds; tabs and line feeds stay. The stored
// text itself is never changed.
QString visibleText(const QString &text);
