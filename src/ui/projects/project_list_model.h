#pragma once

#include "core/project.h"

#include <QAbstractListModel>
#include <QList>

class ProjectProvider;

// The home screen's list: the holder's projects whose name or id contains the search query, in the
// holder's order.
class ProjectListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectListModel)

public:
    enum Role { IdRole = Qt::UserRole + 1, CreatedRole, ProjectRole };

    explicit ProjectListModel(ProjectProvider &provider, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The field's text; it is trimmed and lower-cased here.
    void setSearchText(const QString &text);
    QString query() const { return m_query; }
    const Project &projectAt(int row) const { return m_shown.at(row); }
    const QList<Project> &shown() const { return m_shown; }
    bool isShown(const QString &projectId) const;
    int rowOf(const QString &projectId) const;

Q_SIGNALS:
    void rowsBuilt(const QList<Project> &shown);

private:
    void rebuild();

    ProjectProvider &m_provider;
    QString m_query;
    QList<Project> m_shown;
};
