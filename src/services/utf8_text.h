#pragma once

#include <QByteArrayView>
#include <QString>

#include <string_view>

// UTF-8 text kept as bytes: checked and read where needed, never widened whole to UTF-16 (a large sheet would
// take twice its size again, and the time to fill it).
namespace Utf8Text {

struct Check
{
    // No byte sequence is wrong, as Qt's UTF-8 decoder reads them.
    bool valid = false;
    // How many bytes at the end begin a character the text does not finish (0 to 3): a decoder that reads the
    // text as a stream waits for the rest and gives nothing for them.
    qsizetype unfinishedTail = 0;
};

// Checks the bytes a piece at a time.
Check check(QByteArrayView bytes);

// The bytes after a leading byte-order mark, when there is one.
QByteArrayView withoutByteOrderMark(QByteArrayView bytes);

// Whether the text is nothing but white space (QChar::isSpace), or empty.
bool isBlank(QByteArrayView utf8);

// A piece of checked text as a string, a byte-order mark at its start kept as the character it is there.
QString toQString(std::string_view utf8);
// The same into target, whose room is reused.
void assign(QString &target, std::string_view utf8);

} // namespace Utf8Text
