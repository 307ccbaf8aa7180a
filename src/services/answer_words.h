#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The most frequent words and two-word phrases of one open question's answers, as a starting point for coding
// them: Spanish stop words left out, the words of one family (Snowball's Spanish stemmer) counted together.
//
// How a text is read, the same for the counts and for the matcher:
// - A word is a run of letters and digits (with their combining marks). An apostrophe between two letters stays
//   in the word; a hyphen between two letters or digits separates two words that still follow each other
//   ("teórico-práctico" is the phrase "teórico práctico"). Runs of digits alone and one-letter words are not
//   words.
// - Words are compared in lower case and without accents or diaeresis, but "ñ" stays ("año" is not "ano").
// - A word typed without any accent is stemmed as the accented spelling the same answers use most for it
//   ("energia" as "energía", when someone wrote it so), else with the accent that "-ción" and "-logía(s)"
//   always take: the stemmer reads the accents of suffixes, and would part "energia" from "energías" and
//   "evaluacion" from "evaluaciones".
// - A phrase is two words side by side with only spaces between them, neither a stop word. A stop word, a number,
//   a one-letter word or any punctuation between them breaks it: "clases sin práctica" and "clases con práctica"
//   are not one phrase "clases práctica".
// Thread-safe: each call and each matcher has its own stemmer.
namespace AnswerWords {

// One distinct answer of a question and how many respondents gave it.
struct AnswerCount
{
    QString text;
    int respondents = 0;
};

// A word family or a two-word phrase. key identifies it (the stems, a space between a phrase's two); label is
// the spelling most often seen for it, in lower case (a word typed without accents counts for the accented
// spelling it is read as); respondents adds up the respondents of each answer that holds it, once per answer.
struct Term
{
    QString label;
    QString key;
    int respondents = 0;
    bool phrase = false;

    friend bool operator==(const Term &, const Term &) = default;
};

// For each word as compared (lower case, no accents), the accented spelling the answers use most for it: how
// these answers' words typed without accents are read. The matcher needs the same to agree with the counts.
using Spellings = QHash<QString, QString>;

struct Counts
{
    // Most respondents first, ties by label: up to the limit of words and, separately, of phrases.
    QList<Term> terms;
    Spellings spellings;
};

// Called now and then with the number of answers read; false stops the work (ReportCancelled is thrown).
using Progress = std::function<bool(qint64 done)>;

// Answers with no respondents count for nothing. Safe on a worker.
Counts count(const QList<AnswerCount> &answers, int limit, const Progress &progress = {});

// Whether an answer holds a term, read exactly as count() read it: for the answers that were counted, the
// respondents of those it accepts add up to the term's count.
class Matcher final
{
public:
    // An unknown or empty key matches nothing.
    Matcher(const QString &key, const Spellings &spellings);
    ~Matcher();
    Matcher(Matcher &&) noexcept;
    Matcher &operator=(Matcher &&) noexcept;

    // Not const: the matcher keeps the keys of the words it has read. One thread at a time.
    bool matches(const QString &answer);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace AnswerWords
