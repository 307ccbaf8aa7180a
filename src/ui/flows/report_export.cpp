#include "report_export.h"

#include "core/failure.h"
#include "core/worker.h"
#include "platform/desktop_platform.h"
#include "platform/platform_services.h"
#include "providers/survey_provider.h"
#include "services/csv_export.h"
#include "services/group_breakdown.h"
#include "services/open_answer_report.h"
#include "services/pdf_export.h"
#include "services/questionnaire.h"
#include "services/report_cancelled.h"
#include "services/sav_export.h"
#include "services/word_report.h"
#include "services/xlsx_export.h"
#include "storage/database_helper.h"
#include "storage/questionnaire_store.h"
#include "ui/flows/background_job.h"
#include "ui/flows/questionnaire_dialog.h"
#include "ui/theme/theme.h"
#include "ui/widgets/widgets.h"
#include "ui/widgets/awaited_dialog.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/export_dialog.h"
#include "ui/widgets/message_bar.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <unordered_set>

using namespace Qt::StringLiterals;

namespace {

const QString kSubject = u"Encuestas del proyecto"_s;
constexpr int kSavedMessageMs = 2000;

// The path of a file written for sharing: always directly inside the documents folder.
QString sharedFilePath(PlatformServices &platform, const QString &fileName)
{
    const QString folder = platform.documentsFolder();
    if (!QDir().mkpath(folder)) {
        throw Failure(u"No se pudo abrir la carpeta de documentos"_s);
    }
    const QString path = QDir(folder).filePath(fileName);
    if (QFileInfo(path).absoluteDir() != QDir(folder)) {
        throw Failure(u"Nombre de archivo no válido: "_s + fileName);
    }
    return path;
}

void showFailure(const ViewPresent &viewPresent, const AppContext &context, const QString &prefix,
                 std::optional<QColor> background = {})
{
    if (viewPresent()) {
        context.messages->showMessage(prefix + describeCurrentFailure(), MessageBar::kDefaultMs, background);
    }
}

QString surveysDone(qint64 done, qint64 total, const QString &what)
{
    return what + u": "_s + QString::number(done) + u" de "_s + QString::number(total) + u" encuestas"_s;
}

QString pagesDone(qint64 done, qint64 total, const QString &what)
{
    return what + u": página "_s + QString::number(done) + u" de "_s + QString::number(total);
}

// Hands each entry chosen in the dialog to act, one at a time, until the dialog is closed. (Arguments of
// awaited calls are named values throughout: this compiler destroys some temporaries of a co_await twice.)
QCoro::Task<> runDialog(QPointer<ExportDialog> dialog, std::function<QCoro::Task<>(int)> act)
{
    while (dialog && dialog->isOpen()) {
        const int choice = co_await qCoro(dialog.data(), &ExportDialog::chosen);
        if (!dialog || !dialog->isOpen() || choice < 0) {
            break;
        }
        dialog->setBusy(true);
        co_await act(choice);
        if (dialog) {
            dialog->setBusy(false);
        }
    }
    if (dialog) {
        dialog->deleteLater();
    }
}

bool stillOpen(const QPointer<ExportDialog> &dialog)
{
    return dialog && dialog->isOpen();
}

// What a save through the desktop's save dialog says.
struct SaveWording
{
    QString title;
    QString filter;
    QString saved;
    // The message, and a failure, stand on the success and the error colours.
    bool coloured = true;
};

// Saves the bytes where the user chooses; the export dialog closes once they are saved, and stays when the user
// cancelled or the save failed.
QCoro::Task<> saveBytes(QPointer<QWidget> parent, ViewPresent viewPresent, AppContext context, SaveWording wording,
                        QString name, QByteArray bytes, QPointer<ExportDialog> dialog)
{
    try {
        const std::optional<QString> path =
            co_await context.platform->saveFile(parent, wording.title, name, wording.filter, bytes);
        if (!path || !stillOpen(dialog)) {
            co_return;
        }
        if (wording.coloured) {
            context.messages->showMessage(wording.saved, kSavedMessageMs, Theme::success, Qt::white);
        } else {
            context.messages->showMessage(wording.saved, kSavedMessageMs);
        }
        dialog->dismiss();
    } catch (...) {
        const std::optional<QColor> background =
            wording.coloured ? std::optional<QColor>(Theme::error) : std::optional<QColor>();
        showFailure(viewPresent, context, u"Error al guardar: "_s, background);
    }
}

QCoro::Task<> saveCsv(QPointer<QWidget> parent, ViewPresent viewPresent, AppContext context, Project project,
                      QString text, QPointer<ExportDialog> dialog)
{
    const SaveWording wording {u"Guardar CSV"_s, u"Archivos CSV (*.csv)"_s, u"CSV guardado exitosamente"_s};
    const QString name = CsvExport::proposedSaveName(project.name, QDateTime::currentMSecsSinceEpoch());
    const QByteArray bytes = CsvExport::savedFileBytes(text);
    co_await saveBytes(parent, viewPresent, context, wording, name, bytes, dialog);
}

// Writes the bytes under this name in the documents folder and hands that file to the share sheet; the export
// dialog closes when the sheet does, whatever the user did there.
QCoro::Task<> shareFile(QPointer<QWidget> parent, ViewPresent viewPresent, AppContext context, QString fileName,
                        QByteArray bytes, QString message, QPointer<ExportDialog> dialog)
{
    try {
        const QString path = sharedFilePath(*context.platform, fileName);
        writeFileAtomically(path, bytes);
        const QStringList files(path);
        const bool taken = co_await context.platform->share(parent, files, message, kSubject);
        // With nothing on this desktop to take the file, the user at least learns where it is.
        if (!taken && viewPresent()) {
            context.messages->showMessage(u"Archivo guardado en Documentos: "_s + fileName);
        }
        if (stillOpen(dialog)) {
            dialog->dismiss();
        }
    } catch (...) {
        showFailure(viewPresent, context, u"Error al compartir: "_s);
    }
}

QCoro::Task<> shareCsv(QPointer<QWidget> parent, ViewPresent viewPresent, AppContext context, Project project,
                       QString text, QPointer<ExportDialog> dialog)
{
    const QString fileName = CsvExport::shareFileName(project.name);
    const QByteArray bytes = CsvExport::sharedFileBytes(text);
    const QString message = u"Exportación CSV: "_s + project.name;
    co_await shareFile(parent, viewPresent, context, fileName, bytes, message, dialog);
}

// The PDF bytes of the laid-out report, made once and kept for the other entries.
QCoro::Task<std::optional<QByteArray>> pdfBytes(QPointer<QWidget> parent, PdfExport::ReportLayout layout,
                                                std::shared_ptr<std::optional<QByteArray>> cache)
{
    if (*cache) {
        std::optional<QByteArray> bytes = *cache;
        co_return bytes;
    }
    const qint64 pages = layout.pages.size();
    const QString title = u"Exportar PDF"_s;
    const std::function<QString(qint64)> describe = [pages](qint64 done) {
        return pagesDone(done, pages, u"Escribiendo el PDF"_s);
    };
    const std::function<QByteArray(const BackgroundJob::Progress &)> work =
        [layout](const BackgroundJob::Progress &progress) { return PdfExport::writePdf(layout, progress); };
    std::optional<QByteArray> bytes = co_await BackgroundJob::run<QByteArray>(parent, title, describe, pages, work);
    *cache = bytes;
    co_return bytes;
}

// The PDF's bytes for an entry; nothing once making them failed (said with the entry's prefix) or was cancelled,
// or the dialog closed meanwhile.
QCoro::Task<std::optional<QByteArray>> pdfForEntry(QPointer<QWidget> parent, ViewPresent viewPresent,
                                                   AppContext context, PdfExport::ReportLayout layout,
                                                   std::shared_ptr<std::optional<QByteArray>> cache,
                                                   QString failurePrefix, QPointer<ExportDialog> dialog)
{
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await pdfBytes(parent, layout, cache);
    } catch (...) {
        showFailure(viewPresent, context, failurePrefix);
        co_return std::nullopt;
    }
    if (!stillOpen(dialog)) {
        bytes.reset();
    }
    co_return bytes;
}

// What a PDF is called when shared and when saved, and what the share sheet says with it.
struct PdfNames
{
    QString shareFile;
    QString saveName;
    QString message;
};

PdfNames reportNames(const Project &project)
{
    return {PdfExport::shareFileName(project.name), PdfExport::proposedSaveName(project),
            u"Exportación PDF: "_s + project.name};
}

QCoro::Task<> sharePdf(QPointer<QWidget> parent, ViewPresent viewPresent, AppContext context, PdfNames names,
                       PdfExport::ReportLayout layout, std::shared_ptr<std::optional<QByteArray>> cache,
                       QPointer<ExportDialog> dialog)
{
    const QString failurePrefix = u"Error al compartir: "_s;
    const std::optional<QByteArray> bytes =
        co_await pdfForEntry(parent, viewPresent, context, layout, cache, failurePrefix, dialog);
    if (!bytes) {
        co_return;
    }
    const QByteArray data = *bytes;
    co_await shareFile(parent, viewPresent, context, names.shareFile, data, names.message, dialog);
}

QCoro::Task<> savePdf(QPointer<QWidget> parent, ViewPresent viewPresent, AppContext context, PdfNames names,
                      PdfExport::ReportLayout layout, std::shared_ptr<std::optional<QByteArray>> cache,
                      QPointer<ExportDialog> dialog)
{
    const QString failurePrefix = u"Error al guardar: "_s;
    const std::optional<QByteArray> bytes =
        co_await pdfForEntry(parent, viewPresent, context, layout, cache, failurePrefix, dialog);
    if (!bytes) {
        co_return;
    }
    const SaveWording wording {u"Guardar PDF"_s, u"Archivos PDF (*.pdf)"_s, u"PDF guardado exitosamente"_s, false};
    const QByteArray data = *bytes;
    co_await saveBytes(parent, viewPresent, context, wording, names.saveName, data, dialog);
}

QCoro::Task<> printPdf(QPointer<QWidget> parent, ViewPresent viewPresent, AppContext context,
                       PdfExport::ReportLayout layout, QPointer<ExportDialog> dialog)
{
    try {
        const QString jobName = u"Document"_s;
        const std::shared_ptr<QPrinter> printer = co_await context.platform->choosePrinter(parent, jobName);
        if (printer && stillOpen(dialog)) {
            const qint64 pages = layout.pages.size();
            const QString title = u"Imprimir"_s;
            const std::function<QString(qint64)> describe = [pages](qint64 done) {
                return pagesDone(done, pages, u"Imprimiendo"_s);
            };
            const std::function<bool(const BackgroundJob::Progress &)> work =
                [printer, layout](const BackgroundJob::Progress &progress) {
                    PdfExport::paintReport(*printer, layout, progress);
                    return true;
                };
            const std::optional<bool> printed = co_await BackgroundJob::run<bool>(parent, title, describe, pages, work);
            if (!printed) {
                // Cancelled while printing: the pages sent so far are the printer's; the dialog stays.
                co_return;
            }
        }
        if (stillOpen(dialog)) {
            dialog->dismiss();
        }
    } catch (...) {
        showFailure(viewPresent, context, u"Error al imprimir: "_s);
    }
}

// The export dialog's entries for a PDF.
QList<ExportDialog::Entry> pdfEntries()
{
    return {{u"Compartir"_s, u"share"_s, u"shareEntry"_s},
            {u"Guardar"_s, u"folder"_s, u"saveEntry"_s},
            {u"Imprimir"_s, u"print"_s, u"printEntry"_s}};
}

// What each of those entries does with the laid-out pages. The PDF's bytes are made at the first entry that needs
// them and kept for the others.
std::function<QCoro::Task<>(int, PdfExport::ReportLayout, QPointer<ExportDialog>)>
pdfActions(QPointer<QWidget> parent, ViewPresent viewPresent, AppContext context, PdfNames names)
{
    auto cache = std::make_shared<std::optional<QByteArray>>();
    return [=](int choice, PdfExport::ReportLayout layout, QPointer<ExportDialog> dialog) {
        switch (choice) {
        case 0:
            return sharePdf(parent, viewPresent, context, names, layout, cache, dialog);
        case 1:
            return savePdf(parent, viewPresent, context, names, layout, cache, dialog);
        default:
            return printPdf(parent, viewPresent, context, layout, dialog);
        }
    };
}

QCoro::Task<> saveXlsx(QPointer<QWidget> parent, ViewPresent viewPresent, AppContext context, Project project,
                       QByteArray bytes, QPointer<ExportDialog> dialog)
{
    const SaveWording wording {u"Guardar Excel"_s, u"Libros de Excel (*.xlsx)"_s, u"Excel guardado exitosamente"_s};
    const QString name = XlsxExport::proposedSaveName(project);
    co_await saveBytes(parent, viewPresent, context, wording, name, bytes, dialog);
}

// What an export makes from the project's surveys, on a worker.
template <typename T>
using Writer = std::function<T(const QList<Survey> &, const BackgroundJob::Progress &)>;

// One kind of export: what it writes from the project's surveys, on a worker, and what its dialog then offers.
template <typename T>
struct ExportKind
{
    QString title; // of the progress dialog and of the export dialog
    QString preparing; // what the progress dialog says is under way
    QList<ExportDialog::Entry> entries;
    Writer<T> write;
    // The action of the dialog's entry of that index, on what was written.
    std::function<QCoro::Task<>(int, T, QPointer<ExportDialog>)> act;
};

// Reads the project's surveys and writes them, both on a worker through a connection of its own, under one
// progress dialog: the window goes on meanwhile. Nothing when cancelled or when the window went away.
template <typename T>
QCoro::Task<std::optional<T>> readAndWrite(QPointer<QWidget> parent, QString projectId, QString title,
                                           QString preparing, Writer<T> write)
{
    // The window's connection makes sure the file and its tables are there before a worker opens it.
    DatabaseHelper::instance().database();
    const QString path = DatabaseHelper::instance().databasePath();
    // The progress dialog counts surveys, so their number is known before it shows.
    auto count = [path, projectId] {
        const std::unique_ptr<SQLite::Database> connection = DatabaseHelper::openReadConnection(path);
        return DatabaseHelper::countSurveys(*connection, projectId);
    };
    // A named task: a lambda built inside the awaited expression has its captures freed twice by GCC 12.
    QCoro::Task<qint64> counting = Worker::run(std::move(count));
    const qint64 total = co_await counting;
    if (!parent) {
        co_return std::nullopt;
    }
    const std::function<QString(qint64)> describe = [total, preparing](qint64 done) {
        return surveysDone(done, total, preparing);
    };
    const std::function<T(const BackgroundJob::Progress &)> work = [path, projectId,
                                                                     write](const BackgroundJob::Progress &progress) {
        std::optional<QList<Survey>> surveys;
        {
            const std::unique_ptr<SQLite::Database> connection = DatabaseHelper::openReadConnection(path);
            surveys = DatabaseHelper::readProjectSurveys(*connection, projectId, [&progress] { return progress(0); });
        }
        if (!surveys) {
            throw ReportCancelled();
        }
        return write(*surveys, progress);
    };
    QCoro::Task<std::optional<T>> running = BackgroundJob::run<T>(parent.data(), title, describe, total, work);
    std::optional<T> written = co_await running;
    co_return written;
}

// The shape of every export: the surveys read and written off the window's thread, then the export dialog, whose
// entries act on what was written until it is closed.
template <typename T>
QCoro::Task<> exportSurveys(QPointer<QWidget> parent, ViewPresent viewPresent, AppContext context, Project project,
                            ExportKind<T> kind)
{
    QPointer<ExportDialog> dialog;
    std::optional<T> written;
    try {
        QCoro::Task<std::optional<T>> running =
            readAndWrite<T>(parent, project.id, kind.title, kind.preparing, kind.write);
        written = co_await running;
        if (!written || !viewPresent() || !parent) {
            co_return;
        }
        dialog = new ExportDialog(parent, kind.title, kind.entries);
    } catch (...) {
        showFailure(viewPresent, context, u"Error al preparar exportación: "_s);
        co_return;
    }
    const std::function<QCoro::Task<>(int)> act = [act = kind.act, result = std::move(*written), dialog](int choice) {
        return act(choice, result, dialog);
    };
    co_await runDialog(dialog, act);
}

// The project's group data and its breakdowns by the given fields (every field a breakdown can be made by, when
// all is true), read on the worker that writes the report.
struct ReportGroups
{
    GroupBreakdown::ProjectGroups groups;
    QList<Breakdown> breakdowns;
};

ReportGroups readReportGroups(const QString &projectId, const QStringList &fields, bool all,
                              const SurveyFilter &filter = {})
{
    const std::unique_ptr<SQLite::Database> connection =
        DatabaseHelper::openReadConnection(DatabaseHelper::instance().databasePath());
    ReportGroups read;
    std::optional<GroupBreakdown::ProjectGroups> groups = GroupBreakdown::read(*connection, projectId);
    if (!groups) {
        return read;
    }
    read.groups = std::move(*groups);
    for (const QString &field : read.groups.breakdownFields()) {
        if (all || fields.contains(field)) {
            read.breakdowns << GroupBreakdown::compute(field, read.groups.rows, filter);
        }
    }
    return read;
}

// The surveys that pass the filter, group conditions judged on the group data the writer read.
QList<Survey> filtered(const QList<Survey> &surveys, const std::vector<GroupStore::GroupRow> &groupRows,
                       const SurveyFilter &filter)
{
    if (!filter.isActive()) {
        return surveys;
    }
    std::unordered_set<std::string> groupMatches;
    if (!filter.groups.isEmpty()) {
        groupMatches = GroupBreakdown::matchingIds(filter, groupRows);
    }
    QList<Survey> kept;
    for (const Survey &s : surveys) {
        if (filter.passes(localTimeKey(s.createdAt), s.isi)
            && (filter.groups.isEmpty() || groupMatches.count(s.id.toStdString()) > 0)) {
            kept << s;
        }
    }
    return kept;
}

// What the report's options dialog answered: the group fields to break the results down by, and whether to add the
// appendix of open answers.
struct ReportChoice
{
    QStringList fields;
    bool appendix = false;
};

// The report's options, before it is written: a check per group field (when there are any) and, when offered, the
// appendix's; nothing when cancelled.
QCoro::Task<std::optional<ReportChoice>> chooseReportOptions(QWidget *parent, QString title, QStringList fields,
                                                             bool offerAppendix)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"reportFieldsDialog"_s);
    DialogBarrier::install(dialog);
    dialog->setMinimumWidth(340);
    QVBoxLayout *column = Widgets::dialogColumn(dialog, title, QMargins(20, 18, 20, 14), 10);
    QList<QCheckBox *> checks;
    if (!fields.isEmpty()) {
        auto *intro = new QLabel(u"Desglose por grupos en el informe:"_s, dialog);
        intro->setFont(Theme::font(14, QFont::DemiBold));
        column->addWidget(intro);
    }
    for (int i = 0; i < fields.size(); ++i) {
        auto *check = new QCheckBox(fields[i], dialog);
        check->setObjectName(u"reportField%1Check"_s.arg(i));
        check->setProperty("field", fields[i]);
        column->addWidget(check);
        checks << check;
    }
    if (offerAppendix) {
        auto *appendix = new QCheckBox(u"Incluir un anexo con todas las respuestas abiertas"_s, dialog);
        appendix->setObjectName(u"appendixCheck"_s);
        column->addWidget(appendix);
        checks << appendix;
    }
    auto *cancel = Widgets::dialogButton(u"Cancelar"_s, u"cancelButton"_s, u"text"_s, dialog);
    auto *next = Widgets::dialogButton(u"Continuar"_s, u"continueButton"_s, u"text"_s, dialog);
    next->setDefault(true);
    column->addLayout(Widgets::buttonRow({cancel, next}));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(next, &QPushButton::clicked, dialog, &QDialog::accept);
    if (!checks.isEmpty()) {
        checks.first()->setFocus();
    }
    // Read from the dialog itself: a lambda with captures built inside the awaited expression has them freed
    // twice by GCC 12.
    QCoro::Task<std::optional<ReportChoice>> answering = acceptedValue(dialog, [](QDialog *accepted) {
        ReportChoice chosen;
        for (const QCheckBox *check : accepted->findChildren<QCheckBox *>()) {
            if (!check->isChecked()) {
                continue;
            }
            if (check->objectName() == u"appendixCheck"_s) {
                chosen.appendix = true;
            } else {
                chosen.fields << check->property("field").toString();
            }
        }
        return chosen;
    });
    std::optional<ReportChoice> chosen = co_await answering;
    co_return chosen;
}

// The group fields a report can be broken down by (free-text fields are not offered: what each field holds is read
// first, on a worker); nothing once reading failed, which is said.
QCoro::Task<std::optional<QStringList>> offeredFields(ViewPresent viewPresent, AppContext context, QString projectId)
{
    if (context.surveys->getGroupFields(projectId).isEmpty()) {
        co_return QStringList();
    }
    std::optional<GroupBreakdown::ProjectGroups> groups;
    try {
        QCoro::Task<std::optional<GroupBreakdown::ProjectGroups>> reading =
            GroupBreakdown::readInBackground(projectId, {});
        groups = co_await reading;
    } catch (...) {
        showFailure(viewPresent, context, u"Error al preparar exportación: "_s);
        co_return std::nullopt;
    }
    QStringList offered = groups ? groups->breakdownFields() : QStringList();
    co_return offered;
}

} // namespace

namespace ReportExport {

QCoro::Task<> exportToCSV(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project)
{
    QPointer<QWidget> parent = dialogParent;
    ExportKind<QString> kind;
    kind.title = u"Exportar CSV"_s;
    kind.preparing = u"Preparando el CSV"_s;
    kind.entries = {{u"Compartir"_s, u"share"_s, u"shareEntry"_s}, {u"Guardar"_s, u"folder"_s, u"saveEntry"_s}};
    kind.write = [](const QList<Survey> &surveys, const BackgroundJob::Progress &progress) {
        return CsvExport::buildCsvText(surveys, progress);
    };
    kind.act = [=](int choice, QString text, QPointer<ExportDialog> dialog) {
        return choice == 0 ? shareCsv(parent, viewPresent, context, project, text, dialog)
                           : saveCsv(parent, viewPresent, context, project, text, dialog);
    };
    co_await exportSurveys(parent, viewPresent, context, project, kind);
}

QCoro::Task<> exportToPDF(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project,
                          SurveyFilter filter)
{
    QPointer<QWidget> parent = dialogParent;
    // With group data, the user chooses the fields the report breaks its results down by.
    QStringList chosenFields;
    QCoro::Task<std::optional<QStringList>> offering = offeredFields(viewPresent, context, project.id);
    const std::optional<QStringList> offered = co_await offering;
    if (!offered || !parent || !viewPresent()) {
        co_return;
    }
    if (!offered->isEmpty()) {
        QCoro::Task<std::optional<ReportChoice>> choosing =
            chooseReportOptions(dialogParent, u"Exportar PDF"_s, *offered, false);
        const std::optional<ReportChoice> chosen = co_await choosing;
        if (!chosen || !parent || !viewPresent()) {
            co_return;
        }
        chosenFields = chosen->fields;
    }
    ExportKind<PdfExport::ReportLayout> kind;
    kind.title = u"Exportar PDF"_s;
    kind.preparing = u"Preparando el informe"_s;
    kind.entries = pdfEntries();
    // The group index comes from the same list as the rest of the report, so the two always agree.
    kind.write = [project, chosenFields, filter](const QList<Survey> &all, const BackgroundJob::Progress &progress) {
        const QImage logo(u":/images/logo_icon.png"_s);
        if (logo.isNull()) {
            throw Failure(u"No se pudo leer el logo de la aplicación"_s);
        }
        // One read of the group data serves the breakdowns and the filter's group conditions.
        ReportGroups read;
        if (!chosenFields.isEmpty() || !filter.groups.isEmpty()) {
            read = readReportGroups(project.id, chosenFields, false, filter);
        }
        const QList<Survey> surveys = filtered(all, read.groups.rows, filter);
        OpenAnswers::ProjectResults open = OpenAnswerReport::read(project, surveys, read.groups.rows, read.breakdowns);
        ProjectResults results = ProjectResults::compute(project, surveys, std::move(read.breakdowns),
                                                         filter.isActive() ? filter.summary() : QString());
        results.openAnswers = std::move(open);
        return PdfExport::layoutReport(results, surveys, logo, progress, &results.openAnswers);
    };
    kind.act = pdfActions(parent, viewPresent, context, reportNames(project));
    co_await exportSurveys(parent, viewPresent, context, project, kind);
}

QCoro::Task<> exportToXLSX(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project,
                           SurveyFilter filter)
{
    QPointer<QWidget> parent = dialogParent;
    ExportKind<QByteArray> kind;
    kind.title = u"Exportar Excel"_s;
    kind.preparing = u"Preparando el libro de Excel"_s;
    kind.entries = {{u"Compartir"_s, u"share"_s, u"shareEntry"_s}, {u"Guardar"_s, u"folder"_s, u"saveEntry"_s}};
    // The workbook is written once; both entries hand out the same bytes.
    const bool withGroups = !context.surveys->getGroupFields(project.id).isEmpty();
    kind.write = [project, withGroups, filter](const QList<Survey> &all, const BackgroundJob::Progress &progress) {
        XlsxExport::WorkbookGroups groups;
        groups.filterSummary = filter.isActive() ? filter.summary() : QString();
        // One read of the group data serves the filter, the group columns and the breakdowns.
        ReportGroups read;
        if (withGroups || !filter.groups.isEmpty()) {
            read = readReportGroups(project.id, {}, true, filter);
        }
        const QList<Survey> surveys = filtered(all, read.groups.rows, filter);
        // Before the group columns are taken out of the rows: the tables by group read them.
        groups.openAnswers = OpenAnswerReport::read(project, surveys, read.groups.rows, read.breakdowns);
        if (withGroups) {
            read.groups.takeColumns(groups.fields, groups.encodedById);
            groups.breakdowns = std::move(read.breakdowns);
        }
        return XlsxExport::workbookBytes(project, surveys, progress, groups);
    };
    kind.act = [=](int choice, QByteArray bytes, QPointer<ExportDialog> dialog) {
        if (choice == 0) {
            const QString fileName = XlsxExport::shareFileName(project.name);
            const QString message = u"Exportación Excel: "_s + project.name;
            return shareFile(parent, viewPresent, context, fileName, bytes, message, dialog);
        }
        return saveXlsx(parent, viewPresent, context, project, bytes, dialog);
    };
    co_await exportSurveys(parent, viewPresent, context, project, kind);
}

QCoro::Task<> exportToSAV(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project,
                          SurveyFilter filter)
{
    QPointer<QWidget> parent = dialogParent;
    ExportKind<QByteArray> kind;
    kind.title = u"Exportar a SPSS"_s;
    kind.preparing = u"Preparando el archivo de SPSS"_s;
    kind.entries = {{u"Compartir"_s, u"share"_s, u"shareEntry"_s}, {u"Guardar"_s, u"folder"_s, u"saveEntry"_s}};
    const bool withGroups = !context.surveys->getGroupFields(project.id).isEmpty();
    kind.write = [project, withGroups, filter](const QList<Survey> &all, const BackgroundJob::Progress &progress) {
        // One read of the group data serves the filter and the group variables.
        ReportGroups read;
        if (withGroups || !filter.groups.isEmpty()) {
            read = readReportGroups(project.id, {}, false, filter);
        }
        const QList<Survey> surveys = filtered(all, read.groups.rows, filter);
        SavExport::SavGroups groups;
        groups.filterSummary = filter.isActive() ? filter.summary() : QString();
        groups.codings = OpenAnswerReport::readCodings(project.id);
        if (withGroups) {
            read.groups.takeColumns(groups.fields, groups.encodedById);
        }
        return SavExport::savBytes(project, surveys, progress, groups);
    };
    kind.act = [=](int choice, QByteArray bytes, QPointer<ExportDialog> dialog) -> QCoro::Task<> {
        if (choice == 0) {
            const QString fileName = SavExport::shareFileName(project.name);
            const QString message = u"Exportación SPSS: "_s + project.name;
            return shareFile(parent, viewPresent, context, fileName, bytes, message, dialog);
        }
        const SaveWording wording {u"Guardar archivo de SPSS"_s, u"Archivos de datos de SPSS (*.sav)"_s,
                                   u"Archivo de SPSS guardado exitosamente"_s};
        return saveBytes(parent, viewPresent, context, wording, SavExport::proposedSaveName(project), bytes, dialog);
    };
    co_await exportSurveys(parent, viewPresent, context, project, kind);
}

QCoro::Task<> exportToWord(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project,
                           SurveyFilter filter)
{
    QPointer<QWidget> parent = dialogParent;
    QCoro::Task<std::optional<QStringList>> offering = offeredFields(viewPresent, context, project.id);
    const std::optional<QStringList> offered = co_await offering;
    if (!offered || !parent || !viewPresent()) {
        co_return;
    }
    QCoro::Task<std::optional<ReportChoice>> choosing =
        chooseReportOptions(dialogParent, u"Exportar a Word"_s, *offered, true);
    const std::optional<ReportChoice> chosen = co_await choosing;
    if (!chosen || !parent || !viewPresent()) {
        co_return;
    }
    ExportKind<QByteArray> kind;
    kind.title = u"Exportar a Word"_s;
    kind.preparing = u"Preparando el documento de Word"_s;
    kind.entries = {{u"Compartir"_s, u"share"_s, u"shareEntry"_s}, {u"Guardar"_s, u"folder"_s, u"saveEntry"_s}};
    kind.write = [project, choice = *chosen, filter](const QList<Survey> &all,
                                                     const BackgroundJob::Progress &progress) {
        // One read of the group data serves the breakdowns and the filter's group conditions.
        ReportGroups read;
        if (!choice.fields.isEmpty() || !filter.groups.isEmpty()) {
            read = readReportGroups(project.id, choice.fields, false, filter);
        }
        const QList<Survey> surveys = filtered(all, read.groups.rows, filter);
        OpenAnswers::ProjectResults open = OpenAnswerReport::read(project, surveys, read.groups.rows, read.breakdowns);
        ProjectResults results = ProjectResults::compute(project, surveys, std::move(read.breakdowns),
                                                         filter.isActive() ? filter.summary() : QString());
        results.openAnswers = std::move(open);
        return WordReport::projectDocx(results, choice.appendix ? surveys : QList<Survey>(), progress);
    };
    kind.act = [=](int choice, QByteArray bytes, QPointer<ExportDialog> dialog) -> QCoro::Task<> {
        if (choice == 0) {
            const QString fileName = WordReport::shareFileName(project.name);
            const QString message = u"Exportación Word: "_s + project.name;
            return shareFile(parent, viewPresent, context, fileName, bytes, message, dialog);
        }
        const SaveWording wording {u"Guardar documento de Word"_s, u"Documentos de Word (*.docx)"_s,
                                   u"Documento de Word guardado exitosamente"_s};
        return saveBytes(parent, viewPresent, context, wording, WordReport::proposedSaveName(project), bytes, dialog);
    };
    co_await exportSurveys(parent, viewPresent, context, project, kind);
}

QCoro::Task<> printQuestionnaire(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project)
{
    QPointer<QWidget> parent = dialogParent;
    QPointer<ExportDialog> dialog;
    std::optional<PdfExport::ReportLayout> laidOut;
    try {
        // The group fields with the values seen so far, read on a worker.
        DatabaseHelper::instance().database();
        QCoro::Task<std::optional<GroupBreakdown::ProjectGroups>> reading =
            GroupBreakdown::readInBackground(project.id, [] { return false; });
        const std::optional<GroupBreakdown::ProjectGroups> groups = co_await reading;
        if (!parent || !viewPresent()) {
            co_return;
        }
        Questionnaire::Options defaults;
        {
            SQLite::Database &db = DatabaseHelper::instance().database();
            defaults.instructions = QuestionnaireStore::readInstructions(db, project.id)
                                        .value_or(Questionnaire::defaultInstructions());
            defaults.firstNumber = QuestionnaireStore::nextNumber(db, project.id);
        }
        QCoro::Task<std::optional<Questionnaire::Options>> asking = askQuestionnaireOptions(parent, defaults);
        const std::optional<Questionnaire::Options> options = co_await asking;
        if (!options || !parent || !viewPresent()) {
            co_return;
        }
        // The paragraph and the numbers printed are kept with the project; the questionnaire prints even when the
        // file cannot take them, and says so.
        try {
            const DatabaseHelper::UserSave userSave;
            DatabaseHelper::instance().runTransaction([&](SQLite::Database &db) {
                QuestionnaireStore::writeInstructions(db, project.id, options->instructions);
                if (options->numbered) {
                    QuestionnaireStore::recordPrinted(db, project.id, options->firstNumber,
                                                      options->firstNumber + options->copies - 1);
                }
            });
        } catch (...) {
            showFailure(viewPresent, context, u"No se guardaron las instrucciones ni los números impresos: "_s);
        }
        QList<Questionnaire::GroupField> fields;
        if (groups) {
            for (const GroupFieldInfo &field : groups->fields) {
                fields << Questionnaire::GroupField {field.name, field.freeText ? QStringList {} : field.values,
                                                     field.freeText};
            }
        }
        auto work = [project, fields, chosen = *options] { return Questionnaire::layout(project, fields, chosen); };
        QCoro::Task<PdfExport::ReportLayout> laying = Worker::run(std::move(work));
        laidOut = co_await laying;
        if (!parent || !viewPresent()) {
            co_return;
        }
        dialog = new ExportDialog(parent, u"Imprimir Cuestionario"_s, pdfEntries());
    } catch (...) {
        showFailure(viewPresent, context, u"Error al preparar el cuestionario: "_s);
        co_return;
    }
    const QString fileName = Questionnaire::proposedSaveName(project);
    const PdfNames names {fileName, fileName, u"Cuestionario: "_s + project.name};
    const auto actions = pdfActions(parent, viewPresent, context, names);
    const std::function<QCoro::Task<>(int)> act = [actions, layout = std::move(*laidOut), dialog](int choice) {
        return actions(choice, layout, dialog);
    };
    co_await runDialog(dialog, act);
}

} // namespace ReportExport
