#pragma once

#include <QString>

// The database file name scheme: tamsel_<creation yyyyMMdd>_<8 ULID chars>_<naming yyyyMMdd>.db
namespace DatabaseNames {

// Today's local date as eight digits.
QString todayDigits();
// The first eight characters of a fresh ULID, upper case.
QString freshCode();
QString compose(const QString &creationDigits, const QString &code, const QString &namingDigits);
// The creation date read from an imported file's name, anywhere in it, any letter case.
QString creationDateFromName(const QString &fileName);
// Short form shown in the home screen (yyMMdd_CODE_yyMMdd), empty when the name has another form.
QString shownName(const QString &fileName);

} // namespace DatabaseNames
