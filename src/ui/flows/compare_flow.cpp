#include "ui/flows/compare_flow.h"

#include "core/failure.h"
#include "core/survey_filter.h"
#include "core/worker.h"
#include "platform/platform_services.h"
#include "providers/project_provider.h"
#include "services/comparison_report.h"
#include "services/group_breakdown.h"
#include "services/pdf_export.h"
#include "services/sav_export.h"
#include "services/word_report.h"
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
#include <QTimer>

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

// How a comparison's file is saved: the save dialog's title, the suffix and filter, and what is said once saved.
struct SavedFile
{
    QString title;
    QString extension;
    QString filter;
    QString saved;
    bool coloured = false;
};

QCoro::Task<> saveComparisonFile(QPointer<QWidget> parent, ViewPresent viewPresent, AppContext context, SavedFile file,
                                 QByteArray bytes)
{
    try {
        const QString name =
            ComparisonReport::proposedSaveName(QDateTime::currentMSecsSinceEpoch(), file.extension);
        const std::optional<QString> path =
            co_await context.platform->saveFile(parent, file.title, name, file.filter, bytes);
        if (path && viewPresent()) {
            if (file.coloured) {
                context.messages->showMessage(file.saved, kSavedMessageMs, Theme::success, Qt::white);
            } else {
                context.messages->showMessage(file.saved, kSavedMessageMs);
            }
        }
    } catch (...) {
        showFailure(viewPresent, context, u"Error al guardar: "_s);
    }
}

} // namespace

QCoro::Task<QList<ComparedItem>> readItems(QList<ComparisonItem> items)
{
    // The window's connection makes sure the file and its tables are there before a worker opens it.
    DatabaseHelper::instance().database();
    const QString path = DatabaseHelper::instance().databasePath();
    auto read = [path, items]() { return ComparisonRead::readItems(path, items); };
    // A named task: a lambda built inside the awaited expression has its captures freed twice by GCC 12.
    QCoro::Task<QList<ComparedItem>> reading = Worker::run(std::move(read));
    QList<ComparedItem> result = co_await reading;
    co_return result;
}

namespace {

// One press of "Comparar": reads the chosen items and either keeps the dialog open with what is wrong, or closes
// it and shows the comparison. Started without waiting, so it catches its own failures.
QCoro::Task<> compareChosen(QPointer<CompareChooserDialog> dialog, ViewPresent viewPresent, AppContext context)
{
    if (!dialog) {
        co_return;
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
        co_return;
    }
    dialog->setBusy(false);
    const QString problem = failure ? *failure : emptyItemsText(read);
    if (!problem.isEmpty()) {
        dialog->showProblem(problem);
        co_return;
    }
    dialog->accept();
    // Gone before the comparison is shown, so the keyboard it gives back lands under the new screen, which then
    // takes it.
    delete dialog.data();
    if (viewPresent()) {
        try {
            context.navigator->pushNamed(u"/compare"_s, QVariant::fromValue(Comparison::build(read)));
        } catch (...) {
            showFailure(viewPresent, context, u"Error: "_s);
        }
    }
}

} // namespace

void start(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, QString firstProjectId)
{
    auto *dialog = new CompareChooserDialog(dialogParent, context.projects->projects(), firstProjectId);
    // Each press is handled on its own and nothing waits for the dialog: a wait on its closing would be left
    // hanging if the window went away with the dialog still open.
    const QPointer<CompareChooserDialog> guard(dialog);
    QObject::connect(dialog, &CompareChooserDialog::decided, dialog, [guard, viewPresent, context](bool compare) {
        if (!compare) {
            return;
        }
        // From the event loop, not from inside the dialog's own signal: a quick read may close and delete the
        // dialog before the step ends.
        QTimer::singleShot(0, guard.data(),
                           [guard, viewPresent, context] { compareChosen(guard, viewPresent, context); });
    });
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
    dialog->findChild<QWidget *>(u"searchField"_s)->setFocus();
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
    const SavedFile file {u"Guardar PDF"_s, u"pdf"_s, u"Archivos PDF (*.pdf)"_s, u"PDF guardado exitosamente"_s, false};
    co_await saveComparisonFile(parent, viewPresent, context, file, *bytes);
}

QCoro::Task<> exportCsv(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Comparison comparison)
{
    const SavedFile file {u"Guardar CSV"_s, u"csv"_s, u"Archivos CSV (*.csv)"_s, u"CSV guardado exitosamente"_s, true};
    co_await saveComparisonFile(dialogParent, viewPresent, context, file, ComparisonReport::csvFileBytes(comparison));
}

QCoro::Task<> exportSav(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Comparison comparison)
{
    QPointer<QWidget> parent = dialogParent;
    std::optional<QByteArray> bytes;
    try {
        // Every item's surveys within its days, with the group data of its project, read on the worker.
        QList<SavExport::SavItem> items;
        QList<ComparisonItem> chosen;
        qint64 total = 0;
        for (const ComparedItem &entry : comparison.items) {
            const std::optional<Project> project = context.projects->getProjectById(entry.item.projectId);
            if (!project) {
                throw Failure(u"El proyecto «"_s + entry.item.name + u"» ya no existe"_s);
            }
            SavExport::SavItem item;
            item.project = *project;
            item.name = entry.item.name + u" · "_s + entry.item.periodText();
            items << item;
            chosen << entry.item;
            total += entry.distribution.total;
        }
        const QString path = DatabaseHelper::instance().databasePath();
        const QString title = u"Exportar a SPSS"_s;
        const std::function<QString(qint64)> describe = [total](qint64 done) -> QString {
            return u"Escribiendo el archivo de SPSS: "_s + QString::number(done) + u" de "_s + QString::number(total)
                + u" encuestas"_s;
        };
        const std::function<QByteArray(const BackgroundJob::Progress &)> work =
            [items, chosen, path](const BackgroundJob::Progress &progress) mutable {
                const std::unique_ptr<SQLite::Database> connection = DatabaseHelper::openReadConnection(path);
                for (qsizetype i = 0; i < items.size(); ++i) {
                    std::optional<QList<Survey>> surveys =
                        DatabaseHelper::readProjectSurveys(*connection, chosen[i].projectId, [] { return true; });
                    for (const Survey &survey : surveys.value_or(QList<Survey> {})) {
                        if (chosen[i].includes(localTimeKey(survey.createdAt))) {
                            items[i].surveys << survey;
                        }
                    }
                    if (std::optional<GroupBreakdown::ProjectGroups> groups =
                            GroupBreakdown::read(*connection, chosen[i].projectId)) {
                        groups->takeColumns(items[i].groups.fields, items[i].groups.encodedById);
                    }
                }
                return SavExport::comparisonSavBytes(items, progress);
            };
        bytes = co_await BackgroundJob::run<QByteArray>(dialogParent, title, describe, total, work);
    } catch (...) {
        showFailure(viewPresent, context, u"Error al preparar exportación: "_s);
        co_return;
    }
    if (!bytes || !parent || !viewPresent()) {
        co_return;
    }
    const SavedFile file {u"Guardar archivo de SPSS"_s, u"sav"_s, u"Archivos de datos de SPSS (*.sav)"_s,
                          u"Archivo de SPSS guardado exitosamente"_s, true};
    co_await saveComparisonFile(parent, viewPresent, context, file, *bytes);
}

QCoro::Task<> exportWord(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Comparison comparison)
{
    QPointer<QWidget> parent = dialogParent;
    std::optional<QByteArray> bytes;
    try {
        // A few pages from figures already computed, but its chart is drawn and compressed: on the worker too.
        const QString title = u"Exportar a Word"_s;
        const std::function<QString(qint64)> describe = [](qint64) { return u"Escribiendo el documento de Word"_s; };
        const std::function<QByteArray(const BackgroundJob::Progress &)> work =
            [comparison](const BackgroundJob::Progress &) { return WordReport::comparisonDocx(comparison); };
        bytes = co_await BackgroundJob::run<QByteArray>(dialogParent, title, describe, 1, work);
    } catch (...) {
        showFailure(viewPresent, context, u"Error al preparar exportación: "_s);
        co_return;
    }
    if (!bytes || !parent || !viewPresent()) {
        co_return;
    }
    const SavedFile file {u"Guardar documento de Word"_s, u"docx"_s, u"Documentos de Word (*.docx)"_s,
                          u"Documento de Word guardado exitosamente"_s, true};
    co_await saveComparisonFile(parent, viewPresent, context, file, *bytes);
}

} // namespace CompareFlow
