#pragma once

#include "core/isi_distribution.h"
#include "core/project.h"
#include "core/survey_filter.h"
#include "core/survey_rows.h"
#include "services/group_breakdown.h"
#include "ui/flows/project_service.h"
#include "ui/navigation/screen.h"
#include "ui/surveys/sort_option.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>

#include <atomic>
#include <memory>

class BreakdownPanel;
class IsiDistributionWidget;
class Navigator;
class QFrame;
class QLabel;
class QPushButton;
class QMenu;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class SaveButton;
class SurveyListModel;
class UniformListView;

// One project: its group index and counts, how its surveys spread over the ISI values, and its surveys,
// sorted and filtered at will; the project's actions sit in the header.
class ProjectDetailScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectDetailScreen)

public:
    ProjectDetailScreen(AppContext context, Project project, QWidget *parent = nullptr);
    ~ProjectDetailScreen() override;

    const Project &argument() const { return m_argument; }
    SurveyListModel *model() const { return m_model; }
    const IsiDistribution &distribution() const { return m_distribution; }
    const LinkFields &linkFields() const { return m_linkFields; }
    // Whether the first read has completed (until then the panels and the list wait).
    bool isLoaded() const { return m_loaded; }

    // Reads the project's surveys once, on a worker, and rebuilds the panels, the chart and the list from that
    // read when it arrives. A newer refresh supersedes a read still running.
    void refresh();
    // Everything a refresh does after the read.
    void showRead(SurveyRows rows);
    void setSortOption(SortOption option);
    void setFilter(const SurveyFilter &filter);
    SortOption sortOption() const;
    const SurveyFilter &filter() const;

    QMenu *buildProjectMenu();
    QCoro::Task<> openFilterDialog();
    QCoro::Task<> deleteAfterConfirmation();
    BreakdownPanel *breakdownPanel() const { return m_breakdownPanel; }
    QLabel *formsLabel() const { return m_formsLabel; }
    // The project's group data as last read for the breakdown and the filter (nothing until one asks).
    const std::shared_ptr<const GroupBreakdown::ProjectGroups> &groups() const { return m_groups; }

private:
    // What choosing a project menu entry does ("csv", "pdf", "update_csv", "add_csv_url", "info", "delete").
    void runMenuAction(const QString &value);
    void scheduleRefresh();
    QCoro::Task<> readAndShow();
    void showStatistics();
    void showFilterState();
    void openSurvey(const QModelIndex &index);
    bool isStillShown() const;
    ViewPresent present();
    QCoro::Task<> syncWithSheet();
    QCoro::Task<> addSheetLink();
    void placeNewSurveyButton();
    // Reads the project's group data on a worker when it is not read yet or the surveys changed since; then
    // shows the breakdown and applies the filter's group conditions.
    QCoro::Task<> loadGroups();
    // The count of the printed forms typed so far, read again with every read of the surveys.
    void showForms();
    void showMissingForms();
    // What each group field holds, for the breakdown's choice (fields of free text are not offered); the group
    // data itself is not kept.
    QCoro::Task<> loadFieldInfo();
    void showGroups();
    void applyFilter(const SurveyFilter &filter);
    QCoro::Task<> openColumnsDialog();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Project m_argument;
    QPointer<Navigator> m_navigator;
    LinkFields m_linkFields;
    IsiDistribution m_distribution;
    QColor m_isgColour;
    bool m_loaded = false;
    bool m_refreshQueued = false;
    // Set when the read under way is superseded (or the screen closes); the worker stops at its next look.
    std::shared_ptr<std::atomic_bool> m_readStale;

    QToolButton *m_sortButton;
    QToolButton *m_filterButton;
    QToolButton *m_menuButton;
    QFrame *m_isgPanel;
    QLabel *m_isgIcon;
    QLabel *m_isgLabel;
    QLabel *m_isgValue;
    QLabel *m_isgInterval;
    QFrame *m_countPanel;
    QLabel *m_totalValue;
    QFrame *m_contradictoryPanel;
    QLabel *m_contradictoryValue;
    IsiDistributionWidget *m_chart;
    BreakdownPanel *m_breakdownPanel;
    // "Formularios: 300 de 569 registrados", for a project whose questionnaire was printed numbered.
    QWidget *m_formsRow = nullptr;
    QLabel *m_formsLabel = nullptr;
    QPushButton *m_missingForms = nullptr;
    QList<int> m_missing;
    std::shared_ptr<const GroupBreakdown::ProjectGroups> m_groups;
    bool m_groupsStale = true;
    std::shared_ptr<std::atomic_bool> m_groupsReadStale;
    // A filter whose group conditions wait for the group data.
    std::optional<SurveyFilter> m_pendingFilter;
    QStackedWidget *m_section;
    QFrame *m_filterChip;
    QLabel *m_filterSummary;
    UniformListView *m_list;
    SurveyListModel *m_model;
    SaveButton *m_newSurvey;
    QScrollArea *m_scroll;
};
