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
    RestoreBackupDialog(QWidget *parent, const QList<Backups::Entry> &entries);

    // The file of the chosen backup, once accepted.
    std::optional<QString> chosenPath() const;

    // withDatabase: also the name of the database it copies (the list then holds copies of more than one).
    static QString describe(const Backups::Entry &entry, bool withDatabase = false);

private:
    QList<Backups::Entry> m_entries;
    QListWidget *m_list;
    QPushButton *m_restore;
};
