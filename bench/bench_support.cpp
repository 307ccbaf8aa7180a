/*
 * Gives the benchmarks a database to open, rows to fill it with, and readings of stalls and
 * memory. useDatabase passes the host to the DatabaseHelper singleton by address, so keep the host
 * alive while the database is in use. StallProbe times the gaps between ticks on its thread's
 * event loop, which settle can keep turning where no exec runs.
 */
#include "bench_support.h"

#include "storage/database_helper.h"
#include "support/samples.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

using namespace Qt::StringLiterals;

FolderHost::FolderHost(const QString &folder)
    : m_folder(folder)
    , m_preferences(QDir(folder).filePath(u"preferences.ini"_s))
{
}

QString FolderHost::dataFolder()
{
    return QDir(m_folder).filePath(u"datos"_s);
}

void useDatabase(FolderHost &host, const QString &path)
{
    DatabaseHelper &db = DatabaseHelper::instance();
    db.setHost(&host);
    db.adoptName(QFileInfo(path).fileName());
}

StallProbe::StallProbe()
{
    m_clock.start();
    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(1);
    QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    });
    m_tick.start();
}

double StallProbe::longestMs() const
{
    // The gap still open counts too, so a loop that has not ticked yet shows its whole wait.
    return double(std::max(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6;
}

int intArgument(int argc, char *argv[], int index, int fallback)
{
    // Text that is no number gives 0, not the fallback.
    return index < argc ? std::atoi(argv[index]) : fallback;
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

QList<Survey> spreadSurveys(const QString &projectId, int count, int shift, bool someLocal)
{
    QList<Survey> surveys;
    surveys.reserve(count);
    const QDate first(2021, 1, 1);
    for (int i = 0; i < count; ++i) {
        const int j = i + shift;
        // The answers repeat after 3 * 3 * 6 = 54 surveys; j = 14 gives 3, 2 and 2.
        Survey s = sampleSurvey(projectId, 1 + j % 3, 1 + j / 3 % 3, 1 + j / 9 % 6);
        // Days wrap after 1460; qint64 keeps the product, up to 86399 * 1000000, from overflowing
        // int.
        s.createdAt = DateTime(first.addDays(i % 1460), qint64(i % 86400) * 1000000 + i % 1000);
        s.origin = someLocal && i % 4 == 0 ? u"local"_s : u"csv"_s;
        s.openAnswer2 = u"Sugerencia número "_s + QString::number(i);
        surveys.append(s);
    }
    return surveys;
}

double peakMemoryMiB()
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                // The kernel reports kB: "VmHWM: 20480 kB" gives 20.
                return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
            }
        }
    }
#endif
    return -1;
}
