#include "ui/flows/combine_flow.h"

#include "core/failure.h"
#include "platform/platform_services.h"
#include "services/backups.h"
#include "services/database_combine.h"
#include "storage/database_helper.h"
#include "ui/flows/background_job.h"
#include "ui/flows/combine_preview_dialog.h"
#include "ui/widgets/awaited_dialog.h"

#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace CombineFlow {

QCoro::Task<std::optional<Outcome>> chooseAndCombine(QWidget *window, PlatformServices *platform)
{
    QPointer<QWidget> parent(window);
    const std::optional<QString> chosen = co_await platform->pickFileToOpen(window);
    if (!chosen || !parent) {
        co_return std::nullopt;
    }
    // The file in use is opened (with its tables) and storage set up here, before a worker asks for them.
    DatabaseHelper &helper = DatabaseHelper::instance();
    helper.database();
    const QString databasePath = helper.databasePath();
    Backups::folder();

    const QString title = u"Combinar con otra Base de Datos"_s;
    const QString chosenPath = *chosen;
    // Named functions, passed as they are: GCC 12 frees the captures of a lambda built inside an awaited expression
    // twice.
    const std::function<QString(qint64)> reading = [](qint64) -> QString {
        return u"Revisando la base de datos elegida…"_s;
    };
    const std::function<DatabaseCombine::Preview(const BackgroundJob::Progress &)> read =
        [chosenPath, databasePath](const BackgroundJob::Progress &progress) {
            return DatabaseCombine::preview(chosenPath, databasePath, progress);
        };
    const std::optional<DatabaseCombine::Preview> seen =
        co_await BackgroundJob::run<DatabaseCombine::Preview>(parent.data(), title, reading, 0, read);
    if (!seen || !parent) {
        co_return std::nullopt;
    }

    QPointer<CombinePreviewDialog> dialog =
        new CombinePreviewDialog(parent, seen->summary, QFileInfo(chosenPath).fileName());
    const int answer = co_await finishedResult(dialog.data());
    if (!dialog) {
        co_return std::nullopt;
    }
    const bool addDoubles = dialog->addDoubles();
    dialog->deleteLater();
    if (answer != QDialog::Accepted || !parent) {
        co_return std::nullopt;
    }

    // A database imported or restored meanwhile is now the one in use: the combine previewed another.
    if (helper.databasePath() != databasePath) {
        throw Failure(u"La base de datos en uso cambió mientras se revisaba el archivo; vuelva a combinarlo"_s);
    }
    const DatabaseCombine::Source source = seen->source;
    const qint64 total = source.surveys;
    // A "Cancelar" pressed after the commit comes too late: what was stored is told, not a cancellation.
    auto committed = std::make_shared<std::optional<CombineSummary>>();
    const std::function<CombineSummary(const BackgroundJob::Progress &)> store =
        [source, databasePath, addDoubles, committed](const BackgroundJob::Progress &progress) {
            *committed = DatabaseCombine::combine(source, databasePath, addDoubles, progress);
            return **committed;
        };
    const std::function<QString(qint64)> combining = [total](qint64 count) -> QString {
        return u"Combinando encuestas: "_s + QString::number(count) + u" de "_s + QString::number(total);
    };
    const std::optional<CombineSummary> done =
        co_await BackgroundJob::run<CombineSummary>(parent.data(), title, combining, total, store);
    if (!done && committed->has_value()) {
        co_return Outcome {(*committed)->outcomeMessage(), !(*committed)->addsNothing()};
    }
    if (!done) {
        co_return Outcome {u"Combinación cancelada; no se añadió nada"_s, false};
    }
    co_return Outcome {done->outcomeMessage(), !done->addsNothing()};
}

} // namespace CombineFlow
