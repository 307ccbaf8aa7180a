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
    // Dates, calendars, file types and every other text the toolkit words from the locale are Spanish whatever
    // the system's locale is, like the rest of the program.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Qt's own folder first; a deployed program carries them in "translations" beside itself.
    return installFrom(app, {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                             QCoreApplication::applicationDirPath() + u"/translations"_s});
}

bool installFrom(QCoreApplication &app, const QStringList &folders)
{
    auto *translator = new QTranslator(&app);
    const QLocale spanish(QLocale::Spanish);
    for (const QString &folder : folders) {
        for (const QString &catalogue : {u"qt"_s, u"qtbase"_s}) {
            if (translator->load(spanish, catalogue, u"_"_s, folder)) {
                QCoreApplication::installTranslator(translator);
                return true;
            }
        }
    }
    delete translator;
    return false;
}

} // namespace ToolkitTranslations
