#include "survey_provider.h"

#include "core/failure.h"
#include "core/isg.h"
#include "core/worker.h"
#include "storage/database_helper.h"

#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

SurveyProvider::SurveyProvider(QObject *parent)
    : QObject(parent)
    , m_db(DatabaseHelper::instance())
{
}

QCoro::Task<std::optional<SurveyRows>> SurveyProvider::readSurveyRows(QString projectId, std::function<bool()> stale)
{
    m_listedProject = projectId;
    try {
        // The file is opened (and given its tables) here first, so the worker's connection finds it ready.
        m_db.database();
        const QString path = m_db.databasePath();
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
        co_return SurveyRows {};
    }
}

QList<Survey> SurveyProvider::getSurveysByProject(const QString &projectId)
{
    try {
        m_surveys = m_db.getSurveysByProject(projectId);
        return m_surveys;
    } catch (const std::exception &) {
        return {};
    }
}

void SurveyProvider::addSurvey(const Survey &survey)
{
    try {
        m_db.insertSurvey(survey);
    } catch (const std::exception &error) {
        std::throw_with_nested(Failure(u"Error al guardar la encuesta: "_s + describeFailure(error)));
    }
    m_surveys.append(survey);
    notifyListeners();
}

void SurveyProvider::addSurvey(const Survey &survey, const GroupValues &groups)
{
    try {
        m_db.insertSurvey(survey, groups);
    } catch (const std::exception &error) {
        std::throw_with_nested(Failure(u"Error al guardar la encuesta: "_s + describeFailure(error)));
    }
    m_surveys.append(survey);
    notifyListeners();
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
    if (!m_listedProject.isEmpty() && survey.projectId == m_listedProject) {
        notifyListeners();
    }
}

void SurveyProvider::updateSurvey(const Survey &survey, const GroupValues &groups)
{
    try {
        m_db.updateSurvey(survey, groups);
    } catch (const std::exception &error) {
        std::throw_with_nested(Failure(u"Error actualizando encuesta: "_s + describeFailure(error)));
    }
    patchUpdated(survey);
}

void SurveyProvider::updateSurvey(const Survey &survey)
{
    try {
        m_db.updateSurvey(survey);
    } catch (const std::exception &error) {
        std::throw_with_nested(Failure(u"Error actualizando encuesta: "_s + describeFailure(error)));
    }
    patchUpdated(survey);
}

void SurveyProvider::deleteSurvey(const QString &surveyId)
{
    try {
        m_db.deleteSurvey(surveyId);
    } catch (const std::exception &error) {
        throw Failure(u"Error eliminando encuesta: "_s + describeFailure(error));
    }
    m_surveys.removeIf([&surveyId](const Survey &s) { return s.id == surveyId; });
    notifyListeners();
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
        return computeISG(getSurveysByProject(projectId));
    } catch (...) {
        return 0.0;
    }
}
