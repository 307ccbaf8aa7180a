#pragma once

#include "core/survey.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

class DatabaseHelper;

// Holds the surveys read last; every read goes to the database again.
class SurveyProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyProvider)

public:
    explicit SurveyProvider(QObject *parent = nullptr);

    const QList<Survey> &surveys() const { return m_surveys; }

    void loadSurveys();
    // The same read on a worker thread with its own connection, for after a large import: the held list is
    // replaced and listeners told here, so the window never waits for the read.
    QCoro::Task<> loadSurveysInBackground();
    // Never fails: a failed read gives an empty list and leaves the held list as it was.
    QList<Survey> getSurveysByProject(const QString &projectId);
    void addSurvey(const Survey &survey);
    void updateSurvey(const Survey &survey);
    void deleteSurvey(const QString &surveyId);
    Survey getSurveyById(const QString &surveyId);
    // The project's group satisfaction index; 0.0 for no surveys or on any failure.
    double getISG(const QString &projectId);

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    DatabaseHelper &m_db;
    QList<Survey> m_surveys;
};
