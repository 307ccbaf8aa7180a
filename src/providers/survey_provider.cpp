/*
 * Reads surveys from the database and stores a user's changes to them, holding a change in memory
 * while the program's own import keeps the file busy. Every add, update and delete goes through
 * storeOrQueue as two closures: one writes to the database, the other then brings the held list up
 * to date and emits changed(). A change that meets the import goes to m_pending, and the
 * m_pendingRetry timer calls storePending to work through that queue from the front. Queued
 * changes live in memory alone, so storePending has to run again before the program ends, once no
 * import is left running.
 */
#include "survey_provider.h"

#include "core/failure.h"
#include "core/isg.h"
#include "core/worker.h"
#include "storage/bulk_job.h"
#include "storage/database_helper.h"
#include "storage/engine_failure.h"

#include <QPointer>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

SurveyProvider::SurveyProvider(QObject *parent)
    : QObject(parent)
    , m_db(DatabaseHelper::instance())
{
    // Set but not started: storeOrQueue starts the timer with the first queued change, and
    // storePending stops it once the queue is empty.
    m_pendingRetry.setInterval(kPendingRetryMs);
    connect(&m_pendingRetry, &QTimer::timeout, this, &SurveyProvider::storePending);
}

QCoro::Task<std::optional<SurveyRows>> SurveyProvider::readSurveyRows(QString projectId, std::function<bool()> stale)
{
    // Noted before the wait, so an edit stored while the rows are still being read already reaches
    // the listeners through patchUpdated.
    m_listedProject = projectId;
    try {
        // The file is opened (and given its tables) here first, so the worker's connection finds it ready.
        m_db.database();
        const QString path = m_db.databasePath();
        // Captures copies and not this, because it runs on the worker thread, away from m_db. The
        // first stale() check saves opening a connection for a read that is no longer wanted.
        auto read = [path, projectId, stale]() -> std::optional<SurveyRows> {
            if (stale()) {
                return std::nullopt;
            }
            const std::unique_ptr<SQLite::Database> connection = DatabaseHelper::openReadConnection(path);
            return DatabaseHelper::readSurveyRows(*connection, projectId, [&stale] { return !stale(); });
        };
        // A named task: a lambda built inside the awaited expression has its captures freed twice by GCC 12.
        QCoro::Task<std::optional<SurveyRows>> reading = Worker::run(std::move(read));
        std::optional<SurveyRows> rows = co_await reading;
        co_return rows;
    } catch (const std::exception &) {
        // An engaged but empty result, which a caller can tell from the nullopt of a stale read.
        co_return SurveyRows {};
    }
}

QList<Survey> SurveyProvider::getSurveysByProject(const QString &projectId)
{
    try {
        // Replaces the held list whichever project it was for, and without changed(), so a
        // listener can call this in answer to that signal without looping.
        m_surveys = m_db.getSurveysByProject(projectId);
        return m_surveys;
    } catch (const std::exception &) {
        return {};
    }
}

SurveyProvider::Outcome SurveyProvider::addSurvey(const Survey &survey)
{
    // Both closures own a copy of the survey, since a queued change runs them after this call has
    // returned.
    return storeOrQueue(
        Kind::Add, [this, survey] { m_db.insertSurvey(survey); },
        [this, survey] {
            m_surveys.append(survey);
            notifyListeners();
        },
        u"Error al guardar la encuesta: "_s);
}

SurveyProvider::Outcome SurveyProvider::addSurvey(const Survey &survey, const GroupValues &groups)
{
    return addSurvey(survey, groups, std::nullopt);
}

SurveyProvider::Outcome SurveyProvider::addSurvey(const Survey &survey, const GroupValues &groups,
                                                  std::optional<int> formNumber)
{
    return storeOrQueue(
        Kind::Add, [this, survey, groups, formNumber] { m_db.insertSurvey(survey, groups, formNumber); },
        [this, survey] {
            m_surveys.append(survey);
            notifyListeners();
        },
        u"Error al guardar la encuesta: "_s);
}

QStringList SurveyProvider::getGroupFields(const QString &projectId)
{
    try {
        return m_db.getGroupFields(projectId);
    } catch (const std::exception &) {
        return {};
    }
}

GroupValues SurveyProvider::getSurveyGroups(const QString &surveyId, const QString &projectId)
{
    return m_db.getSurveyGroups(surveyId, projectId);
}

void SurveyProvider::patchUpdated(const Survey &survey)
{
    for (Survey &entry : m_surveys) {
        if (entry.id == survey.id) {
            entry = survey;
            notifyListeners();
            return;
        }
    }
    // The empty check keeps a survey without a project id from matching before any project was
    // listed.
    if (!m_listedProject.isEmpty() && survey.projectId == m_listedProject) {
        notifyListeners();
    }
}

SurveyProvider::Outcome SurveyProvider::updateSurvey(const Survey &survey, const GroupValues &groups)
{
    return storeOrQueue(
        Kind::Update, [this, survey, groups] { m_db.updateSurvey(survey, groups); },
        [this, survey] { patchUpdated(survey); }, u"Error actualizando encuesta: "_s);
}

SurveyProvider::Outcome SurveyProvider::updateSurvey(const Survey &survey)
{
    return storeOrQueue(
        Kind::Update, [this, survey] { m_db.updateSurvey(survey); }, [this, survey] { patchUpdated(survey); },
        u"Error actualizando encuesta: "_s);
}

SurveyProvider::Outcome SurveyProvider::deleteSurvey(const QString &surveyId)
{
    return storeOrQueue(
        Kind::Delete, [this, surveyId] { m_db.deleteSurvey(surveyId); },
        [this, surveyId] {
            m_surveys.removeIf([&surveyId](const Survey &s) { return s.id == surveyId; });
            // Told even when the id was not among the held records, so a list filled by
            // readSurveyRows hears of the deletion too.
            notifyListeners();
        },
        u"Error eliminando encuesta: "_s);
}

SurveyProvider::Outcome SurveyProvider::storeOrQueue(Kind kind, std::function<void()> store,
                                                     std::function<void()> after, const QString &failurePrefix)
{
    // A change made after a queued one waits behind it while the import runs, so the two are stored in the order
    // they were made.
    storePending();
    const bool ownImport = BulkJob::running() > 0;
    // If changes are left over with no import running, something else blocks them. The new change
    // is then tried at once, and a failure goes to the caller instead of the queue.
    if (!m_pending.empty() && ownImport) {
        // The timer needs no start here: a queue that is not empty already has it running.
        m_pending.push_back({kind, std::move(store), std::move(after)});
        return Outcome::Queued;
    }
    try {
        const DatabaseHelper::UserSave userSave;
        store();
    } catch (const std::exception &error) {
        // Our own import holds the file until its commit: the change waits for it rather than the window.
        if (storageBlockOf(error) == StorageBlock::InUse && BulkJob::running() > 0) {
            m_pending.push_back({kind, std::move(store), std::move(after)});
            m_pendingRetry.start();
            return Outcome::Queued;
        }
        std::throw_with_nested(Failure(failurePrefix + describeFailure(error)));
    }
    // Outside the try, so an exception from a listener is not reported as a failed save of a
    // change that is already stored.
    after();
    return Outcome::Stored;
}

void SurveyProvider::storePending()
{
    if (m_pending.empty() || BulkJob::running() > 0) {
        return;
    }
    std::vector<Kind> stored;
    while (!m_pending.empty()) {
        Pending &next = m_pending.front();
        try {
            next.store();
        } catch (const std::exception &error) {
            const StorageBlock block = storageBlockOf(error);
            // Held by another program, or no room on the disk: both pass; the change waits and is tried again.
            if (block == StorageBlock::InUse || block == StorageBlock::DiskFull) {
                // The flag is set as it is read, so a file locked for 10 seconds, about 40 tries
                // at 250 ms, gives one message and not 40.
                if (!std::exchange(next.failureSaid, true)) {
                    Q_EMIT pendingReport(block == StorageBlock::DiskFull
                                             ? u"No queda espacio en el disco: un cambio que esperaba a la importación "
                                               u"se guardará cuando se libere espacio"_s
                                             : u"La base de datos está en uso por otro programa: un cambio que esperaba "
                                               u"a la importación se guardará cuando quede libre"_s);
                }
                // Stops the whole pass, not just this change: later ones may build on it, so they
                // keep their place behind it.
                break;
            }
            // Nothing will make it storable (the survey is gone, the file cannot be written): said, not kept.
            Q_EMIT pendingReport(u"No se pudo guardar un cambio que esperaba a la importación: "_s
                                 + describeFailure(error));
            m_pending.erase(m_pending.begin());
            continue;
        }
        stored.push_back(next.kind);
        // Moved out first because erasing destroys the entry that next refers to. The entry is
        // gone before the listeners run, so a call from them back into storePending cannot store
        // it twice.
        const std::function<void()> after = std::move(next.after);
        m_pending.erase(m_pending.begin());
        after();
    }
    if (m_pending.empty()) {
        m_pendingRetry.stop();
    }
    // Counts this pass alone. With three changes queued and the third blocked, it reports 2 now,
    // and the third gets its own message when a later pass stores it.
    if (stored.size() > 1) {
        Q_EMIT pendingReport(u"Se guardaron %1 cambios que esperaban a la importación"_s.arg(stored.size()));
    } else if (stored.size() == 1) {
        switch (stored.front()) {
        case Kind::Add:
            Q_EMIT pendingReport(u"Se guardó la encuesta que esperaba a la importación"_s);
            break;
        case Kind::Update:
            Q_EMIT pendingReport(u"Se guardaron los cambios de la encuesta que esperaban a la importación"_s);
            break;
        case Kind::Delete:
            Q_EMIT pendingReport(u"Se eliminó la encuesta que esperaba a la importación"_s);
            break;
        }
    }
}

Survey SurveyProvider::getSurveyById(const QString &surveyId)
{
    try {
        return m_db.getSurveyById(surveyId);
    } catch (const std::exception &) {
        throw Failure(u"No se pudo cargar la encuesta"_s);
    }
}

double SurveyProvider::getISG(const QString &projectId)
{
    try {
        // Goes through getSurveysByProject, so asking for the index also replaces the held list
        // with this project's surveys.
        return computeISG(getSurveysByProject(projectId));
    } catch (...) {
        return 0.0;
    }
}
