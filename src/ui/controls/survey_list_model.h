#pragma once

#include "core/survey.h"
#include "ui/controls/sort_option.h"
#include "ui/controls/survey_filter.h"

#include <QAbstractListModel>
#include <QList>

#include <vector>

// The project screen's survey list: the surveys of one read, narrowed by the filter and put in the chosen
// order. Everything a row shows is prepared once per read, so painting and scrolling build nothing.
class SurveyListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyListModel)

public:
    enum Role { SurveyRole = Qt::UserRole + 1, IdRole, IsiRole, DateRole, LocalOriginRole };

    // What a row shows, ready to draw.
    struct Row
    {
        QString title; // "ID: " and the id in upper case
        QString date;  // dd/MM/yyyy
        qint64 timeKey = 0;
        int isi = 0;
        bool local = true;
    };

    explicit SurveyListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // A new read: every survey of the project, in read order.
    void setSurveys(QList<Survey> surveys);
    void setSortOption(SortOption option);
    void setFilter(const SurveyFilter &filter);
    SortOption sortOption() const { return m_sort; }
    const SurveyFilter &filter() const { return m_filter; }

    const Survey &surveyAt(int row) const { return m_surveys.at(m_order[size_t(row)]); }
    const Row &rowAt(int row) const { return m_rows[size_t(m_order[size_t(row)])]; }
    const QList<Survey> &allSurveys() const { return m_surveys; }
    // Row of the survey with this id among the listed ones, or -1.
    int rowOf(const QString &surveyId) const;

    // The subtitle "ISI: n", shared by every row with that value.
    static const QString &isiText(int isi);

private:
    void rebuild();

    QList<Survey> m_surveys;
    std::vector<Row> m_rows;
    std::vector<int> m_order;
    SortOption m_sort = SortOption::dateDesc;
    SurveyFilter m_filter;
};
