#pragma once

class QCoreApplication;

namespace ToolkitTranslations {

// Puts the texts the toolkit draws itself (file and print dialogs, a text field's context menu) in Spanish,
// from Qt's own translations. Without them installed those texts stay in English; gives whether they loaded.
bool install(QCoreApplication &app);

} // namespace ToolkitTranslations
