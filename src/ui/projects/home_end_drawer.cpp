/*
 * Fills the side drawer of the home screen: a header band with the database name, then a button
 * per action. The actions are callbacks given by the owner, and the drawer only decides whether to
 * close before running them. insertEntry adds further entries later and relies on the header being
 * the layout's first item.
 */
#include "ui/projects/home_end_drawer.h"

#include "ui/theme/theme.h"
#include "ui/widgets/widgets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Each callback has to be set, since calling an empty std::function throws.
HomeEndDrawer::HomeEndDrawer(QWidget *host, std::function<void()> onExport, std::function<void()> onImport,
                             std::function<void()> onRestore, std::function<void()> onHelp,
                             std::function<void()> onAbout)
    : EndDrawer(host)
    , m_dbName(new ElidedLabel)
{
    setObjectName(u"homeEndDrawer"_s);
    auto *header = new QFrame;
    header->setObjectName(u"drawerHeader"_s);
    header->setMinimumHeight(140);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 16, 16, 16);
    headerColumn->addStretch(1);
    auto *title = new QLabel(u"Opciones"_s);
    title->setFont(Theme::font(24, QFont::Bold));
    title->setStyleSheet(u"color: white;"_s);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerColumn->addWidget(title);
    m_dbName->setObjectName(u"drawerDbName"_s);
    m_dbName->setFont(Theme::monoFont(16));
    m_dbName->setStyleSheet(u"color: white;"_s);
    m_dbName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Stays hidden until setDatabaseName gives it a text.
    m_dbName->hide();
    headerColumn->addWidget(m_dbName);
    panelLayout()->addWidget(header);

    // Connects an entry to its action. With closeFirst the drawer is told to close before the
    // action runs, so that comes ahead of whatever the action opens.
    const auto wire = [this](QPushButton *entry, std::function<void()> action, bool closeFirst) {
        connect(entry, &QPushButton::clicked, this, [this, action = std::move(action), closeFirst] {
            if (closeFirst) {
                close();
            }
            action();
        });
    };
    wire(addEntry(u"Exportar Base de Datos"_s, u"arrow_upward"_s, u"exportEntryButton"_s), std::move(onExport), true);
    wire(addEntry(u"Importar Base de Datos"_s, u"arrow_downward"_s, u"importEntryButton"_s), std::move(onImport), true);
    wire(addEntry(u"Restaurar Copia de Seguridad"_s, u"history"_s, u"restoreEntryButton"_s), std::move(onRestore),
         true);
    wire(addEntry(u"Ayuda"_s, u"help"_s, u"helpEntryButton"_s), std::move(onHelp), true);
    // About opens on top and leaves the drawer open for the way back.
    wire(addEntry(u"Acerca de"_s, u"info"_s, u"aboutEntryButton"_s), std::move(onAbout), false);
    // Takes the spare height below the entries and keeps them at the top.
    panelLayout()->addStretch(1);
}

// Appends the entry at the end of the layout. insertEntry recognises entries by the role set here.
QPushButton *HomeEndDrawer::addEntry(const QString &label, const QString &icon, const QString &name)
{
    auto *entry = new QPushButton(Theme::icon(icon, Theme::darkGrey), label);
    entry->setObjectName(name);
    entry->setProperty("role", u"drawerEntry"_s);
    entry->setIconSize({24, 24});
    entry->setLayoutDirection(Qt::LeftToRight);
    entry->setCursor(Qt::PointingHandCursor);
    panelLayout()->addWidget(entry);
    return entry;
}

// place counts entries from 0 without the header: 0 becomes layout index 1, right under the band.
// These entries always close the drawer before their action.
QPushButton *HomeEndDrawer::insertEntry(int place, const QString &label, const QString &icon, const QString &name,
                                        std::function<void()> action)
{
    QPushButton *entry = addEntry(label, icon, name);
    // addEntry puts it last; the header band stands before the entries.
    panelLayout()->removeWidget(entry);
    panelLayout()->insertWidget(place + 1, entry);
    // Tab follows the entries as they stand, not the order they were made in.
    QList<QWidget *> entries;
    for (int i = 0; i < panelLayout()->count(); ++i) {
        QWidget *w = panelLayout()->itemAt(i)->widget();
        // The stretch has no widget and the header has another role, so both are left out.
        if (w != nullptr && w->property("role") == u"drawerEntry"_s) {
            entries.append(w);
        }
    }
    for (qsizetype i = 0; i + 1 < entries.size(); ++i) {
        setTabOrder(entries[i], entries[i + 1]);
    }
    connect(entry, &QPushButton::clicked, this, [this, action = std::move(action)] {
        close();
        action();
    });
    return entry;
}

// An empty name hides the label.
void HomeEndDrawer::setDatabaseName(const QString &shownName)
{
    m_dbName->setText(shownName);
    m_dbName->setVisible(!shownName.isEmpty());
}

QString HomeEndDrawer::databaseName() const
{
    // isHidden looks at the label's own state, so the name is also returned while the drawer is
    // closed, when isVisible would be false.
    return m_dbName->isHidden() ? QString() : m_dbName->fullText();
}
