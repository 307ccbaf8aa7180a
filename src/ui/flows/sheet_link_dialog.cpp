/*
 * Builds a form around one link field and turns its buttons into signals or a dialog result, so
 * the work itself is left to whoever listens. The field starts from the LinkFieldState passed in,
 * and fieldState() gives back the same four values, which lets a later dialog continue where this
 * one ended. Saving passes through save(), which checks link() before it emits saveRequested() and
 * never closes the dialog itself.
 */
#include "ui/flows/sheet_link_dialog.h"

#include "build_settings.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/widgets.h"
#include "ui/widgets/wrapping_label.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

SheetLinkDialog::SheetLinkDialog(QWidget *parent, const QString &projectName, const LinkFieldState &field)
    : QDialog(parent)
{
    setObjectName(u"csvUrlDialog"_s);
    // A click outside it counts as "Cancelar".
    DialogBarrier::install(this);
    // Set before the heading is created, because the heading takes its text from windowTitle();
    // set later, it would leave the heading without this text.
    setWindowTitle(u"Ingresar URL CSV para "_s + projectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    // Wrapped anywhere: a long name without spaces is shown whole.
    auto *title = new WrappingLabel(windowTitle(), this);
    title->setObjectName(u"dialogTitle"_s);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    column->addWidget(title);
    auto *label = new QLabel(u"URL CSV de Google Sheets"_s, this);
    label->setProperty("role", u"fieldLabel"_s);
    column->addWidget(label);
    m_field = new QLineEdit(this);
    m_field->setObjectName(u"csvUrlField"_s);
    m_field->setProperty("role", u"field"_s);
    m_field->setPlaceholderText(QString::fromUtf16(BuildSettings::kCsvUrlHint));
    m_field->setAccessibleName(label->text());
    label->setBuddy(m_field);
    m_field->setText(field.text);
    // Restored after setText(), which moves the cursor and drops any selection. Start 3 with
    // length 4 selects characters 3 to 6 and leaves the cursor at 7, so field.cursor matters only
    // without a selection. The default start of -1 takes the other branch.
    if (field.selectionStart >= 0 && field.selectionLength > 0) {
        m_field->setSelection(field.selectionStart, field.selectionLength);
    } else {
        m_field->setCursorPosition(field.cursor);
    }
    column->addWidget(m_field);

    auto *openForm = Widgets::dialogButton(u"Abrir Formulario de Ejemplo"_s, u"openFormButton"_s, u"text"_s, this);
    auto *openSheet = Widgets::dialogButton(u"Abrir Hoja de Ejemplo"_s, u"openSheetButton"_s, u"text"_s, this);
    auto *copyExample = Widgets::dialogButton(u"Copiar URL de Ejemplo"_s, u"copyExampleButton"_s, u"text"_s, this);
    auto *cancel = Widgets::dialogButton(u"Cancelar"_s, u"cancelButton"_s, u"text"_s, this);
    auto *save = Widgets::dialogButton(u"Guardar y Actualizar"_s, u"saveButton"_s, u"raised"_s, this);
    // Enter in the link field saves.
    save->setDefault(true);
    auto *examples = new QBoxLayout(QBoxLayout::LeftToRight);
    examples->addWidget(openForm);
    examples->addWidget(openSheet);
    examples->addWidget(copyExample);
    examples->addStretch(1);
    column->addLayout(examples);
    column->addLayout(Widgets::buttonRow({cancel, save}, 4));

    connect(openForm, &QPushButton::clicked, this,
            [this] { Q_EMIT openRequested(QUrl(QString::fromUtf16(BuildSettings::kExampleFormUrl))); });
    connect(openSheet, &QPushButton::clicked, this,
            [this] { Q_EMIT openRequested(QUrl(QString::fromUtf16(BuildSettings::kExampleSheetUrl))); });
    // The example goes straight into the field and replaces what was typed there, so it can be
    // saved at once.
    connect(copyExample, &QPushButton::clicked, this, [this] {
        m_field->setText(QString::fromUtf16(BuildSettings::kExampleCsvUrl));
        Q_EMIT notice(u"URL de ejemplo copiada"_s);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &SheetLinkDialog::save);

    m_field->setFocus();
    // In a narrow window the example buttons stand one above the other.
    ensurePolished();
    // Measured while the buttons still stand in a row: once stacked, the layout's hint would be
    // that of a single column. The margins add 24 + 24, so a row of 500 needs 548; a room of 547
    // stacks the buttons and 548 keeps them side by side.
    const int examplesWidth =
        examples->sizeHint().width() + column->contentsMargins().left() + column->contentsMargins().right();
    DialogBarrier::fitToWindow(this, 720, [examples, examplesWidth](int room) {
        examples->setDirection(room >= examplesWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    });
}

// A field holding only blanks gives an empty string, which is what save() tests for.
QString SheetLinkDialog::link() const
{
    return m_field->text().trimmed();
}

// Keeps the text untrimmed, unlike link(), because the cursor and selection positions count its
// leading blanks too. Without a selection the last two values are -1 and 0, the same as the
// struct's defaults.
LinkFieldState SheetLinkDialog::fieldState() const
{
    return LinkFieldState {m_field->text(), m_field->cursorPosition(), m_field->selectionStart(),
                           int(m_field->selectedText().size())};
}

void SheetLinkDialog::save()
{
    if (link().isEmpty()) {
        Q_EMIT notice(u"Debe ingresar una URL"_s);
        return;
    }
    Q_EMIT saveRequested();
}
