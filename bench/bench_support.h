#pragma once

#include "core/survey.h"
#include "storage/preferences.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <vector>

// What the benchmarks share: timing, a storage host over one folder, the probe of the window's stalls and large
// sample data.

// Wall time of one call, in milliseconds.
template <typename F>
double timeMs(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The middle value (the upper one of the two middles for an even count).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Documents, data ("datos") and preferences ("preferences.ini") all in one folder.
class FolderHost final : public StorageHost
{
public:
    explicit FolderHost(const QString &folder);

    QString documentsFolder() override { return m_folder; }
    QString dataFolder() override;
    Preferences &preferences() override { return m_preferences; }

private:
    QString m_folder;
    Preferences m_preferences;
};

// Points the database singleton at the given file, its documents and preferences in the host's folder.
void useDatabase(FolderHost &host, const QString &path);

// The longest time the event loop of this thread went without turning, from the probe's making: a timer due
// every millisecond, so the loop turns at least that often unless something holds it. The loop must run meanwhile.
class StallProbe final
{
public:
    StallProbe();

    // So far, counting the time since the last turn.
    double longestMs() const;

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    QTimer m_tick;
};

// The whole number given as argument `index` of the command line, or the fallback when there is none.
int intArgument(int argc, char *argv[], int index, int fallback);

// The process's peak memory so far in MiB (Linux only; -1 elsewhere).
double peakMemoryMiB();

// Lets the event loop run for the given time.
void settle(int ms);

// Surveys of one project spread over four years from 2021, every answer combination, each with an open answer;
// `shift` moves the answers along, so that projects differ; with `someLocal`, one in four is typed in, the rest
// come from a sheet.
QList<Survey> spreadSurveys(const QString &projectId, int count, int shift = 0, bool someLocal = false);
