/*
 * Defines the project's text fields in one place and builds the screen that creates a project from
 * them. projectFieldSpecs() drives buildProjectFields(), which fills both a form and a layout, and
 * applyProjectFields() copies the form's values back under the same names. On save, validated
 * input becomes a Project with a new id and creation time; the screen closes only if the provider
 * accepts it without throwing.
 */
#include "project_form_screen.h"

#include "core/date_time.h"
#include "core/ulid.h"
#include "providers/project_provider.h"
#include "ui/flows/save_failure.h"
#include "ui/navigation/navigator.h"
#include "ui/projects/project_textfield.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/save_button.h"
#include "ui/widgets/widgets.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QList<ProjectFieldSpec> &projectFieldSpecs()
{
    // The names are also the keys that applyProjectFields() reads, so a renamed or added entry
    // needs the same change there. The list order is the order on screen.
    static const QList<ProjectFieldSpec> specs {
        {u"name"_s, u"Nombre del Proyecto"_s, u"Ej: Proyecto de Innovación Educativa 2024"_s},
        {u"factibilityQuestion"_s, u"Pregunta de Factibilidad"_s, u"¿Consideras factible la metodología?"_s},
        {u"viabilityQuestion"_s, u"Pregunta de Viabilidad"_s, u"¿Consideras viable alcanzar los objetivos?"_s},
        {u"qualityQuestion"_s, u"Pregunta de Calidad"_s, u"¿Cómo evalúas la calidad de la metodología?"_s},
        {u"openQuestion1"_s, u"1ra Pregunta Abierta"_s, u"¿Qué aspecto(s) le parece más valioso?"_s},
        {u"openQuestion2"_s, u"2da Pregunta Abierta"_s, u"¿Cómo podría mejorarse esta metodología?"_s},
    };
    return specs;
}

void applyProjectFields(Project &project, const QVariantMap &values)
{
    // A key absent from the map gives an empty string, which overwrites the old text rather than
    // leaving it.
    project.name = values.value(u"name"_s).toString();
    project.factibilityQuestion = values.value(u"factibilityQuestion"_s).toString();
    project.viabilityQuestion = values.value(u"viabilityQuestion"_s).toString();
    project.qualityQuestion = values.value(u"qualityQuestion"_s).toString();
    project.openQuestion1 = values.value(u"openQuestion1"_s).toString();
    project.openQuestion2 = values.value(u"openQuestion2"_s).toString();
}

void buildProjectFields(Form &form, QVBoxLayout *layout, int maxLines)
{
    for (const ProjectFieldSpec &spec : projectFieldSpecs()) {
        // maxLines picks the editor: 1 makes a single-line edit, 3 a text box that grows up to
        // three lines.
        auto *field = new ProjectTextField(spec.name, spec.label, spec.hint, requiredValidator, maxLines);
        form.addField(field);
        layout->addWidget(field);
    }
}

ProjectFormScreen::ProjectFormScreen(AppContext context, QWidget *parent)
    : Screen(context, parent)
{
    setTitle(u"Nuevo Proyecto"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = Widgets::pageScroll({}, this);
    outer->addWidget(scroll);
    auto *content = new CentredColumn(Theme::kContentWidth, 16);
    QVBoxLayout *column = content->column();
    column->setSpacing(14);
    buildProjectFields(m_form, column, 1);
    // Focus given to the screen goes to the name editor. The cast holds because
    // buildProjectFields() puts only ProjectTextField objects into this form, and it must have run
    // first or the list would be empty.
    setFocusProxy(static_cast<ProjectTextField *>(m_form.fields().first())->editor());
    auto *save = new SaveButton(u"Guardar Proyecto"_s);
    column->addSpacing(8);
    column->addWidget(save, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);
    connect(save, &QPushButton::clicked, this, &ProjectFormScreen::save);
    addSubmitShortcut(this, save);
}

void ProjectFormScreen::save()
{
    if (!m_form.validate()) {
        return;
    }
    Project project;
    // Made anew on each attempt that passes validation, so a retry after a failed save carries a
    // different id.
    project.id = Ulid::generate();
    project.createdAt = DateTime::now();
    project.csvUrl = QString();
    applyProjectFields(project, m_form.value());
    try {
        context().projects->addProject(project);
    } catch (...) {
        // Nothing was stored; the form stays open with what was typed, and says why.
        context().messages->showMessage(saveFailureText(u"no se guardó el proyecto"_s));
        return;
    }
    context().navigator->remove(this);
}
