#pragma once

#include "ui/frame/screen.h"

#include "core/project.h"

// Reached by its route; its full content is still to come.
class ProjectDetailScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectDetailScreen)

public:
    ProjectDetailScreen(AppContext context, Project project, QWidget *parent = nullptr);

    const Project &argument() const { return m_argument; }

private:
    Project m_argument;
};
