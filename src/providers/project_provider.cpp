#include "project_provider.h"

#include "core/failure.h"
#include "storage/database_helper.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {

QList<Project> readProjects(DatabaseHelper &db)
{
    try {
        return db.getProjects();
    } catch (const std::exception &) {
        throw Failure(u"No se pudieron cargar los proyectos"_s);
    }
}

} // namespace

ProjectProvider::Stored ProjectProvider::readStored()
{
    Stored stored;
    try {
        stored.projects = readProjects(DatabaseHelper::instance());
    } catch (const std::exception &error) {
        // Nobody waits for the first load; the home screen tells the user, so the empty list is explained.
        stored.failure = describeFailure(error);
    }
    return stored;
}

ProjectProvider::ProjectProvider(QObject *parent)
    : ProjectProvider(readStored(), parent)
{
}

ProjectProvider::ProjectProvider(Stored stored, QObject *parent)
    : QObject(parent)
    , m_db(DatabaseHelper::instance())
    , m_projects(std::move(stored.projects))
    , m_loadFailure(std::move(stored.failure))
{
}

void ProjectProvider::loadProjects()
{
    // Listeners hear of the emptied list only when it changes: a list emptied already (at start, after
    // clear) is built once per load, not twice.
    if (!m_projects.isEmpty()) {
        m_projects = {};
        notifyListeners();
    }
    m_projects = readProjects(m_db);
    notifyListeners();
}

void ProjectProvider::addProject(const Project &project)
{
    try {
        const DatabaseHelper::UserSave userSave;
        m_db.insertProject(project);
    } catch (const std::exception &) {
        // The cause stays attached: the form tells a locked or read-only file apart.
        std::throw_with_nested(Failure(u"Error al crear el proyecto"_s));
    }
    m_projects.append(project);
    notifyListeners();
}

void ProjectProvider::replaceInList(const Project &project)
{
    for (Project &entry : m_projects) {
        if (entry.id == project.id) {
            entry = project;
            return;
        }
    }
}

void ProjectProvider::saveProject(const Project &project)
{
    try {
        const DatabaseHelper::UserSave userSave;
        m_db.updateProject(project);
    } catch (const std::exception &) {
        // The cause stays attached: the form tells a locked or read-only file apart.
        std::throw_with_nested(Failure(u"Error al guardar cambios"_s));
    }
    replaceInList(project);
    notifyListeners();
}

void ProjectProvider::updateProject(const Project &project)
{
    m_db.updateProject(project);
    replaceInList(project);
    notifyListeners();
}

void ProjectProvider::deleteProject(const QString &projectId)
{
    try {
        m_db.deleteProject(projectId);
    } catch (const std::exception &) {
        throw Failure(u"Error al eliminar el proyecto"_s);
    }
    m_projects.removeIf([&projectId](const Project &p) { return p.id == projectId; });
    notifyListeners();
}

std::optional<Project> ProjectProvider::getProjectById(const QString &projectId) const
{
    for (const Project &p : m_projects) {
        if (p.id == projectId) {
            return p;
        }
    }
    return std::nullopt;
}

void ProjectProvider::clear()
{
    m_projects = {};
    notifyListeners();
}
