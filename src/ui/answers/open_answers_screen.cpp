/*
 * Reads a project's open answers on a worker and shows them in one pane per question, with an
 * optional breakdown by group. The constructor builds a loading page and the real page, then calls
 * load(), which awaits readAnswers(), hands each pane its answers and words, and switches to the
 * real page. What the breakdown needs stays in m_loaded; applyGroupField() turns it into a
 * function that the panes call whenever their result changes. m_loading and m_reloadWanted keep
 * reads from overlapping, and m_wanted lets the destructor stop one under way.
 */
#include "open_answers_screen.h"

#include "core/worker.h"
#include "providers/survey_provider.h"
#include "services/group_breakdown.h"
#include "services/open_answer_report.h"
#include "storage/answer_category_store.h"
#include "storage/database_helper.h"
#include "core/failure.h"
#include "ui/answers/open_question_pane.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/widgets.h"

#include <SQLiteCpp/Database.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// What the screen reads on its worker: both questions' answers grouped and their categories, each survey's answer
// keys (for the tables by group) and the project's group data.
struct LoadedAnswers
{
    // load() moves the grouped answers and the words out to the panes, so in m_loaded only the
    // keys, the ids and the group data are still of use.
    std::array<OpenAnswers::Grouped, OpenAnswers::kQuestions> grouped;
    std::array<OpenAnswers::Coding, OpenAnswers::kQuestions> codings;
    std::array<AnswerWords::Counts, OpenAnswers::kQuestions> words;
    // Lined up with ids by survey: keys[q][i] is the answer key of the survey whose id is ids[i].
    // Skipping a survey in one list alone would give its answers to another survey's group.
    std::array<QList<QString>, OpenAnswers::kQuestions> keys;
    std::vector<std::string> ids;
    GroupBreakdown::ProjectGroups groups;
};

namespace {

// Words and, apart, phrases offered.
constexpr int kWordsShown = 40;

// Runs on the worker and touches nothing of the screen. It gives nullopt when the survey read is
// called off through stillWanted.
std::optional<LoadedAnswers> readAnswers(const QString &path, const QString &projectId,
                                         const std::function<bool()> &stillWanted)
{
    const std::unique_ptr<SQLite::Database> db = DatabaseHelper::openReadConnection(path);
    std::optional<QList<Survey>> surveys = DatabaseHelper::readProjectSurveys(*db, projectId, stillWanted);
    if (!surveys) {
        return std::nullopt;
    }
    LoadedAnswers loaded;
    loaded.ids.reserve(surveys->size());
    for (const Survey &survey : *surveys) {
        loaded.ids.push_back(survey.id.toStdString());
    }
    for (int q = 0; q < OpenAnswers::kQuestions; ++q) {
        QList<QString> texts;
        texts.reserve(surveys->size());
        loaded.keys[q].reserve(surveys->size());
        for (const Survey &survey : *surveys) {
            // A missing answer goes in as an empty text instead of being skipped, so that every
            // survey keeps its position in texts and in keys.
            texts << (q == 0 ? survey.openAnswer1 : survey.openAnswer2).value_or(QString());
            loaded.keys[q] << OpenAnswers::answerKey(texts.back());
        }
        loaded.grouped[q] = OpenAnswers::group(texts);
        loaded.codings[q] = AnswerCategoryStore::readCoding(*db, projectId, q);
        // The words are counted over the distinct answers, each with its number of respondents, so
        // a text given by 30 people is passed once with a 30.
        QList<AnswerWords::AnswerCount> distinct;
        distinct.reserve(loaded.grouped[q].answers.size());
        for (const OpenAnswers::Answer &answer : loaded.grouped[q].answers) {
            distinct.append({answer.text, answer.respondents});
        }
        loaded.words[q] = AnswerWords::count(distinct, kWordsShown, [&stillWanted](qint64) { return stillWanted(); });
    }
    // What is needed has been copied out by now, so the surveys' memory is released before the
    // group data is read.
    surveys.reset();
    // Without group data the answers are still returned; groups then stays as it was
    // default-constructed.
    if (std::optional<GroupBreakdown::ProjectGroups> groups = GroupBreakdown::read(*db, projectId, stillWanted)) {
        loaded.groups = std::move(*groups);
    }
    return loaded;
}

} // namespace

OpenAnswersScreen::OpenAnswersScreen(AppContext context, Project project, QWidget *parent)
    : Screen(context, parent)
    , m_project(std::move(project))
    , m_body(new QStackedWidget(this))
    , m_tabs(new QTabWidget(this))
    , m_groupChoice(new QComboBox(this))
    , m_groupRow(new QWidget(this))
{
    setObjectName(u"openAnswersScreen"_s);
    setTitle(u"Respuestas abiertas"_s);
    setSubtitle(m_project.name, Theme::font(13));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);
    // The loading page must be added first: it is page 0, shown until load() switches to page 1,
    // the one built below.
    m_body->addWidget(Widgets::loadingPage(m_body));

    auto *page = new QWidget(m_body);
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(8, 6, 8, 6);
    auto *groupRow = new QHBoxLayout(m_groupRow);
    groupRow->setContentsMargins(0, 0, 0, 0);
    auto *groupLabel = new QLabel(u"Resultado por grupo:"_s, m_groupRow);
    groupLabel->setBuddy(m_groupChoice);
    m_groupChoice->setObjectName(u"openGroupChoice"_s);
    m_groupChoice->setParent(m_groupRow);
    // The item's data is the field name, and the empty string here stands for no breakdown;
    // applyGroupField() goes by the data, not by the visible text.
    m_groupChoice->addItem(u"(sin desglose)"_s, QString());
    Widgets::keepEscapeInPopup(m_groupChoice);
    groupRow->addStretch(1);
    groupRow->addWidget(groupLabel);
    groupRow->addWidget(m_groupChoice);
    // Shown when the project has group data to break the result down by.
    m_groupRow->setVisible(false);
    pageColumn->addWidget(m_groupRow);
    m_tabs->setObjectName(u"openQuestionTabs"_s);
    m_tabs->setDocumentMode(true);
    for (int q = 0; q < OpenAnswers::kQuestions; ++q) {
        m_panes[q] = new OpenQuestionPane(m_project.id, q, OpenAnswerReport::wording(m_project, q),
                                          context.messages, m_tabs);
        m_panes[q]->setObjectName(u"openQuestionPane%1"_s.arg(q + 1));
        m_tabs->addTab(m_panes[q], q == 0 ? u"1ra pregunta abierta"_s : u"2da pregunta abierta"_s);
    }
    pageColumn->addWidget(m_tabs, 1);
    m_body->addWidget(page);

    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        if (auto *pane = qobject_cast<OpenQuestionPane *>(m_tabs->currentWidget())) {
            pane->focusSearch();
        }
    });
    // Connected after the tabs were added, because adding the first tab already emits
    // currentChanged. Before the first load the focus proxy is left alone; load() sets it for
    // whichever tab is current by then.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (auto *pane = qobject_cast<OpenQuestionPane *>(m_tabs->currentWidget())) {
            if (isLoaded()) {
                setFocusProxy(pane);
            }
            pane->focusAnswers();
        }
    });
    // Ctrl+PgDown / Ctrl+PgUp (and Ctrl+Tab) change question wherever the keyboard is on the screen.
    const auto switchBy = [this](int step) {
        // Adding count() keeps the sum from going negative before the remainder is taken: with two
        // tabs, going back from tab 0 gives (0 - 1 + 2) % 2 = 1.
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + step + m_tabs->count()) % m_tabs->count());
    };
    for (const auto &[keys, step] : {std::pair {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                                     std::pair {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
                                     std::pair {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                     std::pair {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1}}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [switchBy, step] { switchBy(step); });
    }
    connect(m_groupChoice, &QComboBox::currentIndexChanged, this, [this] { applyGroupField(); });
    // An import or a survey typed elsewhere brings answers: read them again (once, however many changes come).
    connect(context.surveys, &SurveyProvider::changed, this, [this] {
        // A change during a read only raises the flag, and load() looks at it when it ends. Three
        // changes during one read therefore lead to one more read, not three.
        if (m_loading) {
            m_reloadWanted = true;
        } else {
            load();
        }
    });
    load();
}

OpenAnswersScreen::~OpenAnswersScreen()
{
    // The worker holds its own reference to this flag, so it can still read it after the screen is
    // destroyed.
    m_wanted->store(false);
}

QCoro::Task<> OpenAnswersScreen::load()
{
    // The screen can be destroyed while the read is awaited. After the co_await, members are
    // reached only through self, once it is known not to be null.
    QPointer<OpenAnswersScreen> self(this);
    m_loading = true;
    m_reloadWanted = false;
    DatabaseHelper &helper = DatabaseHelper::instance();
    std::optional<LoadedAnswers> read;
    try {
        helper.database();
        const QString path = helper.databasePath();
        const QString projectId = m_project.id;
        // The path, the id and the flag are captured by value, so the work never reaches through
        // the screen, which belongs to the GUI thread.
        auto work = [path, projectId, wanted = m_wanted]() {
            return readAnswers(path, projectId, [wanted] { return wanted->load(); });
        };
        QCoro::Task<std::optional<LoadedAnswers>> reading = Worker::run(std::move(work));
        read = co_await reading;
    } catch (const std::exception &error) {
        if (self) {
            self->context().messages->showMessage(u"Error al leer las respuestas: "_s + describeFailure(error));
            // Lets the next survey change start a read again. m_loaded is not touched, so answers
            // shown before the failure stay on screen.
            self->m_loading = false;
        }
        co_return;
    }
    if (!self || !read) {
        co_return;
    }
    // Must be asked before m_loaded is set below. Only the first load gives the answers the
    // keyboard; a later one must not pull it away from where the user is working.
    const bool first = self->m_loaded == nullptr;
    auto loaded = std::make_shared<LoadedAnswers>(std::move(*read));
    for (int q = 0; q < OpenAnswers::kQuestions; ++q) {
        // The grouped answers live in the pane's model; the screen keeps the keys and the group data.
        self->m_panes[q]->setAnswers(std::move(loaded->grouped[q]), loaded->codings[q]);
        self->m_panes[q]->setWords(std::move(loaded->words[q]));
    }
    self->m_loaded = loaded;
    // Remembered by field name, since the list is rebuilt and the field may land at another
    // position.
    const QString chosen = self->m_groupChoice->currentData().toString();
    {
        // Clearing and refilling would emit currentIndexChanged and recompute the breakdown for
        // passing states; applyGroupField() is called once below instead.
        const QSignalBlocker quiet(self->m_groupChoice);
        self->m_groupChoice->clear();
        self->m_groupChoice->addItem(u"(sin desglose)"_s, QString());
        for (const QString &field : loaded->groups.breakdownFields()) {
            self->m_groupChoice->addItem(field, field);
        }
        // findData() gives -1 when the field no longer exists, and max() turns that into 0, the
        // item without breakdown.
        self->m_groupChoice->setCurrentIndex(std::max(0, self->m_groupChoice->findData(chosen)));
        self->m_groupRow->setVisible(self->m_groupChoice->count() > 1);
    }
    // Needed even when the choice is the same: until this call the panes' group functions still
    // hold the data of the previous read.
    self->applyGroupField();
    self->m_body->setCurrentIndex(1);
    if (first) {
        // The navigator gives the screen the keyboard when it shows it (now, or when it comes back on top): the
        // answers take it.
        self->setFocusProxy(self->m_panes[self->m_tabs->currentIndex()]);
        self->m_panes[self->m_tabs->currentIndex()]->focusAnswers();
    }
    self->m_loading = false;
    Q_EMIT self->loaded();
    if (self->m_reloadWanted) {
        self->load();
    }
}

bool OpenAnswersScreen::handleEscape()
{
    auto *pane = qobject_cast<OpenQuestionPane *>(m_tabs->currentWidget());
    // True means Esc was used up by clearing a search or a word. Before the first load there is
    // nothing to clear, so the answer is false.
    return pane != nullptr && isLoaded() && pane->clearFilters();
}

void OpenAnswersScreen::applyGroupField()
{
    const QString field = m_groupChoice->currentData().toString();
    if (!m_loaded || field.isEmpty()) {
        for (OpenQuestionPane *pane : m_panes) {
            // An empty function tells the pane to show its result without group columns.
            pane->setGroupColumns({});
        }
        return;
    }
    // The functions below hold this reference, so the keys they use stay alive and unchanged when
    // a reload puts other data in m_loaded.
    const std::shared_ptr<const LoadedAnswers> loaded = m_loaded;
    const Breakdown breakdown = GroupBreakdown::compute(field, loaded->groups.rows);
    QStringList groups;
    for (const Breakdown::Group &group : breakdown.groups) {
        groups << group.value;
    }
    // The respondents' values for the field are worked out once and shared by the functions of
    // both questions.
    auto values = std::make_shared<const QList<QString>>(OpenAnswerReport::valuesOf(field, loaded->ids,
                                                                                    loaded->groups.rows));
    for (int q = 0; q < OpenAnswers::kQuestions; ++q) {
        // A function is handed over instead of a finished table because the pane calls it again,
        // with its current categories and result, each time an answer is put in or taken out of a
        // category.
        m_panes[q]->setGroupColumns([loaded, values, field, groups, q](const OpenAnswers::Coding &coding,
                                                                       const OpenAnswers::QuestionResult &result) {
            return std::optional(
                OpenAnswers::resultByGroup(field, groups, loaded->keys[q], *values, coding, result));
        });
    }
}
