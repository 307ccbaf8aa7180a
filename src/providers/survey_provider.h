#pragma once

#include "core/group_values.h"
#include "core/survey.h"
#include "core/survey_rows.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class DatabaseHelper;

// Holds the surveys read last as records; every read goes to the database again.
class SurveyProvider final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SurveyProvider)

public:
    // What became of a user's change: stored, or kept to be stored as soon as the program's own import ends (the
    // import holds the file while it stores its rows, and the window does not wait for it).
    enum class Outcome { Stored, Queued };

    explicit SurveyProvider(QObject *parent = nullptr);

    const QList<Survey> &surveys() const { return m_surveys; }

    // A project's surveys as its list shows them, with their statistics, read on a worker thread with its own
    // connection: the window never waits for it. Nothing once the read became stale (stale() answers true,
    // asked from the worker now and then), and nothing kept here. Never fails: a failed read gives no rows.
    QCoro::Task<std::optional<SurveyRows>> readSurveyRows(QString projectId, std::function<bool()> stale);
    // Never fails: a failed read gives an empty list and leaves the held list as it was.
    QList<Survey> getSurveysByProject(const QString &projectId);
    // A user's changes. Each either is stored, or is queued while our own import holds the file, or fails with
    // the database's message (nothing stored, nothing queued).
    Outcome addSurvey(const Survey &survey);
    // The survey with its group values, stored together.
    Outcome addSurvey(const Survey &survey, const GroupValues &groups);
    // Typed from the numbered paper form formNumber.
    Outcome addSurvey(const Survey &survey, const GroupValues &groups, std::optional<int> formNumber);
    Outcome updateSurvey(const Survey &survey);
    Outcome updateSurvey(const Survey &survey, const GroupValues &groups);
    // The project's group fields in their order; none on any failure.
    QStringList getGroupFields(const QString &projectId);
    // A survey's group values; fails with the database's message.
    GroupValues getSurveyGroups(const QString &surveyId, const QString &projectId);
    Outcome deleteSurvey(const QString &surveyId);
    // Changes queued behind an import, not yet stored.
    qsizetype pendingChanges() const { return static_cast<qsizetype>(m_pending.size()); }
    // Stores the queued changes in their order, unless an import still runs. Called by itself every
    // kPendingRetryMs while some wait; at the program's end, once every import is over.
    void storePending();
    Survey getSurveyById(const QString &surveyId);
    // The project's group satisfaction index; 0.0 for no surveys or on any failure.
    double getISG(const QString &projectId);

    void notifyListeners() { Q_EMIT changed(); }

    static constexpr int kPendingRetryMs = 250;

Q_SIGNALS:
    void changed();
    // What became of queued changes, in words for the user.
    void pendingReport(const QString &text);

private:
    enum class Kind { Add, Update, Delete };
    struct Pending
    {
        Kind kind;
        std::function<void()> store;
        // What follows a stored change: the held records and the listeners.
        std::function<void()> after;
        // Said once when the change cannot be stored for another reason than the import (a full disk...).
        bool failureSaid = false;
    };
    // Runs a user's change; queues it when our own import holds the file.
    Outcome storeOrQueue(Kind kind, std::function<void()> store, std::function<void()> after,
                         const QString &failurePrefix);

    // After an update is stored: the held record replaced, and the listeners told.
    void patchUpdated(const Survey &survey);

    DatabaseHelper &m_db;
    QList<Survey> m_surveys;
    // The project whose rows were read last: its list holds no records, yet an edit of one of its surveys must
    // reach it as an edit of a held survey would.
    QString m_listedProject;
    std::vector<Pending> m_pending;
    QTimer m_pendingRetry;
};
