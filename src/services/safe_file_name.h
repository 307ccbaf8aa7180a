#pragma once

#include <QString>

// A file name made from user text (a project's name) that every supported file system accepts and that
// cannot leave the folder it is joined to: no separators or other forbidden characters, no leading dot,
// no trailing dot or blank, no reserved device name; "proyecto" when nothing usable is left. The suffix (an
// extension, with whatever goes before it) is added after the text, which is cut so that the whole name
// takes at most 255 bytes of UTF-8, what every file system takes.
QString safeFileName(const QString &text, const QString &suffix = {});

// Whether this system takes a file of that name (the last part of a path): 255 UTF-16 units on Windows, 255
// bytes of UTF-8 elsewhere.
bool fileNameFitsSystem(const QString &name);
