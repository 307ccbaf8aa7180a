/*
 * Lets the user map sheet columns to answers and keeps that choice for the project. The flow loads
 * the project and its stored sheet record, works out a starting choice, and awaits the dialog. The
 * dialog works with column positions inside its boxes but takes and returns heading texts, so the
 * order of the headings list ties both sides together. An accepted choice has passed the column
 * check before the flow writes it as JSON. Failures while reading or writing the sheet record end
 * as a message and a false result.
 */
#include "column_map_flow.h"

#include "core/failure.h"
#include "providers/project_provider.h"
#include "storage/database_helper.h"
#include "storage/group_store.h"
#include "ui/theme/theme.h"
#include "ui/widgets/awaited_dialog.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString withSample(const QString &heading, const QString &sample)
{
    const QString shown = heading.trimmed().isEmpty() ? u"(sin título)"_s : heading;
    if (sample.isEmpty()) {
        return shown;
    }
    // The result is at most 40 characters: a sample of 40 stays whole, one of 41 becomes its first
    // 39 and an ellipsis.
    const QString cut = sample.size() > 40 ? sample.left(39) + u'…' : sample;
    return shown + u" — ej.: "_s + cut;
}

} // namespace

ColumnMapDialog::ColumnMapDialog(QWidget *parent, const Project &project, const QStringList &headings,
                                 const QStringList &samples, const ColumnChoice &initial)
    : QDialog(parent)
    , m_headings(headings)
    , m_error(new QLabel(this))
{
    setObjectName(u"columnMapDialog"_s);
    DialogBarrier::install(this);
    setMinimumWidth(520);
    QVBoxLayout *column = Widgets::dialogColumn(this, u"Columnas de la hoja"_s, QMargins(20, 18, 20, 14), 10);
    auto *intro = new QLabel(u"Elija la columna de la hoja que tiene cada respuesta. Las preguntas pueden estar en "
                             u"cualquier lugar de un cuestionario más largo; las columnas marcadas como datos de "
                             u"grupo se guardan con cada encuesta."_s,
                             this);
    intro->setWordWrap(true);
    intro->setFont(Theme::font(13));
    column->addWidget(intro);
    // Above the columns, so a refusal is in view however long the list is.
    m_error->setObjectName(u"columnMapErrorLabel"_s);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(u"color: %1; font-weight: bold;"_s.arg(Theme::error.name()));
    m_error->hide();
    column->addWidget(m_error);

    // Created without a parent: the scroll area takes ownership in setWidget, and the grid
    // reparents the labels, boxes and checks added to it.
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    const std::array<QString, 6> labels {u"Marca temporal"_s,       project.factibilityQuestion,
                                         project.viabilityQuestion, project.qualityQuestion,
                                         project.openQuestion1,     project.openQuestion2};
    // Same order as the labels and as m_boxes: index 0 is the time stamp and index i is answer i -
    // 1. choice() relies on this order when it reads the boxes back.
    const std::array<QString, 6> chosen {initial.timestamp,  initial.answers[0], initial.answers[1],
                                         initial.answers[2], initial.answers[3], initial.answers[4]};
    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel(labels[size_t(i)]);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setFont(Theme::font(13, QFont::DemiBold));
        auto *box = new QComboBox;
        box->setObjectName(u"columnFor%1Combo"_s.arg(i));
        box->setAccessibleName(labels[size_t(i)]);
        // Keeps a long heading with its sample from widening the dialog: the box asks for room for
        // 24 characters, not for its longest item.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(24);
        Widgets::keepEscapeInPopup(box);
        // The open answers may have no column.
        if (i >= 4) {
            box->addItem(u"(ninguna)"_s, -1);
        }
        for (int c = 0; c < headings.size(); ++c) {
            // The column number travels as item data because positions differ between boxes: with
            // "(ninguna)" first, column 0 is item 1 in the open answers but item 0 in the others.
            box->addItem(withSample(headings[c], samples.value(c)), c);
        }
        // Without a match an open answer starts at "(ninguna)", its item 0, while a required box
        // starts with nothing selected, so no column is suggested by accident.
        int selected = i >= 4 ? 0 : -1;
        for (int c = 0; c < headings.size(); ++c) {
            // An empty choice means no column, so it must not match a sheet column whose heading
            // is blank. When headings repeat, the first one is selected.
            if (!chosen[size_t(i)].isEmpty() && headings[c] == chosen[size_t(i)]) {
                selected = box->findData(c);
                break;
            }
        }
        box->setCurrentIndex(selected);
        label->setBuddy(box);
        grid->addWidget(label, i, 0);
        grid->addWidget(box, i, 1);
        m_boxes[size_t(i)] = box;
    }
    auto *groupsTitle = new QLabel(u"Datos de grupo"_s);
    groupsTitle->setFont(Theme::font(14, QFont::Bold));
    // The six answer rows fill grid rows 0 to 5, so the title takes row 6 and the check for column
    // c row 7 + c, both across the two grid columns.
    grid->addWidget(groupsTitle, 6, 0, 1, 2);
    for (int c = 0; c < headings.size(); ++c) {
        auto *check = new QCheckBox(withSample(headings[c], samples.value(c)));
        check->setObjectName(u"groupColumn%1Check"_s.arg(c));
        // One check per heading, in heading order; choice() uses the position in m_groupChecks as
        // the column number.
        check->setChecked(initial.groups.contains(headings[c]));
        grid->addWidget(check, 7 + c, 0, 1, 2);
        m_groupChecks << check;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // A short list asks for its own height plus 4 pixels, a long one for 420 and scrolls beyond
    // that.
    scroll->setMinimumHeight(std::min(420, content->sizeHint().height() + 4));
    column->addWidget(scroll, 1);


    auto *cancel = Widgets::dialogButton(u"Cancelar"_s, u"cancelButton"_s, u"text"_s, this);
    auto *save = Widgets::dialogButton(u"Guardar"_s, u"saveColumnsButton"_s, u"text"_s, this);
    save->setDefault(true);
    column->addLayout(Widgets::buttonRow({cancel, save}));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &ColumnMapDialog::acceptIfValid);
}

ColumnChoice ColumnMapDialog::choice() const
{
    const auto heading = [this](const QComboBox *box) {
        // The index is tested first because an empty selection has no data, and an invalid
        // QVariant converts to 0, which would read as the first column.
        const int column = box->currentIndex() < 0 ? -1 : box->currentData().toInt();
        return column >= 0 && column < m_headings.size() ? m_headings[column] : QString();
    };
    ColumnChoice c;
    c.timestamp = heading(m_boxes[0]);
    // Box 0 is the time stamp, so answer i comes from box i + 1. A box without a column gives an
    // empty string.
    for (size_t i = 0; i < c.answers.size(); ++i) {
        c.answers[i] = heading(m_boxes[i + 1]);
    }
    for (int column = 0; column < m_groupChecks.size(); ++column) {
        if (m_groupChecks[column]->isChecked()) {
            c.groups << m_headings[column];
        }
    }
    return c;
}

void ColumnMapDialog::acceptIfValid()
{
    // The check throws a Failure when it refuses the choice. The dialog then stays open with the
    // user's selections untouched, and accept() is reached only after the check passes.
    try {
        SheetColumns::check(choice(), m_headings);
    } catch (const Failure &failure) {
        m_error->setText(failure.message());
        m_error->show();
        return;
    }
    accept();
}

// The context and project id are taken by value, so they live in the coroutine's frame while the
// dialog is awaited; references could dangle by then.
QCoro::Task<bool> ColumnMapFlow::editColumns(QWidget *parent, AppContext context, QString projectId)
{
    // The message bar can be destroyed while the dialog is open; the guarded pointer then becomes
    // null and the message is dropped.
    QPointer<MessageBar> messages(context.messages);
    const auto say = [&messages](const QString &text) {
        if (messages) {
            messages->showMessage(text);
        }
    };
    const std::optional<Project> project = context.projects->getProjectById(projectId);
    if (!project) {
        co_return false;
    }
    std::optional<GroupStore::SheetRecord> sheet;
    try {
        sheet = GroupStore::readSheet(DatabaseHelper::instance().database(), projectId);
    } catch (...) {
        say(u"Error: "_s + describeCurrentFailure());
        co_return false;
    }
    if (!sheet || sheet->headings.isEmpty()) {
        say(u"Todavía no se ha importado ninguna hoja en este proyecto: importe sus respuestas y elija después "
            u"las columnas"_s);
        co_return false;
    }
    // The saved choice when it still fits the sheet; else what the headings give.
    ColumnChoice initial;
    const std::optional<ColumnChoice> saved = ColumnChoice::fromJson(sheet->columnMap);
    // A refusal here doesn't end the flow: the dialog opens with the saved choice as it is, or an
    // empty one, so the user can correct it. Saved headings that the sheet no longer has simply
    // match no box or check.
    try {
        const SheetLayout layout = SheetColumns::resolve(sheet->headings, *project, saved);
        initial = SheetColumns::choiceOf(layout, sheet->headings);
    } catch (const Failure &) {
        initial = saved.value_or(ColumnChoice {});
    }
    auto *dialog = new ColumnMapDialog(parent, *project, sheet->headings, sheet->samples, initial);
    // The choice is read from the dialog through the callback when it is accepted; otherwise the
    // optional is empty and nothing is written.
    const std::optional<ColumnChoice> chosen =
        co_await acceptedValue(dialog, [](ColumnMapDialog *accepted) { return accepted->choice(); });
    if (!chosen) {
        co_return false;
    }
    try {
        // Only the choice is stored here; surveys already imported are not read again.
        GroupStore::writeColumnMap(DatabaseHelper::instance().database(), projectId, chosen->toJson());
    } catch (...) {
        say(u"Error al guardar: "_s + describeCurrentFailure());
        co_return false;
    }
    say(u"Columnas guardadas: se usarán en las próximas importaciones"_s);
    co_return true;
}
