#include "ui/app/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// The test program doubles as the other copy: with TAMSEL_TEST_ROLE set it holds the lock ("hold") or asks the
// running copy to come forward ("ask"), so every hand-over crosses a real process boundary. What the copy has
// done goes to a file, not to its output: under Wine a console child started without a window writes to a
// console of its own, and the pipe the test reads stays empty.
void report(const QString &path, const QByteArray &line)
{
    QFile file(path);
    if (file.open(QIODevice::Append)) {
        file.write(line);
    }
}

int runRole(const QString &role, int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList names = qEnvironmentVariable("TAMSEL_TEST_NAMES").split(u'|');
    const QString reportPath = names.value(2);
    SingleInstance instance(names.value(0), names.value(1));
    if (role == u"ask"_s) {
        if (instance.claim()) {
            return 2; // took the lock the other copy holds
        }
        return instance.handOver() ? 0 : 1; // 1: no answer
    }
    if (!instance.claim()) {
        return 3;
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                     [reportPath] { report(reportPath, "activada\n"); });
    report(reportPath, "lista\n");
    return QCoreApplication::exec();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_lockPath = m_dir.filePath(u"datos/tamsel.lock"_s);
        m_serverName = u"tamsel-prueba-"_s + QUuid::createUuid().toString(QUuid::Id128);
    }

    // A copy killed by a test leaves its socket file behind on Unix.
    void cleanup() { QLocalServer::removeServer(m_serverName); }

    void onlyOneClaims()
    {
        auto first = std::make_unique<SingleInstance>(m_lockPath, m_serverName);
        QVERIFY(first->claim());
        SingleInstance second(m_lockPath, m_serverName);
        QVERIFY(!second.claim());
        first.reset(); // the first copy quits normally
        SingleInstance third(m_lockPath, m_serverName);
        QVERIFY(third.claim());
    }

    void secondCopyBringsTheFirstForward()
    {
        QProcess first;
        startRole(first, u"hold"_s);
        QVERIFY(waitForLine(first, "lista\n"));

        QProcess second;
        startRole(second, u"ask"_s);
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(waitForLine(first, "activada\n"));
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }

    // A copy that crashed leaves its lock file (and on Unix its socket file) behind; the next start takes over
    // both, and a later copy reaches it.
    void staleLockAfterCrash()
    {
        QProcess crashed;
        startRole(crashed, u"hold"_s);
        QVERIFY(waitForLine(crashed, "lista\n"));
        crashed.kill();
        QVERIFY(crashed.waitForFinished(10000));
        QVERIFY(QFile::exists(m_lockPath));

        SingleInstance next(m_lockPath, m_serverName);
        QVERIFY(next.claim());
        QSignalSpy activations(&next, &SingleInstance::activationRequested);

        // Something else of the same user connecting with another request is ignored.
        QLocalSocket stranger;
        stranger.connectToServer(m_serverName);
        QVERIFY(stranger.waitForConnected(5000));
        // Written as the event loop runs, not waited for: the listening copy is this very thread, and Windows
        // pipes may hold a write until it is read.
        stranger.write("borrar todo\n");
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(activations.size(), 0);
        // ...and so is a request without end.
        QLocalSocket flood;
        flood.connectToServer(m_serverName);
        QVERIFY(flood.waitForConnected(5000));
        flood.write(QByteArray(4096, 'x'));
        QTRY_COMPARE(flood.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(activations.size(), 0);

        QProcess later;
        QSignalSpy finished(&later, &QProcess::finished);
        startRole(later, u"ask"_s);
        QVERIFY(finished.wait(10000));
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(activations.size(), 1);
    }

    // The number of a copy that died can come round to the next start itself (Wine gives the first program after
    // a restart the same number each time): that lock is stale too.
    void staleLockUnderThisProcessNumber()
    {
        QByteArray leftBehind;
        {
            QLockFile lock(m_lockPath);
            QDir().mkpath(QFileInfo(m_lockPath).absolutePath());
            QVERIFY(lock.tryLock(0));
            QFile file(m_lockPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            leftBehind = file.readAll();
        }
        QFile file(m_lockPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(leftBehind);
        file.close();

        SingleInstance next(m_lockPath, m_serverName);
        QVERIFY(next.claim());
    }

    void noAnswerWithoutARunningCopy()
    {
        SingleInstance alone(m_lockPath, m_serverName);
        QVERIFY(!alone.handOver(300));
    }

private:
    void startRole(QProcess &process, const QString &role) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TAMSEL_TEST_ROLE"_s, role);
        environment.insert(u"TAMSEL_TEST_NAMES"_s, m_lockPath + u'|' + m_serverName + u'|' + reportPath(process));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(process.waitForStarted(10000));
    }

    // Each started copy reports to its own file, named after the QProcess that runs it.
    QString reportPath(const QProcess &process) const
    {
        return m_dir.filePath(u"copia-%1.txt"_s.arg(quintptr(&process)));
    }

    bool waitForLine(const QProcess &process, const QByteArray &line) const
    {
        QFile file(reportPath(process));
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            if (file.open(QIODevice::ReadOnly)) {
                const bool seen = file.readAll().contains(line);
                file.close();
                if (seen) {
                    return true;
                }
            }
            QTest::qWait(20);
        }
        return false;
    }

    QTemporaryDir m_dir;
    QString m_lockPath;
    QString m_serverName;
};

int main(int argc, char *argv[])
{
    const QString role = qEnvironmentVariable("TAMSEL_TEST_ROLE");
    if (!role.isEmpty()) {
        return runRole(role, argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
