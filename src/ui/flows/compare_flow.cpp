#include "ui/flows/compare_flow.h"

#include "core/failure.h"
#include "platform/platform_services.h"
#include "providers/project_provider.h"
#include "services/comparison_report.h"
#include "services/csv_export.h"
#include "services/pdf_export.h"
#include "storage/comparison_read.h"
#include "storage/database_helper.h"
#include "ui/flows/background_job.h"
#include "ui/navigation/navigator.h"
#include "ui/projects/compare_chooser_dialog.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_bar.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace CompareFlow {

namespace {

constexpr int kSavedMessageMs = 2000;

void showFailure(const ViewPresent &viewPresent, const AppContext &context, const QString &prefix)
{
    if (viewPresent()) {
        context.messages->showMessage(prefix + describeCurrentFailure(), MessageBar::kDefaultMs, Theme::error);
    }
}

QString emptyItemsText(const QList<ComparedItem> &read)
{
    QStringList empty;
    for (const ComparedItem &entry : read) {
        if (entry.distribution.total == 0) {
            empty << u"«"_s + entry.item.name + u"» ("_s + entry.item.periodText() + u")"_s;
        }
    }
    if (empty.isEmpty()) {
        return {};
    }
    return (empty.size() == 1 ? u"No hay encuestas en "_s : u"No hay encuestas en estos elementos: "_s)
           + empty.join(u", "_s) + u". Quítelo o cambie sus fechas."_s;
}

} // namespace

QCoro::Task<QList<ComparedItem>> readItems(QList<ComparisonItem> items)
{
    // The window's connection makes sure the file and its tables are there before a worker opens it.
    DatabaseHelper::instance().database();
    const QString path = DatabaseHelper::instance().databasePath();
    using Read = std::pair<QList<ComparedItem>, std::exception_ptr>;
    QFuture<Read> reading = QtConcurrent::run([path, items]() -> Read {
        try {
            return {ComparisonRead::readItems(path, items), nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    });
    Read read = co_await reading;
    if (read.second) {
        std::rethrow_exception(read.second);
    }
    QList<ComparedItem> result = std::move(read.first);
    co_return result;
}

QCoro::Task<> start(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, QString firstProjectId)
{
    QPointer<CompareChooserDialog> dialog =
        new CompareChooserDialog(dialogParent, context.projects->projects(), firstProjectId);
    dialog->show();
    dialog->findChild<QWidget *>(u"searchField"_s)->setFocus();
    while (dialog) {
        const bool compare = co_await qCoro(dialog.data(), &CompareChooserDialog::decided);
        if (!dialog || !compare) {
            break;
        }
        const QList<ComparisonItem> items = dialog->items();
        dialog->setBusy(true);
        QList<ComparedItem> read;
        std::optional<QString> failure;
        try {
            read = co_await readItems(items);
        } catch (...) {
            failure = u"Error: "_s + describeCurrentFailure();
        }
        // Cancelled while the items were read: nothing more.
        if (!dialog || !dialog->isVisible()) {
            break;
        }
        dialog->setBusy(false);
        const QString problem = failure ? *failure : emptyItemsText(read);
        if (!problem.isEmpty()) {
            dialog->showProblem(problem);
            continue;
        }
        dialog->accept();
        if (viewPresent()) {
            try {
                context.navigator->pushNamed(u"/compare"_s, QVariant::fromValue(Comparison::build(read)));
            } catch (...) {
                showFailure(viewPresent, context, u"Error: "_s);
            }
        }
        break;
    }
    if (dialog) {
        dialog->deleteLater();
    }
}

QCoro::Task<> exportPdf(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Comparison comparison)
{
    QPointer<QWidget> parent = dialogParent;
    std::optional<QByteArray> bytes;
    try {
        const QImage logo(u":/images/logo_icon.png"_s);
        const PdfExport::ReportLayout layout = ComparisonReport::layout(comparison, logo);
        const qint64 pages = layout.pages.size();
        const QString title = u"Exportar PDF"_s;
        const std::function<QString(qint64)> describe = [pages](qint64 done) -> QString {
            return u"Escribiendo el PDF: página "_s + QString::number(done) + u" de "_s + QString::number(pages);
        };
        const std::function<QByteArray(const BackgroundJob::Progress &)> work =
            [layout](const BackgroundJob::Progress &progress) { return PdfExport::writePdf(layout, progress); };
        bytes = co_await BackgroundJob::run<QByteArray>(dialogParent, title, describe, pages, work);
    } catch (...) {
        showFailure(viewPresent, context, u"Error al preparar exportación: "_s);
        co_return;
    }
    if (!bytes || !parent || !viewPresent()) {
        co_return;
    }
    try {
        const QString title = u"Guardar PDF"_s;
        const QString name = ComparisonReport::proposedSaveName(QDateTime::currentMSecsSinceEpoch(), u"pdf"_s);
        const QString filter = u"Archivos PDF (*.pdf)"_s;
        const QByteArray data = *bytes;
        const std::optional<QString> path = co_await context.platform->saveFile(parent, title, name, filter, data);
        if (path && viewPresent()) {
            context.messages->showMessage(u"PDF guardado exitosamente"_s, kSavedMessageMs);
        }
    } catch (...) {
        showFailure(viewPresent, context, u"Error al guardar: "_s);
    }
}

QCoro::Task<> exportCsv(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Comparison comparison)
{
    QPointer<QWidget> parent = dialogParent;
    try {
        const QByteArray bytes = CsvExport::savedFileBytes(ComparisonReport::csvText(comparison));
        const QString title = u"Guardar CSV"_s;
        const QString name = ComparisonReport::proposedSaveName(QDateTime::currentMSecsSinceEpoch(), u"csv"_s);
        const QString filter = u"Archivos CSV (*.csv)"_s;
        const std::optional<QString> path = co_await context.platform->saveFile(parent, title, name, filter, bytes);
        if (path && viewPresent()) {
            context.messages->showMessage(u"CSV guardado exitosamente"_s, kSavedMessageMs, Theme::success, Qt::white);
        }
    } catch (...) {
        showFailure(viewPresent, context, u"Error al guardar: "_s);
    }
}

} // namespace CompareFlow
