/*
 * Loads a stored survey into the shared survey form and writes the changed answers back with a
 * newly computed index. The constructor builds the loading, error and form pages (indices 0, 1 and
 * 2) and leaves the read to the event loop; _loadSurveyData() then fills m_survey, on which the
 * labels, the form values and saving all depend. _saveChanges() merges the group values on the
 * form with those kept in m_keptGroups, and closes the screen once the provider has stored or
 * queued the change.
 */
#include "survey_edit_screen.h"

#include "ui/surveys/group_fields_section.h"

#include "core/isi_calculator.h"
#include "providers/project_provider.h"
#include "providers/survey_provider.h"
#include "ui/flows/save_failure.h"
#include "ui/navigation/navigator.h"
#include "ui/surveys/radial_group.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/save_button.h"
#include "ui/widgets/widgets.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SurveyEditScreen::SurveyEditScreen(AppContext context, QString surveyId, QWidget *parent)
    : Screen(context, parent)
    , m_argument(std::move(surveyId))
    , m_pages(new QStackedLayout(this))
{
    m_pages->addWidget(Widgets::loadingPage());

    auto *error = new QLabel(u"Error cargando la encuesta"_s);
    error->setObjectName(u"loadErrorLabel"_s);
    error->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(error);

    auto *save = new SaveButton(u"Guardar Cambios"_s);
    // This call also fills m_fields, so it has to come before anything that uses the fields.
    QScrollArea *scroll = buildSurveyFormPage(m_formKey, save, m_fields);
    m_pages->addWidget(scroll);

    addSubmitShortcut(scroll, save);
    connect(save, &QPushButton::clicked, this, &SurveyEditScreen::_saveChanges);
    connect(this->context().projects, &ProjectProvider::changed, this, &SurveyEditScreen::refreshLabels);
    // With this screen as the context object, the call is dropped if the screen is destroyed
    // first.
    m_pages->setCurrentIndex(0);
    // Load once the screen is up, so the loading state is drawn first.
    QTimer::singleShot(0, this, &SurveyEditScreen::_loadSurveyData);
}

void SurveyEditScreen::_loadSurveyData()
{
    try {
        m_survey = context().surveys->getSurveyById(m_argument);
    } catch (const std::exception &) {
        // The holder's own message is not shown here.
        m_state = State::Error;
        setTitle(u"Error"_s);
        m_pages->setCurrentIndex(1);
        return;
    }
    m_state = State::Loaded;
    setTitle(u"Editar Encuesta"_s, true);
    // Project changes that arrived before the read were ignored for want of m_survey, so the
    // labels are set here for the first time.
    refreshLabels();
    m_pages->setCurrentIndex(2);
    _initializeForm();
    setFocusProxy(m_fields.question1);
    // Another screen may have been opened on top before the read ran, and the focus must not be
    // taken from it.
    if (context().navigator->top() == this) {
        m_fields.question1->setFocus(Qt::OtherFocusReason);
    }
}

void SurveyEditScreen::_initializeForm()
{
    // Requires a loaded survey: m_survey is dereferenced without a check.
    const Survey &s = *m_survey;
    // The fields have to exist before setValues() below can fill them.
    loadGroupFields(m_fields.groups, context(), s.projectId);
    try {
        m_keptGroups = context().surveys->getSurveyGroups(s.id, s.projectId);
        m_fields.groups->setValues(m_keptGroups);
    } catch (...) {
        // Shown empty; saving would then clear them, so the section is not offered.
        m_fields.groups->setFields({});
    }
    // The keys must match the names given to the fields in buildSurveyFields(). An absent open
    // answer is shown as empty text.
    m_formKey.setValues({
        {u"question1"_s, s.question1},
        {u"question2"_s, s.question2},
        {u"question3"_s, s.question3},
        {u"openAnswer1"_s, s.openAnswer1.value_or(QString())},
        {u"openAnswer2"_s, s.openAnswer2.value_or(QString())},
    });
}

void SurveyEditScreen::refreshLabels()
{
    if (m_survey) {
        setSurveyFieldLabels(m_fields, context().projects->getProjectById(m_survey->projectId));
    }
}

void SurveyEditScreen::_saveChanges()
{
    // validate() comes last, so it runs only when a save is possible at all.
    if (m_stored || !m_survey || m_state != State::Loaded || !m_formKey.validate()) {
        return;
    }
    const QVariantMap values = m_formKey.value();
    const int q1 = values.value(u"question1"_s).toInt();
    const int q2 = values.value(u"question2"_s).toInt();
    const int q3 = values.value(u"question3"_s).toInt();
    QPointer<SurveyEditScreen> self(this);
    AppContext ctx = context();
    SurveyProvider::Outcome outcome = SurveyProvider::Outcome::Stored;
    try {
        // Computed inside the try block, so a failure here is reported like a failed write and the
        // form stays open.
        const Survey changed = m_survey->copyWith(calculateISI(q1, q2, q3), values.value(u"openAnswer1"_s).toString(),
                                                  values.value(u"openAnswer2"_s).toString(), q1, q2, q3);
        if (m_fields.groups->fields().isEmpty()) {
            outcome = ctx.surveys->updateSurvey(changed);
        } else {
            // Values of fields the form does not show stay as they were.
            GroupValues groups = m_fields.groups->values();
            // If the survey was read with values for A and B and the form shows only B, the list
            // passed on holds B from the form and A as it was read.
            for (const GroupValue &kept : m_keptGroups) {
                if (!m_fields.groups->fields().contains(kept.field)) {
                    groups.append(kept);
                }
            }
            outcome = ctx.surveys->updateSurvey(changed, groups);
        }
    } catch (...) {
        // Nothing was stored; the form stays open with what was typed, and says why.
        ctx.messages->showMessage(saveFailureText(u"no se guardaron los cambios de la encuesta"_s));
        return;
    }
    if (outcome == SurveyProvider::Outcome::Queued) {
        ctx.messages->showMessage(savedAfterImportText());
    }
    if (self) {
        // Set before the removal, so a further press on the button while the screen is closing
        // stores nothing.
        self->m_stored = true;
        ctx.navigator->remove(self);
    }
}
