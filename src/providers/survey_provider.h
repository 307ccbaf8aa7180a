#pragma once

#include "core/group_values.h"
#include "core/survey.h"
#include "core/survey_rows.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class DatabaseHelper;

// Holds the surveys read last as records; every read goes to the database again.
class SurveyProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyProvider)

public:
    explicit SurveyProvider(QObject *parent = nullptr);

    const QList<Survey> &surveys() const { return m_surveys; }

    // A project's surveys as its list shows them, with their statistics, read on a worker thread with its own
    // connection: the window never waits for it. Nothing once the read became stale (stale() answers true,
    // asked from the worker now and then), and nothing kept here. Never fails: a failed read gives no rows.
    QCoro::Task<std::optional<SurveyRows>> readSurveyRows(QString projectId, std::function<bool()> stale);
    // Never fails: a failed read gives an empty list and leaves the held list as it was.
    QList<Survey> getSurveysByProject(const QString &projectId);
    void addSurvey(const Survey &survey);
    // The survey with its group values, stored together.
    void addSurvey(const Survey &survey, const GroupValues &groups);
    void updateSurvey(const Survey &survey);
    void updateSurvey(const Survey &survey, const GroupValues &groups);
    // The project's group fields in their order; none on any failure.
    QStringList getGroupFields(const QString &projectId);
    // A survey's group values; fails with the database's message.
    GroupValues getSurveyGroups(const QString &surveyId, const QString &projectId);
    void deleteSurvey(const QString &surveyId);
    Survey getSurveyById(const QString &surveyId);
    // The project's group satisfaction index; 0.0 for no surveys or on any failure.
    double getISG(const QString &projectId);

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    // After an update is stored: the held record replaced, and the listeners told.
    void patchUpdated(const Survey &survey);

    DatabaseHelper &m_db;
    QList<Survey> m_surveys;
    // The project whose rows were read last: its list holds no records, yet an edit of one of its surveys must
    // reach it as an edit of a held survey would.
    QString m_listedProject;
};
