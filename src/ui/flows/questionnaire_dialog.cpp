/*
 * Builds the dialog that asks how a questionnaire is to be printed and turns its widgets into a
 * Questionnaire::Options. The coroutine fills each widget from the defaults it is given, then
 * awaits the answer, and readOptions collects the values from the accepted dialog. The two halves
 * share no variables: they meet through the object names set on the widgets and through the row
 * order of the combo boxes, so a change to either must be made on both sides.
 */
#include "ui/flows/questionnaire_dialog.h"

#include "ui/theme/theme.h"
#include "ui/widgets/awaited_dialog.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Row text for an order of the closed questions: {2, 1, 3} reads "2, 1, 3".
QString orderText(const std::array<int, 3> &order)
{
    return u"%1, %2, %3"_s.arg(order[0]).arg(order[1]).arg(order[2]);
}

// What the dialog holds, read from its own widgets (by name: nothing captured while it is awaited).
Questionnaire::Options readOptions(QDialog *dialog)
{
    Questionnaire::Options options;
    // The lookups are dereferenced unchecked, so each name and widget type must match what the
    // dialog creates. Trimming turns a paragraph of blanks only into an empty one.
    options.instructions = dialog->findChild<QPlainTextEdit *>(u"instructionsField"_s)->toPlainText().trimmed();
    options.numbered = dialog->findChild<QCheckBox *>(u"numberedCheck"_s)->isChecked();
    options.copies = dialog->findChild<QSpinBox *>(u"copiesField"_s)->value();
    // Read even when numbering is off: the disabled field still holds its number, so numbered must
    // be looked at first.
    options.firstNumber = dialog->findChild<QSpinBox *>(u"firstNumberField"_s)->value();
    const int order = dialog->findChild<QComboBox *>(u"orderCombo"_s)->currentIndex();
    // Rows were added in the order of closedOrders(), so the row is the index in that list; with
    // no row selected (-1) the natural order is used.
    options.closedOrder = Questionnaire::closedOrders().value(order, {1, 2, 3});
    options.paper = dialog->findChild<QComboBox *>(u"paperCombo"_s)->currentIndex() == 1 ? Questionnaire::Paper::Letter
                                                                                           : Questionnaire::Paper::A4;
    // Row 1 is the two-page choice; any other index means one page.
    options.pagesPerForm = dialog->findChild<QComboBox *>(u"pagesCombo"_s)->currentIndex() == 1 ? 2 : 1;
    return options;
}

} // namespace

QCoro::Task<std::optional<Questionnaire::Options>> askQuestionnaireOptions(QWidget *parent,
                                                                           Questionnaire::Options defaults)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"questionnaireDialog"_s);
    DialogBarrier::install(dialog);
    dialog->setMinimumWidth(460);
    QVBoxLayout *column = Widgets::dialogColumn(dialog, u"Imprimir Cuestionario"_s, QMargins(20, 18, 20, 14), 10);

    auto *instructionsLabel = new QLabel(u"Instrucciones para quien responde:"_s, dialog);
    instructionsLabel->setFont(Theme::font(14, QFont::DemiBold));
    column->addWidget(instructionsLabel);
    auto *instructions = new QPlainTextEdit(dialog);
    instructions->setObjectName(u"instructionsField"_s);
    instructions->setPlainText(defaults.instructions);
    // Tab moves on to the next field instead of typing a tab into the paragraph.
    instructions->setTabChangesFocus(true);
    instructions->setMinimumHeight(96);
    instructionsLabel->setBuddy(instructions);
    column->addWidget(instructions);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    auto *numbered = new QCheckBox(u"Numerar los formularios (Nº 0001…)"_s, dialog);
    numbered->setObjectName(u"numberedCheck"_s);
    numbered->setChecked(defaults.numbered);
    form->addRow(numbered);
    auto *copies = new QSpinBox(dialog);
    copies->setObjectName(u"copiesField"_s);
    copies->setRange(1, Questionnaire::kMaxCopies);
    // The range is set before the value, since a spin box cuts a value to its current range, 0 to
    // 99 at first: a first number of 120 set too early would become 99.
    copies->setValue(std::clamp(defaults.copies, 1, Questionnaire::kMaxCopies));
    form->addRow(u"Copias:"_s, copies);
    auto *first = new QSpinBox(dialog);
    first->setObjectName(u"firstNumberField"_s);
    first->setRange(1, Questionnaire::kMaxNumber);
    first->setValue(std::clamp(defaults.firstNumber, 1, Questionnaire::kMaxNumber));
    form->addRow(u"Primer número:"_s, first);
    QObject::connect(numbered, &QCheckBox::toggled, first, &QWidget::setEnabled);
    // toggled fires only on a change, so the starting state is set by hand.
    first->setEnabled(numbered->isChecked());
    auto *order = new QComboBox(dialog);
    order->setObjectName(u"orderCombo"_s);
    for (const std::array<int, 3> &entry : Questionnaire::closedOrders()) {
        order->addItem(entry == std::array<int, 3> {1, 2, 3} ? u"1, 2, 3 (en su orden)"_s : orderText(entry));
    }
    // An order missing from the list gives -1, raised to 0 so that the first row is selected.
    order->setCurrentIndex(int(std::max<qsizetype>(0, Questionnaire::closedOrders().indexOf(defaults.closedOrder))));
    order->setToolTip(u"La técnica oculta la relación entre las tres preguntas cerradas: pueden imprimirse en otro "
                      u"orden"_s);
    form->addRow(u"Orden de las preguntas cerradas:"_s, order);
    auto *paper = new QComboBox(dialog);
    paper->setObjectName(u"paperCombo"_s);
    paper->addItems({u"A4"_s, u"Carta"_s});
    paper->setCurrentIndex(defaults.paper == Questionnaire::Paper::Letter ? 1 : 0);
    form->addRow(u"Papel:"_s, paper);
    auto *pages = new QComboBox(dialog);
    pages->setObjectName(u"pagesCombo"_s);
    pages->addItems({u"Cada formulario en hoja nueva"_s, u"Dos páginas por formulario (a doble cara)"_s});
    pages->setCurrentIndex(defaults.pagesPerForm == 2 ? 1 : 0);
    form->addRow(u"Páginas:"_s, pages);
    column->addLayout(form);

    auto *cancel = Widgets::dialogButton(u"Cancelar"_s, u"cancelButton"_s, u"text"_s, dialog);
    auto *next = Widgets::dialogButton(u"Continuar"_s, u"continueButton"_s, u"text"_s, dialog);
    next->setDefault(true);
    column->addLayout(Widgets::buttonRow({cancel, next}));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(next, &QPushButton::clicked, dialog, &QDialog::accept);
    copies->setFocus();
    copies->selectAll();

    // readOptions is passed as a plain function, so there are no captures to outlive the wait.
    QCoro::Task<std::optional<Questionnaire::Options>> answering = acceptedValue(dialog, &readOptions);
    std::optional<Questionnaire::Options> chosen = co_await answering;
    co_return chosen;
}
