#pragma once

#include <QCoroTask>

class QWidget;

namespace BackupRestore {

// Lists the automatic backups, lets the user choose one and restores it through the checked database import
// (which backs up the database in use first). True when a backup was restored; false when the user cancelled.
// Fails with a Spanish message.
QCoro::Task<bool> chooseAndRestore(QWidget *window);

} // namespace BackupRestore
