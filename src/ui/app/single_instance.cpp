#include "ui/app/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const QByteArray kActivate = "activar\n";
// How long a copy that asked to come forward may keep the connection open after the answer.
constexpr int kAnswerHoldMs = 5000;

} // namespace

QString SingleInstance::defaultLockPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/tamsel.lock"_s;
}

QString SingleInstance::defaultServerName()
{
    // Socket names are shared by all users of the machine (a pipe name on Windows, a file in the temporary
    // folder elsewhere): the user's own data folder, hashed, keeps each user's copies apart.
    const QByteArray folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toUtf8();
    return u"tamsel-"_s
           + QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
}

SingleInstance::SingleInstance(QString lockPath, QString serverName, QObject *parent)
    : QObject(parent), m_lock(lockPath), m_serverName(std::move(serverName))
{
    // A running copy holds the lock for as long as it lives, so age alone never makes a lock stale; only a
    // lock whose process is gone is.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (!takeLock()) {
        return false;
    }
    listen();
    return true;
}

bool SingleInstance::takeLock()
{
    QDir().mkpath(QFileInfo(m_lock.fileName()).absolutePath());
    // A lock that names this very process on this machine was left by a copy that died: no two live processes
    // share a number. The lock's own check takes it for a live copy, the same program under the same number,
    // and every start would then be refused. Process numbers come round again (Wine gives the first program
    // after a restart the same one each time).
    qint64 pid = 0;
    QString host;
    QString program;
#ifdef Q_OS_WIN
    const QString thisHost = qEnvironmentVariable("COMPUTERNAME"); // the name the lock records there
#else
    const QString thisHost = QSysInfo::machineHostName();
#endif
    if (m_lock.getLockInfo(&pid, &host, &program) && pid == QCoreApplication::applicationPid() && host == thisHost) {
        m_lock.removeStaleLockFile();
    }
    if (!m_lock.tryLock(0)) {
        // Only a lock held by a live copy stops this one; a folder that cannot take the lock must not keep the
        // user from the program.
        return m_lock.error() != QLockFile::LockFailedError;
    }
    return true;
}

void SingleInstance::listen()
{
    if (!m_lock.isLocked() || m_server != nullptr) {
        return;
    }
    // The lock is ours, so a socket file still there was left by a copy that crashed.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::_readRequest);
    // Without the socket this copy still works; later copies then only fail to bring it forward.
    m_server->listen(m_serverName);
}

bool SingleInstance::handOver(int timeoutMs) const
{
#ifdef Q_OS_WIN
    // Windows lets a program take the foreground only when the foreground one allows it; this copy, just
    // started by the user, is in front, so it lets the running copy come forward.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    // The running copy may be between taking the lock and listening: try again for a moment.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(timeoutMs)) {
            socket.write(kActivate);
            return socket.waitForBytesWritten(timeoutMs) && socket.waitForReadyRead(timeoutMs)
                   && socket.readAll().startsWith("ok");
        }
        QThread::msleep(100);
    }
    return false;
}

void SingleInstance::_readRequest()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kActivate.size()) {
                    socket->disconnectFromServer(); // no request is that long
                }
                return;
            }
            // Any other copy of the same user may only ask for this one thing.
            if (socket->readLine() != kActivate) {
                socket->disconnectFromServer();
                return;
            }
            socket->write("ok\n");
            socket->flush();
            Q_EMIT activationRequested();
            // The asking copy closes once it has read the answer. Closing from this end could throw the answer
            // away unread (a Windows pipe drops what its server end leaves behind), and that copy would then
            // report this one as not answering. One that never closes is let go after a while.
            QTimer::singleShot(kAnswerHoldMs, socket, &QLocalSocket::disconnectFromServer);
        });
    }
}
