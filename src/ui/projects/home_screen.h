#pragma once

#include "core/project.h"
#include "ui/flows/project_service.h"
#include "ui/navigation/screen.h"

#include <QCoroTask>

class HomeEndDrawer;
class ProjectListModel;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class SaveButton;

// The start screen: every project, searched live, each with its menu; create; and the drawer with the
// database file actions, help and about.
class HomeScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeScreen)

public:
    explicit HomeScreen(AppContext context, QWidget *parent = nullptr);

    bool handleEscape() override;

    QString shownDatabaseName() const { return m_shownDbName; }
    ProjectListModel *model() const { return m_model; }
    // The drawer, made on first use.
    HomeEndDrawer *drawer();
    const LinkFields &linkFields() const { return m_linkFields; }

    // The row menu; its entries are named after their values ("editAction", "updateCsvAction", ...).
    QMenu *buildRowMenu(const Project &project);

    // The drawer's database actions; they run without the screen waiting for them.
    QCoro::Task<> _importDatabase();
    // Adds what another database file (a collector's) has and this one lacks, after a preview.
    QCoro::Task<> _combineDatabase();
    QCoro::Task<> _exportDatabase();
    QCoro::Task<> _restoreBackup();
    void _loadDbName();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What choosing a row menu entry does ("edit", "update_csv", "add_csv_url", "delete").
    void runMenuAction(const QString &value, const Project &project);
    void addLinkFieldEntries(const QList<Project> &shown);
    QCoro::Task<> deleteAfterConfirmation(Project project);
    void openRowMenu(const QModelIndex &index, const QPoint &globalPos);
    void openProject(const QModelIndex &index);
    ViewPresent rowPresent(const QString &projectId);
    void placeCreateButton();
    void ensureCurrentRow();
    void updateListFocusPolicy();
    // The first steps stand where the list will be until the first project exists.
    void showFirstStepsWhileEmpty();

    QLineEdit *m_search;
    QListView *m_list;
    QLabel *m_firstSteps;
    ProjectListModel *m_model;
    SaveButton *m_create;
    HomeEndDrawer *m_drawer = nullptr;
    QString m_shownDbName;
    LinkFields m_linkFields;
};
