#include "ui/app/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace ToolkitTranslations {

bool install(QCoreApplication &app)
{
    auto *translator = new QTranslator(&app);
    const QLocale spanish(QLocale::Spanish);
    // Qt's own folder first; a deployed program carries them in "translations" beside itself.
    const QStringList folders {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + u"/translations"_s};
    for (const QString &folder : folders) {
        if (translator->load(spanish, u"qtbase"_s, u"_"_s, folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

} // namespace ToolkitTranslations
