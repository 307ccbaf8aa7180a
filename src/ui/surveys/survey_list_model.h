#pragma once

#include "core/survey.h"
#include "core/survey_filter.h"
#include "ui/surveys/sort_option.h"

#include <QAbstractListModel>
#include <QList>

#include <vector>

// The project screen's survey list: the surveys of one read, narrowed by the filter and put in the chosen
// order. A read keeps one small record per survey (its sort keys), with no text: the rows' texts are made
// only for the rows that are painted, by the delegate, which keeps them.
class SurveyListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyListModel)

public:
    enum Role { SurveyRole = Qt::UserRole + 1, IdRole, IsiRole, DateRole, LocalOriginRole };

    // What the list sorts and filters on, and what a row needs besides its id.
    struct Row
    {
        qint64 timeKey = 0; // local wall-clock time, see localTimeKey
        int isi = 0;
        bool local = true;
        qint64 day() const; // local calendar day as a Julian day number
    };

    explicit SurveyListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // A new read: every survey of the project, in read order. Gives back the previous read, which the caller
    // may let go of when it suits (freeing a large read takes a while).
    QList<Survey> setSurveys(QList<Survey> surveys);
    void setSortOption(SortOption option);
    void setFilter(const SurveyFilter &filter);
    SortOption sortOption() const { return m_sort; }
    const SurveyFilter &filter() const { return m_filter; }

    const Survey &surveyAt(int row) const { return m_surveys.at(m_order[size_t(row)]); }
    const Row &rowAt(int row) const { return m_rows[size_t(m_order[size_t(row)])]; }
    // Position of a listed row in the read; steady while sort and filter change, new with every read.
    int readIndex(int row) const { return m_order[size_t(row)]; }
    // Changes with every read, so whatever was kept per read index can be let go.
    quint64 readGeneration() const { return m_generation; }
    static QString titleText(const Survey &survey); // "ID: " and the id in upper case
    static QString idText(const Survey &survey);    // the id in upper case
    static inline const QString kIdPrefix = QStringLiteral("ID: ");
    static QString dateText(qint64 julianDay);      // dd/MM/yyyy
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
    quint64 m_generation = 0;
    SortOption m_sort = SortOption::dateDesc;
    SurveyFilter m_filter;
};
