/*
 * Turns one stored survey into a column of cards and offers editing and deletion from a header
 * menu. Provider and navigator signals lead to scheduleRefresh(), whose zero-length timer runs
 * refresh(); that reads the survey by the id in m_argument and hands it to showSurvey(), which
 * builds a new set of cards and swaps it in. The stacked pages are addressed by index: 0 loading,
 * 1 error, 2 cards, so they must be added in that order. Deletion is a coroutine that can outlive
 * the screen, and it shares m_confirming with handleEscape() so that Esc answers the open question
 * first.
 */
#include "survey_detail_screen.h"

#include "core/failure.h"
#include "core/survey_answers_text.h"
#include "core/survey_isi_text.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "services/questionnaire.h"
#include "storage/database_helper.h"
#include "storage/questionnaire_store.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/widgets.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A card: a title line, a second line beneath it and, optionally, something at its right end.
QWidget *card(const QString &name, QLabel *title, QLabel *subtitle, QWidget *trailing = nullptr)
{
    // The frame has no parent here; the layout it is later added to takes it over. The labels and
    // the trailing widget become its children through its own layouts, so deleting a card deletes
    // them too.
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setProperty("role", u"surveyCard"_s);
    // QLabel is itself a QFrame, so a plain QFrame rule would also draw the border and background
    // around the texts inside. Selecting on the role property limits the rule to the card, and the
    // property is set before the sheet so the rule matches at once. The first arg() call fills %1
    // and %2 together, the second fills %3.
    frame->setStyleSheet(u"QFrame[role=\"surveyCard\"] { background: %1; border: 1px solid %2; border-radius: %3px; }"_s
                             .arg(Theme::surface.name(), Theme::separator.name())
                             .arg(Theme::kRadius));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(16);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    title->setObjectName(u"cardTitle"_s);
    subtitle->setObjectName(u"cardSubtitle"_s);
    for (QLabel *label : {title, subtitle}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(label);
    }
    // Only the text column stretches, which pushes a trailing widget to the right edge.
    row->addLayout(lines, 1);
    if (trailing != nullptr) {
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return frame;
}

// Changes the text colour through the label's palette and returns the same label, so that the call
// can be nested in the arguments of card().
QLabel *coloured(QLabel *label, const QColor &color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

} // namespace

// The page and scroll widgets are created without a parent and get one when they are added to
// m_pages. The menu, the timer and the signal connections all have this screen as parent or
// context, so they end with it.
SurveyDetailScreen::SurveyDetailScreen(AppContext context, Survey survey, QWidget *parent)
    : Screen(context, parent)
    , m_argument(std::move(survey))
    , m_pages(new QStackedLayout(this))
    , m_errorLabel(new QLabel)
    , m_scroll(new QScrollArea)
    , m_menuButton(Widgets::iconButton(u"more_vert"_s, u"Opciones de la encuesta"_s))
    , m_menu(new QMenu(this))
    , m_refreshTimer(new QTimer(this))
{
    setTitle(u"Detalle de Encuesta"_s, true);

    m_menuButton->setObjectName(u"surveyMenuButton"_s);
    // The menu opens under the button, right edges aligned, so it stays inside the window.
    connect(m_menuButton, &QToolButton::clicked, this, [this] {
        // mapToGlobal() is needed because popup() takes screen coordinates. A button 40 wide and
        // 40 high gives its bottom right corner (40, 40), and moving left by the menu's width puts
        // the menu's right edge there.
        const QPoint corner = m_menuButton->mapToGlobal(QPoint(m_menuButton->width(), m_menuButton->height()));
        m_menu->popup(corner - QPoint(m_menu->sizeHint().width(), 0));
    });
    m_menu->setObjectName(u"surveyMenu"_s);
    const auto add = [this](const QString &value, const QString &label, const QIcon &icon) {
        // The inner lambda copies the value, because the parameter is a reference that is gone by
        // the time the entry is chosen.
        connect(Widgets::menuEntry(m_menu, value, label, icon), &QAction::triggered, this, [this, value] { runMenuAction(value); });
    };
    add(u"edit"_s, u"Editar encuesta"_s, Theme::icon(u"edit"_s, Theme::darkGrey));
    add(u"delete"_s, u"Eliminar encuesta"_s, Theme::icon(u"delete"_s, Theme::error));
    addHeaderAction(m_menuButton);

    m_pages->addWidget(Widgets::loadingPage());

    m_errorLabel->setObjectName(u"readErrorLabel"_s);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_pages->addWidget(m_errorLabel);

    m_scroll->setObjectName(u"cardsScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The cards take the keys (arrows, page keys) when the screen opens; Tab goes on to the header buttons.
    m_scroll->setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(m_scroll);
    m_pages->addWidget(m_scroll);
    m_pages->setCurrentIndex(0);

    // Several notifications in a row (a reload notifies twice) make one read.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(0);
    connect(m_refreshTimer, &QTimer::timeout, this, &SurveyDetailScreen::refresh);
    connect(this->context().projects, &ProjectProvider::changed, this, &SurveyDetailScreen::scheduleRefresh);
    connect(this->context().surveys, &SurveyProvider::changed, this, &SurveyDetailScreen::scheduleRefresh);
    // Coming back to this screen reads again too: an update of a survey the holder's list lacks does not notify.
    connect(this->context().navigator, &Navigator::topChanged, this, [this] {
        if (this->context().navigator->top() == this) {
            scheduleRefresh();
        }
    });
    // The first read also goes through the timer, so the constructor returns with the loading page
    // showing and the state still Loading.
    scheduleRefresh();
}

void SurveyDetailScreen::scheduleRefresh()
{
    // Starting a running timer only restarts it, so calls made before the event loop comes round
    // again end in a single refresh().
    m_refreshTimer->start();
}

void SurveyDetailScreen::refresh()
{
    Survey survey;
    try {
        // The survey is read again by id and the copy in m_argument is not displayed, since it may
        // be older than what is stored.
        survey = context().surveys->getSurveyById(m_argument.id);
    } catch (const std::exception &error) {
        // The error page is not final: a later notification runs refresh() again, and a successful
        // read switches back to the cards.
        m_state = State::Error;
        m_errorLabel->setText(u"Error: "_s + describeFailure(error));
        m_pages->setCurrentIndex(1);
        return;
    }
    // The project comes from the survey just read. It may be absent, in which case showSurvey()
    // uses the fallback question titles.
    showSurvey(survey, context().projects->getProjectById(survey.projectId));
}

void SurveyDetailScreen::showSurvey(const Survey &survey, const std::optional<Project> &project)
{
    // Remembered before the content is replaced, so that a redraw caused by a change elsewhere
    // does not throw the reader back to the top.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The list holds plain pointers to cards owned by the old content widget. It is emptied before
    // setWidget() below deletes that widget, so it keeps no pointer to a deleted card.
    m_cards.clear();
    auto *content = new CentredColumn(Theme::kContentWidth, 16);
    QVBoxLayout *column = content->column();
    column->setSpacing(10);
    m_cards << buildSurveyISI(survey) << buildSurveyIdCard(survey) << buildSurveySourceCard(survey);
    // The paper form it was typed from, where it was.
    std::optional<int> formNumber;
    try {
        formNumber = QuestionnaireStore::formOfSurvey(DatabaseHelper::instance().database(), survey.id);
    } catch (const std::exception &) {
        // The survey is shown all the same.
    }
    if (formNumber) {
        const QString number = Questionnaire::formNumberText(*formNumber);
        QWidget *formCard = card(u"formCard"_s, Widgets::label(number, Theme::font(16, QFont::Bold)),
                                 coloured(Widgets::label(u"Formulario en papel"_s, Theme::font(14)), Theme::grey));
        formCard->setAccessibleName(u"Formulario en papel: "_s + number);
        m_cards << formCard;
    }
    // The answer is the card's title and the question the line beneath it. The stored number is
    // turned into its text by getAnswer().
    m_cards << buildQuestionSection(getAnswer(ClosedQuestion::Factibility, survey.question1),
                                    project ? project->factibilityQuestion : FallbackQuestionTitle::factibility());
    m_cards << buildQuestionSection(getAnswer(ClosedQuestion::Viability, survey.question2),
                                    project ? project->viabilityQuestion : FallbackQuestionTitle::viability());
    m_cards << buildQuestionSection(getAnswer(ClosedQuestion::Quality, survey.question3),
                                    project ? project->qualityQuestion : FallbackQuestionTitle::quality());
    // Only an empty answer is left out; one of spaces only is still an answer.
    if (survey.openAnswer1 && !survey.openAnswer1->isEmpty()) {
        m_cards << buildOpenAnswerSection(*survey.openAnswer1,
                                          project ? project->openQuestion1 : FallbackQuestionTitle::open1());
    }
    if (survey.openAnswer2 && !survey.openAnswer2->isEmpty()) {
        m_cards << buildOpenAnswerSection(*survey.openAnswer2,
                                          project ? project->openQuestion2 : FallbackQuestionTitle::open2());
    }
    // The group data, one card per field with a value.
    GroupValues groups;
    // The list is declared outside the try block, so after a failed read it is simply empty and
    // the loop below adds nothing.
    try {
        groups = context().surveys->getSurveyGroups(survey.id, survey.projectId);
    } catch (...) {
        // The answers are shown all the same; the group data is only left out.
    }
    for (const GroupValue &entry : std::as_const(groups)) {
        QWidget *groupCard = card(u"groupCard"_s, Widgets::label(entry.value, Theme::font(16, QFont::Bold)),
                                  coloured(Widgets::label(entry.field, Theme::font(14)), Theme::grey));
        groupCard->setAccessibleName(entry.field + u": "_s + entry.value);
        m_cards << groupCard;
    }
    // The cards are laid out from m_cards itself, so cards() gives the same order as the screen.
    for (QWidget *c : std::as_const(m_cards)) {
        column->addWidget(c);
    }
    column->addStretch(1);
    m_scroll->setWidget(content); // the previous cards go with the widget this replaces
    // The scroll bar limits the value to its range, so a position past the end of a now shorter
    // column becomes the last one possible.
    m_scroll->verticalScrollBar()->setValue(scrolled);
    m_state = State::Loaded;
    m_pages->setCurrentIndex(2);
}

QWidget *SurveyDetailScreen::buildSurveyISI(const Survey &survey)
{
    auto *number = Widgets::label(QString::number(survey.isi), Theme::font(37, QFont::Black));
    number->setObjectName(u"isiValue"_s);
    // The number is the trailing widget of its card and must stay on one line, while the texts
    // beside it take the remaining width.
    number->setWordWrap(false);
    coloured(number, Theme::primary);
    return card(u"isiCard"_s, Widgets::label(u"Índice de Satisfacción Individual"_s, Theme::font(16, QFont::Medium)),
                coloured(Widgets::label(getISIText(survey.isi), Theme::font(14)), Theme::darkGrey), number);
}

QWidget *SurveyDetailScreen::buildSurveyIdCard(const Survey &survey)
{
    // The upper case is for display only; reading, editing and deleting use the id as it is in
    // m_argument.
    return card(u"idCard"_s, Widgets::label(survey.id.toUpper(), Theme::monoFont(16, true)),
                coloured(Widgets::label(u"ID de Encuesta"_s, Theme::font(14)), Theme::darkGrey));
}

QWidget *SurveyDetailScreen::buildSurveySourceCard(const Survey &survey)
{
    // The comparison is exact: any origin other than "local", an empty one included, is described
    // as an import.
    const bool local = survey.origin == u"local"_s;
    const QString title = local ? u"Origen: Local (introducida manualmente)"_s : u"Origen: URL/CSV"_s;
    const QString text = local ? u"Esta encuesta fue introducida manualmente por el investigador."_s
                               : u"Esta encuesta proviene de una importación desde un archivo CSV o URL."_s;
    return card(u"originCard"_s, Widgets::label(title, Theme::font(16, QFont::Medium)),
                coloured(Widgets::label(text, Theme::font(14)), Theme::darkGrey));
}

QWidget *SurveyDetailScreen::buildQuestionSection(const QString &answer, const QString &question)
{
    return card(u"questionCard"_s, Widgets::label(answer, Theme::font(16, QFont::Bold)),
                coloured(Widgets::label(question, Theme::font(14)), Theme::grey));
}

QWidget *SurveyDetailScreen::buildOpenAnswerSection(const QString &answer, const QString &question)
{
    // Same layout as buildQuestionSection(), but with an object name of its own, so the two kinds
    // of card can be told apart.
    return card(u"openAnswerCard"_s, Widgets::label(answer, Theme::font(16, QFont::Bold)),
                coloured(Widgets::label(question, Theme::font(14)), Theme::grey));
}

void SurveyDetailScreen::runMenuAction(const QString &value)
{
    if (value == u"edit"_s) {
        context().navigator->pushNamed(u"/survey-edit"_s, m_argument.id);
    } else if (value == u"delete"_s) {
        // The returned task is not kept. The coroutine runs up to its first wait and later goes on
        // by itself, which is why it guards against the screen being gone.
        deleteAfterConfirmation();
    }
}

bool SurveyDetailScreen::handleEscape()
{
    // While the deletion question is open, Esc answers it (no) and the screen stays.
    if (!m_confirming) {
        return false;
    }
    // The question is opened with window() as its parent, so it is looked for among the window's
    // children and not the screen's. Hidden dialogs of the same name are passed over.
    for (QDialog *dialog : window()->findChildren<QDialog *>(u"confirmDialog"_s)) {
        if (dialog->isVisible()) {
            dialog->reject();
        }
    }
    return true;
}

QCoro::Task<> SurveyDetailScreen::deleteAfterConfirmation()
{
    // A second choice of the entry while the question is open must not open another one.
    if (m_confirming) {
        co_return;
    }
    // Everything needed after the wait is copied into locals first. The screen may be destroyed
    // while the question is open, and then no member may be touched until self has been checked.
    QPointer<SurveyDetailScreen> self(this);
    AppContext ctx = context();
    const QString id = m_argument.id;
    m_confirming = true;
    const bool confirmed = co_await confirmDestructive(window(), u"Eliminar Encuesta"_s,
                                                       u"¿Estás seguro de que deseas eliminar esta encuesta?"_s);
    if (!self) {
        co_return;
    }
    self->m_confirming = false;
    // A yes counts only while the screen is still visible; if it was hidden in the meantime,
    // nothing is deleted.
    if (!self->isVisible() || !confirmed) {
        co_return;
    }
    SurveyProvider::Outcome outcome = SurveyProvider::Outcome::Stored;
    try {
        outcome = ctx.surveys->deleteSurvey(id);
    } catch (const std::exception &) {
        // Nothing was deleted; the screen stays as it is.
        co_return;
    }
    // Checked again, because the deletion may notify listeners, and they may have closed this
    // screen.
    if (!self) {
        co_return;
    }
    // The message goes through the local ctx, so it does not depend on the screen that was just
    // removed.
    ctx.navigator->remove(self);
    ctx.messages->showMessage(outcome == SurveyProvider::Outcome::Queued ? u"Se eliminará al terminar la importación"_s
                                                                         : u"Encuesta eliminada"_s);
}
