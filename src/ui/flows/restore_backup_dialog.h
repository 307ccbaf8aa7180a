#pragma once

#include "services/backups.h"

#include <QDialog>

#include <optional>

class QListWidget;
class QPushButton;

// Lists the automatic backups, newest first, with their date and what each holds; the user picks one to
// restore. No side effects: the flow reads the choice and restores it.
class RestoreBackupDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RestoreBackupDialog)

public:
    // inUse: the file name of the database in use.
    RestoreBackupDialog(QWidget *parent, const QList<Backups::Entry> &entries, const QString &inUse);

    // The file of the chosen backup, once accepted.
    std::optional<QString> chosenPath() const;

    // When it was made, what it holds and, on a line of its own, the database it copies, marked when it is the one
    // in use (inUse: that database's file name).
    static QString describe(const Backups::Entry &entry, const QString &inUse);

private:
    QList<Backups::Entry> m_entries;
    QListWidget *m_list;
    QPushButton *m_restore;
};
