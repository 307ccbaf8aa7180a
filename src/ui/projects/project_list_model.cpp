/*
 * Presents the provider's projects as list rows, narrowed by a search query. A provider change or
 * a new query leads to rebuild(), which refills m_shown inside a model reset and then emits
 * rowsBuilt; the row lookups and data() read only m_shown.
 */
#include "ui/projects/project_list_model.h"

#include "core/visible_text.h"
#include "providers/project_provider.h"

ProjectListModel::ProjectListModel(ProjectProvider &provider, QObject *parent)
    : QAbstractListModel(parent)
    , m_provider(provider)
{
    connect(&provider, &ProjectProvider::changed, this, &ProjectListModel::rebuild);
    // This first rowsBuilt comes before anyone can connect, so the initial rows have to be read
    // through shown().
    rebuild();
}

int ProjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ProjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size()) {
        return {};
    }
    const Project &p = m_shown.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return visibleText(p.name);
    case IdRole:
        return p.id.toUpper();
    case CreatedRole:
        return p.createdAt.toYearMonthDay();
    case ProjectRole:
        return QVariant::fromValue(p);
    default:
        return {};
    }
}

void ProjectListModel::setSearchText(const QString &text)
{
    const QString query = text.trimmed().toLower();
    // Compared after normalising, so going from "abc" to " ABC " causes no reset.
    if (query == m_query) {
        return;
    }
    m_query = query;
    rebuild();
}

bool ProjectListModel::isShown(const QString &projectId) const
{
    return rowOf(projectId) >= 0;
}

// Compares with the stored id exactly; IdRole returns an upper-cased form, which may not match
// here.
int ProjectListModel::rowOf(const QString &projectId) const
{
    for (int row = 0; row < m_shown.size(); ++row) {
        if (m_shown[row].id == projectId) {
            return row;
        }
    }
    return -1;
}

void ProjectListModel::rebuild()
{
    beginResetModel();
    if (m_query.isEmpty()) {
        // Every project: the provider's list is shared, not copied row by row.
        m_shown = m_provider.projects();
    } else {
        m_shown.clear();
        for (const Project &p : m_provider.projects()) {
            if (p.name.toLower().contains(m_query) || p.id.toLower().contains(m_query)) {
                m_shown.append(p);
            }
        }
    }
    endResetModel();
    // Emitted after the reset has ended, so listeners can already query the new rows.
    Q_EMIT rowsBuilt(m_shown);
}
