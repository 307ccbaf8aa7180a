#pragma once

#include "ui/widgets/end_drawer.h"

#include <functional>

class ElidedLabel;
class QPushButton;

// The home screen's drawer: a blue header band with the short database name, then export, import,
// restoring a backup, help and about.
class HomeEndDrawer final : public EndDrawer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeEndDrawer)

public:
    HomeEndDrawer(QWidget *host, std::function<void()> onExport, std::function<void()> onImport,
                  std::function<void()> onRestore, std::function<void()> onHelp, std::function<void()> onAbout);

    // An entry at this place among the entries (0 is the first) that closes the drawer, then acts.
    QPushButton *insertEntry(int place, const QString &label, const QString &icon, const QString &name,
                             std::function<void()> action);

    void setDatabaseName(const QString &shownName);
    QString databaseName() const;

private:
    QPushButton *addEntry(const QString &label, const QString &icon, const QString &name);

    ElidedLabel *m_dbName;
};
