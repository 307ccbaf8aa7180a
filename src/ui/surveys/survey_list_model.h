#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "core/survey_filter.h"
#include "core/survey_rows.h"
#include "ui/surveys/sort_option.h"

#include <QAbstractListModel>

#include <vector>

// The project screen's survey list: the rows of one read (fixed-size, no text), narrowed by the filter and put
// in the chosen order. The rows' texts are made only for the rows that are painted, by the delegate, which
// keeps them; a survey's answers are read when it is opened. Unfiltered and in time order (the list as a project
// opens), the rows are listed straight from the read, so a new read is taken without a pass over it.
class SurveyListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyListModel)

public:
    enum Role { IdRole = Qt::UserRole + 1, IsiRole, DateRole, LocalOriginRole };

    explicit SurveyListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // A new read: every survey of the project. Gives back the previous read.
    SurveyRows setRows(SurveyRows rows);
    void setSortOption(SortOption option);
    void setFilter(const SurveyFilter &filter);
    // With the filter's group conditions: the ids of the surveys whose group data passes them (read apart, as the
    // rows carry no group data). Set before the filter that needs it.
    void setGroupMatches(std::shared_ptr<const std::unordered_set<std::string>> ids);
    SortOption sortOption() const { return m_sort; }
    const SurveyFilter &filter() const { return m_filter; }

    const SurveyRow &rowAt(int row) const { return m_read.rows[size_t(readIndex(row))]; }
    // The survey's id as stored.
    QString idAt(int row) const { return m_read.id(rowAt(row)); }
    // Position of a listed row in the read; steady while sort and filter change, new with every read.
    int readIndex(int row) const
    {
        if (m_listed) {
            return m_order[size_t(row)];
        }
        return m_sort == SortOption::dateAsc ? row : int(m_read.rows.size()) - 1 - row;
    }
    // Changes with every read, so whatever was kept per read index can be let go.
    quint64 readGeneration() const { return m_generation; }
    // Every survey of the read, whatever the filter.
    qsizetype readSize() const { return qsizetype(m_read.rows.size()); }
    // Row of the survey with this id among the listed ones, or -1.
    int rowOf(const QString &surveyId) const;

    static inline const QString kIdPrefix = QStringLiteral("ID: ");
    static QString titleText(const QString &id); // "ID: " and the id in upper case
    static QString dateText(qint64 julianDay);   // dd/MM/yyyy
    // The subtitle "ISI: n", shared by every row with that value.
    static const QString &isiText(int isi);

private:
    void rebuild();

    SurveyRows m_read;
    // The listed rows' positions in the read, when the filter leaves some out or the order is by ISI (m_listed);
    // otherwise every row is listed in the read's order or its reverse, and this stays empty.
    std::vector<int> m_order;
    bool m_listed = false;
    quint64 m_generation = 0;
    SortOption m_sort = SortOption::dateDesc;
    SurveyFilter m_filter;
    std::shared_ptr<const std::unordered_set<std::string>> m_groupMatches;
};
