#include "safe_file_name.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The most a file name may take: 255 bytes on Linux file systems, 255 UTF-16 units on Windows; a name
// within 255 bytes of UTF-8 fits both.
constexpr qsizetype kMaxBytes = 255;

bool forbidden(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F || u"/\\:*?\"<>|"_s.contains(c);
}

bool reservedOnWindows(const QString &name)
{
    // Windows treats "CON", "con.txt" and "COM1 .x" alike: the part before the first dot, blanks trimmed.
    QString stem = name.section(u'.', 0, 0);
    while (stem.endsWith(u' ')) {
        stem.chop(1);
    }
    stem = stem.toUpper();
    static const QStringList names {u"CON"_s, u"PRN"_s, u"AUX"_s, u"NUL"_s, u"CONIN$"_s, u"CONOUT$"_s};
    if (names.contains(stem)) {
        return true;
    }
    if (stem.size() == 4 && (stem.startsWith(u"COM"_s) || stem.startsWith(u"LPT"_s))) {
        const QChar digit = stem.at(3);
        return (digit >= u'0' && digit <= u'9') || digit == QChar(0xB9) || digit == QChar(0xB2) || digit == QChar(0xB3);
    }
    return false;
}

// The longest start of the text, whole characters only, whose UTF-8 form fits in the given bytes.
QString cutToBytes(const QString &text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t code = text.at(i).isHighSurrogate() && i + 1 < text.size()
            ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
            : char32_t(text.at(i).unicode());
        const qsizetype units = code > 0xFFFF ? 2 : 1;
        const qsizetype size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (used + size > bytes) {
            break;
        }
        used += size;
        i += units;
    }
    return text.left(i);
}

} // namespace

QString safeFileName(const QString &text, const QString &suffix)
{
    // Nothing but blanks and dots names nothing.
    if (QString(text).remove(u'.').trimmed().isEmpty()) {
        return u"proyecto"_s + suffix;
    }
    QString name = text;
    for (QChar &c : name) {
        if (forbidden(c)) {
            c = u'_';
        }
    }
    for (qsizetype i = 0; i < name.size() && name.at(i) == u'.'; ++i) {
        name[i] = u'_';
    }
    for (qsizetype i = name.size() - 1; i >= 0 && (name.at(i) == u'.' || name.at(i) == u' '); --i) {
        name[i] = u'_';
    }
    if (reservedOnWindows(name)) {
        name.prepend(u'_');
    }
    // Cut by the bytes of the whole name, suffix and extension included; a cut may leave a dot or blank last.
    name = cutToBytes(name, kMaxBytes - suffix.toUtf8().size());
    for (qsizetype i = name.size() - 1; i >= 0 && (name.at(i) == u'.' || name.at(i) == u' '); --i) {
        name[i] = u'_';
    }
    return name + suffix;
}

bool fileNameFitsSystem(const QString &name)
{
#ifdef Q_OS_WIN
    return name.size() <= kMaxBytes;
#else
    return name.toUtf8().size() <= kMaxBytes;
#endif
}
