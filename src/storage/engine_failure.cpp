/*
 * Turns exceptions thrown by the SQL engine into a Spanish sentence for the user and into a coarse
 * reason why a write failed. Both start from the primary result code, which is absent for other
 * exceptions; the sentence then uses the extended code or the engine's English text where the
 * primary code is too broad. Only the search for the write's reason follows nested exceptions; the
 * other functions judge the exception they are handed.
 */
#include "engine_failure.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// The part of the engine's text after "...: ", which names the table, column or constraint concerned.
QString detailAfterColon(const char *what)
{
    const QString text = QString::fromUtf8(what);
    // "UNIQUE constraint failed: projects.id" gives "projects.id"; a text without a colon and
    // space gives an empty detail, which withDetail then leaves out.
    const qsizetype colon = text.indexOf(u": "_s);
    return colon < 0 ? QString() : text.mid(colon + 2);
}

QString withDetail(const QString &message, const QString &detail)
{
    return detail.isEmpty() ? message : message + u": "_s + detail;
}

QString constraintText(int extended, const char *what)
{
    const QString detail = detailAfterColon(what);
    // All these failures share the primary code SQLITE_CONSTRAINT, so the extended code has to
    // tell them apart.
    switch (extended) {
    case SQLITE_CONSTRAINT_CHECK:
        return withDetail(u"Valor fuera de los permitidos"_s, detail);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return u"El registro remite a un proyecto que no existe"_s;
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        return withDetail(u"Ya existe un registro con ese identificador"_s, detail);
    case SQLITE_CONSTRAINT_NOTNULL:
        return withDetail(u"Falta un valor obligatorio"_s, detail);
    default:
        return withDetail(u"Restricción de la base de datos no cumplida"_s, detail);
    }
}

QString generalText(const char *what)
{
    // SQLITE_ERROR has no finer code for these cases, so the engine's wording is what tells them
    // apart. The phrases must match its English text to the letter; other wording falls through to
    // the general sentence.
    const QString text = QString::fromUtf8(what);
    const auto name = [&text](const QString &prefix) { return text.mid(prefix.size()); };
    if (text.startsWith(u"no such table: "_s)) {
        return u"Falta la tabla "_s + name(u"no such table: "_s);
    }
    if (text.startsWith(u"no such column: "_s)) {
        return u"Falta la columna "_s + name(u"no such column: "_s);
    }
    if (text.startsWith(u"table "_s) && text.endsWith(u" already exists"_s)) {
        // 6 is the length of "table " and 15 that of " already exists": of the 29 characters of
        // "table projects already exists", 8 are kept from position 6, "projects".
        return u"La tabla "_s + text.mid(6, text.size() - 6 - 15) + u" ya existe"_s;
    }
    if (text.startsWith(u"table "_s) && text.contains(u" has no column named "_s)) {
        return u"Falta la columna "_s + text.mid(text.indexOf(u" has no column named "_s) + 21);
    }
    return u"Error de la base de datos"_s;
}

} // namespace

std::optional<int> enginePrimaryCode(const std::exception &error)
{
    const auto *engine = dynamic_cast<const SQLite::Exception *>(&error);
    if (engine == nullptr) {
        return std::nullopt;
    }
    // Extended codes carry the primary one in their low eight bits: SQLITE_CONSTRAINT_UNIQUE,
    // 2067, gives 19, SQLITE_CONSTRAINT.
    return engine->getErrorCode() & 0xff;
}

std::optional<QString> describeEngineFailure(const std::exception &error)
{
    const std::optional<int> code = enginePrimaryCode(error);
    if (!code) {
        return std::nullopt;
    }
    const auto &engine = static_cast<const SQLite::Exception &>(error);
    const int extended = engine.getExtendedErrorCode();
    switch (*code) {
    case SQLITE_ERROR:
        return generalText(engine.what());
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return u"Permiso denegado por la base de datos"_s;
    case SQLITE_ABORT:
    case SQLITE_INTERRUPT:
        return u"La operación de la base de datos se interrumpió"_s;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return u"La base de datos está en uso por otro programa"_s;
    case SQLITE_NOMEM:
        return u"No hay memoria suficiente para la base de datos"_s;
    case SQLITE_READONLY:
        return u"La base de datos no se puede modificar (solo lectura)"_s;
    case SQLITE_IOERR:
        return u"Error de lectura o escritura en el archivo de la base de datos"_s;
    case SQLITE_CORRUPT:
        return u"La base de datos está dañada"_s;
    case SQLITE_FULL:
        return u"No queda espacio en el disco para la base de datos"_s;
    case SQLITE_CANTOPEN:
        return u"No se pudo abrir el archivo de la base de datos"_s;
    case SQLITE_SCHEMA:
        return u"La estructura de la base de datos cambió durante la operación"_s;
    case SQLITE_TOOBIG:
        return u"Un valor es demasiado grande para la base de datos"_s;
    case SQLITE_CONSTRAINT:
        return constraintText(extended, engine.what());
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
    case SQLITE_MISUSE:
        return u"Uso incorrecto de la base de datos"_s;
    case SQLITE_NOTADB:
        return u"El archivo no es una base de datos"_s;
    default:
        return u"Error de la base de datos (código %1)"_s.arg(extended);
    }
}

bool isEngineCorruption(const std::exception &error)
{
    return enginePrimaryCode(error) == SQLITE_CORRUPT;
}

bool isEngineNotADatabase(const std::exception &error)
{
    return enginePrimaryCode(error) == SQLITE_NOTADB;
}

StorageBlock storageBlockOf(const std::exception &error)
{
    // The first engine failure found on the way inwards decides, even when its code maps to None;
    // deeper causes are looked at when this exception is not the engine's.
    if (const std::optional<int> code = enginePrimaryCode(error)) {
        switch (*code) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StorageBlock::InUse;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN: // the journal beside the file could not be made
            return StorageBlock::ReadOnly;
        case SQLITE_FULL:
            return StorageBlock::DiskFull;
        default:
            return StorageBlock::None;
        }
    }
    try {
        // Does nothing when no cause is nested, and control reaches the final None. Otherwise the
        // cause is thrown here and examined by recursion, one level per call; one not derived from
        // std::exception ends the search with None.
        std::rethrow_if_nested(error);
    } catch (const std::exception &cause) {
        return storageBlockOf(cause);
    } catch (...) {
    }
    return StorageBlock::None;
}
