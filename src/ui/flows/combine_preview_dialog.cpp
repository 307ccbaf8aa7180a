/*
 * Shows what combining another database would add, and asks for confirmation. The constructor
 * turns the summary into a table with one row per project, a text of wording differences,
 * conflicts and orphans, and a checkbox for possible duplicates. Parts with nothing to say are
 * hidden or left out. The dialog changes no data itself: the caller awaits its result, then reads
 * addDoubles() before disposing of it.
 */
#include "ui/flows/combine_preview_dialog.h"

#include "ui/theme/theme.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/widgets.h"
#include "ui/widgets/wrapping_label.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Builds one plain text line per entry, with four spaces before the items that belong to the line
// above them. Projects come in summary order and the orphan count last; an empty list means there
// is nothing to explain, and the constructor then hides the details box.
QStringList CombinePreviewDialog::details(const CombineSummary &summary)
{
    QStringList lines;
    for (const CombineSummary::ProjectRow &row : summary.projects) {
        if (!row.differingWordings.isEmpty()) {
            lines << u"«"_s + row.name + u"» conserva sus textos de este equipo; en el archivo son distintos:"_s;
            for (const QString &wording : row.differingWordings) {
                lines << u"    "_s + wording;
            }
        }
        if (row.conflicts > 0) {
            lines << u"«"_s + row.name + u"»: "_s + QString::number(row.conflicts)
                    + (row.conflicts == 1 ? u" encuesta con el mismo ID y distinto contenido (se conserva la de este equipo):"_s
                                          : u" encuestas con el mismo ID y distinto contenido (se conservan las de este equipo):"_s);
            for (const QString &id : row.conflictIds) {
                lines << u"    "_s + id.toUpper();
            }
            // The id list may be shorter than the count, so the remainder is given as a number: 12
            // conflicts with 10 ids listed end in "y 2 más".
            if (row.conflicts > row.conflictIds.size()) {
                lines << u"    y "_s + QString::number(row.conflicts - row.conflictIds.size()) + u" más"_s;
            }
        }
    }
    if (summary.orphans > 0) {
        lines << QString::number(summary.orphans)
                + (summary.orphans == 1 ? u" encuesta del archivo no pertenece a ningún proyecto y no se añadirá"_s
                                        : u" encuestas del archivo no pertenecen a ningún proyecto y no se añadirán"_s);
    }
    return lines;
}

CombinePreviewDialog::CombinePreviewDialog(QWidget *parent, const CombineSummary &summary, const QString &fileName)
    : QDialog(parent)
    , m_table(new QTableWidget(this))
    , m_doubles(new QCheckBox(this))
    , m_details(new QPlainTextEdit(this))
{
    setObjectName(u"combinePreviewDialog"_s);
    DialogBarrier::install(this);
    QVBoxLayout *column = Widgets::dialogColumn(this, u"Combinar con otra Base de Datos"_s, QMargins(24, 20, 24, 16), 12);
    auto *note = new WrappingLabel(
        u"Se añadirán a esta base de datos las encuestas de «"_s + fileName
            + u"» que aún no tiene. Nada de lo que ya está aquí se cambia ni se borra; antes se hace una copia de "
              "seguridad."_s,
        this);
    note->setObjectName(u"combineNote"_s);
    column->addWidget(note);

    m_table->setObjectName(u"combineTable"_s);
    m_table->setAccessibleName(u"Proyectos del archivo"_s);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // With editing and selection off as well, the table is for reading only and is skipped when
    // tabbing through the dialog.
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->verticalHeader()->hide();
    m_table->setFont(Theme::font(12));
    m_table->horizontalHeader()->setFont(Theme::font(12, QFont::Bold));
    const QStringList headings {u"Proyecto"_s, u"Nuevas"_s, u"Ya estaban"_s, u"Posibles duplicadas"_s,
                                u"En conflicto"_s};
    // The column count must come before the labels, since labels are applied only to columns that
    // exist; likewise the row count is set before any cell is filled.
    m_table->setColumnCount(int(headings.size()));
    m_table->setHorizontalHeaderLabels(headings);
    m_table->setRowCount(int(summary.projects.size()));
    for (int r = 0; r < summary.projects.size(); ++r) {
        const CombineSummary::ProjectRow &row = summary.projects[r];
        // The cells follow the order of the headings: name, new, already known, possible
        // duplicates, in conflict.
        const QStringList cells {row.isNew ? row.name + u" (nuevo)"_s : row.name, QString::number(row.added),
                                 QString::number(row.known), QString::number(row.doubles),
                                 QString::number(row.conflicts)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item.
            m_table->setItem(r, c, item);
        }
    }
    // The project name takes the width left over, while the number columns stay as wide as their
    // contents.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < headings.size(); ++c) {
        m_table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    // Up to six rows without scrolling; a file of many projects scrolls inside.
    m_table->ensurePolished();
    // Clamped to 1 to 6: an empty summary still reserves one row, three projects give 3, and nine
    // give 6.
    const int shown = int(qMin<qsizetype>(qMax<qsizetype>(summary.projects.size(), 1), 6));
    // The header, the counted rows at their default height, and the frame at top and bottom.
    const int rowsHeight = m_table->horizontalHeader()->sizeHint().height()
        + shown * m_table->verticalHeader()->defaultSectionSize() + 2 * m_table->frameWidth();
    m_table->setMinimumHeight(rowsHeight);
    // No empty band below a short list.
    if (summary.projects.size() <= 6) {
        // With the minimum already equal to this, the height becomes fixed; longer lists may still
        // grow when the dialog is enlarged.
        m_table->setMaximumHeight(rowsHeight);
    }
    column->addWidget(m_table);

    const QStringList lines = details(summary);
    m_details->setObjectName(u"combineDetails"_s);
    m_details->setAccessibleName(u"Detalles"_s);
    m_details->setReadOnly(true);
    m_details->setPlainText(lines.join(u'\n'));
    m_details->setMaximumHeight(140);
    m_details->setVisible(!lines.isEmpty());
    column->addWidget(m_details);

    // The total over the whole file. The checkbox starts unticked, so possible duplicates are
    // added only when the user asks for them.
    const qint64 doubles = summary.doubles();
    m_doubles->setObjectName(u"doublesCheck"_s);
    m_doubles->setText(doubles == 1 ? u"Añadir también la posible duplicada (otro ID, misma fecha y respuestas)"_s
                                    : u"Añadir también las "_s + QString::number(doubles)
                                          + u" posibles duplicadas (otro ID, misma fecha y respuestas)"_s);
    // At zero the checkbox is hidden explicitly, which is the state addDoubles() tests.
    m_doubles->setVisible(doubles > 0);
    column->addWidget(m_doubles);

    if (summary.addsNothing()) {
        auto *nothing = new WrappingLabel(u"Este archivo no tiene encuestas nuevas para esta base de datos."_s, this);
        nothing->setObjectName(u"nothingNewLabel"_s);
        column->addWidget(nothing);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancelar"_s, this);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setProperty("role", u"text"_s);
    auto *combine = new QPushButton(u"Combinar"_s, this);
    combine->setObjectName(u"combineButton"_s);
    combine->setProperty("role", u"text"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(combine);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(combine, &QPushButton::clicked, this, &QDialog::accept);
    // Puts the keyboard on "Combinar", so it can be pressed at once without tabbing.
    combine->setFocus();
    DialogBarrier::fitToWindow(this, 560);
}

bool CombinePreviewDialog::addDoubles() const
{
    // isHidden() reports only an explicit hide, so the answer still holds after the dialog has
    // closed, when the caller reads it. isVisible() would be false by then, because the parent is
    // no longer shown, and a ticked box would be lost.
    return !m_doubles->isHidden() && m_doubles->isChecked();
}
