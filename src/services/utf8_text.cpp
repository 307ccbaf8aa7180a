#include "utf8_text.h"

#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace Utf8Text {

Check check(QByteArrayView bytes)
{
    // Decoded into one small buffer, reused: only the decoder's verdict is wanted.
    constexpr qsizetype kPiece = 64 * 1024;
    QStringDecoder decoder(QStringConverter::Utf8);
    std::vector<QChar> buffer(size_t(decoder.requiredSpace(kPiece)));
    for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
        decoder.appendToBuffer(buffer.data(), bytes.sliced(at, std::min(kPiece, bytes.size() - at)));
        if (decoder.hasError()) {
            return {};
        }
    }
    // The decoder holds back the start of a character left unfinished at the end: find how many bytes it is.
    Check result {true, 0};
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (byte < 0x80) {
            break;
        }
        if (byte >= 0xC0) {
            const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            if (length > back) {
                result.unfinishedTail = back;
            }
            break;
        }
    }
    return result;
}

QByteArrayView withoutByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

namespace {

// Stateless: one piece of text is read whole. QString::fromUtf8 would drop a byte-order mark at the start of a
// cell, which the text read whole keeps.
QStringDecoder pieceDecoder()
{
    return QStringDecoder(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
}

} // namespace

QString toQString(std::string_view utf8)
{
    QString text;
    assign(text, utf8);
    return text;
}

void assign(QString &target, std::string_view utf8)
{
    QStringDecoder decoder = pieceDecoder();
    const QByteArrayView bytes(utf8.data(), qsizetype(utf8.size()));
    target.resize(decoder.requiredSpace(bytes.size()));
    const QChar *end = decoder.appendToBuffer(target.data(), bytes);
    target.truncate(end - target.constData());
}

bool isBlank(QByteArrayView utf8)
{
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x80) {
            // Rare: white space beyond ASCII. What is left starts a character; read it as text.
            const QString rest = QString::fromUtf8(utf8.sliced(i));
            return std::all_of(rest.cbegin(), rest.cend(), [](QChar c) { return c.isSpace(); });
        }
        if (!QChar(char16_t(byte)).isSpace()) {
            return false;
        }
    }
    return true;
}

} // namespace Utf8Text
