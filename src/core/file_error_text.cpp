/*
 * Turns a file's error into one Spanish message, trying the system's wording first and the error
 * code second. The wording goes first because it can name the cause, such as a full disk or a name
 * that is too long, where the code gives only the kind of operation that failed. System text that
 * matches nothing is dropped, so no English reaches the message.
 */
#include "file_error_text.h"

#include <QFileDevice>

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

QString fileErrorText(const QFileDevice &file)
{
    // The code and the text are read from the same file object, so both must still describe the
    // failure when this is called.
    return fileErrorText(int(file.error()), file.errorString());
}

QString fileErrorText(int fileError, const QString &systemText)
{
    // Fragments of the system's and the toolkit's English texts, matched without regard to case.
    static const std::array<std::pair<const char16_t *, const char16_t *>, 18> known {{
        {u"File name too long", u"El nombre del archivo es demasiado largo"},
        {u"filename or extension is too long", u"El nombre del archivo es demasiado largo"},
        {u"volume label syntax is incorrect", u"El nombre del archivo no es válido"},
        {u"Failure to write block", u"No se pudo escribir en el disco"},
        {u"No space left on device", u"No queda espacio en el disco"},
        {u"There is not enough space on the disk", u"No queda espacio en el disco"},
        {u"Disk quota exceeded", u"Se superó la cuota de disco"},
        {u"Permission denied", u"Permiso denegado"},
        {u"Access is denied", u"Permiso denegado"},
        {u"Operation not permitted", u"Operación no permitida"},
        {u"Read-only file system", u"El disco es de solo lectura"},
        {u"No such file or directory", u"No existe el archivo o la carpeta"},
        {u"Is a directory", u"Es una carpeta, no un archivo"},
        {u"Not a directory", u"Una parte de la ruta no es una carpeta"},
        {u"Too many open files", u"Hay demasiados archivos abiertos"},
        {u"Input/output error", u"Error de lectura o escritura del disco"},
        {u"being used by another process", u"El archivo está en uso por otro programa"},
        {u"Destination file exists", u"El archivo de destino ya existe"},
    }};
    // The first fragment found in table order wins. With WriteError and "No space left on device"
    // the result is "No queda espacio en el disco", not the vaguer "No se pudo escribir el
    // archivo".
    for (const auto &[english, spanish] : known) {
        // A fragment may sit anywhere in the text, so a longer sentence around it still matches.
        // An empty text matches nothing and falls through to the code.
        if (systemText.contains(QStringView(english), Qt::CaseInsensitive)) {
            return QString::fromUtf16(spanish);
        }
    }
    switch (QFileDevice::FileError(fileError)) {
    // Reached when a message is asked for although the file reports no error: the caller still
    // gets a text to show.
    case QFileDevice::NoError:
        return u"Error desconocido del archivo"_s;
    case QFileDevice::ReadError:
        return u"No se pudo leer el archivo"_s;
    case QFileDevice::WriteError:
        return u"No se pudo escribir el archivo"_s;
    case QFileDevice::ResourceError:
        return u"No quedan recursos (espacio en el disco o memoria)"_s;
    case QFileDevice::OpenError:
        return u"No se pudo abrir el archivo"_s;
    case QFileDevice::AbortError:
        return u"La operación con el archivo se interrumpió"_s;
    case QFileDevice::PermissionsError:
        return u"Permiso denegado"_s;
    case QFileDevice::CopyError:
        return u"No se pudo copiar el archivo"_s;
    case QFileDevice::RenameError:
        return u"No se pudo cambiar el nombre del archivo"_s;
    case QFileDevice::RemoveError:
        return u"No se pudo eliminar el archivo"_s;
    // Takes the codes not listed above and any number outside the enumeration.
    default:
        return u"Error del archivo"_s;
    }
}
