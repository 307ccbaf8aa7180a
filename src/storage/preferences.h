#pragma once

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

// The user's key-value preferences: texts under short keys ("db_name", "db_creation_date").
// On Windows the registry, elsewhere an INI file; tests give their own file.
class Preferences final
{
public:
    Preferences();                              // the user's own store
    explicit Preferences(const QString &iniPath); // a store in the given file
    Q_DISABLE_COPY_MOVE(Preferences)

    std::optional<QString> getString(const QString &key) const;
    // Writes and flushes; fails with the store's status when it cannot be written.
    void setString(const QString &key, const QString &value);

private:
    std::unique_ptr<QSettings> m_settings;
};

// What storage needs from the desktop: where the documents live and the preferences store.
class StorageHost
{
public:
    virtual ~StorageHost() = default;
    virtual QString documentsFolder() = 0;
    // The program's own data folder (automatic backups live there), apart from the user's documents.
    virtual QString dataFolder() = 0;
    virtual Preferences &preferences() = 0;
};
