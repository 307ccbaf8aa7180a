#include "database_combine.h"

#include "core/failure.h"
#include "core/group_values.h"
#include "services/backups.h"
#include "services/database_transfer.h"
#include "services/report_cancelled.h"
#include "storage/bulk_job.h"
#include "storage/database_helper.h"
#include "storage/group_store.h"
#include "storage/row_codec.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace DatabaseCombine {

namespace {

// How many of the other file's surveys go by between two questions to the progress.
constexpr int kSurveysBetweenChecks = 1024;

struct Wording
{
    QString label;
    QString Project::*field;
};

// The labels of the project form, so the user finds the wording where it is edited.
const std::array<Wording, 6> &wordings()
{
    static const std::array<Wording, 6> list {{
        {u"Nombre del Proyecto"_s, &Project::name},
        {u"Pregunta de Factibilidad"_s, &Project::factibilityQuestion},
        {u"Pregunta de Viabilidad"_s, &Project::viabilityQuestion},
        {u"Pregunta de Calidad"_s, &Project::qualityQuestion},
        {u"1ra Pregunta Abierta"_s, &Project::openQuestion1},
        {u"2da Pregunta Abierta"_s, &Project::openQuestion2},
    }};
    return list;
}

QStringList differingWordings(const Project &here, const Project &there)
{
    QStringList differences;
    for (const Wording &wording : wordings()) {
        if (here.*wording.field != there.*wording.field) {
            differences << wording.label + u": «"_s + here.*wording.field + u"» aquí, «"_s + there.*wording.field
                    + u"» en el archivo"_s;
        }
    }
    return differences;
}

// What makes two surveys under different ids the same response: its project (the set it is looked up in), time,
// closed answers and open answers. An absent open answer and an empty one read the same on every screen.
QString doubleKey(const Survey &survey)
{
    const QChar separator(0x1f);
    return survey.createdAt.toIsoString() + separator + QString::number(survey.question1) + separator
        + QString::number(survey.question2) + separator + QString::number(survey.question3) + separator
        + survey.openAnswer1.value_or(QString()) + separator + survey.openAnswer2.value_or(QString());
}

// A survey's stored group values, by survey id, when the file has the study's tables.
class GroupTexts
{
public:
    explicit GroupTexts(SQLite::Database &db)
    {
        if (GroupStore::hasTables(db)) {
            m_query.emplace(db, "SELECT groupValues FROM survey_groups WHERE surveyId = ?");
        }
    }

    bool available() const { return m_query.has_value(); }

    std::optional<std::string> of(const std::string &surveyId)
    {
        if (!m_query) {
            return std::nullopt;
        }
        m_query->reset();
        m_query->bind(1, surveyId);
        if (!m_query->executeStep()) {
            return std::nullopt;
        }
        return m_query->getColumn(0).getString();
    }

private:
    std::optional<SQLite::Statement> m_query;
};

// Values compare as field-to-value pairs: the stored order follows each file's own field order.
GroupValues comparableGroups(const std::optional<std::string> &stored)
{
    GroupValues values = stored ? GroupData::decode(*stored) : GroupValues();
    std::sort(values.begin(), values.end(),
              [](const GroupValue &a, const GroupValue &b) { return a.field < b.field; });
    return values;
}

// The surveys here, looked up by id wherever their project is: ids are unique across the whole file.
class SurveysHere
{
public:
    explicit SurveysHere(SQLite::Database &db)
        : m_query(db, RowCodec::selectSql(RowCodec::Table::Surveys, "id = ?"))
        , m_row(m_query, RowCodec::Table::Surveys)
    {
    }

    std::optional<Survey> find(const std::string &id)
    {
        m_query.reset();
        m_query.bind(1, id);
        if (!m_query.executeStep()) {
            return std::nullopt;
        }
        return m_row.survey();
    }

private:
    SQLite::Statement m_query;
    RowCodec::Reader m_row;
};

bool hasSurveysTable(SQLite::Database &db)
{
    return db.execAndGet("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'surveys'").getInt() > 0;
}

void insertProject(SQLite::Database &db, const Project &project)
{
    // A plain insert: a project of that id appearing meanwhile fails the combine rather than being replaced.
    SQLite::Statement insert(db, RowCodec::insertSql(RowCodec::Table::Projects, false));
    RowCodec codec;
    codec.bind(insert, project);
    insert.exec();
}

// A new project comes with the study's rows of its own: its group fields in their order and the columns of the
// last sheet it imported.
void addProjectTables(SQLite::Database &ours, SQLite::Database &theirs, const QString &projectId)
{
    GroupStore::addFields(ours, projectId, GroupStore::readFields(theirs, projectId));
    if (const std::optional<GroupStore::SheetRecord> sheet = GroupStore::readSheet(theirs, projectId)) {
        GroupStore::writeSheetHeadings(ours, projectId, sheet->headings, sheet->samples);
        if (!sheet->columnMap.isEmpty()) {
            GroupStore::writeColumnMap(ours, projectId, sheet->columnMap);
        }
    }
}

} // namespace

CombineSummary match(SQLite::Database &ours, SQLite::Database &theirs, bool write, bool addDoubles,
                     const Progress &progress)
{
    CombineSummary summary;
    summary.doublesAdded = addDoubles;
    const bool theirSurveys = hasSurveysTable(theirs);
    SurveysHere here(ours);
    GroupTexts ourGroups(ours);
    GroupTexts theirGroups(theirs);
    std::optional<DatabaseHelper::SurveyInserter> inserter;
    std::optional<GroupStore::Inserter> groupInserter;
    if (write) {
        inserter.emplace(ours);
        groupInserter.emplace(ours);
    }
    qint64 done = 0;
    int sinceCheck = 0;
    const auto goOn = [&] {
        ++done;
        if (progress && ++sinceCheck == kSurveysBetweenChecks) {
            sinceCheck = 0;
            if (!progress(done)) {
                throw ReportCancelled();
            }
        }
    };

    for (const Project &there : DatabaseHelper::readProjects(theirs)) {
        CombineSummary::ProjectRow row;
        row.id = there.id;
        const std::optional<Project> mine = DatabaseHelper::readProject(ours, there.id);
        row.isNew = !mine;
        row.name = mine ? mine->name : there.name;
        if (mine) {
            row.differingWordings = differingWordings(*mine, there);
        } else if (write) {
            insertProject(ours, there);
            addProjectTables(ours, theirs, there.id);
        }

        // The responses this project already holds under any id, by what makes them the same response.
        QSet<QString> responsesHere;
        if (mine) {
            const QList<Survey> stored = *DatabaseHelper::readProjectSurveys(ours, there.id, {});
            responsesHere.reserve(stored.size());
            for (const Survey &survey : stored) {
                responsesHere.insert(doubleKey(survey));
            }
        }
        const QList<Survey> incoming =
            theirSurveys ? *DatabaseHelper::readProjectSurveys(theirs, there.id, {}) : QList<Survey>();
        for (const Survey &survey : incoming) {
            goOn();
            const std::string id = survey.id.toStdString();
            if (const std::optional<Survey> same = here.find(id)) {
                const bool identical = *same == survey
                    && (!theirGroups.available() || comparableGroups(ourGroups.of(id)) == comparableGroups(theirGroups.of(id)));
                if (identical) {
                    ++row.known;
                } else {
                    ++row.conflicts;
                    if (row.conflictIds.size() < CombineSummary::kConflictsListed) {
                        row.conflictIds << survey.id;
                    }
                }
                continue;
            }
            if (responsesHere.contains(doubleKey(survey))) {
                ++row.doubles;
                if (!addDoubles) {
                    continue;
                }
            }
            ++row.added;
            if (write) {
                inserter->insert(survey);
                if (const std::optional<std::string> groups = theirGroups.of(id)) {
                    groupInserter->insert(id, *groups);
                }
            }
        }
        if (write && mine && row.added > 0) {
            // Fields the project here lacks come after its own, so its breakdowns offer them too.
            GroupStore::addFields(ours, there.id, GroupStore::readFields(theirs, there.id));
        }
        // Open-answer categories and their assignments join here once those tables exist: categories by name
        // within the project, assignments of the surveys added.
        summary.projects.append(row);
    }
    if (theirSurveys) {
        summary.orphans =
            theirs.execAndGet("SELECT count(*) FROM surveys WHERE projectId NOT IN (SELECT id FROM projects)")
                .getInt64();
    }
    return summary;
}

Preview preview(const QString &chosenPath, const QString &databasePath, const Progress &progress)
{
    auto folder = std::make_shared<QTemporaryDir>();
    if (!folder->isValid()) {
        throw Failure(u"No se pudo preparar la copia de la base de datos elegida"_s);
    }
    const QString copy = folder->filePath(u"combinar.db"_s);
    DatabaseTransfer::copyChosenFile(chosenPath, copy);
    const std::unique_ptr<SQLite::Database> theirs = DatabaseHelper::openConnection(copy, SQLite::OPEN_READONLY);
    const std::unique_ptr<SQLite::Database> ours = DatabaseHelper::openReadConnection(databasePath);
    Preview result;
    result.source.folder = folder;
    result.source.path = copy;
    result.source.surveys =
        hasSurveysTable(*theirs) ? theirs->execAndGet("SELECT count(*) FROM surveys").getInt64() : 0;
    result.summary = match(*ours, *theirs, false, false, progress);
    return result;
}

CombineSummary combine(const Source &source, const QString &databasePath, bool addDoubles, const Progress &progress)
{
    // Counted while it runs: the database file is not swapped under it.
    const BulkJob job;
    const std::unique_ptr<SQLite::Database> ours = DatabaseHelper::openWorkerConnection(databasePath);
    const std::unique_ptr<SQLite::Database> theirs =
        DatabaseHelper::openConnection(source.path, SQLite::OPEN_READONLY);
    // From the read of what is here to the commit no sheet import stores.
    const std::unique_lock<std::mutex> storing = BulkJob::exclusive();
    try {
        Backups::backUp(*ours);
    } catch (const std::exception &error) {
        throw Failure(u"No se pudo hacer la copia de seguridad antes de combinar: "_s + describeFailure(error));
    }
    // Declared before the transaction, so the cache goes back only after the commit or the rollback.
    const DatabaseHelper::ChangesHeldInMemory held(*ours);
    // Immediate: the matching reads what is here under the write lock it commits with, so nothing lands between.
    SQLite::Transaction transaction(*ours, SQLite::TransactionBehavior::IMMEDIATE);
    CombineSummary summary = match(*ours, *theirs, true, addDoubles, progress);
    // The last moment a cancel leaves everything as it was.
    if (progress && !progress(source.surveys)) {
        throw ReportCancelled();
    }
    transaction.commit();
    return summary;
}

} // namespace DatabaseCombine
