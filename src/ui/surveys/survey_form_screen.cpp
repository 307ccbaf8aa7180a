/*
 * Builds the survey form shared by the creation and edit screens, and implements the creation
 * screen on top of it. The free functions create the page, set the question labels and load the
 * group fields, whose suggested values arrive later from a background read. In SurveyFormScreen
 * both save buttons validate and then go through store(), which writes the survey and reports
 * whether the form may move on: one path closes the screen, the other empties it for the next
 * paper form. m_forms, set by checkPrintedForms(), decides whether form numbers take part.
 */
#include "survey_form_screen.h"

#include "core/date_time.h"
#include "core/isi_calculator.h"
#include "core/survey.h"
#include "core/survey_answers_text.h"
#include "core/ulid.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "ui/flows/save_failure.h"
#include "ui/navigation/navigator.h"
#include "services/group_breakdown.h"
#include "storage/questionnaire_store.h"
#include "storage/database_helper.h"
#include "services/questionnaire.h"
#include "ui/surveys/group_fields_section.h"
#include "ui/surveys/radial_group.h"
#include "ui/surveys/text_field_answer.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/save_button.h"
#include "ui/widgets/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The options are numbered from 1 in the order of the texts: three texts give the values 1, 2 and
// 3. These numbers are what a survey stores and what calculateISI() receives, so the order of the
// texts carries meaning.
QList<RadialGroup::Option> answerOptions(ClosedQuestion question)
{
    QList<RadialGroup::Option> options;
    const QStringList texts = answerTexts(question);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        options.append({int(i + 1), texts[i]});
    }
    return options;
}

} // namespace

// Adds the five fields to a form and a layout: questions 1 and 2 with their three options side by side,
// question 3 with its six options one under the other, then the two open answers.
static SurveyFields buildSurveyFields(Form &form, QVBoxLayout *layout)
{
    SurveyFields fields;
    // The field names are the keys of the form's value map; both screens read the answers by these
    // same strings.
    fields.question1 = new RadialGroup(u"question1"_s, QString(), answerOptions(ClosedQuestion::Factibility),
                                       Qt::Horizontal, requiredValidator);
    fields.question2 = new RadialGroup(u"question2"_s, QString(), answerOptions(ClosedQuestion::Viability),
                                       Qt::Horizontal, requiredValidator);
    fields.question3 = new RadialGroup(u"question3"_s, QString(), answerOptions(ClosedQuestion::Quality),
                                       Qt::Vertical, requiredValidator);
    fields.openAnswer1 = new TextFieldAnswer(u"openAnswer1"_s, QString(), requiredValidator);
    fields.openAnswer2 = new TextFieldAnswer(u"openAnswer2"_s, QString(), requiredValidator);
    const auto add = [&form, layout](auto *field) {
        form.addField(field);
        layout->addWidget(field);
    };
    add(fields.question1);
    add(fields.question2);
    add(fields.question3);
    add(fields.openAnswer1);
    add(fields.openAnswer2);
    // The group section goes into the layout but not into the form. Form::validate(), value() and
    // setValues() therefore do not cover it, and callers handle its values separately.
    fields.groups = new GroupFieldsSection;
    layout->addWidget(fields.groups);
    return fields;
}

// Hands the page back with the fields written into the fields argument. The save button and the
// optional widgets become part of the page's content, so they are deleted with it.
QScrollArea *buildSurveyFormPage(Form &form, SaveButton *save, SurveyFields &fields, QWidget *above,
                                 QWidget *besideSave)
{
    QScrollArea *scroll = Widgets::pageScroll(u"formScroll"_s);
    auto *content = new CentredColumn(Theme::kContentWidth, 16);
    QVBoxLayout *column = content->column();
    column->setSpacing(14);
    if (above != nullptr) {
        column->addWidget(above);
    }
    fields = buildSurveyFields(form, column);
    column->addSpacing(8);
    if (besideSave == nullptr) {
        column->addWidget(save, 0, Qt::AlignHCenter);
    } else {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        // Equal stretches on both sides keep the pair of buttons centred, also when one of them is
        // hidden.
        buttons->addStretch(1);
        buttons->addWidget(save);
        buttons->addWidget(besideSave);
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

namespace {

// The parameters are taken by value because the coroutine outlives the call: a reference to the
// caller's id could be gone after the wait. The QPointer becomes null if the section is destroyed
// meanwhile.
QCoro::Task<> readKnownGroupValues(QPointer<GroupFieldsSection> section, QString projectId)
{
    std::optional<GroupBreakdown::ProjectGroups> groups;
    try {
        QCoro::Task<std::optional<GroupBreakdown::ProjectGroups>> reading =
            GroupBreakdown::readInBackground(projectId, {});
        groups = co_await reading;
    } catch (...) {
        // The fields still take typed values; only the offered lists stay empty.
        co_return;
    }
    // The section is checked only after the wait, since its screen may have been closed while the
    // values were being read.
    if (!section || !groups) {
        co_return;
    }
    QHash<QString, QStringList> known;
    for (const GroupFieldInfo &field : groups->fields) {
        known.insert(field.name, field.values);
    }
    section->setKnownValues(known);
}

} // namespace

void loadGroupFields(GroupFieldsSection *section, AppContext context, const QString &projectId)
{
    const QStringList fields = context.surveys->getGroupFields(projectId);
    section->setFields(fields);
    if (!fields.isEmpty()) {
        // The fields can be used at once and their known values follow when the read ends. The
        // task is not kept; it goes on by itself.
        readKnownGroupValues(QPointer<GroupFieldsSection>(section), projectId);
    }
}

// Touches only the labels, so it can run on each project change without losing what was typed.
void setSurveyFieldLabels(const SurveyFields &fields, const std::optional<Project> &project)
{
    if (project) {
        fields.question1->setLabel(project->factibilityQuestion);
        fields.question2->setLabel(project->viabilityQuestion);
        fields.question3->setLabel(project->qualityQuestion);
        fields.openAnswer1->setLabel(project->openQuestion1);
        fields.openAnswer2->setLabel(project->openQuestion2);
    } else {
        fields.question1->setLabel(FallbackQuestionTitle::factibility());
        fields.question2->setLabel(FallbackQuestionTitle::viability());
        fields.question3->setLabel(FallbackQuestionTitle::quality());
        fields.openAnswer1->setLabel(FallbackQuestionTitle::open1());
        fields.openAnswer2->setLabel(FallbackQuestionTitle::open2());
    }
}

// Page 0 is the form and page 1 the not-found text; showsForm() and refresh() rely on that order.
SurveyFormScreen::SurveyFormScreen(AppContext context, QString projectId, QWidget *parent)
    : Screen(context, parent)
    , m_argument(std::move(projectId))
    , m_pages(new QStackedLayout(this))
    , m_save(new SaveButton(u"Crear Encuesta"_s))
    , m_saveNext(new SaveButton(u"Guardar y siguiente"_s))
    , m_formRow(new QWidget)
    , m_formNumber(new QSpinBox)
{
    // The paper form's number, for a project whose questionnaire was printed numbered.
    auto *formRow = new QHBoxLayout(m_formRow);
    formRow->setContentsMargins(0, 0, 0, 0);
    auto *formLabel = new QLabel(u"Nº de formulario:"_s);
    formLabel->setFont(Theme::font(15, QFont::DemiBold));
    formLabel->setBuddy(m_formNumber);
    m_formNumber->setObjectName(u"formNumberField"_s);
    // The spin box also limits numbers set from code to this range, so a computed next number
    // above kMaxNumber shows as kMaxNumber.
    m_formNumber->setRange(1, Questionnaire::kMaxNumber);
    m_formNumber->setMinimumWidth(120);
    m_formNumber->setAccessibleName(u"Nº de formulario"_s);
    formRow->addWidget(formLabel);
    formRow->addWidget(m_formNumber);
    formRow->addStretch(1);
    // The number row and the second save button stay hidden until checkPrintedForms() finds
    // printed forms.
    m_formRow->setVisible(false);
    m_saveNext->setObjectName(u"saveNextButton"_s);
    m_saveNext->setVisible(false);
    m_pages->addWidget(buildSurveyFormPage(m_form, m_save, m_fields, m_formRow, m_saveNext));

    auto *notFound = new QLabel(u"Proyecto no encontrado"_s);
    notFound->setObjectName(u"notFoundLabel"_s);
    notFound->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(notFound);

    setFocusProxy(m_fields.question1);
    // Ctrl+Enter stores the survey: with numbered forms, and the form stays open for the next one.
    addSubmitShortcut(this, [this]() -> QAbstractButton * { return m_forms ? m_saveNext : m_save; });
    connect(m_save, &QPushButton::clicked, this, &SurveyFormScreen::submitFormCreateSurvey);
    connect(m_saveNext, &QPushButton::clicked, this, &SurveyFormScreen::submitAndNext);
    connect(this->context().projects, &ProjectProvider::changed, this, &SurveyFormScreen::refresh);
    // Runs last, because it uses the pages, the fields and the number row built above.
    refresh();
}

bool SurveyFormScreen::showsForm() const
{
    return m_pages->currentIndex() == 0;
}

void SurveyFormScreen::refresh()
{
    // The labels follow the project; what was typed stays through every redraw.
    const std::optional<Project> project = context().projects->getProjectById(m_argument);
    // Only the page changes when the project is missing. The form keeps its contents and comes
    // back with them if the project is found again.
    if (!project) {
        setTitle(u"Error"_s);
        m_pages->setCurrentIndex(1);
        return;
    }
    setTitle(u"Nueva Encuesta"_s);
    setSurveyFieldLabels(m_fields, project);
    // Done once, at the first refresh that finds the project. Repeating it on each project change
    // would set up the group fields again and overwrite a form number already chosen.
    if (!m_groupsLoaded) {
        m_groupsLoaded = true;
        loadGroupFields(m_fields.groups, context(), m_argument);
        checkPrintedForms();
    }
    m_pages->setCurrentIndex(0);
}

void SurveyFormScreen::checkPrintedForms()
{
    try {
        const QuestionnaireStore::FormCount count =
            QuestionnaireStore::formCount(DatabaseHelper::instance().database(), m_argument);
        m_forms = count.printed > 0;
        // The field starts at the first printed form not typed yet. If none is missing and the
        // last printed is 40, it starts at 41.
        if (m_forms) {
            // Every printed form typed: the number after the last printed.
            m_formNumber->setValue(QuestionnaireStore::nextMissing(count, 1).value_or(count.last + 1));
        }
    } catch (const std::exception &) {
        // Without the file's answer the form is the plain one; the survey is still stored.
        m_forms = false;
    }
    m_formRow->setVisible(m_forms);
    m_saveNext->setVisible(m_forms);
}

void SurveyFormScreen::submitFormCreateSurvey()
{
    // Once stored, further presses (a second Ctrl+Enter before the screen is gone) store nothing more.
    if (m_stored || !showsForm() || !m_form.validate()) {
        return;
    }
    QPointer<SurveyFormScreen> self(this);
    AppContext ctx = context();
    // A false result leaves the form open with its contents. The screen itself is checked
    // afterwards, because storing may notify listeners that close it.
    if (!store(false) || !self) {
        return;
    }
    self->m_stored = true;
    ctx.navigator->remove(self);
}

void SurveyFormScreen::submitAndNext()
{
    // Unlike submitFormCreateSurvey(), this path does not set m_stored, since the same screen has
    // to store the next form too.
    if (m_stored || !showsForm() || !m_form.validate()) {
        return;
    }
    // Read before storing, so the search for the next number starts from the form just typed.
    const int number = m_formNumber->value();
    if (!store(true)) {
        return;
    }
    // Empty again for the next respondent, the number advanced to the next form not typed yet.
    QVariantMap empty;
    // The map is built from the form's own fields, so each of them is given an empty value without
    // naming it here.
    for (const FormField *field : m_form.fields()) {
        empty.insert(field->fieldName(), QVariant());
    }
    m_form.setValues(empty);
    // The error texts are cleared after the values, so the blank form does not open with
    // complaints about fields nobody has filled in yet.
    for (FormField *field : m_form.fields()) {
        field->setErrorText(QString());
    }
    // The group section is not part of the form, so it has to be emptied separately.
    m_fields.groups->setValues({});
    try {
        const QuestionnaireStore::FormCount count =
            QuestionnaireStore::formCount(DatabaseHelper::instance().database(), m_argument);
        // After form 7 the search starts at 8 and skips numbers already typed. If nothing is
        // missing from there on, or the count cannot be read, the field shows 8.
        m_formNumber->setValue(QuestionnaireStore::nextMissing(count, number + 1).value_or(number + 1));
    } catch (const std::exception &) {
        m_formNumber->setValue(number + 1);
    }
    focusAndReveal(m_fields.question1);
}

// Returns true when the survey was stored or queued, and false when the form must stay as it is,
// after telling the user why. The next argument only affects the confirmation message.
bool SurveyFormScreen::store(bool next)
{
    const QVariantMap values = m_form.value();
    Survey survey;
    // Each attempt gets a new id and time, including a retry after a failed one.
    survey.id = Ulid::generate();
    survey.createdAt = DateTime::now();
    survey.projectId = m_argument;
    survey.question1 = values.value(u"question1"_s).toInt();
    survey.question2 = values.value(u"question2"_s).toInt();
    survey.question3 = values.value(u"question3"_s).toInt();
    survey.openAnswer1 = values.value(u"openAnswer1"_s).toString();
    survey.openAnswer2 = values.value(u"openAnswer2"_s).toString();
    survey.origin = u"local"_s;
    AppContext ctx = context();
    std::optional<int> formNumber;
    // Without printed forms formNumber stays empty, and the survey is stored with no link to a
    // paper form.
    if (m_forms) {
        formNumber = m_formNumber->value();
        // A form typed twice would count one respondent twice.
        std::optional<QString> typed;
        // If this lookup fails, typed stays empty and the code goes on to addSurvey().
        try {
            typed = QuestionnaireStore::surveyOfForm(DatabaseHelper::instance().database(), m_argument, *formNumber);
        } catch (const std::exception &) {
            // The store below says what failed.
        }
        if (typed) {
            ctx.messages->showMessage(u"El formulario "_s + Questionnaire::formNumberText(*formNumber)
                                      + u" ya fue registrado"_s);
            focusAndReveal(m_formNumber);
            m_formNumber->selectAll();
            return false;
        }
    }
    SurveyProvider::Outcome outcome = SurveyProvider::Outcome::Stored;
    try {
        // The index is computed inside the try block, so an error from it is reported like a
        // failed write.
        survey.isi = calculateISI(survey.question1, survey.question2, survey.question3);
        outcome = ctx.surveys->addSurvey(survey, m_fields.groups->values(), formNumber);
    } catch (...) {
        // Nothing was stored; the form stays open with what was typed, and says why.
        ctx.messages->showMessage(saveFailureText(u"no se guardó la encuesta"_s));
        return false;
    }
    // A queued survey gets its own message even when forms are typed in series. A plain save that
    // was stored at once shows none, as the screen closes.
    if (outcome == SurveyProvider::Outcome::Queued) {
        ctx.messages->showMessage(savedAfterImportText());
    } else if (next && formNumber) {
        // Short: a stack of forms is typed faster than messages of the usual length would follow.
        constexpr int kFormSavedMs = 1500;
        ctx.messages->showMessage(u"Formulario "_s + Questionnaire::formNumberText(*formNumber) + u" guardado"_s,
                                  kFormSavedMs);
    }
    return true;
}
