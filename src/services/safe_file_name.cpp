#include "safe_file_name.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Leaves room for the suffixes the reports add ("_surveys.pdf", "_<milliseconds>.csv") within the
// 255 units most file systems allow.
constexpr qsizetype kMaxLength = 200;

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

} // namespace

QString safeFileName(const QString &text)
{
    // Nothing but blanks and dots names nothing.
    if (QString(text).remove(u'.').trimmed().isEmpty()) {
        return u"proyecto"_s;
    }
    QString name = text.left(kMaxLength);
    // Never split a surrogate pair at the cut.
    if (!name.isEmpty() && name.back().isHighSurrogate()) {
        name.chop(1);
    }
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
    return name;
}
