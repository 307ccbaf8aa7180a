/*
 * Turns a response sheet's heading row into column positions, and those positions back into
 * heading texts that can be stored as JSON. SheetColumns::resolve first follows a saved
 * ColumnChoice, which it passes through check before looking anything up; without one it matches
 * the project's question wordings, and failing that it keeps the default positions of SheetLayout.
 * Headings are matched in the form GroupData::comparable gives them, while the texts stored and
 * shown stay as the sheet has them. The functions share no changing state, and problems with the
 * headings are thrown as Failure.
 */
#include "sheet_columns.h"

#include "core/failure.h"
#include "core/group_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Paired by index with ColumnChoice::answers when writing and reading. Changing a key or the order
// would make choices already stored load with empty or swapped answers.
const std::array<QString, 5> kAnswerKeys {u"question1"_s, u"question2"_s, u"question3"_s, u"openAnswer1"_s,
                                          u"openAnswer2"_s};

QString quoted(const QString &heading)
{
    return u"«"_s + quotedInMessage(heading) + u"»"_s;
}

// The columns whose heading compares equal to the text.
QList<int> columnsNamed(const QList<QString> &comparableHeadings, const QString &text)
{
    QList<int> found;
    const QString wanted = GroupData::comparable(text);
    // A blank text matches nothing; otherwise an unset wording would claim the columns that have
    // no heading.
    if (wanted.isEmpty()) {
        return found;
    }
    // Positions come out in ascending order, so the callers' first() is the leftmost match.
    for (int i = 0; i < comparableHeadings.size(); ++i) {
        if (comparableHeadings[i] == wanted) {
            found << i;
        }
    }
    return found;
}

QList<QString> comparableAll(const QStringList &headings)
{
    QList<QString> out;
    out.reserve(headings.size());
    for (const QString &heading : headings) {
        out << GroupData::comparable(heading);
    }
    return out;
}

// Names of the group columns, each unique: a heading that repeats gets " (2)", " (3)"…
QStringList uniqueNames(const QStringList &headings, const QList<int> &columns)
{
    QStringList names;
    for (int column : columns) {
        const QString base = SheetColumns::fieldName(headings, column);
        QString name = base;
        // Tries suffixes until one is free: "Curso", "Curso (2)", "Curso" gives "Curso", "Curso
        // (2)", "Curso (3)", because the second name is already in use. The comparison is exact,
        // so "Curso" and "curso" both stay as they are.
        for (int n = 2; names.contains(name); ++n) {
            name = base + u" ("_s + QString::number(n) + u')';
        }
        names << name;
    }
    return names;
}

// Expects the output of GroupData::comparable, not the raw heading, and needs the whole text to be
// equal.
bool isTimestampHeading(const QString &comparableHeading)
{
    return comparableHeading == u"marca temporal"_s || comparableHeading == u"timestamp"_s;
}

} // namespace

QString ColumnChoice::toJson() const
{
    QJsonObject object;
    object.insert(u"timestamp"_s, timestamp);
    for (size_t i = 0; i < answers.size(); ++i) {
        object.insert(kAnswerKeys[i], answers[i]);
    }
    object.insert(u"groups"_s, QJsonArray::fromStringList(groups));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Lenient on content: a missing key or a value that is not a string becomes an empty heading, so
// "{}" still yields a choice, which check then refuses for lack of a time stamp. Only empty text
// or JSON that is not an object gives nullopt, which resolve treats as no saved choice.
std::optional<ColumnChoice> ColumnChoice::fromJson(const QString &json)
{
    if (json.isEmpty()) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    ColumnChoice choice;
    choice.timestamp = object.value(u"timestamp"_s).toString();
    for (size_t i = 0; i < kAnswerKeys.size(); ++i) {
        choice.answers[i] = object.value(kAnswerKeys[i]).toString();
    }
    for (const QJsonValue &group : object.value(u"groups"_s).toArray()) {
        choice.groups << group.toString();
    }
    return choice;
}

int SheetLayout::requiredCells() const
{
    if (!byHeading) {
        return 5;
    }
    // Open answers and group columns are left out, so a row may end before them. With the time
    // stamp at 0 and the closed answers at 2, 3 and 4, a row needs 5 cells.
    return std::max({timestamp, answers[0], answers[1], answers[2]}) + 1;
}

// The column must not be negative, but may lie past the last heading. Numbering is from 1: index 6
// without a heading is "Columna 7".
QString SheetColumns::fieldName(const QStringList &headings, int column)
{
    const QString heading = column < headings.size() ? headings[column].trimmed() : QString();
    return heading.isEmpty() ? u"Columna "_s + QString::number(column + 1) : heading;
}

void SheetColumns::check(const ColumnChoice &choice, const QStringList &headings)
{
    const QList<QString> comparable = comparableAll(headings);
    QList<int> used;
    // Shares the used list across all the calls below, so a column picked as the time stamp cannot
    // serve again as an answer or a group.
    const auto place = [&](const QString &heading, bool required) {
        if (heading.isEmpty()) {
            if (required) {
                throw Failure(u"Falta elegir una columna para cada una de las tres preguntas cerradas y la marca "
                              u"temporal"_s);
            }
            return;
        }
        const QList<int> found = columnsNamed(comparable, heading);
        if (found.isEmpty()) {
            throw Failure(u"La hoja no tiene la columna "_s + quoted(heading));
        }
        if (found.size() > 1) {
            throw Failure(u"La columna "_s + quoted(heading) + u" aparece más de una vez en la hoja"_s);
        }
        if (used.contains(found.first())) {
            throw Failure(u"La columna "_s + quoted(heading) + u" está elegida para dos datos a la vez"_s);
        }
        used << found.first();
    };
    place(choice.timestamp, true);
    for (size_t i = 0; i < choice.answers.size(); ++i) {
        // Indexes 0 to 2 are the closed questions; the two open answers may be left empty.
        place(choice.answers[i], i < 3);
    }
    for (const QString &group : choice.groups) {
        place(group, false);
    }
}

SheetLayout SheetColumns::resolve(const QStringList &headings, const Project &project,
                                  const std::optional<ColumnChoice> &saved)
{
    const QList<QString> comparable = comparableAll(headings);
    SheetLayout layout;
    if (saved) {
        // Must come before the lookups: it ensures each heading that is not empty has a match,
        // without which first() would be called on an empty list.
        check(*saved, headings);
        layout.byHeading = true;
        layout.timestamp = columnsNamed(comparable, saved->timestamp).first();
        for (size_t i = 0; i < saved->answers.size(); ++i) {
            layout.answers[i] = saved->answers[i].isEmpty() ? -1 : columnsNamed(comparable, saved->answers[i]).first();
        }
        for (const QString &group : saved->groups) {
            if (!group.isEmpty()) {
                layout.groupColumns << columnsNamed(comparable, group).first();
            }
        }
        layout.groupNames = uniqueNames(headings, layout.groupColumns);
        return layout;
    }

    // By the project's wordings: each question takes the first heading equal to it that no other took.
    const std::array<QString, 5> wordings {project.factibilityQuestion, project.viabilityQuestion,
                                           project.qualityQuestion, project.openQuestion1, project.openQuestion2};
    std::array<int, 5> found {-1, -1, -1, -1, -1};
    QList<int> taken;
    for (size_t i = 0; i < wordings.size(); ++i) {
        // Two questions with the same wording take successive columns: if both open questions
        // match columns 4 and 5, the first gets 4 and the second 5.
        for (int column : columnsNamed(comparable, wordings[i])) {
            if (!taken.contains(column)) {
                found[i] = column;
                taken << column;
                break;
            }
        }
    }
    // Open questions may be missing and stay at -1. If a closed one is missing, all the matches
    // are dropped and the fixed positions apply.
    const bool closedNamed = found[0] >= 0 && found[1] >= 0 && found[2] >= 0;
    if (closedNamed) {
        // A question's wording over two columns leaves no way to tell which one holds its answers.
        for (size_t i = 0; i < wordings.size(); ++i) {
            if (found[i] < 0) {
                continue;
            }
            // Runs once every question has its column, so columns shared out between equal
            // wordings are in taken and pass; only a surplus one fails.
            for (int column : columnsNamed(comparable, wordings[i])) {
                if (!taken.contains(column)) {
                    throw Failure(u"La columna "_s + quoted(headings[column].trimmed())
                                  + u" aparece más de una vez en la hoja"_s);
                }
            }
        }
        layout.byHeading = true;
        layout.answers = found;
        int timestamp = -1;
        for (int i = 0; i < comparable.size(); ++i) {
            if (isTimestampHeading(comparable[i]) && !taken.contains(i)) {
                timestamp = i;
                break;
            }
        }
        // Without a recognised heading, the first column serves as the time stamp unless a
        // question already holds it.
        if (timestamp < 0) {
            if (taken.contains(0)) {
                throw Failure(u"La hoja no tiene una columna de marca temporal"_s);
            }
            timestamp = 0;
        }
        layout.timestamp = timestamp;
        // Keeps the time stamp out of the group columns gathered next, which take every column
        // left over, even those without a heading.
        taken << timestamp;
        for (int i = 0; i < headings.size(); ++i) {
            if (!taken.contains(i)) {
                layout.groupColumns << i;
            }
        }
    } else {
        // The layout's defaults occupy 0 to 5, so groups start at 6: eight headings give columns 6
        // and 7, six or fewer give none.
        for (int i = 6; i < headings.size(); ++i) {
            layout.groupColumns << i;
        }
    }
    layout.groupNames = uniqueNames(headings, layout.groupColumns);
    return layout;
}

// Uses the sheet's own headings, not groupNames, since a suffixed name such as "Curso (2)" might
// match no column later. Positions of -1 or past the end become empty headings, and group columns
// without a heading are dropped because a choice can only refer to columns by text. The result is
// not checked here: two group columns with equal headings would be refused by check.
ColumnChoice SheetColumns::choiceOf(const SheetLayout &layout, const QStringList &headings)
{
    const auto heading = [&headings](int column) {
        return column >= 0 && column < headings.size() ? headings[column] : QString();
    };
    ColumnChoice choice;
    choice.timestamp = heading(layout.timestamp);
    for (size_t i = 0; i < layout.answers.size(); ++i) {
        choice.answers[i] = heading(layout.answers[i]);
    }
    for (int column : layout.groupColumns) {
        if (column < headings.size() && !headings[column].trimmed().isEmpty()) {
            choice.groups << headings[column];
        }
    }
    return choice;
}
