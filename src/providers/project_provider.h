#pragma once

#include "core/project.h"

#include <QList>
#include <QObject>

#include <optional>
#include <utility>

class DatabaseHelper;

// Holds every project; screens read it and call its operations, and refresh on changed().
class ProjectProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectProvider)

public:
    // Starts loading the stored projects at once; a failure leaves the list empty and is kept for the
    // first screen to tell (takeLoadFailure).
    explicit ProjectProvider(QObject *parent = nullptr);

    // The text form of the failure of the load made at construction, once; nothing when it worked.
    std::optional<QString> takeLoadFailure() { return std::exchange(m_loadFailure, std::nullopt); }

    const QList<Project> &projects() const { return m_projects; }

    void loadProjects();
    void addProject(const Project &project);
    void saveProject(const Project &project);
    void updateProject(const Project &project);
    void deleteProject(const QString &projectId);
    std::optional<Project> getProjectById(const QString &projectId) const;
    void clear();

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    void replaceInList(const Project &project);

    DatabaseHelper &m_db;
    QList<Project> m_projects;
    std::optional<QString> m_loadFailure;
};
