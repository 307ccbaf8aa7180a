/*
 * Declares the screen that loads one project by id, edits it in a form and saves it, starting in
 * State::Loading.
 */
#pragma once

#include "core/project.h"
#include "ui/navigation/screen.h"
#include "ui/widgets/form.h"

#include <optional>

class QStackedLayout;

// Changes the name and the five question texts of a stored project.
class ProjectEditScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectEditScreen)

public:
    enum class State { Loading, Loaded, Error };

    ProjectEditScreen(AppContext context, QString projectId, QWidget *parent = nullptr);

    State state() const { return m_state; }
    Form &form() { return m_form; }
    void _saveProject();

private:
    void _loadProject();

    QString m_projectId;
    // Empty until loading succeeds; _saveProject() does nothing while it is empty.
    std::optional<Project> m_project;
    State m_state = State::Loading;
    Form m_form;
    QStackedLayout *m_pages;
};
