/*
 * Lets the user sort one open question's answers into categories, and shows the resulting counts.
 * m_coding holds the categories and the answers in them; the model is given its address, so it is
 * changed in place and the model told through codingChanged(). Category changes go to the database
 * through store() first, and only on success is m_coding patched or read again. Then
 * fillCategories() and refreshCounts() rebuild the list, the totals and, through fillResult(), the
 * table. The search and the chosen word only narrow what the view shows; the counts cover all
 * answers.
 */
#include "open_question_pane.h"

#include "core/failure.h"
#include "storage/answer_category_store.h"
#include "storage/database_helper.h"
#include "storage/engine_failure.h"
#include "ui/answers/open_answer_model.h"
#include "ui/theme/theme.h"
#include "ui/widgets/awaited_dialog.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/widgets.h"
#include "ui/widgets/wrapping_label.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Each row of the category list carries its category's id, because positions and texts change
// whenever the list is refilled.
constexpr int kCategoryIdRole = Qt::UserRole + 1;

QPushButton *smallButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setProperty("role", u"text"_s);
    return button;
}

// A category's name, asked for in a small dialog; nothing when cancelled. A name that problem() objects to is
// said under the field, and the dialog stays open with what was typed.
QCoro::Task<std::optional<QString>> askName(QWidget *parent, QString title, QString current,
                                            std::function<QString(const QString &)> problem)
{
    // The title, the current name and the check are taken by value: the coroutine keeps its own
    // copies while the dialog is open, where references to the caller's temporaries would dangle.
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"categoryNameDialog"_s);
    DialogBarrier::install(dialog);
    dialog->setMinimumWidth(360);
    QVBoxLayout *column = Widgets::dialogColumn(dialog, title, QMargins(20, 18, 20, 14), 10);
    auto *field = new QLineEdit(current, dialog);
    field->setObjectName(u"categoryNameField"_s);
    field->setPlaceholderText(u"Nombre de la categoría"_s);
    field->setMaxLength(200);
    column->addWidget(field);
    auto *error = new QLabel(dialog);
    error->setObjectName(u"categoryNameError"_s);
    error->setStyleSheet(u"color: %1"_s.arg(Theme::error.name()));
    error->setVisible(false);
    column->addWidget(error);
    auto *cancel = Widgets::dialogButton(u"Cancelar"_s, u"cancelButton"_s, u"text"_s, dialog);
    auto *save = Widgets::dialogButton(u"Guardar"_s, u"saveButton"_s, u"text"_s, dialog);
    save->setDefault(true);
    // A new category starts with Guardar disabled, a rename with it enabled. The textChanged
    // handler below keeps the same rule: a name of spaces alone cannot be saved.
    save->setEnabled(!current.trimmed().isEmpty());
    column->addLayout(Widgets::buttonRow({cancel, save}));
    QObject::connect(field, &QLineEdit::textChanged, save, [save, error](const QString &text) {
        save->setEnabled(!text.trimmed().isEmpty());
        // The objection was about the earlier text, so it goes as soon as the name is edited.
        error->setVisible(false);
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, field, error, problem] {
        // The check sees the trimmed name, the same form that is returned below, so « Precio »
        // cannot slip past as different from «Precio».
        const QString why = problem ? problem(field->text().trimmed()) : QString();
        if (why.isEmpty()) {
            dialog->accept();
            return;
        }
        error->setText(why);
        error->setVisible(true);
        field->setFocus();
    });
    field->selectAll();
    field->setFocus();
    // The field is looked up in the accepted dialog by object name, so the name here must match
    // the one given to the field above.
    QCoro::Task<std::optional<QString>> answering = acceptedValue(dialog, [](QDialog *accepted) {
        return accepted->findChild<QLineEdit *>(u"categoryNameField"_s)->text().trimmed();
    });
    std::optional<QString> name = co_await answering;
    co_return name;
}

// The category another joins: chosen among the others; nothing when cancelled.
QCoro::Task<std::optional<qint64>> askMergeTarget(QWidget *parent, QString name, QList<OpenAnswers::Category> others)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"mergeCategoryDialog"_s);
    DialogBarrier::install(dialog);
    dialog->setMinimumWidth(360);
    QVBoxLayout *column = Widgets::dialogColumn(dialog, u"Unir categorías"_s, QMargins(20, 18, 20, 14), 10);
    auto *text = new WrappingLabel(u"Las respuestas de «%1» pasan a:"_s.arg(name), dialog);
    column->addWidget(text);
    auto *choice = new QComboBox(dialog);
    choice->setObjectName(u"mergeTargetChoice"_s);
    for (const OpenAnswers::Category &category : others) {
        // The id travels as the item's data, and that is what is returned; the name is only for
        // reading.
        choice->addItem(category.name, category.id);
    }
    Widgets::keepEscapeInPopup(choice);
    column->addWidget(choice);
    auto *cancel = Widgets::dialogButton(u"Cancelar"_s, u"cancelButton"_s, u"text"_s, dialog);
    auto *merge = Widgets::dialogButton(u"Unir"_s, u"mergeButton"_s, u"text"_s, dialog);
    merge->setDefault(true);
    column->addLayout(Widgets::buttonRow({cancel, merge}));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(merge, &QPushButton::clicked, dialog, &QDialog::accept);
    choice->setFocus();
    QCoro::Task<std::optional<qint64>> answering = acceptedValue(dialog, [](QDialog *accepted) {
        // An empty list would give 0 here, as there would be no current item. mergeCategory()
        // avoids that by asking only when there are at least two categories.
        return accepted->findChild<QComboBox *>(u"mergeTargetChoice"_s)->currentData().toLongLong();
    });
    std::optional<qint64> target = co_await answering;
    co_return target;
}

QTableWidgetItem *cell(const QString &text, bool number = false)
{
    auto *item = new QTableWidgetItem(text);
    // Leaves out the editable flag, so the cell can be selected but not typed in.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return item;
}

} // namespace

OpenQuestionPane::OpenQuestionPane(QString projectId, int question, QString wording, MessageBar *messages,
                                   QWidget *parent)
    : QWidget(parent)
    , m_projectId(std::move(projectId))
    , m_question(question)
    , m_messages(messages)
    , m_model(new OpenAnswerModel(this))
    , m_filter(new OpenAnswerFilter(this))
    , m_search(new QLineEdit(this))
    , m_wordFilter(smallButton({}, u"wordFilterButton"_s, this))
    , m_view(new QTableView(this))
    , m_noMatch(new QLabel(u"Ninguna respuesta coincide con la búsqueda o la palabra elegida."_s, this))
    , m_uncoded(new QLabel(this))
    , m_categories(new QListWidget(this))
    , m_noCategories(new QLabel(u"Aún no hay categorías: cree la primera con «Nueva» (Ctrl+N). Después, elija "
                                u"respuestas y pulse el número de su categoría; Intro lleva a la siguiente sin "
                                u"categoría."_s, this))
    , m_rename(smallButton(u"Renombrar"_s, u"renameCategoryButton"_s, this))
    , m_merge(smallButton(u"Unir con…"_s, u"mergeCategoryButton"_s, this))
    , m_delete(smallButton(u"Borrar"_s, u"deleteCategoryButton"_s, this))
    , m_words(new QListWidget(this))
    , m_resultTable(new QTableWidget(this))
{
    // The wording is kept inside m_result, and refreshCounts() passes it on to every new result.
    // It must be set before the refreshCounts() at the end of this constructor.
    m_result.wording = wording;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto *heading = new WrappingLabel(wording, this);
    heading->setObjectName(u"questionWording"_s);
    heading->setFont(Theme::font(16, QFont::DemiBold));
    column->addWidget(heading);
    m_uncoded->setObjectName(u"uncodedLabel"_s);
    m_uncoded->setFont(Theme::font(14, QFont::DemiBold));
    column->addWidget(m_uncoded);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    column->addWidget(split, 1);
    auto *top = new QWidget(split);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    // The answers.
    auto *answers = new QVBoxLayout;
    answers->setSpacing(6);
    m_search->setObjectName(u"answerSearchField"_s);
    m_search->setPlaceholderText(u"Buscar en las respuestas (Ctrl+F)"_s);
    m_search->setClearButtonEnabled(true);
    // The search field, the answers and the category list send their keys through eventFilter()
    // first, where the digits, Enter, Delete and F2 get their meaning.
    m_search->installEventFilter(this);
    answers->addWidget(m_search);
    m_wordFilter->setVisible(false);
    m_wordFilter->setToolTip(u"Quitar el filtro de la palabra"_s);
    answers->addWidget(m_wordFilter, 0, Qt::AlignLeft);
    m_filter->setSourceModel(m_model);
    m_view->setObjectName(u"answerView"_s);
    // The view sees the filter, so its row numbers are filter rows. They must go through
    // mapToSource() before they are used on the model.
    m_view->setModel(m_filter);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setWordWrap(false);
    // Tab goes on to the categories, not from cell to cell.
    m_view->setTabKeyNavigation(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One height for all rows, taken from the font: a 17-pixel font gives rows of 27. That suits
    // the answers because word wrap is off and each takes a single line.
    m_view->verticalHeader()->setDefaultSectionSize(QFontMetrics(m_view->font()).height() + 10);
    m_view->horizontalHeader()->setSectionResizeMode(OpenAnswerModel::TextColumn, QHeaderView::Stretch);
    m_view->horizontalHeader()->setSectionResizeMode(OpenAnswerModel::RespondentsColumn,
                                                     QHeaderView::ResizeToContents);
    m_view->horizontalHeader()->setSectionResizeMode(OpenAnswerModel::CategoriesColumn, QHeaderView::Interactive);
    m_view->horizontalHeader()->resizeSection(OpenAnswerModel::CategoriesColumn, 220);
    m_view->installEventFilter(this);
    answers->addWidget(m_view, 1);
    m_noMatch->setObjectName(u"noMatchNote"_s);
    m_noMatch->setStyleSheet(u"color: %1"_s.arg(Theme::darkGrey.name()));
    m_noMatch->setVisible(false);
    answers->addWidget(m_noMatch);
    row->addLayout(answers, 3);

    // The categories and the words.
    auto *side = new QVBoxLayout;
    side->setSpacing(6);
    side->addWidget(Widgets::label(u"Categorías (teclas 1-9)"_s, Theme::font(14, QFont::DemiBold), this));
    m_categories->setObjectName(u"categoryList"_s);
    m_categories->installEventFilter(this);
    side->addWidget(m_categories, 3);
    m_noCategories->setObjectName(u"noCategoriesNote"_s);
    m_noCategories->setWordWrap(true);
    m_noCategories->setStyleSheet(u"color: %1"_s.arg(Theme::darkGrey.name()));
    side->addWidget(m_noCategories);
    auto *add = smallButton(u"Nueva (Ctrl+N)"_s, u"addCategoryButton"_s, this);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    for (QPushButton *button : {add, m_rename, m_merge, m_delete}) {
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    side->addLayout(buttons);
    side->addWidget(Widgets::label(u"Palabras frecuentes"_s, Theme::font(14, QFont::DemiBold), this));
    m_words->setObjectName(u"wordList"_s);
    m_words->setToolTip(u"Elija una palabra para ver las respuestas que la contienen"_s);
    side->addWidget(m_words, 2);
    row->addLayout(side, 2);

    // The result.
    auto *bottom = new QWidget(split);
    auto *result = new QVBoxLayout(bottom);
    result->setContentsMargins(0, 4, 0, 0);
    result->addWidget(Widgets::label(u"Resultado"_s, Theme::font(14, QFont::DemiBold), bottom));
    m_resultTable->setObjectName(u"openResultTable"_s);
    m_resultTable->verticalHeader()->hide();
    m_resultTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultTable->setWordWrap(false);
    m_resultTable->setTabKeyNavigation(false);
    result->addWidget(m_resultTable, 1);
    m_resultTable->setMinimumHeight(120);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({600, 400});

    connect(m_search, &QLineEdit::textChanged, m_filter, &OpenAnswerFilter::setSearch);
    connect(add, &QPushButton::clicked, this, [this] { addCategory(); });
    connect(m_rename, &QPushButton::clicked, this, [this] { renameCategory(); });
    connect(m_merge, &QPushButton::clicked, this, [this] { mergeCategory(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteCategory(); });
    connect(m_categories, &QListWidget::currentRowChanged, this, [this] {
        // Renaming and deleting need a current category, and joining also needs a second one to
        // join.
        const bool chosen = currentCategory().has_value();
        m_rename->setEnabled(chosen);
        m_delete->setEnabled(chosen);
        m_merge->setEnabled(chosen && m_coding.categories.size() > 1);
    });
    // Enter on a category puts the selected answers in it (or takes them out): the way to any category past the
    // ninth, whose key there is none.
    connect(m_categories, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // The row's id is turned back into a position, which is what toggleCategory() takes; it
        // ignores a position out of range.
        toggleCategory(m_coding.indexOf(item->data(kCategoryIdRole).toLongLong()));
    });
    connect(m_words, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { chooseWord(item); });
    connect(m_words, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { chooseWord(item); });
    connect(m_wordFilter, &QPushButton::clicked, this, [this] { clearWordFilter(); });
    for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(m_filter)}) {
        // The filter emits these signals when the search, the word or the answers change its rows,
        // so the note needs no call from the places that change them.
        connect(model, &QAbstractItemModel::rowsInserted, this, &OpenQuestionPane::updateNoMatch);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &OpenQuestionPane::updateNoMatch);
        connect(model, &QAbstractItemModel::modelReset, this, &OpenQuestionPane::updateNoMatch);
        connect(model, &QAbstractItemModel::layoutChanged, this, &OpenQuestionPane::updateNoMatch);
    }
    // Tab: the search, the answers, the categories and their buttons, the words, the result.
    const QList<QWidget *> order {m_search, m_view, m_categories, add, m_rename, m_merge, m_delete, m_words,
                                  m_resultTable};
    for (qsizetype i = 1; i < order.size(); ++i) {
        // setTabOrder() only links two widgets, so the chain is built pair by pair, each one
        // following the one before it in the list.
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
    auto *newCategory = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    // Works only while the keyboard is inside this pane, since the other question's pane has a
    // Ctrl+N of its own.
    newCategory->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newCategory, &QShortcut::activated, this, [this] { addCategory(); });
    // Focus given to the pane lands on the answers. The screen in turn makes the current pane its
    // own proxy, so the keyboard passes through both.
    setFocusProxy(m_view);
    refreshCounts();
}

void OpenQuestionPane::setAnswers(OpenAnswers::Grouped grouped, OpenAnswers::Coding coding)
{
    // The categories go in first, since the model is then given the address of m_coding to read
    // them from. That address stays valid because m_coding is a member that is assigned to, never
    // replaced.
    m_coding = std::move(coding);
    m_model->reset(std::move(grouped), &m_coding);
    // The digits and Enter act from the current row, so one is set when there is none. If the
    // search hides every answer, index(0, 0) is invalid and no row becomes current.
    if (m_model->rowCount() > 0 && !m_view->currentIndex().isValid()) {
        m_view->setCurrentIndex(m_filter->index(0, 0));
    }
    fillCategories();
    refreshCounts();
}

void OpenQuestionPane::setWords(AnswerWords::Counts words)
{
    // Kept for chooseWord(), which must read the answers with the same spellings the counts used.
    m_spellings = std::move(words.spellings);
    m_words->clear();
    for (const AnswerWords::Term &term : words.terms) {
        auto *item = new QListWidgetItem(u"%1   (%2)"_s.arg(term.phrase ? u"«"_s + term.label + u"»"_s : term.label)
                                             .arg(term.respondents),
                                         m_words);
        // The key is what the matcher looks for; the label is what the user reads, on the list and
        // on the filter button.
        item->setData(Qt::UserRole, term.key);
        item->setData(Qt::UserRole + 1, term.label);
    }
}

void OpenQuestionPane::setGroupColumns(GroupColumns columns)
{
    // The function is kept, not just its outcome, because fillResult() calls it again after every
    // change of categories. An empty one removes the group columns.
    m_groupColumns = std::move(columns);
    fillResult();
}

void OpenQuestionPane::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing starts a new search at once.
    m_search->selectAll();
}

void OpenQuestionPane::focusAnswers()
{
    m_view->setFocus(Qt::OtherFocusReason);
    // Without a current row a digit would have no answer to act on, as after a filter has removed
    // the one that was current.
    if (!m_view->currentIndex().isValid() && m_filter->rowCount() > 0) {
        m_view->setCurrentIndex(m_filter->index(0, 0));
    }
}

QStringList OpenQuestionPane::selectedKeys() const
{
    QStringList keys;
    // The selected answers when the cursor is on one of them; else the answer under the cursor (Ctrl with the
    // arrows moves the cursor alone, and the key acts where the user looks).
    const QModelIndex current = m_view->currentIndex();
    QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // With rows 2 to 4 selected and the cursor moved alone to row 5, only row 5 is returned. With
    // no selection and no current row the list is empty, and toggleCategory() then does nothing.
    if (current.isValid() && !m_view->selectionModel()->isRowSelected(current.row(), current.parent())) {
        rows = {current};
    }
    for (const QModelIndex &index : rows) {
        keys << index.data(OpenAnswerModel::KeyRole).toString();
    }
    return keys;
}

// Runs one database change and tells whether it went through. On failure the message has already
// been shown, so callers only need to leave their own state as it was.
bool OpenQuestionPane::store(const QString &failurePrefix, const std::function<void()> &change)
{
    try {
        // Lives for the whole change and ends with it, also when the change throws.
        const DatabaseHelper::UserSave userSave;
        change();
        return true;
    } catch (const Failure &failure) {
        // A Failure brings a message of its own, shown without the prefix; other errors get the
        // prefix to say what was being attempted.
        m_messages->showMessage(failure.message());
    } catch (const std::exception &error) {
        m_messages->showMessage(failurePrefix + describeFailure(error));
    }
    return false;
}

void OpenQuestionPane::reloadCoding()
{
    try {
        // If the read throws, the assignment never happens and m_coding keeps what it had. The
        // refresh below then simply shows those categories again.
        m_coding = AnswerCategoryStore::readCoding(DatabaseHelper::instance().database(), m_projectId, m_question);
    } catch (const std::exception &error) {
        m_messages->showMessage(u"Error al leer las categorías: "_s + describeFailure(error));
    }
    m_model->codingChanged();
    fillCategories();
    refreshCounts();
}

void OpenQuestionPane::toggleCategory(int index)
{
    // A digit can point past the last category: with three categories, key 7 asks for index 6 and
    // is ignored.
    if (index < 0 || index >= m_coding.categories.size()) {
        return;
    }
    const QStringList keys = selectedKeys();
    if (keys.isEmpty()) {
        return;
    }
    const qint64 id = m_coding.categories[index].id;
    // Every selected answer in it: the key takes them out; otherwise it puts them all in.
    const bool allIn = std::all_of(keys.cbegin(), keys.cend(),
                                   [&](const QString &key) { return m_coding.categoriesOf(key).contains(id); });
    // The database goes first, so a failed write leaves m_coding, and with it everything on
    // screen, unchanged.
    if (!store(u"No se guardó la categoría: "_s,
               [&] { AnswerCategoryStore::setAssigned(DatabaseHelper::instance().database(), id, keys, !allIn); })) {
        return;
    }
    for (const QString &key : keys) {
        // Looking up a key that has no entry creates an empty one, which the code below either
        // fills or removes.
        QList<qint64> &ids = m_coding.byKey[key];
        if (allIn) {
            ids.removeAll(id);
        } else if (!ids.contains(id)) {
            // Answers that were already in the category are passed over, so an id is not listed
            // twice for the same answer.
            ids.append(id);
        }
        // An answer left without categories loses its entry, so that byKey holds no empty lists.
        if (ids.isEmpty()) {
            m_coding.byKey.remove(key);
        }
    }
    // The model reads m_coding through a pointer and cannot notice the change by itself.
    m_model->codingChanged();
    fillCategories();
    refreshCounts();
}

void OpenQuestionPane::goToNextUncoded()
{
    const int rows = m_filter->rowCount();
    if (rows == 0) {
        return;
    }
    // With no current row the search starts from -1, so that the first step looks at row 0.
    const int from = m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
    // Goes once round the shown rows and looks at the current one last: with five rows and the
    // cursor on row 3, the order is 4, 0, 1, 2, 3.
    for (int step = 1; step <= rows; ++step) {
        const int row = (from + step) % rows;
        // isCoded() takes a row of the model, while row counts the filtered ones.
        if (!m_model->isCoded(m_filter->mapToSource(m_filter->index(row, 0)).row())) {
            const QModelIndex target = m_filter->index(row, 0);
            // Through the view, so Shift+arrows then extend the selection from this answer.
            m_view->setCurrentIndex(target);
            m_view->scrollTo(target);
            return;
        }
    }
    // When the filter hides some answers, only the shown ones were looked at, so the message
    // claims no more than that.
    m_messages->showMessage(m_filter->rowCount() < m_model->rowCount()
                                ? u"Todas las respuestas mostradas tienen categoría"_s
                                : u"Todas las respuestas tienen categoría"_s);
}

std::function<QString(const QString &)> OpenQuestionPane::nameProblem(qint64 except) const
{
    // The names are copied into the returned function, which can then be called while the dialog
    // is open without reaching back into the pane.
    QStringList taken;
    for (const OpenAnswers::Category &category : m_coding.categories) {
        // The category being renamed does not clash with itself, so «precio» can become «Precio»,
        // while a second category called «PRECIO» is refused.
        if (category.id != except) {
            taken << category.name;
        }
    }
    return [taken](const QString &name) {
        return taken.contains(name, Qt::CaseInsensitive) ? u"Ya existe una categoría con ese nombre"_s : QString();
    };
}

std::optional<qint64> OpenQuestionPane::currentCategory() const
{
    const QListWidgetItem *item = m_categories->currentItem();
    if (item == nullptr) {
        return std::nullopt;
    }
    return item->data(kCategoryIdRole).toLongLong();
}

QCoro::Task<> OpenQuestionPane::addCategory()
{
    // The pane can be destroyed while the dialog is open, so after the wait it is reached only
    // through self.
    QPointer<OpenQuestionPane> self(this);
    QCoro::Task<std::optional<QString>> asking = askName(window(), u"Nueva categoría"_s, {}, nameProblem(0));
    const std::optional<QString> name = co_await asking;
    if (!name || !self) {
        co_return;
    }
    qint64 id = 0;
    // store() runs the change before it returns, so the id written by the function is there to use
    // below.
    if (!self->store(u"No se creó la categoría: "_s, [&] {
            id = AnswerCategoryStore::addCategory(DatabaseHelper::instance().database(), self->m_projectId,
                                                  self->m_question, *name);
        })) {
        co_return;
    }
    // Added in memory without reading everything again: a new category has no answers yet, so the
    // answers' own rows do not change.
    self->m_coding.categories.append({id, *name});
    self->fillCategories();
    // The new category is the last one, and its position sets its key: the fourth gets key 4.
    self->m_categories->setCurrentRow(int(self->m_coding.categories.size()) - 1);
    self->refreshCounts();
    // Back to the answers, so the new category's digit can be pressed straight away.
    self->focusAnswers();
}

QCoro::Task<> OpenQuestionPane::renameCategory()
{
    QPointer<OpenQuestionPane> self(this);
    // Taken before the dialog opens, so the rename stays tied to this category even if another row
    // becomes current meanwhile.
    const std::optional<qint64> id = currentCategory();
    if (!id) {
        co_return;
    }
    const QString current = m_coding.categories[m_coding.indexOf(*id)].name;
    QCoro::Task<std::optional<QString>> asking =
        askName(window(), u"Renombrar categoría"_s, current, nameProblem(*id));
    const std::optional<QString> name = co_await asking;
    // An unchanged name ends here, without a write or a new read.
    if (!name || !self || *name == current) {
        co_return;
    }
    if (self->store(u"No se cambió el nombre: "_s, [&] {
            AnswerCategoryStore::renameCategory(DatabaseHelper::instance().database(), *id, *name);
        })) {
        // The categories are read back from the database instead of being patched here; merging
        // and deleting do the same.
        self->reloadCoding();
    }
}

QCoro::Task<> OpenQuestionPane::mergeCategory()
{
    QPointer<OpenQuestionPane> self(this);
    const std::optional<qint64> id = currentCategory();
    // Joining needs another category to receive the answers. The button is disabled in that case
    // too, but the check keeps the dialog from opening with an empty list.
    if (!id || m_coding.categories.size() < 2) {
        co_return;
    }
    QList<OpenAnswers::Category> others;
    QString name;
    for (const OpenAnswers::Category &category : m_coding.categories) {
        if (category.id == *id) {
            name = category.name;
        } else {
            others << category;
        }
    }
    QCoro::Task<std::optional<qint64>> asking = askMergeTarget(window(), name, others);
    const std::optional<qint64> target = co_await asking;
    if (!target || !self) {
        co_return;
    }
    if (self->store(u"No se unieron las categorías: "_s, [&] {
            // The order of the ids matters: the first is the current category, which gives up its
            // answers, and the second is the chosen one, which receives them.
            AnswerCategoryStore::mergeCategories(DatabaseHelper::instance().database(), *id, *target);
        })) {
        self->reloadCoding();
    }
}

QCoro::Task<> OpenQuestionPane::deleteCategory()
{
    QPointer<OpenQuestionPane> self(this);
    const std::optional<qint64> id = currentCategory();
    if (!id) {
        co_return;
    }
    const QString name = m_coding.categories[m_coding.indexOf(*id)].name;
    int answers = 0;
    int people = 0;
    // Counts distinct answers and people apart: two answers given by 5 and 1 people are announced
    // as 2 answers and 6 people. A survey has one answer to this question, so nobody is counted
    // twice.
    for (const OpenAnswers::Answer &answer : m_model->grouped().answers) {
        if (m_coding.categoriesOf(answer.key).contains(*id)) {
            ++answers;
            people += answer.respondents;
        }
    }
    // The singular forms are written out apart, and a category without answers gets a sentence
    // that mentions none.
    const QString text = answers == 0
        ? u"Se borrará la categoría «%1», que no tiene respuestas."_s.arg(name)
        : u"Se borrará la categoría «%1» y se quitará de %2 (%3). Las respuestas no se borran."_s.arg(
              name, answers == 1 ? u"1 respuesta"_s : u"%1 respuestas"_s.arg(answers),
              people == 1 ? u"1 persona"_s : u"%1 personas"_s.arg(people));
    QCoro::Task<bool> confirming = confirmDestructive(window(), u"Borrar categoría"_s, text);
    const bool confirmed = co_await confirming;
    if (!confirmed || !self) {
        co_return;
    }
    if (self->store(u"No se borró la categoría: "_s, [&] {
            AnswerCategoryStore::deleteCategory(DatabaseHelper::instance().database(), *id);
        })) {
        self->reloadCoding();
        self->focusAnswers();
    }
}

void OpenQuestionPane::fillCategories()
{
    // Read before the list is cleared, since clearing it loses the current row.
    const std::optional<qint64> current = currentCategory();
    QHash<qint64, int> respondents;
    for (const OpenAnswers::Answer &answer : m_model->grouped().answers) {
        for (const qint64 id : m_coding.categoriesOf(answer.key)) {
            // An answer in several categories counts in full in each: one given by 4 people and
            // placed in two adds 4 to both. The figures can therefore add up to more than the
            // number of people.
            respondents[id] += answer.respondents;
        }
    }
    m_categories->clear();
    for (qsizetype i = 0; i < m_coding.categories.size(); ++i) {
        const OpenAnswers::Category &category = m_coding.categories[i];
        // The first nine rows show the digit that eventFilter() accepts for them. From the tenth
        // on there are blanks instead, and Enter on the row does the job.
        const QString key = i < 9 ? QString::number(i + 1) : u"  "_s;
        auto *item = new QListWidgetItem(u"%1   %2 (%3)"_s.arg(key, category.name).arg(respondents.value(category.id)),
                                         m_categories);
        item->setData(kCategoryIdRole, category.id);
        // Matched by id, so the same category stays current wherever it now stands. If it was
        // deleted, no row is chosen here.
        if (current && *current == category.id) {
            m_categories->setCurrentItem(item);
        }
    }
    m_noCategories->setVisible(m_coding.categories.isEmpty());
    // Repeated here because currentRowChanged is not emitted when there was no current row before
    // and there is none after, as with a first, empty list, and the buttons must still be
    // disabled.
    const bool chosen = currentCategory().has_value();
    m_rename->setEnabled(chosen);
    m_delete->setEnabled(chosen);
    m_merge->setEnabled(chosen && m_coding.categories.size() > 1);
}

void OpenQuestionPane::refreshCounts()
{
    // The wording is passed on from the old result to the new one, which would otherwise lose it.
    m_result = OpenAnswers::result(m_model->grouped(), m_coding, m_result.wording);
    QString text = u"Sin categorizar: %1"_s.arg(m_result.uncategorised);
    // Uses the model's rows, not the filter's, so the totals stay the same while the user
    // searches.
    text += u"   ·   %1 respuestas distintas de %2 personas"_s.arg(m_model->rowCount()).arg(m_result.answered);
    if (m_result.empty > 0) {
        text += u"   ·   sin respuesta: %1"_s.arg(m_result.empty);
    }
    m_uncoded->setText(text);
    fillResult();
}

void OpenQuestionPane::fillResult()
{
    // The groups are worked out only when a field is chosen and there is at least one category to
    // break down; otherwise the table keeps its four basic columns.
    const std::optional<OpenAnswers::ResultByGroup> byGroup =
        m_groupColumns && m_result.hasCategories() ? m_groupColumns(m_coding, m_result) : std::nullopt;
    QStringList headings {u"Categoría"_s, u"Personas"_s, u"%"_s, u"Cita"_s};
    if (byGroup) {
        for (qsizetype g = 0; g < byGroup->groups.size(); ++g) {
            headings << byGroup->heading(g);
        }
    }
    // Also drops the old headings, so the new ones are set again once the number of columns is
    // right.
    m_resultTable->clear();
    m_resultTable->setColumnCount(int(headings.size()));
    m_resultTable->setHorizontalHeaderLabels(headings);
    // One row for each category and a last one for the people whose answers have none.
    m_resultTable->setRowCount(int(m_result.rows.size()) + 1);
    // Only to be called when byGroup has a value, as both uses below make sure.
    const auto groupCell = [&](int count, qsizetype g) {
        return cell(byGroup->cellText(count, g), true);
    };
    // Serves both as the table row and as the index into byGroup->counts, so both must follow the
    // order of m_result.rows.
    int line = 0;
    for (const OpenAnswers::ResultRow &row : m_result.rows) {
        m_resultTable->setItem(line, 0, cell(row.category));
        m_resultTable->setItem(line, 1, cell(QString::number(row.respondents), true));
        m_resultTable->setItem(line, 2, cell(OpenAnswers::percentText(row.percent), true));
        m_resultTable->setItem(line, 3, cell(row.quote.isEmpty() ? QString() : u"«%1»"_s.arg(row.quote)));
        if (byGroup) {
            for (qsizetype g = 0; g < byGroup->groups.size(); ++g) {
                // Group columns start after the four basic ones: the third group, g = 2, goes in
                // column 6.
                m_resultTable->setItem(line, int(4 + g), groupCell(byGroup->counts[line][g], g));
            }
        }
        ++line;
    }
    // After the loop, line points at the extra last row. Its quote cell stays empty.
    m_resultTable->setItem(line, 0, cell(OpenAnswers::uncategorisedLabel()));
    m_resultTable->setItem(line, 1, cell(QString::number(m_result.uncategorised), true));
    m_resultTable->setItem(line, 2, cell(OpenAnswers::percentText(m_result.uncategorisedPercent), true));
    if (byGroup) {
        for (qsizetype g = 0; g < byGroup->groups.size(); ++g) {
            m_resultTable->setItem(line, int(4 + g), groupCell(byGroup->uncategorised[g], g));
        }
    }
    m_resultTable->resizeColumnsToContents();
    // A long quote would push the group columns out of view: one needing 900 pixels gets 360,
    // while one needing 200 keeps its 200.
    m_resultTable->setColumnWidth(3, std::min(m_resultTable->columnWidth(3), 360));
}

void OpenQuestionPane::chooseWord(QListWidgetItem *item)
{
    if (item == nullptr) {
        return;
    }
    // The answers are read as the counts read them, so the list shows exactly the answers counted for the word.
    auto matcher = std::make_shared<AnswerWords::Matcher>(item->data(Qt::UserRole).toString(), m_spellings);
    // Takes the place of any word chosen before, while the searched text stays in force: an answer
    // must satisfy both.
    m_filter->setWordMatch([matcher](const QString &text) { return matcher->matches(text); });
    m_wordFilter->setText(u"Palabra: %1   ✕"_s.arg(item->data(Qt::UserRole + 1).toString()));
    m_wordFilter->setVisible(true);
    focusAnswers();
}

void OpenQuestionPane::clearWordFilter()
{
    // An empty function switches the word condition off, and hasWordMatch() turns false with it.
    m_filter->setWordMatch({});
    m_wordFilter->setVisible(false);
    m_words->clearSelection();
    // Clearing the selection alone would leave the word as the list's current item.
    m_words->setCurrentItem(nullptr);
}

bool OpenQuestionPane::clearFilters()
{
    // Must be asked before the clearing below, or it would come out false each time. The screen
    // uses the result to decide whether Esc has done its work here.
    const bool any = !m_search->text().isEmpty() || m_filter->hasWordMatch();
    m_search->clear();
    clearWordFilter();
    return any;
}

void OpenQuestionPane::updateNoMatch()
{
    // Shown when there are answers but none passes the filter, as with 0 of 120. A question
    // without answers does not get the note, since no search is to blame.
    m_noMatch->setVisible(m_filter->rowCount() == 0 && m_model->rowCount() > 0);
}

bool OpenQuestionPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    // The number pad adds its own modifier, so it is masked out for its digits and its Enter to
    // count as plain keys.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (watched == m_view && modifiers == Qt::NoModifier) {
        if (key->key() >= Qt::Key_1 && key->key() <= Qt::Key_9) {
            // The distance from Key_1 is the category's index: key 1 gives 0 and key 9 gives 8.
            toggleCategory(key->key() - Qt::Key_1);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            goToNextUncoded();
            return true;
        }
    }
    // The modifiers are not looked at here: Down or Enter goes from the search to the answers with
    // or without them.
    if (watched == m_search && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return ||
                                key->key() == Qt::Key_Enter)) {
        focusAnswers();
        return true;
    }
    if (watched == m_categories && modifiers == Qt::NoModifier) {
        if (key->key() == Qt::Key_Delete) {
            // Returns as soon as the confirmation dialog is waiting, so the event filter is not
            // held up while the user decides.
            deleteCategory();
            return true;
        }
        if (key->key() == Qt::Key_F2) {
            renameCategory();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
