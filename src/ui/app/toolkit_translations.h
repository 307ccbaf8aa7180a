#pragma once

#include <QStringList>

class QCoreApplication;

namespace ToolkitTranslations {

// Puts the texts the toolkit draws itself (file and print dialogs, a text field's context menu) in Spanish,
// from Qt's own translations, and makes Spanish the program's locale (dates, calendars, file types).
// Without the translations installed those texts stay in English; gives whether they loaded.
bool install(QCoreApplication &app);

// The same from the given folders, in order: in each, the whole catalogue "qt_es" (a Windows deployment
// merges Qt's catalogues into it) and then the toolkit's own "qtbase_es".
bool installFrom(QCoreApplication &app, const QStringList &folders);

} // namespace ToolkitTranslations
