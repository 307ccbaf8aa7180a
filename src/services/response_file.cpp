#include "response_file.h"

#include "core/failure.h"
#include "utf8_text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five bytes it leaves undefined keep their
// Latin-1 control character, as browsers decode them.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString fromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = b >= 0x80 && b < 0xA0 ? QChar(kWindows1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

QString plural(qint64 count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

const QString kEmpty = u"El archivo está vacío"_s;

bool isUtf16(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

QString decodeBytes(const QByteArray &bytes)
{
    if (isUtf16(bytes)) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        QString text = decoder(bytes.sliced(2));
        if (decoder.hasError()) {
            throw Failure(u"El archivo dice estar en UTF-16 pero su contenido no lo está"_s);
        }
        return text;
    }
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(body);
    if (!utf8.hasError()) {
        return text;
    }
    return fromWindows1252(body);
}

} // namespace

namespace ResponseFile {

QByteArray readBytes(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        throw Failure(u"No se encontró el archivo "_s + quotedInMessage(info.fileName()));
    }
    if (info.size() > kMaxBytes) {
        throw Failure(u"El archivo es demasiado grande (más de 100 MB)"_s);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure(u"No se pudo abrir el archivo "_s + quotedInMessage(info.fileName())
                      + u": puede que otro programa lo tenga abierto o que no tenga permiso para leerlo"_s);
    }
    // Read up to one byte past the limit, in case the file grew after it was measured.
    QByteArray bytes = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        throw Failure(u"No se pudo leer el archivo "_s + quotedInMessage(info.fileName()));
    }
    if (bytes.size() > kMaxBytes) {
        throw Failure(u"El archivo es demasiado grande (más de 100 MB)"_s);
    }
    return bytes;
}

QString decodeText(const QByteArray &bytes)
{
    QString text = decodeBytes(bytes);
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); })) {
        throw Failure(kEmpty);
    }
    return text;
}

QByteArray utf8Text(QByteArray bytes)
{
    if (!isUtf16(bytes)) {
        // The mark, then a second one the decoder would also pass over.
        const QByteArrayView body = Utf8Text::withoutByteOrderMark(Utf8Text::withoutByteOrderMark(bytes));
        const Utf8Text::Check check = Utf8Text::check(body);
        if (check.valid && check.unfinishedTail == 0) {
            if (Utf8Text::isBlank(body)) {
                throw Failure(kEmpty);
            }
            bytes.remove(0, bytes.size() - body.size());
            return bytes;
        }
    }
    return decodeText(bytes).toUtf8();
}

QString outcomeMessage(const ImportSummary &summary, const QString &fileName)
{
    QString message;
    if (summary.added > 0) {
        message = (summary.added == 1 ? u"Se importó "_s : u"Se importaron "_s)
            + plural(summary.added, u"respuesta"_s, u"respuestas"_s) + u" de "_s + fileName;
    } else if (summary.dataRows == 0) {
        message = u"No hay respuestas en "_s + fileName;
    } else {
        message = u"No hay respuestas nuevas en "_s + fileName;
    }
    if (summary.unreadable > 0) {
        // "la primera" only when there are others.
        message += u"; "_s + plural(summary.unreadable, u"fila no se pudo leer"_s, u"filas no se pudieron leer"_s)
            + (summary.unreadable == 1 ? u" (fila "_s : u" (la primera: fila "_s)
            + QString::number(summary.firstUnreadableRow) + u", "_s + summary.firstUnreadableReason + u')';
    }
    return message;
}

} // namespace ResponseFile
