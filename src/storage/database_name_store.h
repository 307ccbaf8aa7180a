#pragma once

#include <QString>

#include <optional>

class Preferences;

// The database file's name as the preferences keep it ("db_name" with "db_creation_date"), remembered for the
// process once read or made, and the names made for an imported or exported file.
class DatabaseNameStore final
{
public:
    // The remembered name; else the stored one when both keys are there; else a fresh name, stored.
    QString dbName(Preferences &prefs);
    // Forgets the remembered name, so the next dbName reads the preferences again.
    void forget() { m_name.reset(); }

    // The name under which an imported file is kept: its creation date when its name has one, else today,
    // a fresh code and today. Writes nothing.
    static QString nameForImport(const QString &importedFileName);
    // Stores a name and its creation date in the preferences and makes it the remembered name.
    void adopt(Preferences &prefs, const QString &name);
    // A fresh name to suggest for an export; writes "db_creation_date" only when it is missing.
    static QString exportName(Preferences &prefs);

private:
    std::optional<QString> m_name;
};
