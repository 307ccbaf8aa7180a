#include "project_detail_screen.h"

#include "core/failure.h"
#include "core/freed_memory.h"
#include "core/isg.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "services/backups.h"
#include "storage/database_helper.h"
#include "storage/questionnaire_store.h"
#include "ui/flows/column_map_flow.h"
#include "ui/flows/compare_flow.h"
#include "ui/flows/report_export.h"
#include "ui/navigation/navigator.h"
#include "ui/projects/breakdown_panel.h"
#include "ui/surveys/info_dialog_alert.h"
#include "ui/surveys/show_filter_dialog.h"
#include "ui/surveys/survey_delegate.h"
#include "ui/surveys/survey_list_model.h"
#include "ui/theme/theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/dialog_barrier.h"
#include "ui/widgets/isi_distribution_widget.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/save_button.h"
#include "ui/widgets/uniform_list_view.h"
#include "ui/widgets/widgets.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

enum SectionPage { LoadingPage, EmptyPage, ListPage };

// Rows the list keeps in a window too short for everything; the column scrolls instead.
constexpr int kMinimumListRows = 3;
// Room under the list for the floating button.
constexpr int kBottomBandHeight = 60;
// A band's row is this wide unless its texts need more; its value keeps at least the gap from its label.
constexpr int kBandRowWidth = 300;
constexpr int kBandGap = 16;

// A band in a colour at 10 % with its texts in another, under its object name.
void paintBand(QFrame *band, const QColor &background, const QColor &text)
{
    const QString name = band->objectName();
    band->setStyleSheet(u"QFrame#%1 { background: %2; border-radius: 12px; } QFrame#%1 QLabel { color: %3; }"_s.arg(
        name, Theme::cssRgba(background, 0.10), text.name()));
}

QLabel *boldLabel(const QString &text, const QString &name = {})
{
    auto *label = new QLabel(text);
    label->setFont(Theme::font(16, QFont::Bold));
    label->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

QLabel *iconLabel(const QString &icon, const QColor &colour)
{
    auto *label = new QLabel;
    label->setFixedSize(24, 24);
    label->setPixmap(Theme::icon(icon, colour).pixmap(QSize(24, 24)));
    return label;
}

// A full-width band holding a row at most 300 wide, centred: icon, label, and the value at the right.
QFrame *makeBand(const QString &name, QLabel *icon, QLabel *label, QLabel *value, QLabel *below = nullptr)
{
    auto *band = new QFrame;
    band->setObjectName(name);
    auto *outer = new QHBoxLayout(band);
    outer->setContentsMargins(12, 10, 12, 10);
    auto *box = new QWidget;
    box->setObjectName(u"bandRow"_s);
    box->setMaximumWidth(kBandRowWidth);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);
    grid->addWidget(icon, 0, 0);
    grid->addWidget(label, 0, 1);
    grid->setColumnStretch(2, 1);
    grid->setColumnMinimumWidth(2, kBandGap);
    grid->addWidget(value, 0, 3, Qt::AlignRight);
    if (below != nullptr) {
        grid->addWidget(below, 1, 0, 1, 4, Qt::AlignRight);
    }
    outer->addStretch(1);
    outer->addWidget(box, 1000);
    outer->addStretch(1);
    return band;
}

// Widens the bands' rows past their usual width when the texts of one (a five-digit count) need the room; all
// alike, so that their icons, labels and values stay in line.
void fitBandRows(const QList<QFrame *> &bands)
{
    int width = kBandRowWidth;
    for (QFrame *band : bands) {
        width = std::max(width, band->findChild<QWidget *>(u"bandRow"_s)->layout()->minimumSize().width());
    }
    for (QFrame *band : bands) {
        band->findChild<QWidget *>(u"bandRow"_s)->setMaximumWidth(width);
    }
}

QProgressBar *busyIndicator()
{
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 4);
    bar->setAccessibleName(u"Cargando"_s);
    return bar;
}

} // namespace

ProjectDetailScreen::ProjectDetailScreen(AppContext context, Project project, QWidget *parent)
    : Screen(context, parent)
    , m_argument(std::move(project))
    , m_navigator(context.navigator)
    , m_linkFields(std::make_shared<LinkFieldMap>())
    , m_sortButton(Widgets::iconButton(u"sort"_s, u"Ordenar encuestas"_s))
    , m_filterButton(Widgets::iconButton(u"filter_alt"_s, u"Filtrar encuestas"_s))
    , m_menuButton(Widgets::iconButton(u"menu"_s, u"Acciones del proyecto"_s))
    , m_isgIcon(iconLabel(u"group"_s, Theme::success))
    , m_isgLabel(boldLabel(u" ISG:"_s))
    , m_isgValue(boldLabel(QString(), u"isgValueLabel"_s))
    , m_isgInterval(new QLabel)
    , m_totalValue(boldLabel(QString(), u"totalCountLabel"_s))
    , m_contradictoryValue(boldLabel(QString(), u"contradictoryCountLabel"_s))
    , m_chart(new IsiDistributionWidget)
    , m_breakdownPanel(new BreakdownPanel)
    , m_section(new QStackedWidget)
    , m_filterChip(new QFrame)
    , m_filterSummary(new QLabel)
    , m_list(new UniformListView)
    , m_model(new SurveyListModel(this))
    , m_newSurvey(new SaveButton(u"Nueva Encuesta"_s))
    , m_scroll(new QScrollArea)
{
    setTitle(m_argument.name);
    setSubtitle(m_argument.id.toUpper(), Theme::monoFont(13));

    m_sortButton->setObjectName(u"sortButton"_s);
    m_sortButton->setPopupMode(QToolButton::InstantPopup);
    // Menus belong to their buttons: a pop-up window among the screen's own children would break its Tab chain.
    auto *sortMenu = new QMenu(m_sortButton);
    sortMenu->setObjectName(u"sortMenu"_s);
    for (SortOption option : allSortOptions()) {
        QAction *action = sortMenu->addAction(sortOptionLabel(option));
        action->setData(int(option));
        connect(action, &QAction::triggered, this, [this, option] { setSortOption(option); });
    }
    m_sortButton->setMenu(sortMenu);
    m_filterButton->setObjectName(u"filterButton"_s);
    m_menuButton->setObjectName(u"projectMenuButton"_s);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setMenu(buildProjectMenu());
    addHeaderAction(m_sortButton);
    addHeaderAction(m_filterButton);
    addHeaderAction(m_menuButton);

    // ISG panel: the value with its class, and the interval in small grey type under it.
    m_isgInterval->setObjectName(u"isgIntervalLabel"_s);
    m_isgInterval->setFont(Theme::font(12));
    m_isgInterval->setStyleSheet(u"color: %1;"_s.arg(Theme::grey.name()));
    m_isgPanel = makeBand(u"isgPanel"_s, m_isgIcon, m_isgLabel, m_isgValue, m_isgInterval);
    m_countPanel = makeBand(u"countPanel"_s, iconLabel(u"list"_s, Theme::primary), boldLabel(u" Encuestas totales:"_s),
                            m_totalValue);
    paintBand(m_countPanel, Theme::standardBlue, Theme::primary);
    m_contradictoryPanel = makeBand(u"contradictoryPanel"_s, iconLabel(u"warning"_s, Theme::error),
                                    boldLabel(u" Encuestas contradictorias:"_s), m_contradictoryValue);
    paintBand(m_contradictoryPanel, Theme::standardRed, Theme::error);

    // Survey section: waiting, no surveys, or the filter summary over the list.
    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(busyIndicator(), 0, Qt::AlignHCenter | Qt::AlignTop);
    loadingColumn->addStretch(1);
    auto *empty = new QLabel(u"No hay encuestas registradas"_s);
    empty->setObjectName(u"emptyLabel"_s);
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty->setContentsMargins(0, 24, 0, 0);
    empty->setFont(Theme::font(16));
    auto *listPage = new QWidget;
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(6);
    m_filterChip->setObjectName(u"filterChip"_s);
    m_filterChip->setStyleSheet(u"QFrame#filterChip { background: %1; border: 1px solid %2; border-radius: 16px; }"_s.arg(
        Theme::cssRgba(Theme::primary, 0.06), Theme::separator.name()));
    auto *chipRow = new QHBoxLayout(m_filterChip);
    chipRow->setContentsMargins(12, 2, 4, 2);
    chipRow->setSpacing(6);
    m_filterSummary->setObjectName(u"filterSummaryLabel"_s);
    m_filterSummary->setTextFormat(Qt::PlainText);
    chipRow->addWidget(iconLabel(u"filter_alt"_s, Theme::primary));
    chipRow->addWidget(m_filterSummary, 1);
    QToolButton *removeFilter = Widgets::iconButton(u"close"_s, u"Quitar filtro"_s);
    removeFilter->setObjectName(u"removeFilterButton"_s);
    removeFilter->setIconSize({18, 18});
    chipRow->addWidget(removeFilter);
    auto *chipLine = new QHBoxLayout;
    chipLine->addWidget(m_filterChip);
    chipLine->addStretch(1);
    listColumn->addLayout(chipLine);
    m_list->setObjectName(u"surveyList"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SurveyDelegate(m_list));
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAccessibleName(u"Encuestas"_s);
    listColumn->addWidget(m_list, 1);
    m_section->setObjectName(u"surveySection"_s);
    m_section->addWidget(loading);
    m_section->addWidget(empty);
    m_section->addWidget(listPage);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(8);
    // The column is in its place in the screen before it is filled: a widget put into a tree takes on its style,
    // with everything under it (a pass over every widget of the subtree, the window's style sheet applied), so a
    // column filled first and then put in place would be passed over once more for every level above it.
    m_scroll->setWidget(Widgets::centredColumn(body, Theme::kContentWidth));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_scroll, 1);
    column->addWidget(m_isgPanel);
    column->addWidget(m_countPanel);
    column->addWidget(m_contradictoryPanel);
    column->addWidget(Widgets::centredColumn(m_chart, 560));
    m_formsRow = new QWidget;
    m_formsRow->setObjectName(u"formsRow"_s);
    auto *formsLine = new QHBoxLayout(m_formsRow);
    formsLine->setContentsMargins(0, 0, 0, 0);
    m_formsLabel = new QLabel;
    m_formsLabel->setObjectName(u"formsLabel"_s);
    m_formsLabel->setFont(Theme::font(14, QFont::DemiBold));
    m_missingForms = new QPushButton(u"Ver los que faltan"_s);
    m_missingForms->setObjectName(u"missingFormsButton"_s);
    m_missingForms->setProperty("role", u"text"_s);
    m_missingForms->setAutoDefault(false);
    connect(m_missingForms, &QPushButton::clicked, this, &ProjectDetailScreen::showMissingForms);
    formsLine->addStretch(1);
    formsLine->addWidget(m_formsLabel);
    formsLine->addWidget(m_missingForms);
    formsLine->addStretch(1);
    m_formsRow->hide();
    column->addWidget(m_formsRow);
    column->addWidget(m_breakdownPanel);
    m_breakdownPanel->hide();
    connect(m_breakdownPanel, &BreakdownPanel::fieldChosen, this, [this](const QString &field) {
        if (!field.isEmpty()) {
            loadGroups();
        }
    });
    column->addWidget(m_section, 1);
    column->addSpacing(8);
    // Panels, chart and list share one column that scrolls only when the window is too short for all of them
    // (the list keeps a few rows); at ordinary sizes it fits and nothing scrolls.
    m_list->setMinimumHeight(kMinimumListRows * SurveyDelegate::kRowHeight + 2 * m_list->frameWidth());
    auto *scroll = m_scroll;
    scroll->setObjectName(u"projectScroll"_s);
    // Not a Tab stop of its own: the column follows the focus instead.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget *, QWidget *now) {
        if (now != nullptr && scroll->widget()->isAncestorOf(now)) {
            scroll->ensureWidgetVisible(now, 0, 0);
        }
    });
    // Moving through the rows brings the current one into view in the column too, clear of the floating button.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid() && m_list->hasFocus()) {
            const QRect row = m_list->visualRect(current);
            const QPoint middle = m_list->viewport()->mapTo(m_scroll->widget(), row.center());
            m_scroll->ensureVisible(middle.x(), middle.y(), 0, row.height() / 2 + 4);
        }
    });
    // The floating button stands on a band of its own under the scrolling column, so however the column and the
    // list are scrolled, their last rows end above it instead of under it.
    auto *bottomBand = new QWidget;
    bottomBand->setObjectName(u"buttonBand"_s);
    bottomBand->setFixedHeight(kBottomBandHeight);
    outer->addWidget(bottomBand);

    m_newSurvey->setObjectName(u"newSurveyButton"_s);
    m_newSurvey->setAccessibleName(u"Nueva Encuesta"_s);

    connect(m_filterButton, &QToolButton::clicked, this, [this] { openFilterDialog(); });
    connect(removeFilter, &QToolButton::clicked, this, [this] { setFilter(SurveyFilter {}); });
    connect(m_newSurvey, &QPushButton::clicked, this,
            [this] { this->context().navigator->pushNamed(u"/survey-form"_s, m_argument.id); });
    connect(m_list, &QListView::clicked, this, &ProjectDetailScreen::openSurvey);
    connect(m_list, &QListView::activated, this, &ProjectDetailScreen::openSurvey);
    connect(context.surveys, &SurveyProvider::changed, this, &ProjectDetailScreen::scheduleRefresh);
    if (context.messages != nullptr) {
        connect(context.messages, &MessageBar::occupiedHeightChanged, this, &ProjectDetailScreen::placeNewSurveyButton);
    }

    showStatistics();
    showFilterState();
    // Tab follows the reading order: the header's buttons, the filter chip, the rows, then the floating button,
    // which joins the screen last (over the rest, and last in the chain). No focus proxy: Tab into a proxied
    // screen lands on its proxy and skips what comes before it.
    m_newSurvey->setParent(this);
    m_newSurvey->show();
    // The first read runs once the screen is up, so it appears at once with its progress indicator.
    scheduleRefresh();
}

void ProjectDetailScreen::scheduleRefresh()
{
    // Several notifications in a row give one read; only the latest state is ever shown.
    if (m_refreshQueued) {
        return;
    }
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &ProjectDetailScreen::refresh, Qt::QueuedConnection);
}

ProjectDetailScreen::~ProjectDetailScreen()
{
    if (m_readStale) {
        *m_readStale = true;
    }
    if (m_groupsReadStale) {
        *m_groupsReadStale = true;
    }
    // A large project's surveys are most of the memory the program holds: once they and the rest of the screen
    // are gone, the process gives the memory back instead of keeping it for later.
    FreedMemory::giveBackSoon();
}

void ProjectDetailScreen::refresh()
{
    m_refreshQueued = false;
    readAndShow();
}

QCoro::Task<> ProjectDetailScreen::readAndShow()
{
    QPointer<ProjectDetailScreen> self(this);
    if (m_readStale) {
        *m_readStale = true;
    }
    auto stale = std::make_shared<std::atomic_bool>(false);
    m_readStale = stale;
    // One read serves the counts, the group index, the chart and the list; the window goes on meanwhile.
    std::function<bool()> isStale = [stale] { return stale->load(); };
    // A named task: a lambda built inside the awaited expression has its captures freed twice by GCC 12.
    QCoro::Task<std::optional<SurveyRows>> reading = context().surveys->readSurveyRows(m_argument.id, isStale);
    std::optional<SurveyRows> rows = co_await reading;
    if (!self || stale->load() || !rows) {
        co_return;
    }
    self->showRead(std::move(*rows));
}

void ProjectDetailScreen::showRead(SurveyRows rows)
{
    m_distribution = rows.distribution;
    const QModelIndex current = m_list->currentIndex();
    const QString currentId = current.isValid() ? m_model->idAt(current.row()) : QString();
    const bool firstRead = !m_loaded;
    m_model->setRows(std::move(rows));
    m_loaded = true;
    if (!currentId.isEmpty() && m_model->rowCount() > 0) {
        // Usually still at the same row; otherwise looked for; when it is gone, the row now nearest its place, so
        // the keyboard never lands on no row at all.
        const bool same = current.row() < m_model->rowCount() && m_model->idAt(current.row()) == currentId;
        int row = same ? current.row() : m_model->rowOf(currentId);
        if (row < 0) {
            row = std::min(current.row(), m_model->rowCount() - 1);
        }
        m_list->setCurrentIndex(m_model->index(row));
    }
    showStatistics();
    showFilterState();
    showForms();
    // The group data follows the surveys: read again when the breakdown or the filter uses it.
    m_groupsStale = true;
    const QStringList groupFields = m_distribution.total > 0 ? context().surveys->getGroupFields(m_argument.id)
                                                             : QStringList();
    m_breakdownPanel->setVisible(!groupFields.isEmpty());
    if (!m_groups && !groupFields.isEmpty()) {
        loadFieldInfo();
    }
    if (!groupFields.isEmpty() && (!m_breakdownPanel->currentField().isEmpty() || !filter().groups.isEmpty())) {
        loadGroups();
    }
    if (firstRead && context().navigator != nullptr && context().navigator->top() == this) {
        if (m_model->rowCount() > 0) {
            m_list->setCurrentIndex(m_model->index(0));
            m_list->setFocus();
        } else {
            m_newSurvey->setFocus();
        }
        // A short window opens on the group index, read first, even though the keyboard is on the rows.
        m_scroll->verticalScrollBar()->setValue(0);
    }
}

void ProjectDetailScreen::setSortOption(SortOption option)
{
    // Sorting and filtering work on the last read: every change to the surveys notifies, which reads again.
    m_model->setSortOption(option);
    m_list->scrollToTop();
    if (m_model->rowCount() > 0) {
        m_list->setCurrentIndex(m_model->index(0));
    }
}

void ProjectDetailScreen::setFilter(const SurveyFilter &filter)
{
    if (!filter.groups.isEmpty() && (!m_groups || m_groupsStale)) {
        // Applied once the group data is read.
        m_pendingFilter = filter;
        loadGroups();
        return;
    }
    applyFilter(filter);
    if (m_groups && !m_breakdownPanel->currentField().isEmpty()) {
        showGroups();
    }
}

void ProjectDetailScreen::applyFilter(const SurveyFilter &filter)
{
    m_pendingFilter.reset();
    if (!filter.groups.isEmpty() && m_groups) {
        m_model->setGroupMatches(std::make_shared<const std::unordered_set<std::string>>(
            GroupBreakdown::matchingIds(filter, m_groups->rows)));
    }
    m_model->setFilter(filter);
    showFilterState();
    m_list->scrollToTop();
    if (m_model->rowCount() > 0) {
        m_list->setCurrentIndex(m_model->index(0));
    }
}

SortOption ProjectDetailScreen::sortOption() const
{
    return m_model->sortOption();
}

const SurveyFilter &ProjectDetailScreen::filter() const
{
    return m_model->filter();
}

void ProjectDetailScreen::showStatistics()
{
    const bool any = m_loaded && m_distribution.total > 0;
    m_isgPanel->setVisible(any);
    m_countPanel->setVisible(any);
    m_contradictoryPanel->setVisible(any && m_distribution.contradictory() > 0);
    m_chart->setVisible(any);
    if (any) {
        const QColor colour = Theme::isgClassColour(classifyISG(m_distribution.isg));
        // A style sheet costs a re-polish of the panel: set only when the class changes.
        if (colour != m_isgColour) {
            m_isgColour = colour;
            paintBand(m_isgPanel, colour, colour);
            m_isgIcon->setPixmap(Theme::icon(u"group"_s, colour).pixmap(QSize(24, 24), devicePixelRatioF()));
        }
        m_isgValue->setText(isgPanelText(m_distribution.isg));
        const QString interval = isgIntervalText(m_distribution);
        m_isgInterval->setText(interval);
        m_isgInterval->setVisible(!interval.isEmpty());
        m_totalValue->setText(QString::number(m_distribution.total));
        m_contradictoryValue->setText(QString::number(m_distribution.contradictory()));
        fitBandRows({m_isgPanel, m_countPanel, m_contradictoryPanel});
        m_chart->setDistribution(m_distribution);
    }
    m_section->setCurrentIndex(!m_loaded ? LoadingPage : (m_distribution.total == 0 ? EmptyPage : ListPage));
}

void ProjectDetailScreen::showFilterState()
{
    const SurveyFilter &f = m_model->filter();
    // Blue only for an ISI selection; dates alone keep the default colour.
    m_filterButton->setIcon(Theme::icon(u"filter_alt"_s, f.selectedIsis.isEmpty() ? Theme::nearBlack : Theme::primary));
    m_filterChip->setVisible(f.isActive());
    m_filterSummary->setText(f.summary());
    m_filterChip->setAccessibleName(u"Filtro: "_s + f.summary());
}

QCoro::Task<> ProjectDetailScreen::loadGroups()
{
    QPointer<ProjectDetailScreen> self(this);
    if (m_groups && !m_groupsStale) {
        showGroups();
        co_return;
    }
    if (m_groupsReadStale) {
        *m_groupsReadStale = true;
    }
    auto stale = std::make_shared<std::atomic_bool>(false);
    m_groupsReadStale = stale;
    if (!m_breakdownPanel->currentField().isEmpty()) {
        m_breakdownPanel->showLoading();
    }
    std::optional<GroupBreakdown::ProjectGroups> read;
    try {
        QCoro::Task<std::optional<GroupBreakdown::ProjectGroups>> reading =
            GroupBreakdown::readInBackground(m_argument.id, [stale] { return stale->load(); });
        read = co_await reading;
    } catch (...) {
        if (self && context().messages != nullptr) {
            context().messages->showMessage(u"Error: "_s + describeCurrentFailure());
        }
        co_return;
    }
    if (!self || stale->load() || !read) {
        co_return;
    }
    self->m_groups = std::make_shared<const GroupBreakdown::ProjectGroups>(std::move(*read));
    self->m_groupsStale = false;
    self->showGroups();
}

QCoro::Task<> ProjectDetailScreen::loadFieldInfo()
{
    QPointer<ProjectDetailScreen> self(this);
    std::shared_ptr<std::atomic_bool> stale = m_readStale;
    std::optional<QList<GroupFieldInfo>> fields;
    try {
        QCoro::Task<std::optional<QList<GroupFieldInfo>>> reading = GroupBreakdown::readFieldsInBackground(
            m_argument.id, [stale] { return stale && stale->load(); });
        fields = co_await reading;
    } catch (...) {
        // The choice stays empty; choosing a field reads again and says what failed.
        co_return;
    }
    // A breakdown read meanwhile has set the fields already.
    if (!self || !fields || (stale && stale->load()) || self->m_groups) {
        co_return;
    }
    self->m_breakdownPanel->setFields(*fields);
}

void ProjectDetailScreen::showGroups()
{
    if (!m_groups) {
        return;
    }
    m_breakdownPanel->setFields(m_groups->fields);
    if (m_pendingFilter) {
        applyFilter(*m_pendingFilter);
    } else if (!filter().groups.isEmpty()) {
        // The surveys changed: the conditions are checked against the new read.
        applyFilter(filter());
    }
    const QString field = m_breakdownPanel->currentField();
    if (!field.isEmpty()) {
        const Breakdown breakdown = GroupBreakdown::compute(field, m_groups->rows, filter());
        const QString note = u"Según el filtro: %1 de %2 encuestas"_s.arg(breakdown.total).arg(m_groups->rows.size());
        m_breakdownPanel->setFilterNote(filter().isActive() ? note : QString());
        m_breakdownPanel->showBreakdown(breakdown);
    }
}

void ProjectDetailScreen::showForms()
{
    std::optional<QuestionnaireStore::FormCount> count;
    try {
        count = QuestionnaireStore::formCount(DatabaseHelper::instance().database(), m_argument.id);
    } catch (const std::exception &) {
        // The count is a help, not a result: without the file's answer it is not shown.
    }
    if (count && count->printed == 0) {
        count.reset();
    }
    m_formsRow->setVisible(count.has_value());
    if (!count) {
        m_missing.clear();
        return;
    }
    m_formsLabel->setText(u"Formularios: %1 de %2 registrados"_s.arg(count->registered).arg(count->printed));
    m_missing = count->missing;
    m_missingForms->setVisible(!m_missing.isEmpty());
}

void ProjectDetailScreen::showMissingForms()
{
    auto *dialog = new QDialog(window());
    dialog->setObjectName(u"missingFormsDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    DialogBarrier::install(dialog);
    dialog->setMinimumWidth(380);
    QVBoxLayout *column = Widgets::dialogColumn(dialog, u"Formularios sin registrar"_s, QMargins(20, 18, 20, 14), 10);
    auto *intro = new QLabel(u"%1 formularios impresos aún no se han registrado:"_s.arg(m_missing.size()), dialog);
    intro->setWordWrap(true);
    column->addWidget(intro);
    auto *numbers = new QPlainTextEdit(QuestionnaireStore::rangesText(m_missing), dialog);
    numbers->setObjectName(u"missingFormsText"_s);
    numbers->setReadOnly(true);
    numbers->setMinimumHeight(90);
    column->addWidget(numbers);
    auto *close = Widgets::dialogButton(u"Cerrar"_s, u"closeButton"_s, u"text"_s, dialog);
    close->setDefault(true);
    column->addLayout(Widgets::buttonRow({close}));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    close->setFocus();
}

QMenu *ProjectDetailScreen::buildProjectMenu()
{
    auto *menu = new QMenu(m_menuButton);
    menu->setObjectName(u"projectMenu"_s);
    const auto add = [this, menu](const QString &value, const QString &label, const QIcon &icon) {
        QAction *action = Widgets::menuEntry(menu, value, label, icon);
        connect(action, &QAction::triggered, this, [this, value] { runMenuAction(value); });
        return action;
    };
    add(u"csv"_s, u"Exportar a CSV"_s, Theme::icon(u"grid_on"_s, Theme::darkGrey));
    add(u"pdf"_s, u"Exportar a PDF"_s, Theme::icon(u"notes"_s, Theme::darkGrey));
    add(u"xlsx"_s, u"Exportar a Excel"_s, Theme::icon(u"description"_s, Theme::darkGrey))
        ->setObjectName(u"exportXlsxAction"_s);
    add(u"sav"_s, u"Exportar a SPSS (.sav)"_s, Theme::icon(u"list"_s, Theme::darkGrey))
        ->setObjectName(u"exportSavAction"_s);
    add(u"docx"_s, u"Exportar a Word"_s, Theme::icon(u"description"_s, Theme::darkGrey))
        ->setObjectName(u"exportWordAction"_s);
    QAction *openAnswers = add(u"open_answers"_s, u"Respuestas abiertas"_s, Theme::icon(u"notes"_s, Theme::darkGrey));
    openAnswers->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    openAnswers->setShortcutVisibleInContextMenu(true);
    // The key works from anywhere on the screen, not only in the open menu.
    openAnswers->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(openAnswers);
    add(u"questionnaire"_s, u"Imprimir Cuestionario"_s, Theme::icon(u"print"_s, Theme::darkGrey))
        ->setObjectName(u"printQuestionnaireAction"_s);
    add(u"update_csv"_s, u"Sincronizar con Google Form"_s, Theme::icon(u"sync_alt"_s, Theme::darkGrey));
    add(u"import_file"_s, u"Importar desde archivo"_s, Theme::icon(u"folder"_s, Theme::darkGrey));
    add(u"add_csv_url"_s, u"Añadir URL de CSV - Google Form"_s, Theme::icon(u"link"_s, Theme::darkGrey));
    add(u"columns"_s, u"Columnas de la hoja"_s, Theme::icon(u"grid_on"_s, Theme::darkGrey))
        ->setObjectName(u"sheetColumnsAction"_s);
    add(u"info"_s, u"Información"_s, Theme::icon(u"info"_s, Theme::darkGrey));
    add(u"compare"_s, u"Comparar con…"_s, Theme::icon(u"group"_s, Theme::darkGrey));
    menu->addSeparator();
    add(u"delete"_s, u"Borrar Proyecto"_s, Theme::icon(u"delete"_s, Theme::error));
    return menu;
}

void ProjectDetailScreen::runMenuAction(const QString &value)
{
    if (value == u"csv"_s) {
        ReportExport::exportToCSV(window(), present(), context(), m_argument);
    } else if (value == u"pdf"_s) {
        ReportExport::exportToPDF(window(), present(), context(), m_argument, filter());
    } else if (value == u"xlsx"_s) {
        ReportExport::exportToXLSX(window(), present(), context(), m_argument, filter());
    } else if (value == u"open_answers"_s) {
        context().navigator->pushNamed(u"/open-answers"_s, QVariant::fromValue(m_argument));
    } else if (value == u"questionnaire"_s) {
        ReportExport::printQuestionnaire(window(), present(), context(), m_argument);
    } else if (value == u"sav"_s) {
        ReportExport::exportToSAV(window(), present(), context(), m_argument, filter());
    } else if (value == u"docx"_s) {
        ReportExport::exportToWord(window(), present(), context(), m_argument, filter());
    } else if (value == u"update_csv"_s) {
        syncWithSheet();
    } else if (value == u"import_file"_s) {
        ProjectService::importFromFile(window(), present(), context(), m_argument);
    } else if (value == u"add_csv_url"_s) {
        addSheetLink();
    } else if (value == u"columns"_s) {
        openColumnsDialog();
    } else if (value == u"info"_s) {
        infoDialogAlert(window());
    } else if (value == u"compare"_s) {
        CompareFlow::start(window(), present(), context(), m_argument.id);
    } else if (value == u"delete"_s) {
        deleteAfterConfirmation();
    }
}

bool ProjectDetailScreen::isStillShown() const
{
    // Still in the navigator's stack, even when another screen covers it.
    if (m_navigator == nullptr) {
        return true;
    }
    QWidget *page = parentWidget();
    return page != nullptr && m_navigator->layout()->indexOf(page) >= 0;
}

ViewPresent ProjectDetailScreen::present()
{
    QPointer<ProjectDetailScreen> self(this);
    return [self] { return !self.isNull() && self->isStillShown(); };
}

QCoro::Task<> ProjectDetailScreen::syncWithSheet()
{
    QPointer<ProjectDetailScreen> self(this);
    AppContext ctx = context();
    // The holder's record carries a link saved since the screen opened.
    const Project project = ctx.projects->getProjectById(m_argument.id).value_or(m_argument);
    try {
        co_await ProjectService::updateFromCsv(window(), present(), ctx, project, m_linkFields);
    } catch (...) {
        // The flow reports its own outcomes; nothing more to say here.
    }
    if (self && self->isStillShown()) {
        self->refresh();
    }
}

QCoro::Task<> ProjectDetailScreen::addSheetLink()
{
    QPointer<ProjectDetailScreen> self(this);
    std::optional<Project> saved;
    try {
        saved = co_await ProjectService::showAddCsvUrlDialog(window(), present(), context(), m_argument, m_linkFields);
    } catch (...) {
        co_return;
    }
    if (saved && self && self->isStillShown()) {
        self->refresh();
    }
}

QCoro::Task<> ProjectDetailScreen::openColumnsDialog()
{
    QPointer<ProjectDetailScreen> self(this);
    const bool changed = co_await ColumnMapFlow::editColumns(window(), context(), m_argument.id);
    if (self && changed) {
        self->m_groupsStale = true;
        self->refresh();
    }
}

QCoro::Task<> ProjectDetailScreen::openFilterDialog()
{
    QPointer<ProjectDetailScreen> self(this);
    const SurveyFilter current = filter();
    // The group fields are offered with their values once read.
    if (!context().surveys->getGroupFields(m_argument.id).isEmpty() && (!m_groups || m_groupsStale)) {
        co_await loadGroups();
        if (!self) {
            co_return;
        }
    }
    const QList<GroupFieldInfo> fields = m_groups ? m_groups->fields : QList<GroupFieldInfo>();
    const std::optional<SurveyFilter> chosen = co_await showFilterDialog(window(), current, fields);
    if (self && chosen) {
        self->setFilter(*chosen);
    }
}

QCoro::Task<> ProjectDetailScreen::deleteAfterConfirmation()
{
    QPointer<ProjectDetailScreen> self(this);
    AppContext ctx = context();
    const QString projectId = m_argument.id;
    const bool confirmed = co_await confirmDestructive(
        window(), u"Eliminar Proyecto"_s,
        u"¿Estás seguro de que deseas eliminar este proyecto? Esta acción no se puede deshacer."_s);
    if (!self || !self->isStillShown()) {
        co_return;
    }
    if (!confirmed) {
        self->window()->activateWindow();
        co_return;
    }
    // A copy first: a deleted project can be brought back from it. Without one nothing is deleted.
    try {
        co_await Backups::backUpBeforeDelete();
    } catch (...) {
        if (self && self->isStillShown()) {
            ctx.messages->showMessage(u"Error: "_s + describeCurrentFailure());
        }
        co_return;
    }
    if (!self || !self->isStillShown()) {
        co_return;
    }
    try {
        ctx.projects->deleteProject(projectId);
    } catch (...) {
        // The project is still there and so is its screen, which says as much.
        co_return;
    }
    if (!self || !self->isStillShown()) {
        co_return;
    }
    ctx.navigator->remove(self);
    ctx.messages->showMessage(u"Proyecto eliminado"_s);
}

void ProjectDetailScreen::openSurvey(const QModelIndex &index)
{
    // A click and the activation that may follow it open the survey once.
    if (!index.isValid() || context().navigator->top() != this) {
        return;
    }
    // The list keeps no answers: the survey is read whole now, one record.
    Survey survey;
    try {
        survey = context().surveys->getSurveyById(m_model->idAt(index.row()));
    } catch (...) {
        if (context().messages != nullptr) {
            context().messages->showMessage(u"Error: "_s + describeCurrentFailure());
        }
        return;
    }
    context().navigator->pushNamed(u"/survey-detail"_s, QVariant::fromValue(survey));
}

void ProjectDetailScreen::focusInEvent(QFocusEvent *event)
{
    // The navigator focuses the screen itself; the keyboard belongs on the rows, or the button when there are none.
    Screen::focusInEvent(event);
    if (m_section->currentIndex() == ListPage && m_model->rowCount() > 0) {
        m_list->setFocus(event->reason());
    } else {
        m_newSurvey->setFocus(event->reason());
    }
}

void ProjectDetailScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    placeNewSurveyButton();
}

void ProjectDetailScreen::placeNewSurveyButton()
{
    placeAtFoot(m_newSurvey, 8);
}
