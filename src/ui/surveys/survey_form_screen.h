#pragma once

#include "core/project.h"
#include "ui/navigation/screen.h"
#include "ui/widgets/form.h"

#include <QString>

#include <optional>

class QScrollArea;
class QStackedLayout;
class RadialGroup;
class SaveButton;
class TextFieldAnswer;
class GroupFieldsSection;

// The five fields of a survey, in form order; their names are the survey's map keys.
struct SurveyFields
{
    RadialGroup *question1 = nullptr;
    RadialGroup *question2 = nullptr;
    RadialGroup *question3 = nullptr;
    TextFieldAnswer *openAnswer1 = nullptr;
    TextFieldAnswer *openAnswer2 = nullptr;
    // The project's group data, after the five questions (hidden when the project has none).
    GroupFieldsSection *groups = nullptr;
};
// Labels the fields with the project's question texts, or with the fallback titles when there is none.
void setSurveyFieldLabels(const SurveyFields &fields, const std::optional<Project> &project);
// The scrolling page of both survey forms: the five fields, then the centred save button. The form scrolls only
// when the window is too low for it, so no field is ever out of reach.
QScrollArea *buildSurveyFormPage(Form &form, SaveButton *save, SurveyFields &fields);
// Gives the group section the project's fields now, and the values seen so far once a worker has read them.
void loadGroupFields(GroupFieldsSection *section, AppContext context, const QString &projectId);

// Types in one respondent's answers as a new survey of the project.
class SurveyFormScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyFormScreen)

public:
    SurveyFormScreen(AppContext context, QString projectId, QWidget *parent = nullptr);

    const QString &argument() const { return m_argument; }
    Form &form() { return m_form; }
    const SurveyFields &fields() const { return m_fields; }
    // False while the project is not held: the screen then says so instead of showing the form.
    bool showsForm() const;
    void submitFormCreateSurvey();

private:
    void refresh();

    QString m_argument;
    Form m_form;
    SurveyFields m_fields;
    QStackedLayout *m_pages;
    SaveButton *m_save;
    bool m_stored = false;
    bool m_groupsLoaded = false;
};
