#pragma once

#include "core/open_answers.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <functional>

// One open question's distinct answers, most frequent first: the answer, how many gave it, its categories.
class OpenAnswerModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenAnswerModel)

public:
    enum Column { TextColumn, RespondentsColumn, CategoriesColumn, ColumnCount };
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit OpenAnswerModel(QObject *parent = nullptr);

    void reset(OpenAnswers::Grouped grouped, const OpenAnswers::Coding *coding);
    // The categories changed (names, or which answers are in them).
    void codingChanged();

    const OpenAnswers::Grouped &grouped() const { return m_grouped; }
    const OpenAnswers::Answer &answer(int row) const { return m_grouped.answers[row]; }
    bool isCoded(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    OpenAnswers::Grouped m_grouped;
    const OpenAnswers::Coding *m_coding = nullptr;
};

// The answers that hold the searched text (compared as answers are grouped) and, when a word is chosen, that word.
class OpenAnswerFilter final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenAnswerFilter)

public:
    explicit OpenAnswerFilter(QObject *parent = nullptr);

    void setSearch(const QString &text);
    // Answers the word holds; none when unset.
    void setWordMatch(std::function<bool(const QString &text)> matches);
    bool hasWordMatch() const { return bool(m_word); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_search;
    std::function<bool(const QString &)> m_word;
};
