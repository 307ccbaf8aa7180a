#pragma once

#include "core/open_answers.h"
#include "services/answer_words.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class MessageBar;
class OpenAnswerFilter;
class OpenAnswerModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableView;
class QTableWidget;

// The coding of one open question: its distinct answers (searchable, several selectable), the categories the
// researcher defines and puts them in, the frequent words as a way in, and the result: how many respondents
// named each category. Keys: arrows move, 1-9 toggle the first nine categories of the selected answers, Enter
// goes to the next answer without a category, Ctrl+N makes a category.
class OpenQuestionPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenQuestionPane)

public:
    // The table by group of the chosen field: the survey's answer key and value of the field, survey by survey.
    using GroupColumns = std::function<std::optional<OpenAnswers::ResultByGroup>(const OpenAnswers::Coding &,
                                                                                 const OpenAnswers::QuestionResult &)>;

    OpenQuestionPane(QString projectId, int question, QString wording, MessageBar *messages,
                     QWidget *parent = nullptr);

    void setAnswers(OpenAnswers::Grouped grouped, OpenAnswers::Coding coding);
    // The frequent words and phrases of the answers (counted on a worker).
    void setWords(AnswerWords::Counts words);
    // Called whenever the result changes; gives the table by group to show, if any.
    void setGroupColumns(GroupColumns columns);

    void focusSearch();
    // Clears the search and the chosen word; false when neither was set.
    bool clearFilters();
    void focusAnswers();

    const OpenAnswers::Coding &coding() const { return m_coding; }
    const OpenAnswers::QuestionResult &result() const { return m_result; }
    QTableView *answerView() const { return m_view; }
    QListWidget *categoryList() const { return m_categories; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *uncodedLabel() const { return m_uncoded; }
    QTableWidget *resultTable() const { return m_resultTable; }
    QListWidget *wordList() const { return m_words; }

    // The keyboard's actions, also for tests.
    void toggleCategory(int index);
    void goToNextUncoded();
    QCoro::Task<> addCategory();
    QCoro::Task<> renameCategory();
    QCoro::Task<> mergeCategory();
    QCoro::Task<> deleteCategory();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList selectedKeys() const;
    // Runs a change of the categories on the window's connection; false (and said) when it failed.
    bool store(const QString &failurePrefix, const std::function<void()> &change);
    void reloadCoding();
    void refreshCounts();
    void fillCategories();
    void fillResult();
    void chooseWord(QListWidgetItem *item);
    void clearWordFilter();
    void updateNoMatch();
    std::optional<qint64> currentCategory() const;
    // What is wrong with a name for a category (another one has it), or nothing.
    std::function<QString(const QString &)> nameProblem(qint64 except) const;

    QString m_projectId;
    int m_question;
    MessageBar *m_messages;
    OpenAnswers::Coding m_coding;
    OpenAnswers::QuestionResult m_result;
    GroupColumns m_groupColumns;
    AnswerWords::Spellings m_spellings;

    OpenAnswerModel *m_model;
    OpenAnswerFilter *m_filter;
    QLineEdit *m_search;
    QPushButton *m_wordFilter;
    QTableView *m_view;
    QLabel *m_noMatch;
    QLabel *m_uncoded;
    QListWidget *m_categories;
    QLabel *m_noCategories;
    QPushButton *m_rename;
    QPushButton *m_merge;
    QPushButton *m_delete;
    QListWidget *m_words;
    QTableWidget *m_resultTable;
};
