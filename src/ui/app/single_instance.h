#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per user. The first copy holds a lock file and listens on a local socket; a later copy finds
// the lock held, asks the first one through the socket to come to the front, and leaves. A lock left behind by
// a copy that crashed is recognised as stale by QLockFile and taken over.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // The lock file and socket name of the current user (needs the application's name to be set).
    static QString defaultLockPath();
    static QString defaultServerName();

    SingleInstance(QString lockPath, QString serverName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // False when another copy runs. True when the lock is ours (the socket then listens for later copies), and
    // also when the lock file cannot be made at all.
    bool claim();
    // The two halves of claim(). The lock alone, from any thread: taking it flushes the lock file to the disk,
    // a wait that start-up spends on other work meanwhile.
    bool takeLock();
    // Then, from the thread the object lives in, the socket (when the lock is ours).
    void listen();
    // For a later copy: asks the running one to come to the front; true when it answered.
    bool handOver(int timeoutMs = 3000) const;

Q_SIGNALS:
    // A later copy was started: bring the window to the front.
    void activationRequested();

private:
    void _readRequest();

    QLockFile m_lock;
    QString m_serverName;
    QLocalServer *m_server = nullptr;
};
