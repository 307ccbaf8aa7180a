/*
 * Groups free-text answers that differ only in how they are typed, then counts respondents per
 * category, overall and by group. Each text is reduced to a key; the keys join equal answers and
 * are also what the coding uses to look up categories. The overall result fixes the order of the
 * categories, and the breakdown by group takes its lines from it, so it must be computed first. An
 * answer in several categories counts in each, so the percentages can add to more than 100.
 */
#include "open_answers.h"

#include "core/decimal_text.h"

#include <QChar>

#include <algorithm>
#include <memory>
#include <vector>
#include <numeric>

using namespace Qt::StringLiterals;

namespace OpenAnswers {

namespace {

// Spaces and the marks that end a sentence; closing brackets and quotes belong to the answer.
bool isFinalPunctuation(QChar c)
{
    return c.isSpace() || (c.isPunct() && c != u')' && c != u']' && c != u'"' && c != u'»' && c != u'”');
}

} // namespace

// Builds the key in one pass: lower case, single spaces, no accents, no opening marks or final
// punctuation. "¿Más  Práctica?" gives "mas practica". An answer made only of spaces and such
// marks, like "...", gives an empty key, which callers treat as no answer.
QString answerKey(QStringView text)
{
    QString key;
    key.reserve(text.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // Plain ASCII, most of any answer, without the Unicode tables.
        if (u < 0x80) {
            if (u == u' ' || (u >= u'\t' && u <= u'\r')) {
                // A space is only noted here and written when another character follows, so runs
                // become one space, and spaces at either end leave no trace.
                pendingSpace = !key.isEmpty();
                continue;
            }
            if (pendingSpace) {
                key.append(u' ');
                pendingSpace = false;
            }
            key.append(QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u));
            continue;
        }
        if (c.isSpace()) {
            pendingSpace = !key.isEmpty();
            continue;
        }
        // Opening marks before the first letter: "¿Más práctica?" is "más práctica".
        if (key.isEmpty() && (c == u'¿' || c == u'¡')) {
            continue;
        }
        if (pendingSpace) {
            key.append(u' ');
            pendingSpace = false;
        }
        const QChar lower = c.toLower();
        // The ñ is a letter of its own, so "año" and "ano" stay apart. Characters without a
        // canonical decomposition have no accent to remove and are kept as they are.
        if (lower == u'ñ' || lower.decompositionTag() != QChar::Canonical) {
            key.append(lower);
            continue;
        }
        // A letter with an accent: its base letter only.
        const QString parts = lower.decomposition();
        // For "é" the parts are "e" and a combining accent; only the accent is a non-spacing mark,
        // so the "e" remains.
        for (const QChar part : parts) {
            if (part.category() != QChar::Mark_NonSpacing) {
                key.append(part.toLower());
            }
        }
    }
    // "Las prácticas." , "las prácticas!!", "las prácticas …" are one answer; an emoji at the end is kept.
    while (!key.isEmpty() && isFinalPunctuation(key.back())) {
        key.chop(1);
    }
    return key;
}

// The names follow the order of the categories in the coding, not the order in which the answer
// was assigned to them. An id without a category in the list adds no name.
QString Coding::namesOf(const QString &key) const
{
    const auto found = byKey.constFind(key);
    if (found == byKey.cend() || found->isEmpty()) {
        return {};
    }
    QStringList names;
    for (const Category &category : categories) {
        if (found->contains(category.id)) {
            names << category.name;
        }
    }
    return names.join(u"; "_s);
}

// Gives -1 for an id that is not in the list; result relies on this to pass over such ids.
int Coding::indexOf(qint64 categoryId) const
{
    for (qsizetype i = 0; i < categories.size(); ++i) {
        if (categories[i].id == categoryId) {
            return int(i);
        }
    }
    return -1;
}

// Joins texts by key in one pass, then picks the spelling to show for each. "Sí", "si" and "Sí."
// share the key "si" and become one answer with three respondents; each spelling occurs once, so
// the tie goes to "Sí", the first in order.
Grouped group(const QList<QString> &texts)
{
    // The spelling of each key seen first, and how often; other spellings only when there are any (most keys have
    // one, and a table for each would cost more than the rest of the grouping).
    struct Entry
    {
        int respondents = 0;
        QString first;
        int firstCount = 0;
        std::unique_ptr<QHash<QString, int>> others;
    };
    QHash<QString, qsizetype> indexOfKey;
    indexOfKey.reserve(texts.size());
    std::vector<QString> keys;
    std::vector<Entry> entries;
    Grouped grouped;
    for (const QString &text : texts) {
        QString key = answerKey(text);
        if (key.isEmpty()) {
            ++grouped.empty;
            continue;
        }
        ++grouped.answered;
        auto found = indexOfKey.constFind(key);
        if (found == indexOfKey.cend()) {
            // The size before the append is the position the new key is about to take. The two
            // vectors grow together, so one index serves both.
            found = indexOfKey.insert(key, qsizetype(keys.size()));
            keys.push_back(std::move(key));
            entries.emplace_back();
        }
        // This reference must be taken after the append above, which can move the entries in
        // memory.
        Entry &entry = entries[size_t(*found)];
        ++entry.respondents;
        const QString spelling = text.trimmed();
        // A count of zero marks an entry just created, whose first spelling is still to be set.
        if (entry.firstCount == 0 || entry.first == spelling) {
            entry.first = spelling;
            ++entry.firstCount;
        } else {
            if (!entry.others) {
                entry.others = std::make_unique<QHash<QString, int>>();
            }
            ++(*entry.others)[spelling];
        }
    }
    grouped.answers.reserve(qsizetype(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        const Entry &entry = entries[i];
        // The spelling given most often; among equals, the first in alphabetical order, so the choice is stable.
        QString text = entry.first;
        int most = entry.firstCount;
        if (entry.others) {
            for (auto it = entry.others->cbegin(); it != entry.others->cend(); ++it) {
                // The hash is walked in no fixed order, so without the rule for ties the same
                // answers could show a different spelling from one run to the next.
                if (it.value() > most || (it.value() == most && it.key() < text)) {
                    most = it.value();
                    text = it.key();
                }
            }
        }
        // The key is moved out, which is fine because the vector is not read again after this.
        grouped.answers.append({std::move(keys[i]), std::move(text), entry.respondents});
    }
    // Equals keep the order in which they were first given: comparing long texts would cost more than the rest.
    std::stable_sort(grouped.answers.begin(), grouped.answers.end(),
                     [](const Answer &a, const Answer &b) { return a.respondents > b.respondents; });
    return grouped;
}

// Needs the answers sorted by frequency, as group leaves them, because the first answer met in a
// category becomes its quote. The base of the percentages is the respondents who answered; empty
// answers are reported apart.
QuestionResult result(const Grouped &grouped, const Coding &coding, const QString &wording)
{
    QuestionResult out;
    out.wording = wording;
    out.answered = grouped.answered;
    out.empty = grouped.empty;
    const qsizetype count = coding.categories.size();
    QList<int> respondents(count, 0);
    // These pointers lead into the grouped answers, which outlive them within this call.
    QList<const Answer *> quotes(count, nullptr);
    for (const Answer &answer : grouped.answers) {
        const QList<qint64> ids = coding.categoriesOf(answer.key);
        bool named = false;
        for (const qint64 id : ids) {
            const int index = coding.indexOf(id);
            if (index < 0) {
                // An id without a category is ignored. If an answer has no other id, its
                // respondents count as uncategorised.
                continue;
            }
            named = true;
            respondents[index] += answer.respondents;
            // Answers come most frequent first: the first one seen is the quote.
            if (quotes[index] == nullptr) {
                quotes[index] = &answer;
            }
        }
        if (!named) {
            out.uncategorised += answer.respondents;
        }
    }
    // Positions are sorted rather than rows, so that categories, counts and quotes stay matched by
    // index. Ties keep the coding's order, and a category nobody mentioned still gets a row.
    QList<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&respondents](qsizetype a, qsizetype b) { return respondents[a] > respondents[b]; });
    for (const qsizetype index : order) {
        ResultRow row;
        row.categoryId = coding.categories[index].id;
        row.category = coding.categories[index].name;
        row.respondents = respondents[index];
        row.percent = ResultByGroup::percent(row.respondents, out.answered);
        row.quote = quotes[index] != nullptr ? quotes[index]->text : QString();
        out.rows.append(row);
    }
    out.uncategorisedPercent = ResultByGroup::percent(out.uncategorised, out.answered);
    return out;
}

// The keys and the group values are parallel lists, one entry per respondent, and the keys must
// have been made by answerKey to be found in the coding.
ResultByGroup resultByGroup(const QString &field, const QStringList &groups, const QList<QString> &keys,
                            const QList<QString> &groupValues, const Coding &coding, const QuestionResult &overall)
{
    ResultByGroup out;
    out.field = field;
    out.groups = groups;
    const qsizetype columns = groups.size();
    out.answered = QList<int>(columns, 0);
    out.uncategorised = QList<int>(columns, 0);
    // Lines in the overall result's order.
    QHash<qint64, qsizetype> lineOfCategory;
    for (const ResultRow &row : overall.rows) {
        lineOfCategory.insert(row.categoryId, out.categories.size());
        out.categories << row.category;
    }
    // Addressed as line, then column: categories down, groups across.
    out.counts = QList<QList<int>>(out.categories.size(), QList<int>(columns, 0));
    QHash<QString, qsizetype> columnOf;
    for (qsizetype i = 0; i < columns; ++i) {
        columnOf.insert(groups[i], i);
    }
    // The walk ends with the shorter list, so a respondent lacking either entry is left out.
    for (qsizetype i = 0; i < keys.size() && i < groupValues.size(); ++i) {
        const QString &key = keys[i];
        const auto column = columnOf.constFind(groupValues[i]);
        // An empty answer or a group that is not among the requested ones counts nowhere, not even
        // in the column's answered total.
        if (key.isEmpty() || column == columnOf.cend()) {
            continue;
        }
        ++out.answered[*column];
        bool named = false;
        for (const qint64 id : coding.categoriesOf(key)) {
            const auto line = lineOfCategory.constFind(id);
            // Categories absent from the overall result have no line. A respondent with only such
            // categories goes to the uncategorised count of the column.
            if (line != lineOfCategory.cend()) {
                ++out.counts[*line][*column];
                named = true;
            }
        }
        if (!named) {
            ++out.uncategorised[*column];
        }
    }
    return out;
}

// The number shown is the column's respondents with an answer, not the size of the group. The
// column must be a valid index, as nothing checks it here.
QString ResultByGroup::heading(qsizetype group) const
{
    return u"%1 (n = %2)"_s.arg(groups[group]).arg(answered[group]);
}

QString ResultByGroup::cellText(int count, qsizetype group) const
{
    // The share is of the column's own answered total, so groups of different sizes can be
    // compared.
    return u"%1 (%2)"_s.arg(count).arg(percentText(percent(count, answered[group])));
}

QString uncategorisedLabel()
{
    return u"Sin categorizar"_s;
}

QString percentText(double percent)
{
    return decimalText(percent, 1) + u" %"_s;
}

} // namespace OpenAnswers
