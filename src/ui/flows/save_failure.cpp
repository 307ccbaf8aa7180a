#include "ui/flows/save_failure.h"

#include "core/failure.h"
#include "services/google_sheets_service.h"
#include "storage/bulk_job.h"
#include "storage/engine_failure.h"

#include <exception>

using namespace Qt::StringLiterals;

QString saveFailureText(const QString &notSaved)
{
    StorageBlock block = StorageBlock::None;
    QString text;
    try {
        throw;
    } catch (const std::exception &error) {
        block = storageBlockOf(error);
        text = describeFailure(error);
    } catch (...) {
        text = describeCurrentFailure();
    }
    // The engine's answer to this change, not what it said when the file was opened: room may have been freed,
    // or filled, since.
    if (block == StorageBlock::ReadOnly) {
        return u"La base de datos es de solo lectura; "_s + notSaved;
    }
    if (block == StorageBlock::DiskFull) {
        return u"No queda espacio en el disco; "_s + notSaved + u". Libere espacio y vuelva a intentarlo"_s;
    }
    if (block == StorageBlock::InUse) {
        // Our own import holds the file while it stores its rows: that is no other program.
        if (BulkJob::running() > 0) {
            return u"La base de datos está ocupada por una importación en curso; "_s + notSaved
                + u". Inténtelo de nuevo cuando termine"_s;
        }
        return u"La base de datos está en uso por otro programa; "_s + notSaved;
    }
    return u"Error al guardar: "_s + text;
}
