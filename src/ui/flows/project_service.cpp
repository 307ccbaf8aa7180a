#include "ui/flows/project_service.h"

#include "build_settings.h"
#include "core/failure.h"
#include "platform/platform_services.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "services/google_sheets_service.h"
#include "services/import_progress.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/wrapping_label.h"

#include <QCoroSignal>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

void openExampleLink(const AppContext &context, const QString &address)
{
    try {
        const QUrl url(address);
        if (!context.platform->canLaunchUrl(url) || !context.platform->launchUrl(url)) {
            context.messages->showMessage(u"No se pudo abrir la URL"_s);
        }
    } catch (const std::exception &error) {
        context.messages->showMessage(u"Error: "_s + describeFailure(error));
    }
}

// A small window that follows a running import, shown only when the import outlasts a moment (most
// finish before it would appear). The window stays usable meanwhile. Closed and deleted when destroyed.
class ImportIndicator
{
public:
    explicit ImportIndicator(const AppContext &context)
        : m_dialog(new QProgressDialog(context.messages->window()))
    {
        m_dialog->setObjectName(u"importProgress"_s);
        m_dialog->setWindowTitle(u"Importando respuestas"_s);
        m_dialog->setLabelText(u"Descargando respuestas…"_s);
        m_dialog->setCancelButton(nullptr);
        m_dialog->setRange(0, 0);
        m_dialog->setWindowModality(Qt::NonModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumDuration(std::numeric_limits<int>::max()); // shown by the timer below only
        m_dialog->reset();
        QObject::connect(&progress, &ImportProgress::changed, m_dialog, &QProgressDialog::setLabelText);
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

// The import started by the dialog's save; nobody waits for it, so it reports its own outcome.
QCoro::Task<> importAfterSave(ViewPresent viewPresent, AppContext context, QString url, QString projectId)
{
    try {
        {
            ImportIndicator indicator(context);
            co_await GoogleSheetsService::importSurveysFromCSV(url, projectId, &indicator.progress);
        }
        if (!viewPresent()) {
            co_return;
        }
        // Each screen shown reads what it shows on these notifications; nothing reads the whole table.
        context.projects->notifyListeners();
        context.surveys->notifyListeners();
        if (viewPresent()) {
            context.messages->showMessage(u"Datos importados correctamente"_s);
        }
    } catch (...) {
        if (viewPresent()) {
            context.messages->showMessage(u"Error: "_s + describeCurrentFailure());
        }
    }
}

QPushButton *dialogButton(const QString &text, const QString &name, const QString &role, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("role", role);
    button->setAutoDefault(false);
    return button;
}

} // namespace

namespace ProjectService {

QCoro::Task<std::optional<Project>> showAddCsvUrlDialog(QWidget *dialogParent, ViewPresent viewPresent,
                                                        AppContext context, Project project, LinkFields fields)
{
    if (!fields->contains(project.id)) {
        fields->insert(project.id, LinkFieldState {project.csvUrl, int(project.csvUrl.size())});
    }
    const LinkFieldState state = fields->value(project.id);

    QPointer<QDialog> dialog = new QDialog(dialogParent);
    dialog->setObjectName(u"csvUrlDialog"_s);
    // A click outside it counts as "Cancelar".
    DialogBarrier::install(dialog);
    dialog->setWindowTitle(u"Ingresar URL CSV para "_s + project.name);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    // Wrapped anywhere: a long name without spaces is shown whole.
    auto *title = new WrappingLabel(u"Ingresar URL CSV para "_s + project.name, dialog);
    title->setObjectName(u"dialogTitle"_s);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    column->addWidget(title);
    auto *label = new QLabel(u"URL CSV de Google Sheets"_s, dialog);
    label->setProperty("role", u"fieldLabel"_s);
    column->addWidget(label);
    auto *field = new QLineEdit(dialog);
    field->setObjectName(u"csvUrlField"_s);
    field->setProperty("role", u"field"_s);
    field->setPlaceholderText(QString::fromUtf16(BuildSettings::kCsvUrlHint));
    field->setAccessibleName(label->text());
    label->setBuddy(field);
    field->setText(state.text);
    if (state.selectionStart >= 0 && state.selectionLength > 0) {
        field->setSelection(state.selectionStart, state.selectionLength);
    } else {
        field->setCursorPosition(state.cursor);
    }
    column->addWidget(field);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    auto *openForm = dialogButton(u"Abrir Formulario de Ejemplo"_s, u"openFormButton"_s, u"text"_s, dialog);
    auto *openSheet = dialogButton(u"Abrir Hoja de Ejemplo"_s, u"openSheetButton"_s, u"text"_s, dialog);
    auto *copyExample = dialogButton(u"Copiar URL de Ejemplo"_s, u"copyExampleButton"_s, u"text"_s, dialog);
    auto *cancel = dialogButton(u"Cancelar"_s, u"cancelButton"_s, u"text"_s, dialog);
    auto *save = dialogButton(u"Guardar y Actualizar"_s, u"saveButton"_s, u"raised"_s, dialog);
    // Enter in the link field saves.
    save->setDefault(true);
    auto *examples = new QBoxLayout(QBoxLayout::LeftToRight);
    examples->addWidget(openForm);
    examples->addWidget(openSheet);
    examples->addWidget(copyExample);
    examples->addStretch(1);
    column->addLayout(examples);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);

    // Whatever is typed stays with the screen, saved or not, for the next time the dialog opens.
    const auto remember = [fields, field, id = project.id] {
        (*fields)[id] = LinkFieldState {field->text(), field->cursorPosition(), field->selectionStart(),
                                        int(field->selectedText().size())};
    };
    QObject::connect(field, &QLineEdit::textChanged, dialog, remember);
    QObject::connect(field, &QLineEdit::cursorPositionChanged, dialog, remember);
    QObject::connect(field, &QLineEdit::selectionChanged, dialog, remember);

    QObject::connect(openForm, &QPushButton::clicked, dialog,
                     [context] { openExampleLink(context, QString::fromUtf16(BuildSettings::kExampleFormUrl)); });
    QObject::connect(openSheet, &QPushButton::clicked, dialog,
                     [context] { openExampleLink(context, QString::fromUtf16(BuildSettings::kExampleSheetUrl)); });
    QObject::connect(copyExample, &QPushButton::clicked, dialog, [context, field] {
        field->setText(QString::fromUtf16(BuildSettings::kExampleCsvUrl));
        context.messages->showMessage(u"URL de ejemplo copiada"_s);
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto saved = std::make_shared<std::optional<Project>>();
    QObject::connect(save, &QPushButton::clicked, dialog, [context, field, project, saved, dialog] {
        const QString link = field->text().trimmed();
        if (link.isEmpty()) {
            context.messages->showMessage(u"Debe ingresar una URL"_s);
            return;
        }
        const Project updated = project.copyWith(link);
        try {
            context.projects->updateProject(updated);
        } catch (const std::exception &) {
            // The link could not be stored: the dialog stays open for another try.
            return;
        }
        *saved = updated;
        dialog->accept();
    });

    field->setFocus();
    // In a narrow window the example buttons stand one above the other.
    dialog->ensurePolished();
    const int examplesWidth = examples->sizeHint().width() + column->contentsMargins().left()
        + column->contentsMargins().right();
    DialogBarrier::fitToWindow(dialog, 720, [examples, examplesWidth](int room) {
        examples->setDirection(room >= examplesWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    });
    dialog->show();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog) {
        dialog->deleteLater();
    }

    if (*saved) {
        importAfterSave(viewPresent, context, (*saved)->csvUrl, project.id);
    }
    co_return *saved;
}

QCoro::Task<> updateFromCsv(QWidget *dialogParent, ViewPresent viewPresent, AppContext context, Project project,
                            LinkFields fields)
{
    const QString link = project.csvUrl.trimmed();
    if (!link.isEmpty()) {
        try {
            ImportIndicator indicator(context);
            co_await GoogleSheetsService::importSurveysFromCSV(link, project.id, &indicator.progress);
        } catch (...) {
            if (viewPresent()) {
                context.messages->showMessage(u"Error: "_s + describeCurrentFailure());
            }
            co_return;
        }
        if (!viewPresent()) {
            co_return;
        }
        try {
            context.projects->notifyListeners();
            context.surveys->notifyListeners();
        } catch (...) {
            if (viewPresent()) {
                context.messages->showMessage(u"Error: "_s + describeCurrentFailure());
            }
            co_return;
        }
        if (viewPresent()) {
            context.messages->showMessage(u"Datos actualizados desde CSV"_s);
        }
        co_return;
    }

    const std::optional<Project> saved =
        co_await showAddCsvUrlDialog(dialogParent, viewPresent, context, project, fields);
    if (saved && !saved->csvUrl.trimmed().isEmpty() && viewPresent()) {
        co_await updateFromCsv(dialogParent, viewPresent, context, *saved, fields);
    }
}

} // namespace ProjectService

