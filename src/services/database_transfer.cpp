#include "database_transfer.h"

#include "core/failure.h"
#include "core/ulid.h"
#include "storage/database_helper.h"
#include "storage/database_names.h"
#include "storage/preferences.h"

#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace DatabaseTransfer {

void checkTamselDatabase(const QString &path)
{
    const QString notOurs = u"El archivo elegido no es una base de datos de Tamsel"_s;
    try {
        auto db = DatabaseHelper::openConnection(path, SQLite::OPEN_READONLY);
        const std::string integrity = db->execAndGet("PRAGMA quick_check").getString();
        if (integrity != "ok") {
            throw Failure(u"La base de datos elegida está dañada"_s);
        }
        SQLite::Statement query(*db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
        query.bind(1, "projects");
        if (!query.executeStep() || query.getColumn(0).getInt() != 1) {
            throw Failure(notOurs);
        }
    } catch (const Failure &) {
        throw;
    } catch (const std::exception &error) {
        throw Failure(notOurs + u" ("_s + QString::fromUtf8(error.what()) + u')');
    }
}

QString importDatabase(const QString &chosenPath)
{
    DatabaseHelper &helper = DatabaseHelper::instance();
    if (!QFileInfo(chosenPath).isFile()) {
        throw Failure(u"El archivo elegido no existe"_s);
    }
    const QString folder = helper.host().documentsFolder();
    QDir().mkpath(folder);
    QString newName = DatabaseHelper::nameForImport(QFileInfo(chosenPath).fileName());
    // The code of a name comes from the clock and is shared by names made close together: never let an
    // import take the name of a file that is already there (the database in use among them).
    while (QFileInfo::exists(QDir(folder).filePath(newName))) {
        newName = DatabaseNames::compose(DatabaseNames::creationDateFromName(newName),
                                         Ulid::generate().right(8).toUpper(), DatabaseNames::todayDigits());
    }
    const QString target = QDir(folder).filePath(newName);

    QFile source(chosenPath);
    if (!source.copy(target)) {
        QFile::remove(target);
        throw Failure(u"No se pudo copiar el archivo: "_s + source.errorString());
    }
    try {
        // The copy takes the source's permissions; a read-only source must still give a writable database.
        if (!QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            throw Failure(u"No se pudo preparar la copia de la base de datos"_s);
        }
        checkTamselDatabase(target);
        helper.adoptName(newName);
    } catch (...) {
        QFile::remove(target);
        throw;
    }
    helper.close();
    return newName;
}

} // namespace DatabaseTransfer
