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
    // The stored projects as a provider starts with them, or the text of the failure that left none.
    struct Stored
    {
        QList<Project> projects;
        std::optional<QString> failure;
    };
    // Reads them through the window's connection; any thread may do it while no other uses that connection (the
    // program reads them on a worker while it prepares the window).
    static Stored readStored();

    // Starts loading the stored projects at once; a failure leaves the list empty and is kept for the
    // first screen to tell (takeLoadFailure).
    explicit ProjectProvider(QObject *parent = nullptr);
    // Starts with projects read already.
    explicit ProjectProvider(Stored stored, QObject *parent = nullptr);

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
