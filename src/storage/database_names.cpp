/*
 * Builds, recognises and shortens the database file names. The two parsers repeat by hand the
 * pattern that compose writes, so a change to one needs the same change to the others.
 */
#include "database_names.h"

#include "core/ulid.h"

#include <QDate>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace DatabaseNames {

QString todayDigits()
{
    return QDate::currentDate().toString(u"yyyyMMdd"_s);
}

QString freshCode()
{
    return Ulid::generate().left(8).toUpper();
}

QString compose(const QString &creationDigits, const QString &code, const QString &namingDigits)
{
    return u"tamsel_"_s + creationDigits + u'_' + code + u'_' + namingDigits + u".db"_s;
}

QString creationDateFromName(const QString &fileName)
{
    // Unanchored, so text around the name is allowed: "copia TAMSEL_20240105_AB12CD34_20240210.db"
    // gives 20240105. Eight digits suffice; whether they form a real date is not checked.
    static const QRegularExpression pattern(uR"(tamsel_(\d{8})_[A-Za-z0-9]{8}_\d{8}\.db)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString shownName(const QString &fileName)
{
    static const QRegularExpression pattern(uR"(tamsel_(\d{4})(\d{2})(\d{2})_([A-Za-z0-9]{8})_(\d{4})(\d{2})(\d{2})\.db)"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch()) {
        return {};
    }
    // For example, tamsel_20240105_ab12cd34_20240210.db becomes 240105_AB12CD34_240210.
    const QString text = m.captured(1).right(2) + m.captured(2) + m.captured(3) + u'_' + m.captured(4) + u'_'
        + m.captured(5).right(2) + m.captured(6) + m.captured(7);
    return text.toUpper();
}

} // namespace DatabaseNames
