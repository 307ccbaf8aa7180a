/*
 * Lets the user tick projects, each optionally limited to a range of days, and passes the choice
 * on through decided(). The rows live in m_rows, kept in the same order as their widgets in
 * m_rowsLayout, and handlers find a row again through its widget. Dates are stored in the row and
 * copied to the buttons by showDates, while the tick is read straight from the check box. submit
 * checks the choice and emits decided(true) without closing the dialog; every way of finishing it
 * emits decided(false).
 */
#include "ui/projects/compare_chooser_dialog.h"

#include "core/date_time.h"
#include "ui/surveys/show_filter_dialog.h"
#include "ui/theme/theme.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Border and padding change together on focus so that a button keeps its size: a date button has 1
// + 6 px above its text at rest and 2 + 5 px when focused, the clear button 1 + 4 and 2 + 3.
// Change one pair and the row jumps as the focus moves.
QString dialogStyle()
{
    return uR"(
QPushButton[role="dateButton"] { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;
    padding: 6px 8px; }
QPushButton[role="dateButton"][dateSet="true"] { color: %4; font-weight: bold; }
QToolButton[role="clearDates"] { border: 1px solid transparent; border-radius: 12px; padding: 4px; }
QPushButton[role="dateButton"]:focus { border: 2px solid %4; padding: 5px 7px; }
QToolButton[role="clearDates"]:focus { border: 2px solid %4; padding: 3px; }
QLabel#problemLabel { color: %5; }
)"_s.arg(Theme::surface.name(), Theme::grey.name(), Theme::separator.name(), Theme::primary.name(),
         Theme::error.name());
}

// Both the width asked for and the limit under which the rows take their narrow arrangement (see
// fit).
constexpr int kWidth = 560;

QString quoted(const QString &text)
{
    return u"«"_s + text + u"»"_s;
}

} // namespace

CompareChooserDialog::CompareChooserDialog(QWidget *parent, const QList<Project> &projects,
                                           const QString &firstProjectId)
    : QDialog(parent)
    , m_search(new QLineEdit(this))
    , m_rowsLayout(new QVBoxLayout)
    , m_problem(new QLabel(this))
    , m_cancel(new QPushButton(u"Cancelar"_s, this))
    , m_compare(new QPushButton(u"Comparar"_s, this))
{
    setObjectName(u"compareChooserDialog"_s);
    DialogBarrier::install(this);
    setStyleSheet(dialogStyle());
    QVBoxLayout *column = Widgets::dialogColumn(this, u"Comparar proyectos"_s, QMargins(20, 18, 20, 14), 10);
    auto *help = new QLabel(u"Marque de 2 a 4 elementos. Cada proyecto puede limitarse a un rango de fechas "
                            u"(«Desde» incluye su día, «Hasta» no), y «+ Periodo» lo añade otra vez para "
                            u"comparar dos periodos."_s,
                            this);
    help->setWordWrap(true);
    help->setFont(Theme::font(13));
    column->addWidget(help);

    m_search->setObjectName(u"searchField"_s);
    m_search->setPlaceholderText(u"Buscar proyecto por nombre o ID..."_s);
    m_search->addAction(Theme::icon(u"search"_s, Theme::darkGrey), QLineEdit::LeadingPosition);
    m_search->setAccessibleName(u"Buscar proyecto"_s);
    column->addWidget(m_search);

    auto *list = new QWidget;
    list->setObjectName(u"compareItemList"_s);
    // m_rowsLayout was made without a parent; from here the list owns it, and row widgets inserted
    // later become the list's children.
    list->setLayout(m_rowsLayout);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    // The stretch stays last, since rows are inserted at their index in m_rows and so before it.
    // It keeps a short list at the top.
    m_rowsLayout->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"compareItemScroll"_s);
    // The list takes the width of the view, and with the horizontal bar off a row has to fit in
    // it, which is why addRow lets the project name shrink.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(list);
    scroll->setMinimumHeight(120);
    column->addWidget(scroll, 1);

    m_problem->setObjectName(u"problemLabel"_s);
    m_problem->setWordWrap(true);
    m_problem->setAccessibleName(u"Aviso"_s);
    m_problem->hide();
    column->addWidget(m_problem);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {m_cancel, m_compare}) {
        button->setProperty("role", u"text"_s);
        buttons->addWidget(button);
    }
    // Enter compares from anywhere but another button, which Enter presses instead.
    m_compare->setDefault(true);
    m_cancel->setObjectName(u"cancelButton"_s);
    m_compare->setObjectName(u"compareButton"_s);
    column->addLayout(buttons);

    // The chosen project first, so "Comparar con…" starts with it ticked at the top.
    QList<Project> ordered = projects;
    const auto first = std::find_if(ordered.begin(), ordered.end(),
                                    [&firstProjectId](const Project &p) { return p.id == firstProjectId; });
    if (first != ordered.end()) {
        // Moves only the found project and keeps the order of the others: with A B C D and C
        // chosen, A B C turns into C A B and D stays where it is.
        std::rotate(ordered.begin(), first, first + 1);
    }
    for (const Project &project : ordered) {
        const int index = addRow(project, int(m_rows.size()));
        if (project.id == firstProjectId) {
            m_rows[index].check->setChecked(true);
        }
    }
    fixTabOrder();

    connect(m_search, &QLineEdit::textChanged, this, &CompareChooserDialog::filterRows);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_compare, &QPushButton::clicked, this, &CompareChooserDialog::submit);
    // QDialog emits finished for accept as well as reject, so decided(false) also follows a
    // decided(true) once the dialog is accepted. Listeners have to expect that order.
    connect(this, &QDialog::finished, this, [this] { Q_EMIT decided(false); });

    fit();
}

// Rows are laid out again only when the room crosses kWidth: 559 is narrow, 560 is wide. m_narrow
// remembers the arrangement in use, so a call that changes nothing leaves the rows alone. It has
// to be set before placeRow, which reads it.
void CompareChooserDialog::fit()
{
    DialogBarrier::fitToWindow(this, kWidth, [this](int room) {
        const bool narrow = room < kWidth;
        if (narrow != m_narrow) {
            m_narrow = narrow;
            for (const Row &row : std::as_const(m_rows)) {
                placeRow(row);
            }
        }
    });
}

// Builds one row and puts it at the same position in m_rows and in the layout, then returns that
// index. The position must lie between 0 and m_rows.size(), where the size means after the last
// row.
int CompareChooserDialog::addRow(const Project &project, int position)
{
    Row row;
    row.project = project;
    row.widget = new QWidget;
    auto *grid = new QGridLayout(row.widget);
    grid->setContentsMargins(0, 2, 0, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    row.check = new QCheckBox(project.name, row.widget);
    row.check->setObjectName(u"itemCheck"_s);
    row.check->setToolTip(project.name + u"\n"_s + project.id.toUpper());
    // Ignored takes the length of the name out of the width calculation, so a long name is cut
    // instead of pushing the buttons out of the list; 80 px remain at least.
    row.check->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row.check->setMinimumWidth(80);
    row.start = new QPushButton(row.widget);
    row.start->setObjectName(u"startDateButton"_s);
    row.end = new QPushButton(row.widget);
    row.end->setObjectName(u"endDateButton"_s);
    for (QPushButton *button : {row.start, row.end}) {
        button->setProperty("role", u"dateButton"_s);
    }
    row.clear = new QToolButton(row.widget);
    row.clear->setObjectName(u"clearDatesButton"_s);
    row.clear->setProperty("role", u"clearDates"_s);
    row.clear->setIcon(Theme::icon(u"close"_s, Theme::darkGrey));
    row.clear->setToolTip(u"Quitar fechas"_s);
    row.clear->setAccessibleName(u"Quitar fechas de "_s + project.name);
    // Its room is kept while it is hidden: a row that gets a date keeps its buttons where they were.
    QSizePolicy clearPolicy = row.clear->sizePolicy();
    clearPolicy.setRetainSizeWhenHidden(true);
    row.clear->setSizePolicy(clearPolicy);
    row.again = new QPushButton(u"+ Periodo"_s, row.widget);
    row.again->setObjectName(u"addPeriodButton"_s);
    row.again->setProperty("role", u"text"_s);
    row.again->setToolTip(u"Añadir este proyecto otra vez, para otro periodo"_s);
    row.again->setAccessibleName(u"Añadir otro periodo de "_s + project.name);
    placeRow(row);

    // The handlers hold the widget and not the index, because indexes shift: adding a period to
    // row 1 puts the copy at 2 and moves the old row 2 to 3.
    QWidget *key = row.widget;
    connect(row.start, &QPushButton::clicked, this, [this, key] { pickDate(key, true); });
    connect(row.end, &QPushButton::clicked, this, [this, key] { pickDate(key, false); });
    connect(row.clear, &QToolButton::clicked, this, [this, key] {
        const int i = rowOf(key);
        m_rows[i].startDate.reset();
        m_rows[i].endDate.reset();
        showDates(m_rows[i]);
        // showDates has just hidden the button that was pressed, so the focus is given a place in
        // the same row.
        m_rows[i].start->setFocus(Qt::OtherFocusReason);
    });
    connect(row.again, &QPushButton::clicked, this, [this, key] {
        const int i = rowOf(key);
        // The copy takes the project but not the dates and goes right under its row. If both are
        // ticked and neither has a date, submit refuses them as equal until one of them is
        // narrowed.
        const int added = addRow(m_rows[i].project, i + 1);
        m_rows[added].check->setChecked(true);
        fixTabOrder();
        m_rows[added].start->setFocus(Qt::OtherFocusReason);
    });
    // A message about the old choice may no longer hold once a tick changes.
    connect(row.check, &QCheckBox::toggled, this, [this] { m_problem->hide(); });

    // project may refer to an element of m_rows ("+ Periodo" passes one), and the insertion can
    // move the elements. It must not be read from here on.
    m_rows.insert(position, row);
    // Has to come before the measuring below: the row gets its parent here, and with it the
    // dialog's style sheet.
    m_rowsLayout->insertWidget(position, row.widget);
    // The date buttons are as wide as a date (in bold) from the start, measured once styled by the dialog: a row
    // that gets a date keeps its buttons where they were.
    for (QPushButton *button : {row.start, row.end}) {
        button->setText(u"00/00/0000"_s);
        button->setIcon(Theme::icon(u"calendar_today"_s, Theme::primary));
        button->setProperty("dateSet", true);
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->setMinimumWidth(button->sizeHint().width());
    }
    // Replaces the sample text and the dateSet value used for measuring, so it has to follow the
    // loop.
    showDates(m_rows[position]);
    return position;
}

// Serves new rows and rows that change arrangement alike: removing a widget that is not in the
// grid does nothing. It reads m_narrow, so that must be up to date.
void CompareChooserDialog::placeRow(const Row &row)
{
    auto *grid = static_cast<QGridLayout *>(row.widget->layout());
    const QList<QWidget *> controls {row.start, row.end, row.clear, row.again};
    grid->removeWidget(row.check);
    for (QWidget *w : controls) {
        grid->removeWidget(w);
    }
    // Narrow: the name gets a line of its own, since names often differ only at their end, the dates the next
    // one and "+ Periodo" a third; wide: everything on one line.
    if (m_narrow) {
        grid->addWidget(row.check, 0, 0, 1, 4);
        grid->addWidget(row.start, 1, 1);
        grid->addWidget(row.end, 1, 2);
        grid->addWidget(row.clear, 1, 3);
        grid->addWidget(row.again, 2, 1, 1, 3, Qt::AlignRight);
    } else {
        grid->addWidget(row.check, 0, 0);
        for (int i = 0; i < controls.size(); ++i) {
            // The controls take columns 1 to 4, after the name in column 0.
            grid->addWidget(controls[i], 0, 1 + i);
        }
    }
    // Set in both arrangements, because a grid keeps a column's minimum after its widgets have
    // moved. When narrow, the 16 px indent the dates under the name.
    grid->setColumnMinimumWidth(0, m_narrow ? 16 : 0);
    grid->setColumnStretch(0, 1);
}

// Gives -1 for a widget that is not in the list. Callers use the result as an index without
// testing it, which relies on rows never being removed while the dialog lives.
int CompareChooserDialog::rowOf(const QWidget *widget) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].widget == widget) {
            return int(i);
        }
    }
    return -1;
}

// Brings the row's buttons in line with its stored dates; call it after each change to them. The
// field name doubles as the text of an empty button and as the start of the accessible name, for
// example "Desde (Norte)" and then the date. That name reads the button's text, so the text is set
// first.
void CompareChooserDialog::showDates(Row &row)
{
    const auto show = [&row](QPushButton *button, const std::optional<QDate> &date, const QString &empty) {
        button->setText(date ? DateTime(*date, 0).toDayMonthYear() : empty);
        button->setIcon(Theme::icon(u"calendar_today"_s, date ? Theme::primary : Theme::grey));
        button->setAccessibleName(empty + u" ("_s + row.project.name + u")"_s
                                  + (date ? u": "_s + button->text() : QString()));
        button->setProperty("dateSet", date.has_value());
        // The style sheet selects on dateSet, and Qt does not apply such a rule again when the
        // property changes; without these two calls the old colour and weight would stay.
        button->style()->unpolish(button);
        button->style()->polish(button);
    };
    show(row.start, row.startDate, u"Desde"_s);
    show(row.end, row.endDate, u"Hasta"_s);
    row.clear->setVisible(row.startDate || row.endDate);
}

// Looks for the text anywhere in the name or id, ignoring case. Hiding a row changes neither its
// tick nor its dates. It runs only when the text changes, so a row unticked during a search stays
// in sight until the next edit.
void CompareChooserDialog::filterRows(const QString &text)
{
    const QString query = text.trimmed().toLower();
    for (const Row &row : std::as_const(m_rows)) {
        // A ticked item stays in sight: it is part of the choice.
        const bool match = query.isEmpty() || row.check->isChecked() || row.project.name.toLower().contains(query)
                           || row.project.id.toLower().contains(query);
        row.widget->setVisible(match);
    }
}

QCoro::Task<> CompareChooserDialog::pickDate(QWidget *key, bool start)
{
    // The dialog or the row can be destroyed while the calendar is open, so both are watched and
    // tested before any member is touched after the wait.
    QPointer<CompareChooserDialog> self(this);
    QPointer<QWidget> rowWidget(key);
    int i = rowOf(key);
    // "Desde" comes before "Hasta" (whose own day is left out), and the calendar opens next to the row's other
    // date when this one has none yet.
    std::optional<QDate> current = start ? m_rows[i].startDate : m_rows[i].endDate;
    std::optional<QDate> earliest;
    std::optional<QDate> latest;
    // Leaves at least one day in the range: with "Hasta" on the 10th, "Desde" can be the 9th at
    // the latest; with "Desde" on the 3rd, "Hasta" starts at the 4th.
    if (start && m_rows[i].endDate) {
        latest = m_rows[i].endDate->addDays(-1);
    }
    if (!start && m_rows[i].startDate) {
        earliest = m_rows[i].startDate->addDays(1);
    }
    if (!current) {
        current = start ? latest : earliest;
    }
    const std::optional<QDate> chosen = co_await pickFilterDate(this, current, earliest, latest);
    if (!self || !rowWidget) {
        co_return;
    }
    // Looked up again because a row inserted during the wait would have shifted the index.
    i = self->rowOf(rowWidget);
    Row &row = self->m_rows[i];
    (start ? row.start : row.end)->setFocus(Qt::OtherFocusReason);
    // Closing the calendar without a date keeps the one the row had; only the focus comes back.
    if (!chosen) {
        co_return;
    }
    (start ? row.startDate : row.endDate) = *chosen;
    // Narrowing a project to days means comparing it.
    row.check->setChecked(true);
    self->showDates(row);
    // toggled is not emitted when the row was ticked already, so the message is hidden here too.
    self->m_problem->hide();
}

// Chains the controls from the search field down the rows to the two buttons. Needed after each
// added row, whose widgets are created last and would otherwise come last with Tab.
void CompareChooserDialog::fixTabOrder()
{
    QWidget *previous = m_search;
    for (const Row &row : std::as_const(m_rows)) {
        for (QWidget *next : std::initializer_list<QWidget *> {row.check, row.start, row.end, row.clear, row.again}) {
            setTabOrder(previous, next);
            previous = next;
        }
    }
    setTabOrder(previous, m_cancel);
    setTabOrder(m_cancel, m_compare);
}

QList<ComparisonItem> CompareChooserDialog::items() const
{
    QList<ComparisonItem> chosen;
    for (const Row &row : m_rows) {
        if (row.check->isChecked()) {
            chosen.append(ComparisonItem {row.project.id, row.project.name, row.startDate, row.endDate});
        }
    }
    return chosen;
}

// An empty message clears the label and hides it.
void CompareChooserDialog::showProblem(const QString &message)
{
    m_problem->setText(message);
    m_problem->setVisible(!message.isEmpty());
    // Sized again so that the message gets room of its own instead of lying under the list.
    fit();
}

// Goes by what is on screen, so it is also empty while the dialog itself is not shown.
QString CompareChooserDialog::problem() const
{
    return m_problem->isVisible() ? m_problem->text() : QString();
}

void CompareChooserDialog::setBusy(bool busy)
{
    // Direct children are enough, since disabling the scroll area disables the rows inside it.
    // "Cancelar" stays usable so that the dialog can be left while the items are read.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (w != m_cancel) {
            w->setEnabled(!busy);
        }
    }
    m_compare->setText(busy ? u"Leyendo…"_s : u"Comparar"_s);
}

// Stops at the first check that fails, shows its message and emits nothing.
void CompareChooserDialog::submit()
{
    const QList<ComparisonItem> chosen = items();
    // The messages here and the help text at the top spell out 2 and 4, so they have to change
    // along with these limits.
    if (chosen.size() < Comparison::kMinItems) {
        showProblem(u"Marque al menos 2 elementos para comparar."_s);
        return;
    }
    if (chosen.size() > Comparison::kMaxItems) {
        showProblem(u"Se pueden comparar como máximo 4 elementos; hay "_s + QString::number(chosen.size())
                    + u" marcados."_s);
        return;
    }
    for (const ComparisonItem &item : chosen) {
        // Equal dates are refused as well: from the 5th to the 5th, with the last day left out,
        // contains no day. A range open at either end passes.
        if (item.startDate && item.endDate && *item.startDate >= *item.endDate) {
            showProblem(quoted(item.name) + u": «Desde» debe ser anterior a «Hasta» (el día de «Hasta» no se "
                                            u"incluye)."_s);
            return;
        }
    }
    // Compares each pair once. The same project may appear twice as long as the items differ in
    // their period.
    for (qsizetype i = 0; i < chosen.size(); ++i) {
        for (qsizetype j = i + 1; j < chosen.size(); ++j) {
            if (chosen[i] == chosen[j]) {
                showProblem(quoted(chosen[i].name) + u" está marcado dos veces con el mismo periodo."_s);
                return;
            }
        }
    }
    // Cleared before the signal, since a slot that runs at once may call showProblem and clearing
    // afterwards would wipe its message.
    showProblem({});
    Q_EMIT decided(true);
}
