#pragma once

#include "core/group_values.h"
#include "core/survey.h"
#include "survey_form_screen.h"
#include "ui/navigation/screen.h"
#include "ui/widgets/form.h"

#include <QString>

#include <optional>

class QStackedLayout;

// Changes the five answers of a stored survey, whatever its origin; the index is computed again.
class SurveyEditScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyEditScreen)

public:
    enum class State { Loading, Loaded, Error };

    SurveyEditScreen(AppContext context, QString surveyId, QWidget *parent = nullptr);

    const QString &argument() const { return m_argument; }
    State state() const { return m_state; }
    Form &form() { return m_formKey; }
    const SurveyFields &fields() const { return m_fields; }
    void _saveChanges();

private:
    void _loadSurveyData();
    void _initializeForm();
    void refreshLabels();

    QString m_argument;
    Form m_formKey;
    SurveyFields m_fields;
    std::optional<Survey> m_survey;
    // The survey's group values as read, so values of fields the form does not show are kept.
    GroupValues m_keptGroups;
    State m_state = State::Loading;
    QStackedLayout *m_pages;
    bool m_stored = false;
};
