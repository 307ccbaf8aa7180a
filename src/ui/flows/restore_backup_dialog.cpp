#include "ui/flows/restore_backup_dialog.h"

#include "storage/database_names.h"
#include "ui/theme/theme.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/widgets.h"
#include "ui/widgets/wrapping_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString counted(int count, const QString &one, const QString &many)
{
    return QLocale(QLocale::Spanish, QLocale::Spain).toString(count) + u' ' + (count == 1 ? one : many);
}

} // namespace

QString RestoreBackupDialog::describe(const Backups::Entry &entry, const QString &inUse)
{
    const QString when = entry.madeAt.toString(u"dd/MM/yyyy HH:mm:ss"_s);
    const QString what = entry.projects < 0
                             ? u"no se puede leer"_s
                             : counted(entry.projects, u"proyecto"_s, u"proyectos"_s) + u", "_s
                                   + counted(entry.surveys, u"encuesta"_s, u"encuestas"_s);
    // On a line of its own: with it the line would not fit the dialog.
    const QString shown = DatabaseNames::shownName(entry.database);
    return when + u" — "_s + what + u"\nBase de datos "_s + (shown.isEmpty() ? entry.database : shown)
           + (entry.database == inUse ? u" (en uso)"_s : QString());
}

RestoreBackupDialog::RestoreBackupDialog(QWidget *parent, const QList<Backups::Entry> &entries, const QString &inUse)
    : QDialog(parent)
    , m_entries(entries)
    , m_list(new QListWidget(this))
    , m_restore(new QPushButton(u"Restaurar"_s, this))
{
    setObjectName(u"restoreBackupDialog"_s);
    DialogBarrier::install(this);
    QVBoxLayout *column =
        Widgets::dialogColumn(this, u"Restaurar Copia de Seguridad"_s, QMargins(24, 20, 24, 16), 12);
    auto *note = new WrappingLabel(
        entries.isEmpty()
            ? u"Aún no hay copias de seguridad. Se hacen solas al empezar cada día, antes de cada importación, "
              "antes de eliminar un proyecto y al cambiar de base de datos."_s
            : u"La base de datos en uso se guarda antes como copia de seguridad, así que también podrá volver "
              "a ella."_s,
        this);
    note->setObjectName(u"restoreNote"_s);
    column->addWidget(note);
    m_list->setObjectName(u"backupList"_s);
    m_list->setAccessibleName(u"Copias de seguridad"_s);
    // After a database was imported or a copy restored, the list holds copies of several files: each says which,
    // and which is the one in use.
    for (const Backups::Entry &entry : entries) {
        m_list->addItem(describe(entry, inUse));
    }
    m_list->setVisible(!entries.isEmpty());
    // As tall as its rows (ten at most are kept), so the buttons sit right below them.
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_list->setUniformItemSizes(true);
    m_list->setSpacing(3);
    m_list->setFrameShape(QFrame::StyledPanel);
    // A line too long for a narrow window is cut with an ellipsis: a sideways scroll bar would hide a row.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    // Room for every row up to five before it scrolls: the size the list works out alone lags behind its rows.
    if (!entries.isEmpty()) {
        m_list->ensurePolished();
        const int rows = int(qMin<qsizetype>(entries.size(), 5));
        m_list->setMinimumHeight(rows * (m_list->sizeHintForRow(0) + 2 * m_list->spacing()) + 2 * m_list->frameWidth());
    }
    column->addWidget(m_list);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(u"Cancelar"_s, this);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setProperty("role", u"text"_s);
    m_restore->setObjectName(u"restoreButton"_s);
    m_restore->setProperty("role", u"text"_s);
    buttons->addWidget(cancel);
    buttons->addWidget(m_restore);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_restore, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_restore->setEnabled(row >= 0); });
    if (!entries.isEmpty()) {
        m_list->setCurrentRow(0);
        m_list->setFocus();
    } else {
        cancel->setFocus();
    }
    m_restore->setEnabled(!entries.isEmpty());
    DialogBarrier::fitToWindow(this, 420);
}

std::optional<QString> RestoreBackupDialog::chosenPath() const
{
    const int row = m_list->currentRow();
    if (result() != QDialog::Accepted || row < 0 || row >= m_entries.size()) {
        return std::nullopt;
    }
    return m_entries[row].path;
}
