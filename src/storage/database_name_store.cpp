/*
 * Settles which name the database file goes by: the remembered one first, then the stored pair of
 * preferences, then a newly composed name. Looking up and adopting a name both end with
 * preferences and memory holding the same name, while names for imports and exports are made
 * without touching the remembered one.
 */
#include "database_name_store.h"

#include "database_names.h"
#include "preferences.h"

using namespace Qt::StringLiterals;

QString DatabaseNameStore::dbName(Preferences &prefs)
{
    if (m_name) {
        return *m_name;
    }
    const std::optional<QString> stored = prefs.getString(u"db_name"_s);
    const std::optional<QString> created = prefs.getString(u"db_creation_date"_s);
    // Half a pair counts as none: with one of the two keys missing, both are written anew, so that
    // the date belongs to the name.
    if (stored && created) {
        m_name = *stored;
        return *m_name;
    }
    const QString today = DatabaseNames::todayDigits();
    const QString name = DatabaseNames::compose(today, DatabaseNames::freshCode(), today);
    prefs.setString(u"db_name"_s, name);
    prefs.setString(u"db_creation_date"_s, today);
    m_name = name;
    return name;
}

QString DatabaseNameStore::nameForImport(const QString &importedFileName)
{
    QString created = DatabaseNames::creationDateFromName(importedFileName);
    const QString today = DatabaseNames::todayDigits();
    if (created.isEmpty()) {
        created = today;
    }
    return DatabaseNames::compose(created, DatabaseNames::freshCode(), today);
}

void DatabaseNameStore::adopt(Preferences &prefs, const QString &name)
{
    prefs.setString(u"db_name"_s, name);
    prefs.setString(u"db_creation_date"_s, DatabaseNames::creationDateFromName(name));
    m_name = name;
}

QString DatabaseNameStore::exportName(Preferences &prefs)
{
    std::optional<QString> created = prefs.getString(u"db_creation_date"_s);
    if (!created) {
        created = DatabaseNames::todayDigits();
        prefs.setString(u"db_creation_date"_s, *created);
    }
    return DatabaseNames::compose(*created, DatabaseNames::freshCode(), DatabaseNames::todayDigits());
}
