/*
 * Turns a CSV file of unknown encoding into UTF-8 text for the importer. Reader goes through the
 * file twice: its constructor settles the encoding, the marks to skip and whether there is any
 * text, and pieces then starts again after the marks and converts while it reads. decodeText and
 * utf8Text apply the same choice of encoding to bytes already in memory, and outcomeMessage words
 * the result of an import. Failures leave as Failure exceptions with a Spanish message.
 */
#include "response_file.h"

#include "core/failure.h"
#include "utf8_text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five bytes it leaves undefined keep their
// Latin-1 control character, as browsers decode them.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// One byte gives one UTF-16 unit, so this cannot fail: 0x80 takes entry 0 of the table (U+20AC),
// while 0xE9 lies outside it and stays U+00E9.
QString fromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        // Where char is signed, a byte from 0x80 up is negative; without the cast it would miss
        // the range test and index wrongly.
        const auto b = static_cast<unsigned char>(byte);
        *out++ = b >= 0x80 && b < 0xA0 ? QChar(kWindows1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

// Zero takes the plural too: "0 filas", "1 fila", "2 filas".
QString plural(qint64 count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

const QString kEmpty = u"El archivo está vacío"_s;
const QString kTooLarge = u"El archivo es demasiado grande (más de 1 GB)"_s;

// Must stay above zero: a read that brings no bytes is taken for the end of the file.
qint64 g_pieceBytes = ResponseFile::kPieceBytes;

QString cannotRead(const QString &path)
{
    return u"No se pudo leer el archivo "_s + quotedInMessage(QFileInfo(path).fileName());
}

void openToRead(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure(u"No se pudo abrir el archivo "_s + quotedInMessage(QFileInfo(file.fileName()).fileName())
                      + u": puede que otro programa lo tenga abierto o que no tenga permiso para leerlo"_s);
    }
}

// Hands the file's bytes from the given offset to take, a piece at a time, until its end or until take says no.
template <typename Take>
void readThrough(QFile &file, qint64 from, const Take &take)
{
    // The constructor may read the same file twice, so the position is set here rather than
    // trusted to be where the last read left it.
    if (!file.seek(from)) {
        throw Failure(cannotRead(file.fileName()));
    }
    // Counting begins at the offset, so skipped marks count towards the size limit as well.
    qint64 read = from;
    for (;;) {
        const QByteArray piece = file.read(g_pieceBytes);
        // An empty piece comes back both at the end and on an error, so the error has to be looked
        // at first or a broken read would pass for a complete file.
        if (file.error() != QFileDevice::NoError) {
            throw Failure(cannotRead(file.fileName()));
        }
        if (piece.isEmpty()) {
            return;
        }
        read += piece.size();
        // The file grew since it was measured.
        if (read > ResponseFile::kMaxBytes) {
            throw Failure(kTooLarge);
        }
        if (!take(piece)) {
            return;
        }
    }
}

// True for an empty text as well, so a piece that decodes to nothing does not count as content.
bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

void appendWindows1252AsUtf8(QByteArray &to, const QByteArray &bytes)
{
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char byte) { return byte >= 0; });
    to.append(ascii ? bytes : fromWindows1252(bytes).toUtf8());
}

// UTF-16 is recognised by its mark alone; without one the bytes are tried as UTF-8 and then
// Windows-1252.
bool isUtf16(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// The order matters: Windows-1252 accepts any bytes, so it comes last. "caf" followed by 0xE9 is
// not UTF-8, since 0xE9 opens a three-byte character that never comes, and so reads as "café".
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
    // Stateless makes a character cut short at the end an error at once, instead of being kept for
    // a next call that never comes.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(body);
    if (!utf8.hasError()) {
        return text;
    }
    return fromWindows1252(body);
}

} // namespace

namespace ResponseFile {

// Takes effect on readers already handing out pieces. The size is looked up twice within one
// piece, to grow the buffer and to fill it, so it must not change during a read.
void setPieceBytes(qint64 bytes)
{
    g_pieceBytes = bytes;
}

// On return the encoding, the size and the skipped bytes are settled, and pieces relies on them
// without checking again.
Reader::Reader(QString path)
    : m_path(std::move(path))
{
    const QFileInfo info(m_path);
    if (!info.exists() || !info.isFile()) {
        throw Failure(u"No se encontró el archivo "_s + quotedInMessage(info.fileName()));
    }
    m_size = info.size();
    if (m_size > kMaxBytes) {
        throw Failure(kTooLarge);
    }
    QFile file(m_path);
    openToRead(file);
    // Six bytes are enough for two UTF-8 marks of three bytes, the longest start that is skipped.
    const QByteArray head = file.read(6);
    // Whether the whole text is UTF-8, and whether it holds anything but white space, are known only at its end:
    // the file is read through once before any row is.
    bool blank = true;
    if (isUtf16(head)) {
        m_encoding = head.startsWith("\xFF\xFE") ? Encoding::Utf16LE : Encoding::Utf16BE;
        m_skipped = 2;
        // One decoder serves all pieces: it remembers a code unit or surrogate pair split between
        // two of them.
        QStringDecoder decoder(m_encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        readThrough(file, m_skipped, [&decoder, &blank](const QByteArray &piece) {
            const QString text = decoder(piece);
            if (decoder.hasError()) {
                throw Failure(u"El archivo dice estar en UTF-16 pero su contenido no lo está"_s);
            }
            blank = blank && isBlank(text);
            // Goes on even once some text is found, because a decoding error may still turn up
            // further down.
            return true;
        });
    } else {
        // The mark, then a second one a decoder would also pass over.
        m_skipped = head.size() - Utf8Text::withoutByteOrderMark(Utf8Text::withoutByteOrderMark(head)).size();
        bool valid = true;
        QByteArray carried; // the start of a character the last piece left unfinished
        readThrough(file, m_skipped, [&](const QByteArray &piece) {
            carried.append(piece);
            const Utf8Text::Check check = Utf8Text::check(carried);
            valid = check.valid;
            if (valid && blank) {
                blank = Utf8Text::isBlank(QByteArrayView(carried).chopped(check.unfinishedTail));
            }
            // If a piece ends after E2 82, the first two bytes of "€" (E2 82 AC), those two wait
            // here and are checked again with the AC that opens the next piece.
            carried = carried.right(check.unfinishedTail);
            return valid;
        });
        if (!valid || !carried.isEmpty()) {
            // Not UTF-8 (an unfinished character at the very end included): Windows-1252 after one mark at most.
            m_encoding = Encoding::Windows1252;
            m_skipped = head.size() - Utf8Text::withoutByteOrderMark(head).size();
            blank = true;
            readThrough(file, m_skipped, [&blank](const QByteArray &piece) {
                // Assigned, not combined with the earlier value: reading stops at the first piece
                // with text, so the last piece read decides.
                blank = isBlank(fromWindows1252(piece));
                return blank;
            });
        }
    }
    // Also catches a file of no bytes, or of marks alone: no piece is handed over and blank keeps
    // its first value.
    if (blank) {
        throw Failure(kEmpty);
    }
}

// The returned function appends the next piece to the buffer and says whether it read anything;
// false means the end. It holds its own open file and copies of what it needs, so it does not
// depend on the Reader staying alive. Another call to pieces starts from the beginning.
CsvReader::NextPiece Reader::pieces(std::function<void(int percent)> shown) const
{
    struct State
    {
        QFile file;
        std::optional<QStringDecoder> utf16;
        qint64 read = 0;
        QByteArray raw;
        std::function<void(int)> shown;
        // Below zero, so that 0 percent is reported too.
        int percentShown = -1;
    };
    // Shared because a QFile cannot be copied while the returned function can; its copies advance
    // one common position.
    auto state = std::make_shared<State>();
    state->file.setFileName(m_path);
    openToRead(state->file);
    if (!state->file.seek(m_skipped)) {
        throw Failure(cannotRead(m_path));
    }
    state->read = m_skipped;
    state->shown = std::move(shown);
    if (m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE) {
        state->utf16.emplace(m_encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    }
    const Encoding encoding = m_encoding;
    const QString path = m_path;
    const qint64 size = m_size;
    return [state, encoding, path, size](QByteArray &buffer) {
        const auto readInto = [&state, &path, size](char *to) {
            const qint64 count = state->file.read(to, g_pieceBytes);
            if (count < 0) {
                throw Failure(cannotRead(path));
            }
            state->read += count;
            // The file grew since it was measured.
            if (state->read > kMaxBytes) {
                throw Failure(kTooLarge);
            }
            if (state->shown && size > 0) {
                // A file of 10 MiB read by 4 MiB reports 40, 80 and 100. The cap is for a file
                // that has grown past its measured size.
                const int percent = int(std::min<qint64>(100, state->read * 100 / size));
                if (percent > state->percentShown) {
                    state->percentShown = percent;
                    state->shown(percent);
                }
            }
            return count;
        };
        if (encoding == Encoding::Utf8) {
            // Straight into the reader's buffer: no copy of the text is made.
            const qsizetype had = buffer.size();
            // Grown by a full piece, then cut back to what was read. A character split between
            // pieces needs no care, as its bytes end up side by side in the buffer.
            buffer.resize(had + g_pieceBytes);
            const qint64 count = readInto(buffer.data() + had);
            buffer.resize(had + count);
            return count > 0;
        }
        state->raw.resize(g_pieceBytes);
        const qint64 count = readInto(state->raw.data());
        state->raw.resize(count);
        if (state->utf16) {
            buffer.append(QString((*state->utf16)(state->raw)).toUtf8());
        } else {
            appendWindows1252AsUtf8(buffer, state->raw);
        }
        // Tells of bytes read, not of text added: a very short UTF-16 piece may add nothing yet
        // without being the last.
        return count > 0;
    };
}

QString decodeText(const QByteArray &bytes)
{
    QString text = decodeBytes(bytes);
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); })) {
        throw Failure(kEmpty);
    }
    return text;
}

// Valid UTF-8 keeps its bytes and loses just its marks, with no trip through UTF-16; the rest goes
// through decodeText.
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
            // body looks into bytes, so its size is taken before the removal and it must not be
            // used afterwards.
            bytes.remove(0, bytes.size() - body.size());
            return bytes;
        }
    }
    return decodeText(bytes).toUtf8();
}

// With nothing added out of 3 rows and row 2 unreadable: "No hay respuestas nuevas en
// encuestas.csv; 1 fila no se pudo leer (fila 2, fecha no válida)".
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
