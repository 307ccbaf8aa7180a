#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The two open questions analysed: identical answers grouped, the researcher's categories, and how many
// respondents named each. Computed once into plain values that the coding screen and every report render.
namespace OpenAnswers {

// The two open questions, in the order of the survey's open answers.
inline constexpr int kQuestions = 2;

// The form by which answers are told apart: without regard to case, accents (ñ stays a letter of its own),
// surrounding or repeated spaces, final punctuation and Spanish opening marks. Empty for a blank answer.
QString answerKey(QStringView text);

struct Category
{
    qint64 id = 0;
    QString name;
};

// The researcher's work on one question: its categories in their order, and the categories of each answer
// (by key). An answer given later with the same key gets the same categories.
struct Coding
{
    QList<Category> categories;
    QHash<QString, QList<qint64>> byKey;

    QList<qint64> categoriesOf(const QString &key) const { return byKey.value(key); }
    // "Prácticas; Docentes" in the categories' order; empty for none.
    QString namesOf(const QString &key) const;
    int indexOf(qint64 categoryId) const;
};

// One distinct answer: its key, the spelling given most often, and how many respondents gave it.
struct Answer
{
    QString key;
    QString text;
    int respondents = 0;
};

// A question's answers, identical ones together, most frequent first (equals in the order first given).
struct Grouped
{
    QList<Answer> answers;
    int answered = 0; // respondents with an answer
    int empty = 0;    // respondents without one (missing or blank)
};

// Groups the answers; a null or blank text is counted as empty.
Grouped group(const QList<QString> &texts);

struct ResultRow
{
    qint64 categoryId = 0;
    QString category;
    int respondents = 0;
    // Of the respondents who answered the question, 0..100.
    double percent = 0;
    // The answer given most often in the category.
    QString quote;
};

// What respondents named for one question: the categories, most named first (then in their order), and the
// answered ones with no category.
struct QuestionResult
{
    QString wording;
    int answered = 0;
    int empty = 0;
    QList<ResultRow> rows;
    int uncategorised = 0;
    double uncategorisedPercent = 0;

    bool hasCategories() const { return !rows.isEmpty(); }
};

QuestionResult result(const Grouped &grouped, const Coding &coding, const QString &wording);

// The same counts group by group (sex, year…): one column per group value, one line per category in the
// result's order, then "Sin categorizar".
struct ResultByGroup
{
    int question = 0;
    QString field;
    QStringList groups;
    QList<int> answered;            // per group
    QStringList categories;         // the result's order
    QList<QList<int>> counts;       // [category][group]
    QList<int> uncategorised;       // per group

    static double percent(int count, int of) { return of > 0 ? 100.0 * count / of : 0.0; }
    // What every table by group writes: "Mañana (n = 12)" over a column, "3 (25.0 %)" in its cells.
    QString heading(qsizetype group) const;
    QString cellText(int count, qsizetype group) const;
};

// keys[i] and groupValues[i] are one survey's answer key and value of the field; groups in the order given.
ResultByGroup resultByGroup(const QString &field, const QStringList &groups, const QList<QString> &keys,
                            const QList<QString> &groupValues, const Coding &coding, const QuestionResult &overall);

// What the reports add of the open answers: both questions' results, and the categories of each survey.
struct ProjectResults
{
    std::array<QuestionResult, kQuestions> questions;
    std::array<Coding, kQuestions> codings;
    QList<ResultByGroup> byGroup; // both questions' tables for each breakdown field chosen, question by question

    bool hasCategories() const { return questions[0].hasCategories() || questions[1].hasCategories(); }
};

// "Sin categorizar"
QString uncategorisedLabel();
// "42.5 %", as the program writes every share.
QString percentText(double percent);

} // namespace OpenAnswers
