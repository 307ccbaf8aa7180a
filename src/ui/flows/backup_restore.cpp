#include "ui/flows/backup_restore.h"

#include "core/worker.h"
#include "services/backups.h"
#include "services/database_transfer.h"
#include "storage/database_helper.h"
#include "ui/flows/restore_backup_dialog.h"
#include "ui/widgets/awaited_dialog.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace BackupRestore {

QCoro::Task<bool> chooseAndRestore(QWidget *window)
{
    QPointer<QWidget> parent(window);
    Backups::folder(); // fails here, on this thread, when storage is not set up
    // Reading what each copy holds opens every one of them: not on the window's thread.
    QFuture<QList<Backups::Entry>> listing = QtConcurrent::run(&Worker::pool(), &Backups::list);
    const QList<Backups::Entry> entries = co_await listing;
    if (!parent) {
        co_return false;
    }
    QPointer<RestoreBackupDialog> dialog =
        new RestoreBackupDialog(parent, entries, DatabaseHelper::instance().dbName());
    co_await finishedResult(dialog.data());
    std::optional<QString> chosen;
    if (dialog) {
        chosen = dialog->chosenPath();
        dialog->deleteLater();
    }
    if (!chosen || !parent) {
        co_return false;
    }
    co_await DatabaseTransfer::importDatabaseInBackground(*chosen, true);
    co_return true;
}

} // namespace BackupRestore
