#include "ui/flows/project_service.h"

#include "core/failure.h"
#include "platform/platform_services.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "services/google_sheets_service.h"
#include "services/import_cancelled.h"
#include "services/import_progress.h"
#include "services/response_file.h"
#include "ui/flows/sheet_link_dialog.h"
#include "ui/widgets/awaited_dialog.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/message_bar.h"

#include <QCoroSignal>
#include <QDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

void openExampleLink(const AppContext &context, const QUrl &url)
{
    try {
        if (!context.platform->canLaunchUrl(url) || !context.platform->launchUrl(url)) {
            context.messages->showMessage(u"No se pudo abrir la URL"_s);
        }
    } catch (const std::exception &error) {
        context.messages->showMessage(u"Error: "_s + describeFailure(error));
    }
}

// A small window that follows a running import, shown only when the import outlasts a moment (most
// finish before it would appear). The window stays usable meanwhile. Its "Cancelar" (or Esc) stops the
// import. Closed and deleted when destroyed.
class ImportIndicator
{
public:
    explicit ImportIndicator(const AppContext &context)
        : m_dialog(new QProgressDialog(context.messages->window()))
    {
        m_dialog->setObjectName(u"importProgress"_s);
        m_dialog->setWindowTitle(u"Importando respuestas"_s);
        m_dialog->setLabelText(u"Descargando respuestas…"_s);
        m_dialog->setCancelButtonText(u"Cancelar"_s);
        m_dialog->setRange(0, 0);
        m_dialog->setWindowModality(Qt::NonModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(std::numeric_limits<int>::max()); // shown by the timer below only
        // Wide enough from the start for its longest step: the box and its Cancelar stay put as the text changes.
        const QFontMetrics metrics(m_dialog->font());
        m_dialog->setMinimumWidth(metrics.horizontalAdvance(u"Guardando 1000000 respuestas nuevas…"_s)
                                  + 8 * metrics.averageCharWidth());
        m_dialog->reset();
        QObject::connect(&progress, &ImportProgress::changed, m_dialog, &QProgressDialog::setLabelText);
        QObject::connect(m_dialog, &QProgressDialog::canceled, &progress, &ImportProgress::cancel);
        QTimer::singleShot(400, m_dialog, [dialog = m_dialog] { dialog->show(); });
    }
    ~ImportIndicator()
    {
        if (m_dialog) {
            m_dialog->hide();
            m_dialog->deleteLater();
        }
    }
    Q_DISABLE_COPY_MOVE(ImportIndicator)

    ImportProgress progress;

private:
    QPointer<QProgressDialog> m_dialog;
};

// An import's outcome is always told, also when the row that started it is hidden by the search or its
// project is gone: a silent import leaves the user guessing. Skipped only once the window itself is gone.
void tellImportOutcome(const QPointer<MessageBar> &messages, const QString &text)
{
    if (messages) {
        messages->showMessage(text);
    }
}

// Runs one import with its progress window, reloads the holders when it stored, and tells the outcome.
QCoro::Task<> importAndTell(AppContext context, QString url, QString projectId, QString success)
{
    const QPointer<MessageBar> messages(context.messages);
    try {
        {
            ImportIndicator indicator(context);
            co_await GoogleSheetsService::importSurveysFromCSV(url, projectId, &indicator.progress);
        }
        if (!messages) {
            co_return;
        }
        // Each screen shown reads what it shows on these notifications; nothing reads the whole table.
        context.projects->notifyListeners();
        context.surveys->notifyListeners();
        tellImportOutcome(messages, success);
    } catch (const ImportCancelled &) {
        tellImportOutcome(messages, u"Importación cancelada"_s);
    } catch (...) {
        tellImportOutcome(messages, u"Error: "_s + describeCurrentFailure());
    }
}

} // namespace

namespace ProjectService {

QCoro::Task<std::optional<Project>> showAddCsvUrlDialog(QWidget *dialogParent, ViewPresent,
                                                        AppContext context, Project project, LinkFields fields)
{
    if (!fields->contains(project.id)) {
        fields->insert(project.id, LinkFieldState {project.csvUrl, int(project.csvUrl.size())});
    }
    auto *dialog = new SheetLinkDialog(dialogParent, project.name, fields->value(project.id));
    QObject::connect(dialog, &SheetLinkDialog::openRequested, dialog,
                     [context](const QUrl &address) { openExampleLink(context, address); });
    QObject::connect(dialog, &SheetLinkDialog::notice, context.messages,
                     [context](const QString &text) { context.messages->showMessage(text); });
    // Whatever is typed stays with the screen, saved or not, for the next time the dialog opens.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [fields, dialog, id = project.id] { (*fields)[id] = dialog->fieldState(); });
    QObject::connect(dialog, &SheetLinkDialog::saveRequested, dialog, [context, project, dialog] {
        try {
            context.projects->updateProject(project.copyWith(dialog->link()));
        } catch (const std::exception &) {
            // The link could not be stored: the dialog stays open for another try.
            return;
        }
        dialog->accept();
    });
    const std::optional<QString> link =
        co_await acceptedValue(dialog, [](SheetLinkDialog *saved) { return saved->link(); });
    if (!link) {
        co_return std::nullopt;
    }
    importAndTell(context, *link, project.id, u"Datos importados correctamente"_s);
    co_return project.copyWith(*link);
}

QCoro::Task<> updateFromCsv(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project,
                            LinkFields fields)
{
    const QString link = project.csvUrl.trimmed();
    if (!link.isEmpty()) {
        co_await importAndTell(context, link, project.id, u"Datos actualizados desde CSV"_s);
        co_return;
    }
    const std::optional<Project> saved =
        co_await showAddCsvUrlDialog(dialogParent, viewPresent, context, project, fields);
    if (saved && !saved->csvUrl.trimmed().isEmpty() && viewPresent()) {
        co_await updateFromCsv(dialogParent, viewPresent, context, *saved, fields);
    }
}

QCoro::Task<> importFromFile(QWidget *dialogParent, ViewPresent, AppContext context, Project project)
{
    const QString title = u"Importar respuestas desde archivo"_s;
    const QString filter = u"Archivos CSV (*.csv *.txt);;Todos los archivos (*)"_s;
    const std::optional<QString> path = co_await context.platform->pickFileToOpen(dialogParent, title, filter);
    if (!path) {
        co_return;
    }
    const QString fileName = QFileInfo(*path).fileName();
    const QPointer<MessageBar> messages(context.messages);
    try {
        ImportSummary summary;
        {
            ImportIndicator indicator(context);
            summary = co_await GoogleSheetsService::importSurveysFromFile(*path, project.id, &indicator.progress);
        }
        if (!messages) {
            co_return;
        }
        if (summary.added > 0) {
            context.projects->notifyListeners();
            context.surveys->notifyListeners();
        }
        tellImportOutcome(messages, ResponseFile::outcomeMessage(summary, fileName));
    } catch (const ImportCancelled &) {
        tellImportOutcome(messages, u"Importación cancelada"_s);
    } catch (...) {
        tellImportOutcome(messages, u"Error: "_s + describeCurrentFailure());
    }
}

} // namespace ProjectService
