/*
 * Builds the start screen and runs what the user does on it: searching and opening projects, the
 * menu of each row, and the drawer's work on the database file. The model makes rows from the
 * provider's projects and the search text, and its rowsBuilt signal brings the link fields, the
 * current row and the list's focus policy up to date. Mouse, key and focus events of the list pass
 * through eventFilter(). The longer actions are coroutines that the screen may not survive, so
 * they copy the context before the first co_await and check that the screen is still there before
 * using it again.
 */
#include "home_screen.h"

#include "core/failure.h"
#include "platform/platform_services.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "services/backups.h"
#include "services/database_transfer.h"
#include "ui/flows/backup_restore.h"
#include "ui/flows/combine_flow.h"
#include "ui/flows/compare_flow.h"
#include "ui/navigation/navigator.h"
#include "ui/projects/home_end_drawer.h"
#include "ui/projects/project_delegate.h"
#include "ui/projects/project_list_model.h"
#include "ui/theme/theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/save_button.h"
#include "ui/widgets/widgets.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The widgets are laid out first and the signals connected after them. The model exists from the
// initialiser list on and may have built rows before anything listened, so the end of the
// constructor calls the same slots once by hand.
HomeScreen::HomeScreen(AppContext context, QWidget *parent)
    : Screen(context, parent)
    , m_model(new ProjectListModel(*context.projects, this))
    , m_linkFields(std::make_shared<LinkFieldMap>())
{
    setTitle(u"Proyectos"_s);
    QToolButton *menu = Widgets::iconButton(u"menu"_s, u"Menú"_s);
    menu->setObjectName(u"drawerButton"_s);
    addHeaderAction(menu);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Built from the top down: a widget moved into a styled parent is restyled with everything inside it.
    auto *body = new QWidget;
    outer->addWidget(Widgets::centredColumn(body, Theme::kContentWidth, this));
    m_search = new QLineEdit(body);
    m_list = new QListView(body);
    auto *column = new QVBoxLayout(body);
    // The create button floats over the screen outside this layout, so the 80 at the bottom keeps
    // the end of the list clear of it.
    column->setContentsMargins(16, 16, 16, 80);
    column->setSpacing(12);
    m_search->setObjectName(u"searchField"_s);
    m_search->setPlaceholderText(u"Buscar proyecto por nombre o ID..."_s);
    m_search->addAction(Theme::icon(u"search"_s, Theme::darkGrey), QLineEdit::LeadingPosition);
    // A clear button of our own: Qt's looks its icon up in the desktop's icon theme, slow at start-up.
    QAction *clear = m_search->addAction(Theme::icon(u"close"_s, Theme::darkGrey), QLineEdit::TrailingPosition);
    clear->setObjectName(u"clearSearch"_s);
    // Its text is the name a screen reader gives the button (only the icon is drawn).
    clear->setText(u"Borrar búsqueda"_s);
    clear->setToolTip(u"Borrar búsqueda"_s);
    // textChanged only fires on a change, so the state for the empty field has to be set here.
    clear->setVisible(false);
    connect(clear, &QAction::triggered, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, clear, [clear](const QString &text) { clear->setVisible(!text.isEmpty()); });
    m_search->setAccessibleName(u"Buscar proyecto"_s);
    column->addWidget(m_search);
    setFocusProxy(m_search);
    m_list->setObjectName(u"projectList"_s);
    // Set before the model: changed after it, each lays out every row again.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Holds because ProjectDelegate::sizeHint() works from fonts alone and gives every row the
    // same height. A height that depended on the project would break the layout.
    m_list->setUniformItemSizes(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setItemDelegate(new ProjectDelegate(m_list));
    m_list->setModel(m_model);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAccessibleName(u"Proyectos"_s);
    // Both filters are needed: mouse buttons arrive at the viewport, while keys and focus arrive
    // at the list itself.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    column->addWidget(m_list, 1);
    m_firstSteps = new QLabel(
        u"<p><b>Aún no hay proyectos. Primeros pasos:</b></p>"
        u"<p>1. Pulse «Crear Proyecto» y escriba el nombre del proyecto y sus cinco preguntas.</p>"
        u"<p>2. Para traer las respuestas de un formulario de Google, elija «Añadir URL de CSV - Google Form» en el "
        u"menú de la fila del proyecto y pegue el enlace de la hoja publicada; o abra el proyecto y pulse «Nueva "
        u"Encuesta» para escribir cada encuesta.</p>"
        u"<p>3. La ayuda, con los pasos para preparar el formulario y su hoja, está en el menú de arriba a la "
        u"derecha, «Ayuda».</p>"_s,
        body);
    m_firstSteps->setObjectName(u"firstStepsHint"_s);
    m_firstSteps->setTextFormat(Qt::RichText);
    m_firstSteps->setWordWrap(true);
    m_firstSteps->setFont(Theme::font(15));
    m_firstSteps->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_firstSteps->setContentsMargins(4, 8, 4, 0);
    // Placed just before the list with the same stretch, so whichever of the two is visible fills
    // the same space.
    column->insertWidget(column->indexOf(m_list), m_firstSteps, 1);
    m_create = new SaveButton(u"Crear Proyecto"_s, this);
    m_create->raise();

    // Reading order: search, list, create; the header's menu closes the round.
    setTabOrder(m_search, m_list);
    setTabOrder(m_list, m_create);

    connect(menu, &QToolButton::clicked, this, [this] { drawer()->open(); });
    connect(m_search, &QLineEdit::textChanged, m_model, &ProjectListModel::setSearchText);
    // Inside the constructor a plain context means the parameter, which this lambda does not
    // capture, hence this->context().
    connect(m_create, &QPushButton::clicked, this, [this] { this->context().navigator->pushNamed(u"/project-form"_s); });
    // This serves the keyboard; left clicks on a row are handled in eventFilter().
    connect(m_list, &QListView::activated, this, &HomeScreen::openProject);
    if (context.messages != nullptr) {
        connect(context.messages, &MessageBar::occupiedHeightChanged, this, &HomeScreen::placeCreateButton);
    }
    connect(m_model, &ProjectListModel::rowsBuilt, this, &HomeScreen::addLinkFieldEntries);
    connect(m_model, &ProjectListModel::rowsBuilt, this, [this] {
        if (m_list->hasFocus()) {
            ensureCurrentRow();
        }
    });
    connect(m_model, &ProjectListModel::rowsBuilt, this, &HomeScreen::updateListFocusPolicy);
    updateListFocusPolicy();
    connect(context.projects, &ProjectProvider::changed, this, &HomeScreen::showFirstStepsWhileEmpty);
    showFirstStepsWhileEmpty();
    addLinkFieldEntries(m_model->shown());

    _loadDbName();
    if (const std::optional<QString> failure = context.projects->takeLoadFailure()) {
        // Told once the window is up: an empty list alone would not say that the projects failed to load.
        QTimer::singleShot(0, this, [this, text = *failure] { this->context().messages->showMessage(u"Error: "_s + text); });
    }
}

HomeEndDrawer *HomeScreen::drawer()
{
    // Made the first time it is asked for: the first frame has no use for it.
    if (m_drawer == nullptr) {
        // The places passed to insertEntry() depend on the order of the calls. The drawer starts
        // as export, import, restore, help, about. Place 3 puts the comparison after restore, and
        // place 2 then puts combining between import and restore. The other way round, place 3
        // would fall before restore, not after it.
        m_drawer = new HomeEndDrawer(
            this, [this] { _exportDatabase(); }, [this] { _importDatabase(); }, [this] { _restoreBackup(); },
            [this] { this->context().navigator->pushNamed(u"/help"_s); },
            [this] { this->context().navigator->pushNamed(u"/about"_s); });
        // After the database file entries, before help and about.
        m_drawer->insertEntry(3, u"Comparar Proyectos"_s, u"group"_s, u"compareEntryButton"_s, [this] {
            QPointer<HomeScreen> self(this);
            CompareFlow::start(this, [self] { return !self.isNull() && self->isVisible(); }, this->context(), {});
        });
        // Beside the import: both bring another database file in, one in place of this one, one into it.
        m_drawer->insertEntry(2, u"Combinar con otra Base de Datos"_s, u"merge"_s, u"combineEntryButton"_s,
                              [this] { _combineDatabase(); });
        // _loadDbName() passes the name on only to a drawer that already exists, so a new one is
        // given the stored name here.
        m_drawer->setDatabaseName(m_shownDbName);
    }
    return m_drawer;
}

void HomeScreen::addLinkFieldEntries(const QList<Project> &shown)
{
    // Every row built gets an (empty) entry in the map of link fields; existing entries stay.
    for (const Project &p : shown) {
        // The same ids come back whenever the rows are rebuilt, for example after a search.
        // Inserting without this test would replace the state already held for a project with an
        // empty one.
        if (!m_linkFields->contains(p.id)) {
            m_linkFields->insert(p.id, LinkFieldState {});
        }
    }
}

void HomeScreen::ensureCurrentRow()
{
    // A list reached with the keyboard shows where it is at once, without selecting anything.
    if (!m_list->currentIndex().isValid() && m_model->rowCount() > 0) {
        // The view's own setCurrentIndex() would also select the row, so the selection model is
        // used with NoUpdate.
        m_list->selectionModel()->setCurrentIndex(m_model->index(0), QItemSelectionModel::NoUpdate);
    }
}

void HomeScreen::updateListFocusPolicy()
{
    // An empty list has nothing to show the focus on: Tab passes it by until it has rows.
    const bool hasRows = m_model->rowCount() > 0;
    // Changing the policy does not take away focus the list already has, so the focus is moved to
    // the search field first.
    if (!hasRows && m_list->hasFocus()) {
        m_search->setFocus(Qt::OtherFocusReason);
    }
    m_list->setFocusPolicy(hasRows ? Qt::StrongFocus : Qt::NoFocus);
}

void HomeScreen::showFirstStepsWhileEmpty()
{
    // Only before the first project: a search that matches nothing leaves the list empty as it is.
    const bool none = context().projects->projects().isEmpty();
    // Exactly one of the two is visible. The test is on the provider's projects, not on the
    // model's rows, so the search text has no influence on it.
    m_firstSteps->setVisible(none);
    m_list->setVisible(!none);
}

bool HomeScreen::handleEscape()
{
    // Reads the member, not drawer(), so that pressing Escape never builds a drawer just to find
    // it closed. Returning true tells the caller that the key has been used.
    if (m_drawer != nullptr && m_drawer->isOpen()) {
        m_drawer->close();
        return true;
    }
    return false;
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    placeCreateButton();
}

void HomeScreen::placeCreateButton()
{
    // No layout manages the button, so it is placed by hand after each resize and whenever the
    // message bar changes the height it takes up. The drawer, if there is one, is then raised
    // again so that it stays above the button.
    placeAtFoot(m_create, 16);
    if (m_drawer != nullptr) {
        m_drawer->raise();
    }
}

// Reached both from a click, through eventFilter(), and from the list's activated signal. The row
// number counts among the rows shown, so it must be turned into a project by the same model that
// supplied the index.
void HomeScreen::openProject(const QModelIndex &index)
{
    if (!index.isValid()) {
        return;
    }
    context().navigator->pushNamed(u"/project-detail"_s, QVariant::fromValue(m_model->projectAt(index.row())));
}

bool HomeScreen::eventFilter(QObject *watched, QEvent *event)
{
    // A single click opens a row; the second click of a double click must not open it again.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        return true;
    }
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (index.isValid() && mouse->button() == Qt::LeftButton) {
            // The same inset as in ProjectDelegate::paint(), so that the area that reacts is the
            // area drawn; change both together. In a viewport 400 wide the card spans x 4 to 395
            // and the menu area 343 to 390: a click at 350 opens the menu, one at 300 the project.
            const QRect row = m_list->visualRect(index).adjusted(4, 3, -4, -3);
            if (ProjectDelegate::menuRect(row).contains(mouse->position().toPoint())) {
                openRowMenu(index, m_list->viewport()->mapToGlobal(mouse->position().toPoint()));
            } else {
                openProject(index);
            }
            // The view never sees this release. Under a style that activates items on a single
            // click it would otherwise emit activated and open the project a second time.
            return true;
        }
    }
    if (watched == m_list && event->type() == QEvent::FocusIn) {
        // The event is not consumed, so the list still does its own focus handling afterwards.
        ensureCurrentRow();
    }
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool menuKey = key->key() == Qt::Key_Menu
            || (key->key() == Qt::Key_F10 && key->modifiers().testFlag(Qt::ShiftModifier));
        if (menuKey && m_list->currentIndex().isValid()) {
            const QRect row = m_list->visualRect(m_list->currentIndex());
            // The menu opens 60 to the left of the row's right edge and 20 below its top: for a
            // row whose top right corner is (399, 140) that is (339, 160) in the viewport, mapped
            // to the screen from there.
            openRowMenu(m_list->currentIndex(), m_list->viewport()->mapToGlobal(row.topRight() - QPoint(60, -20)));
            return true;
        }
    }
    if (watched == m_list && event->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        // The position is mapped from global because indexAt() expects viewport coordinates. Over
        // empty space the index is invalid and the event goes on to the base class.
        const QModelIndex index = m_list->indexAt(m_list->viewport()->mapFromGlobal(menuEvent->globalPos()));
        if (index.isValid()) {
            openRowMenu(index, menuEvent->globalPos());
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

QMenu *HomeScreen::buildRowMenu(const Project &project)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"projectMenu"_s);
    // Each opening builds a new menu with the screen as its parent; without this attribute they
    // would pile up until the screen itself went.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The project is captured by value, here and again in each entry's handler. popup() returns at
    // once and the rows may be rebuilt while the menu is open, so a reference into the model could
    // dangle.
    const auto add = [this, menu, project](const QString &value, const QString &label, const QIcon &icon) {
        QAction *action = Widgets::menuEntry(menu, value, label, icon);
        connect(action, &QAction::triggered, this, [this, value, project] { runMenuAction(value, project); });
        return action;
    };
    add(u"edit"_s, u"Editar Proyecto"_s, Theme::icon(u"edit"_s, Theme::darkGrey));
    add(u"update_csv"_s, u"Sincronizar con Google Form"_s, Theme::icon(u"sync_alt"_s, Theme::darkGrey));
    add(u"import_file"_s, u"Importar desde archivo"_s, Theme::icon(u"folder"_s, Theme::darkGrey));
    add(u"add_csv_url"_s, u"Añadir URL de CSV - Google Form"_s, Theme::icon(u"link"_s, Theme::darkGrey));
    menu->addSeparator();
    add(u"delete"_s, u"Eliminar Proyecto"_s, Theme::icon(u"delete"_s, Theme::error));
    return menu;
}

void HomeScreen::openRowMenu(const QModelIndex &index, const QPoint &globalPos)
{
    // Makes the row current and selects it, which shows the user which project the open menu
    // belongs to.
    m_list->setCurrentIndex(index);
    buildRowMenu(m_model->projectAt(index.row()))->popup(globalPos);
}

ViewPresent HomeScreen::rowPresent(const QString &projectId)
{
    // A flow started from a row's menu finishes its visible steps only while that row is on screen.
    QPointer<HomeScreen> self(this);
    // The pointer is tested first, so the model is not touched once the screen is gone. A search
    // that hides the row also makes the answer false.
    return [self, projectId] { return !self.isNull() && self->m_model->isShown(projectId); };
}

// The values are those given to the entries in buildRowMenu(); one without a branch here does
// nothing. The flows are started and not awaited, so this returns while they may still be running.
void HomeScreen::runMenuAction(const QString &value, const Project &project)
{
    if (value == u"edit"_s) {
        context().navigator->pushNamed(u"/project-edit"_s, project.id);
    } else if (value == u"update_csv"_s) {
        ProjectService::updateFromCsv(window(), rowPresent(project.id), context(), project, m_linkFields);
    } else if (value == u"import_file"_s) {
        ProjectService::importFromFile(window(), rowPresent(project.id), context(), project);
    } else if (value == u"add_csv_url"_s) {
        ProjectService::showAddCsvUrlDialog(window(), rowPresent(project.id), context(), project, m_linkFields);
    } else if (value == u"delete"_s) {
        deleteAfterConfirmation(project);
    }
}

// The project is taken by value because the coroutine outlives the call: a reference would dangle
// after the first co_await. Whether to go on is asked through rowPresent() after each wait.
QCoro::Task<> HomeScreen::deleteAfterConfirmation(Project project)
{
    QPointer<HomeScreen> self(this);
    const ViewPresent present = rowPresent(project.id);
    AppContext ctx = context();
    const bool confirmed = co_await confirmDestructive(
        window(), u"Eliminar Proyecto"_s,
        u"¿Estás seguro de que deseas eliminar el proyecto \""_s + project.name + u"\"?"_s);
    if (!confirmed || !present()) {
        co_return;
    }
    // A copy first: a deleted project can be brought back from it. Without one nothing is deleted.
    try {
        co_await Backups::backUpBeforeDelete();
    } catch (...) {
        if (present()) {
            ctx.messages->showMessage(u"Error: "_s + describeCurrentFailure());
        }
        co_return;
    }
    // Asked again because the backup was a second wait, during which the row may have been
    // filtered away or the screen closed. Nothing below suspends.
    if (!present()) {
        co_return;
    }
    // Only a deletion that happened is reported as done.
    try {
        ctx.projects->deleteProject(project.id);
        ctx.messages->showMessage(u"Proyecto eliminado"_s);
    } catch (...) {
        ctx.messages->showMessage(u"Error: "_s + describeCurrentFailure());
    }
}

void HomeScreen::_loadDbName()
{
    QString shown;
    try {
        shown = DatabaseTransfer::shownDatabaseName();
    } catch (const std::exception &) {
        // An empty name then replaces the one shown before, in the header and in the drawer alike.
        shown.clear();
    }
    m_shownDbName = shown;
    setSubtitle(shown, Theme::monoFont(13));
    if (m_drawer != nullptr) {
        m_drawer->setDatabaseName(shown);
    }
}

// Picks a file, imports it in the background and then reloads what the screen shows. Cancelling
// the file dialog ends it without a message, and an exception from any step ends up in the one
// handler below.
QCoro::Task<> HomeScreen::_importDatabase()
{
    QPointer<HomeScreen> self(this);
    AppContext ctx = context();
    try {
        const std::optional<QString> chosen = co_await ctx.platform->pickFileToOpen(window());
        if (!chosen) {
            co_return;
        }
        co_await DatabaseTransfer::importDatabaseInBackground(*chosen);
        if (!self) {
            co_return;
        }
        ctx.messages->showMessage(u"Base de datos importada"_s);
        // The provider's projects came from the replaced database, so they are dropped before the
        // new ones are loaded, and the shown name is read again.
        ctx.projects->clear();
        ctx.projects->loadProjects();
        self->_loadDbName();
    } catch (...) {
        if (self) {
            ctx.messages->showMessage(u"Error al importar: "_s + describeCurrentFailure());
        }
    }
}

QCoro::Task<> HomeScreen::_combineDatabase()
{
    QPointer<HomeScreen> self(this);
    AppContext ctx = context();
    try {
        const std::optional<CombineFlow::Outcome> outcome = co_await CombineFlow::chooseAndCombine(window(), ctx.platform);
        if (!outcome || !self) {
            co_return;
        }
        // Only a stored result changes the data; otherwise just the outcome's message is shown.
        // The survey provider's listeners are told too, since surveys may have come in with the
        // projects. This stays the same database, so its name is not read again.
        if (outcome->stored) {
            ctx.projects->clear();
            ctx.projects->loadProjects();
            ctx.surveys->notifyListeners();
        }
        ctx.messages->showMessage(outcome->message);
    } catch (...) {
        if (self) {
            ctx.messages->showMessage(u"Error al combinar: "_s + describeCurrentFailure());
        }
    }
}

// Takes a snapshot of the database into memory, then asks where to save it. The existence check
// comes first, so a missing file is reported before any snapshot or dialog.
QCoro::Task<> HomeScreen::_exportDatabase()
{
    QPointer<HomeScreen> self(this);
    AppContext ctx = context();
    try {
        const QString suggested = DatabaseTransfer::exportFileName();
        if (!DatabaseTransfer::databaseFileExists()) {
            ctx.messages->showMessage(u"Archivo origen no encontrado"_s);
            co_return;
        }
        // A consistent copy through the engine: a byte copy could catch a write halfway.
        const QByteArray bytes = co_await DatabaseTransfer::exportSnapshot();
        // The save dialog needs window(), which belongs to the screen, so the screen must still
        // exist after the snapshot.
        if (!self) {
            co_return;
        }
        const std::optional<QString> saved = co_await ctx.platform->saveFile(
            window(), u"Exportar base de datos"_s, suggested, u"Base de datos (*.db);;Todos los archivos (*)"_s, bytes);
        if (!self) {
            co_return;
        }
        // No value means that nothing was saved, and then nothing is said.
        if (saved) {
            ctx.messages->showMessage(u"Exportado a: "_s + *saved);
        }
    } catch (...) {
        if (self) {
            ctx.messages->showMessage(u"Error: "_s + describeCurrentFailure());
        }
    }
}

// Choosing and restoring are one awaited flow here, and false ends it silently. After a restore
// the projects and the name are reloaded as after an import.
QCoro::Task<> HomeScreen::_restoreBackup()
{
    QPointer<HomeScreen> self(this);
    AppContext ctx = context();
    try {
        const bool restored = co_await BackupRestore::chooseAndRestore(window());
        if (!restored || !self) {
            co_return;
        }
        ctx.messages->showMessage(u"Copia de seguridad restaurada"_s);
        ctx.projects->clear();
        ctx.projects->loadProjects();
        self->_loadDbName();
    } catch (...) {
        if (self) {
            ctx.messages->showMessage(u"Error al restaurar: "_s + describeCurrentFailure());
        }
    }
}
