/*
 * Loads one stored project, lets the user edit its texts and writes them back. The constructor
 * builds three stacked pages and queues _loadProject(), which then switches to the error page or
 * the filled form; the save button runs _saveProject(). Both methods share m_project: it is empty
 * until a load succeeds, and afterwards it supplies the values that the form doesn't cover.
 */
#include "project_edit_screen.h"

#include "project_form_screen.h"
#include "providers/project_provider.h"
#include "ui/flows/save_failure.h"
#include "ui/navigation/navigator.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_bar.h"
#include "ui/widgets/save_button.h"
#include "ui/widgets/widgets.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ProjectEditScreen::ProjectEditScreen(AppContext context, QString projectId, QWidget *parent)
    : Screen(context, parent)
    , m_projectId(std::move(projectId))
    , m_pages(new QStackedLayout(this))
{
    setTitle(u"Editar Proyecto"_s, true);

    // Pages are switched by index, so the order of the addWidget() calls matters: 0 is loading, 1
    // the error, 2 the form.
    m_pages->addWidget(Widgets::loadingPage());

    auto *error = new QLabel(u"Error cargando el proyecto"_s);
    error->setObjectName(u"loadErrorLabel"_s);
    error->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(error);

    QScrollArea *scroll = Widgets::pageScroll();
    auto *content = new CentredColumn(Theme::kContentWidth, 16);
    QVBoxLayout *column = content->column();
    column->setSpacing(14);
    buildProjectFields(m_form, column, 3);
    auto *save = new SaveButton(u"Guardar Proyecto"_s);
    column->addSpacing(8);
    column->addWidget(save, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);
    m_pages->addWidget(scroll);
    connect(save, &QPushButton::clicked, this, &ProjectEditScreen::_saveProject);
    addSubmitShortcut(this, save);

    m_pages->setCurrentIndex(0);
    // Load once the screen is up, so the loading state is drawn first.
    QTimer::singleShot(0, this, &ProjectEditScreen::_loadProject);
}

void ProjectEditScreen::_loadProject()
{
    try {
        context().projects->loadProjects();
        m_project = context().projects->getProjectById(m_projectId);
    } catch (const std::exception &) {
        // A failed load and a project that isn't found end alike: m_project is empty and the error
        // page is shown.
        m_project.reset();
    }
    if (!m_project) {
        m_state = State::Error;
        m_pages->setCurrentIndex(1);
        return;
    }
    m_form.setValues(m_project->toMap());
    m_state = State::Loaded;
    m_pages->setCurrentIndex(2);
}

void ProjectEditScreen::_saveProject()
{
    if (!m_project || !m_form.validate()) {
        return;
    }
    // The edits go into a copy, so the id and creation time carry over and m_project stays as
    // loaded if saving fails.
    Project changed = *m_project;
    applyProjectFields(changed, m_form.value());
    try {
        context().projects->saveProject(changed);
    } catch (...) {
        // Nothing was stored; the form stays open with what was typed, and says why.
        context().messages->showMessage(saveFailureText(u"no se guardaron los cambios del proyecto"_s));
        return;
    }
    context().navigator->remove(this);
}
