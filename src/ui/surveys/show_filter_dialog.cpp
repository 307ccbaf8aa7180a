/*
 * Lets the user edit a private copy of the survey filter and pick days from a calendar. Each chip
 * toggle writes straight into m_working, and pickDate writes the chosen day there, so accepting
 * needs no gathering step: showFilterDialog just reads working(). Both dialogs are awaited through
 * acceptedValue, with a lambda that reads the result from the accepted dialog. Because pickDate is
 * suspended while its picker is open, the filter dialog may be gone when it resumes.
 */
#include "ui/surveys/show_filter_dialog.h"

#include "core/date_time.h"
#include "ui/theme/theme.h"
#include "ui/widgets/awaited_dialog.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/widgets.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Chips and date buttons are this dialog's own; their look is built from the theme's colours.
QString dialogStyle()
{
    // The order of the arguments sets the numbers: %1 surface, %2 near black, %3 separator, %4 the
    // primary colour at 12 % opacity, %5 the primary colour and %6 grey. The selectors match the
    // role and dateSet properties, so a button without its role gets none of this look.
    return uR"(
QPushButton[role="chip"] { background: %1; color: %2; border: 1px solid %3; border-radius: 16px;
    padding: 6px 12px; }
QPushButton[role="chip"]:checked { background: %4; color: %5; border: 1px solid %5; font-weight: bold; }
QPushButton[role="chip"]:focus { border: 2px solid %5; }
QPushButton[role="dateButton"] { background: %1; color: %6; border: 1px solid %3; border-radius: 12px;
    padding: 8px 10px; }
QPushButton[role="dateButton"][dateSet="true"] { color: %5; font-weight: bold; }
QPushButton[role="dateButton"]:focus { border: 2px solid %5; }
)"_s.arg(Theme::surface.name(), Theme::nearBlack.name(), Theme::separator.name(), Theme::cssRgba(Theme::primary, 0.12),
         Theme::primary.name(), Theme::grey.name());
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Theme::font(14, QFont::DemiBold));
    return label;
}

} // namespace

SurveyFilterDialog::SurveyFilterDialog(QWidget *parent, const SurveyFilter &filter,
                                       const QList<GroupFieldInfo> &groupFields)
    : QDialog(parent)
    , m_working(filter)
{
    setObjectName(u"filterDialog"_s);
    // A click outside it counts as "Cancelar".
    DialogBarrier::install(this);
    setFixedWidth(340);
    setStyleSheet(dialogStyle());
    QVBoxLayout *column = Widgets::dialogColumn(this, u"Filtrar encuestas"_s, QMargins(20, 18, 20, 14), 12);
    column->addWidget(caption(u"Seleccionar ISI:"_s, this));

    // Two centred rows: first = 1 gives ISI 1 to 3, first = 4 gives 4 to 6.
    for (int first : {1, 4}) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        for (int isi = first; isi < first + 3; ++isi) {
            auto *chip = new QPushButton(u"ISI "_s + QString::number(isi), this);
            chip->setObjectName(u"isiChip"_s + QString::number(isi));
            chip->setProperty("role", u"chip"_s);
            chip->setCheckable(true);
            // Set before the connection below, so that showing the filter's state does not call
            // toggleIsi.
            chip->setChecked(m_working.selectedIsis.contains(isi));
            // A push button in a dialog is auto-default unless told otherwise, and Enter would
            // then press the chip that has the focus.
            chip->setAutoDefault(false);
            chip->setCursor(Qt::PointingHandCursor);
            connect(chip, &QPushButton::toggled, this, [this, isi](bool on) { toggleIsi(isi, on); });
            m_chips[size_t(isi - 1)] = chip;
            row->addWidget(chip);
        }
        row->addStretch(1);
        column->addLayout(row);
    }

    column->addWidget(caption(u"Rango de fechas:"_s, this));
    auto *dates = new QHBoxLayout;
    dates->setSpacing(8);
    // Made here, after the chips: Tab follows the order in which the widgets were made.
    m_start = new QPushButton(this);
    m_end = new QPushButton(this);
    for (QPushButton *button : {m_start, m_end}) {
        button->setProperty("role", u"dateButton"_s);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        dates->addWidget(button);
    }
    m_start->setObjectName(u"startDateButton"_s);
    m_end->setObjectName(u"endDateButton"_s);
    column->addLayout(dates);
    // The returned task can be dropped: pickDate starts at once and goes on by itself when its
    // picker closes.
    connect(m_start, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(m_end, &QPushButton::clicked, this, [this] { pickDate(false); });
    showDates();

    // Group data: a chip per value of each field; none chosen in a field means every value.
    QList<GroupFieldInfo> offered;
    // Fields of free text or without values get no chips. A condition on such a field stays in
    // m_working as it came and is handed back with the rest.
    for (const GroupFieldInfo &field : groupFields) {
        if (!field.freeText && !field.values.isEmpty()) {
            offered << field;
        }
    }
    if (!offered.isEmpty()) {
        column->addWidget(caption(u"Datos de grupo:"_s, this));
        auto *groupsBox = new QWidget(this);
        auto *groupsColumn = new QVBoxLayout(groupsBox);
        groupsColumn->setContentsMargins(0, 0, 0, 0);
        groupsColumn->setSpacing(6);
        int fieldIndex = 0;
        for (const GroupFieldInfo &field : std::as_const(offered)) {
            auto *name = new QLabel(field.name, groupsBox);
            name->setTextFormat(Qt::PlainText);
            name->setFont(Theme::font(13));
            groupsColumn->addWidget(name);
            auto *grid = new QGridLayout;
            grid->setSpacing(6);
            const QList<QString> chosen = [&] {
                for (const SurveyFilter::GroupCondition &condition : std::as_const(m_working.groups)) {
                    if (condition.field == field.name) {
                        return condition.values;
                    }
                }
                return QStringList();
            }();
            for (int i = 0; i < field.values.size(); ++i) {
                const QString value = field.values[i];
                auto *chip = new QPushButton(value, groupsBox);
                chip->setObjectName(u"groupChip%1_%2"_s.arg(fieldIndex).arg(i));
                chip->setProperty("role", u"chip"_s);
                chip->setCheckable(true);
                chip->setChecked(chosen.contains(value));
                chip->setAutoDefault(false);
                chip->setCursor(Qt::PointingHandCursor);
                chip->setAccessibleName(field.name + u": "_s + value);
                // Copied for the lambda: field refers into offered, which ends with the
                // constructor, while the chip is toggled later.
                const QString fieldName = field.name;
                connect(chip, &QPushButton::toggled, this,
                        [this, fieldName, value](bool on) { toggleGroupValue(fieldName, value, on); });
                // Three chips to a row: i = 4 lands in row 1, column 1.
                grid->addWidget(chip, i / 3, i % 3);
            }
            groupsColumn->addLayout(grid);
            ++fieldIndex;
        }
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(u"groupFilterScroll"_s);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(groupsBox);
        // The area may be as high as its content plus 4, up to 260 pixels, and scrolls beyond
        // that: a hint of 180 gives 184, one of 400 gives 260.
        scroll->setMaximumHeight(std::min(260, groupsBox->sizeHint().height() + 4));
        column->addWidget(scroll);
    }

    auto *cancel = Widgets::dialogButton(u"Cancelar"_s, u"cancelButton"_s, u"text"_s, this);
    auto *apply = Widgets::dialogButton(u"Aplicar"_s, u"applyButton"_s, u"text"_s, this);
    column->addSpacing(4);
    column->addLayout(Widgets::buttonRow({cancel, apply}));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
}

void SurveyFilterDialog::toggleIsi(int isi, bool on)
{
    if (on) {
        // The check keeps an ISI from entering twice. New ones go to the end, so the list follows
        // the clicks: from an empty list, 5 and then 2 gives 5, 2.
        if (!m_working.selectedIsis.contains(isi)) {
            m_working.selectedIsis.append(isi);
        }
    } else {
        m_working.selectedIsis.removeAll(isi);
    }
}

// Finds the field's condition and changes its values in place; the first value chosen makes the
// condition and the last one taken away removes it. With A and B chosen, A off leaves B, and B off
// drops the whole condition, since a field without one accepts every value.
void SurveyFilterDialog::toggleGroupValue(const QString &field, const QString &value, bool on)
{
    for (qsizetype i = 0; i < m_working.groups.size(); ++i) {
        SurveyFilter::GroupCondition &condition = m_working.groups[i];
        if (condition.field != field) {
            continue;
        }
        if (on && !condition.values.contains(value)) {
            condition.values.append(value);
        } else if (!on) {
            condition.values.removeAll(value);
            if (condition.values.isEmpty()) {
                // condition refers into the list and is no longer valid after this, so nothing may
                // use it before the return.
                m_working.groups.removeAt(i);
            }
        }
        return;
    }
    if (on) {
        m_working.groups.append({field, {value}});
    }
}

void SurveyFilterDialog::showDates()
{
    // empty is the text shown while no date is set. It also starts the accessible name, so that a
    // button showing only a date still says which end of the range it is.
    const auto show = [](QPushButton *button, const std::optional<QDate> &date, const QString &empty) {
        button->setText(date ? DateTime(*date, 0).toDayMonthYear() : empty);
        button->setIcon(Theme::icon(u"calendar_today"_s, date ? Theme::primary : Theme::grey));
        button->setAccessibleName(empty + (date ? u": "_s + button->text() : QString()));
        button->setProperty("dateSet", date.has_value());
        // A style sheet tests properties when the widget is polished, so after dateSet changes the
        // button must be polished again or it would keep its old colour.
        button->style()->unpolish(button);
        button->style()->polish(button);
    };
    show(m_start, m_working.startDate, u"Desde"_s);
    show(m_end, m_working.endDate, u"Hasta"_s);
}

QCoro::Task<> SurveyFilterDialog::pickDate(bool start)
{
    // The dialog may be deleted during the wait, for instance with its parent; the QPointer is
    // then null and the coroutine ends. Past the co_await the members are reached only through
    // self.
    QPointer<SurveyFilterDialog> self(this);
    const std::optional<QDate> chosen = co_await pickFilterDate(this, start ? m_working.startDate : m_working.endDate);
    if (!self) {
        co_return;
    }
    // The keyboard goes back to the date's button, also after a click outside the picker.
    (start ? self->m_start : self->m_end)->setFocus(Qt::OtherFocusReason);
    if (!chosen) {
        co_return;
    }
    (start ? self->m_working.startDate : self->m_working.endDate) = *chosen;
    self->showDates();
}

QCoro::Task<std::optional<QDate>> pickFilterDate(QWidget *parent, std::optional<QDate> current,
                                                 std::optional<QDate> earliest, std::optional<QDate> latest)
{
    // The limits given can only narrow the fixed range, and last is kept from falling before
    // first, as std::clamp below requires. With latest 2019-06-30 alone, both become 2020-01-01
    // and the picker offers that one day.
    const QDate first = earliest ? std::max(*earliest, kFirstFilterDate) : kFirstFilterDate;
    const QDate last = std::max(first, latest ? std::min(*latest, kLastFilterDate) : kLastFilterDate);
    auto *picker = new QDialog(parent);
    picker->setObjectName(u"datePickerDialog"_s);
    picker->setWindowTitle(u"Seleccionar fecha"_s);
    // A click outside it closes it without a choice.
    DialogBarrier::install(picker);
    auto *column = new QVBoxLayout(picker);
    auto *calendar = new QCalendarWidget(picker);
    calendar->setObjectName(u"datePickerCalendar"_s);
    // Month and day names in Spanish, weeks from Monday, like the rest of the program.
    calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setDateRange(first, last);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setSelectedDate(std::clamp(current.value_or(QDate::currentDate()), first, last));
    column->addWidget(calendar);
    auto *cancel = Widgets::dialogButton(u"Cancelar"_s, u"pickerCancelButton"_s, u"text"_s, picker);
    auto *ok = Widgets::dialogButton(u"Aceptar"_s, u"pickerOkButton"_s, u"text"_s, picker);
    column->addLayout(Widgets::buttonRow({cancel, ok}));
    QObject::connect(cancel, &QPushButton::clicked, picker, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, picker, &QDialog::accept);
    // A double click or Enter on a day chooses it at once.
    QObject::connect(calendar, &QCalendarWidget::activated, picker, &QDialog::accept);
    calendar->setFocus();
    // The calendar is a child of the picker, so the lambda must read it while the picker still
    // exists.
    co_return co_await acceptedValue(picker, [calendar](QDialog *) { return calendar->selectedDate(); });
}

// The filter and the fields are taken by value because a coroutine's reference parameters could
// dangle once it is suspended and the caller moves on.
QCoro::Task<std::optional<SurveyFilter>> showFilterDialog(QWidget *parent, SurveyFilter current,
                                                          QList<GroupFieldInfo> groupFields)
{
    auto *dialog = new SurveyFilterDialog(parent, current, groupFields);
    // Found by the name the constructor gives it; renaming the chips there would make this a null
    // pointer.
    dialog->findChild<QPushButton *>(u"isiChip1"_s)->setFocus();
    co_return co_await acceptedValue(dialog, [](SurveyFilterDialog *accepted) { return accepted->working(); });
}
