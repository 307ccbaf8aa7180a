/*
 * Presents grouped open answers as a table of text, respondents and categories, and filters its
 * rows. reset gives the model its answers and a coding that it only points to; after that coding
 * changes, codingChanged makes views read the categories again. OpenAnswerFilter sits over the
 * model and keeps rows that pass both a text search and an optional word test.
 */
#include "open_answer_model.h"

using namespace Qt::StringLiterals;

OpenAnswerModel::OpenAnswerModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// The coding may be null; otherwise it must stay alive until another reset replaces it.
void OpenAnswerModel::reset(OpenAnswers::Grouped grouped, const OpenAnswers::Coding *coding)
{
    beginResetModel();
    m_grouped = std::move(grouped);
    m_coding = coding;
    endResetModel();
}

void OpenAnswerModel::codingChanged()
{
    // With no rows the last index would be row -1, which is invalid, so nothing is emitted.
    if (!m_grouped.answers.isEmpty()) {
        Q_EMIT dataChanged(index(0, CategoriesColumn), index(rowCount() - 1, CategoriesColumn));
    }
}

// The row is not checked here, so it must lie within the answers.
bool OpenAnswerModel::isCoded(int row) const
{
    return m_coding != nullptr && !m_coding->categoriesOf(m_grouped.answers[row].key).isEmpty();
}

int OpenAnswerModel::rowCount(const QModelIndex &parent) const
{
    // A table has no rows beneath its cells, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_grouped.answers.size());
}

int OpenAnswerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OpenAnswerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const OpenAnswers::Answer &answer = m_grouped.answers[index.row()];
    // Answered before the column is looked at, so any cell of a row gives its key.
    if (role == KeyRole) {
        return answer.key;
    }
    if (role == Qt::TextAlignmentRole && index.column() == RespondentsColumn) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    switch (index.column()) {
    case TextColumn:
        return answer.text;
    case RespondentsColumn:
        return answer.respondents;
    case CategoriesColumn:
        if (m_coding != nullptr) {
            const QString names = m_coding->namesOf(answer.key);
            // An uncoded answer shows a blank cell, while its tooltip and accessible text fall
            // through to "Sin categoría". Without a coding, the cell shows that text too.
            if (!names.isEmpty() || role == Qt::DisplayRole) {
                return names;
            }
        }
        return u"Sin categoría"_s;
    default:
        return {};
    }
}

QVariant OpenAnswerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case TextColumn:
        return u"Respuesta"_s;
    case RespondentsColumn:
        return u"Personas"_s;
    case CategoriesColumn:
        return u"Categorías"_s;
    default:
        return {};
    }
}

OpenAnswerFilter::OpenAnswerFilter(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void OpenAnswerFilter::setSearch(const QString &text)
{
    // Converted to key form because rows are matched against answer.key; texts that give the same
    // key skip the refiltering.
    const QString search = OpenAnswers::answerKey(text);
    if (search == m_search) {
        return;
    }
    m_search = search;
    invalidateRowsFilter();
}

// Functions cannot be compared, so every call filters again. An empty one removes the word test.
void OpenAnswerFilter::setWordMatch(std::function<bool(const QString &)> matches)
{
    m_word = std::move(matches);
    invalidateRowsFilter();
}

bool OpenAnswerFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const auto *model = qobject_cast<const OpenAnswerModel *>(sourceModel());
    // Under another kind of source model, or for child rows, everything is let through.
    if (model == nullptr || sourceParent.isValid()) {
        return true;
    }
    const OpenAnswers::Answer &answer = model->answer(sourceRow);
    if (!m_search.isEmpty() && !answer.key.contains(m_search)) {
        return false;
    }
    // The word test gets the answer's text, whereas the search above looks in its key.
    return !m_word || m_word(answer.text);
}
