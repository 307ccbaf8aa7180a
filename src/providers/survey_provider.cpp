#include "survey_provider.h"

#include "core/failure.h"
#include "core/isg.h"
#include "storage/database_helper.h"

#include <SQLiteCpp/Statement.h>

#include <QCoroFuture>
#include <QMutexLocker>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

using namespace Qt::StringLiterals;

SurveyProvider::SurveyProvider(QObject *parent)
    : QObject(parent)
    , m_db(DatabaseHelper::instance())
{
}

void SurveyProvider::loadSurveys()
{
    m_surveys = DatabaseHelper::readSurveys(m_db.database(), "SELECT * FROM surveys");
    notifyListeners();
}

QCoro::Task<> SurveyProvider::loadSurveysInBackground()
{
    m_db.database();
    const QString path = m_db.databasePath();
    QPointer<SurveyProvider> self(this);
    using Read = std::pair<QList<Survey>, std::exception_ptr>;
    QFuture<Read> reading = QtConcurrent::run([path]() -> Read {
        try {
            const QMutexLocker bulk(&DatabaseHelper::bulkJobs());
            const std::unique_ptr<SQLite::Database> connection = DatabaseHelper::openWorkerConnection(path);
            return {DatabaseHelper::readSurveys(*connection, "SELECT * FROM surveys"), nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    });
    Read read = co_await reading;
    if (read.second) {
        std::rethrow_exception(read.second);
    }
    if (self) {
        m_surveys = std::move(read.first);
        notifyListeners();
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

void SurveyProvider::updateSurvey(const Survey &survey)
{
    try {
        m_db.updateSurvey(survey);
    } catch (const std::exception &error) {
        std::throw_with_nested(Failure(u"Error actualizando encuesta: "_s + describeFailure(error)));
    }
    for (Survey &entry : m_surveys) {
        if (entry.id == survey.id) {
            entry = survey;
            notifyListeners();
            return;
        }
    }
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
