/*
 * Turns the surveys' two open answers into category results, overall and per breakdown group, with
 * the codings stored for the project. compute works on a connection it is handed; read and
 * readCodings open a read connection that lasts for the call. The group tables rest on lists kept
 * in step: answer keys, survey ids and group values all follow the order of the surveys, so one
 * index means the same survey in each.
 */
#include "open_answer_report.h"

#include "core/group_values.h"
#include "core/survey_answers_text.h"
#include "storage/answer_category_store.h"
#include "storage/database_helper.h"

#include <SQLiteCpp/Database.h>

#include <string>
#include <unordered_map>

namespace OpenAnswerReport {

QString wording(const Project &project, int question)
{
    return question == 0 ? questionWording(project.openQuestion1, FallbackQuestionTitle::open1())
                         : questionWording(project.openQuestion2, FallbackQuestionTitle::open2());
}

QList<QString> valuesOf(const QString &field, const std::vector<std::string> &surveyIds,
                        const std::vector<GroupStore::GroupRow> &groupRows)
{
    // Views and pointers into groupRows, so no text is copied; the rows must stay unchanged while
    // the map is in use. When an id occurs twice, emplace keeps the first row.
    std::unordered_map<std::string_view, const std::string *> encodedById;
    encodedById.reserve(groupRows.size());
    for (const GroupStore::GroupRow &row : groupRows) {
        encodedById.emplace(row.surveyId, &row.encoded);
    }
    const QString missing = GroupData::missingValue();
    const std::string name = field.toStdString();
    QList<QString> values;
    values.reserve(qsizetype(surveyIds.size()));
    std::string value;
    for (const std::string &id : surveyIds) {
        const auto found = encodedById.find(id);
        // No row for the id, an empty encoded text and a field that the text lacks all end in the
        // missing value. The end() test has to come first, since the others dereference found.
        const bool has = found != encodedById.end() && !found->second->empty() &&
                         GroupData::findEncoded(*found->second, name, value);
        values << (has ? QString::fromStdString(value) : missing);
    }
    return values;
}

OpenAnswers::ProjectResults compute(SQLite::Database &db, const Project &project, const QList<Survey> &surveys,
                                    const std::vector<GroupStore::GroupRow> &groupRows,
                                    const QList<Breakdown> &breakdowns)
{
    OpenAnswers::ProjectResults results;
    std::array<QList<QString>, OpenAnswers::kQuestions> keys;
    for (int q = 0; q < OpenAnswers::kQuestions; ++q) {
        QList<QString> texts;
        texts.reserve(surveys.size());
        keys[q].reserve(surveys.size());
        for (const Survey &survey : surveys) {
            // An absent answer becomes an empty text instead of being skipped; skipping it would
            // shift the later keys against the ids and group values.
            const QString text = (q == 0 ? survey.openAnswer1 : survey.openAnswer2).value_or(QString());
            texts << text;
            keys[q] << OpenAnswers::answerKey(text);
        }
        results.codings[q] = AnswerCategoryStore::readCoding(db, project.id, q);
        results.questions[q] = OpenAnswers::result(OpenAnswers::group(texts), results.codings[q], wording(project, q));
    }
    // There is nothing to split by group here, so the id list and the value lookups are spared.
    if (breakdowns.isEmpty() || !results.hasCategories()) {
        return results;
    }
    std::vector<std::string> ids;
    ids.reserve(surveys.size());
    for (const Survey &survey : surveys) {
        ids.push_back(survey.id.toStdString());
    }
    for (const Breakdown &breakdown : breakdowns) {
        QStringList groups;
        for (const Breakdown::Group &group : breakdown.groups) {
            groups << group.value;
        }
        // Looked up once per breakdown, since both questions use the same values.
        const QList<QString> values = valuesOf(breakdown.field, ids, groupRows);
        for (int q = 0; q < OpenAnswers::kQuestions; ++q) {
            if (results.questions[q].hasCategories()) {
                results.byGroup << OpenAnswers::resultByGroup(breakdown.field, groups, keys[q], values,
                                                              results.codings[q], results.questions[q]);
                // resultByGroup is given no question number, so it is set on the entry just added;
                // readers of byGroup tell the two questions' tables apart by it.
                results.byGroup.back().question = q;
            }
        }
    }
    return results;
}

OpenAnswers::ProjectResults read(const Project &project, const QList<Survey> &surveys,
                                 const std::vector<GroupStore::GroupRow> &groupRows,
                                 const QList<Breakdown> &breakdowns)
{
    const std::unique_ptr<SQLite::Database> connection =
        DatabaseHelper::openReadConnection(DatabaseHelper::instance().databasePath());
    return compute(*connection, project, surveys, groupRows, breakdowns);
}

std::array<OpenAnswers::Coding, OpenAnswers::kQuestions> readCodings(const QString &projectId)
{
    const std::unique_ptr<SQLite::Database> connection =
        DatabaseHelper::openReadConnection(DatabaseHelper::instance().databasePath());
    std::array<OpenAnswers::Coding, OpenAnswers::kQuestions> codings;
    for (int q = 0; q < OpenAnswers::kQuestions; ++q) {
        codings[q] = AnswerCategoryStore::readCoding(*connection, projectId, q);
    }
    return codings;
}

} // namespace OpenAnswerReport
