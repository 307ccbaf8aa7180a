#pragma once

#include "core/project.h"
#include "ui/navigation/screen.h"
#include "ui/widgets/form.h"

#include <QString>

#include <optional>

class QScrollArea;
class QSpinBox;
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
// above goes over the fields, besideSave beside the save button (both optional).
QScrollArea *buildSurveyFormPage(Form &form, SaveButton *save, SurveyFields &fields, QWidget *above = nullptr,
                                 QWidget *besideSave = nullptr);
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
    // With printed numbered forms: stores the survey and keeps the form open, emptied, for the next form.
    void submitAndNext();
    // The form number field, shown when the project has printed numbered forms.
    QSpinBox *formNumberField() const { return m_formNumber; }

private:
    void refresh();
    // Stores what was typed; false when it was not (said on the message bar, the form kept as it is).
    bool store(bool next);
    // Shows the form number and "Guardar y siguiente" when the project has printed numbered forms.
    void checkPrintedForms();

    QString m_argument;
    Form m_form;
    SurveyFields m_fields;
    QStackedLayout *m_pages;
    SaveButton *m_save;
    SaveButton *m_saveNext;
    QWidget *m_formRow;
    QSpinBox *m_formNumber;
    bool m_forms = false;
    bool m_stored = false;
    bool m_groupsLoaded = false;
};
