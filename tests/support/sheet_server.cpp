/*
 * Answers HTTP requests on the loopback interface from a table of prepared answers. Each new
 * socket is hooked to handle(), which gathers the header block, looks up the path and passes the
 * answer to reply(), at once or after a delay. All of it runs on the event loop of the server's
 * thread, so a test in that thread must keep the loop turning while it waits.
 */
#include "sheet_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

SheetServer::SheetServer(QObject *parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handle(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QUrl SheetServer::url(const QString &path) const
{
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path));
}

void SheetServer::serveRedirectChain(const QString &path, int hops, const QByteArray &body)
{
    QString current = path;
    // With hops = 2, path leads to path/1 and that to path/2, which holds the body. With 0 the
    // path itself answers with it.
    for (int i = 1; i <= hops; ++i) {
        const QString next = path + u"/"_s + QString::number(i);
        Answer redirect;
        redirect.status = 307;
        redirect.location = next.toUtf8();
        serve(current, redirect);
        current = next;
    }
    serveCsv(current, body);
}

void SheetServer::handle(QTcpSocket *socket)
{
    // A request may arrive in pieces, so the part read so far is kept on its socket until the
    // blank line comes.
    const QByteArray request = socket->property("pending").toByteArray() + socket->readAll();
    if (!request.contains("\r\n\r\n")) {
        socket->setProperty("pending", request);
        return;
    }
    socket->setProperty("pending", QByteArray());
    const QList<QByteArray> firstLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = firstLine.size() > 1 ? QString::fromUtf8(firstLine[1]) : u"/"_s;
    // Counted before the lookup, so unknown paths and answers still delayed count too.
    m_requests[path] += 1;

    Answer answer;
    if (auto it = m_answers.constFind(path); it != m_answers.cend()) {
        answer = *it;
    } else {
        answer.status = 404;
        answer.body = "not found";
        answer.contentType = "text/plain";
    }
    if (answer.delayMs > 0) {
        // The client may hang up during the delay and the socket then deletes itself; the QPointer
        // turns null and nothing is sent.
        QTimer::singleShot(answer.delayMs, this, [this, socket = QPointer<QTcpSocket>(socket), answer] {
            if (socket) {
                reply(socket, answer);
            }
        });
        return;
    }
    reply(socket, answer);
}

void SheetServer::reply(QTcpSocket *socket, const Answer &answer)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (!answer.location.isEmpty()) {
        head += "Location: " + answer.location + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (answer.trickleMs > 0) {
        auto *timer = new QTimer(socket);
        // Shared so that the count lasts from one timeout to the next. A two-byte body at 10 ms
        // goes out at about 10 and 20 ms, and the connection closes at 30.
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = answer.body] {
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(answer.trickleMs);
        return;
    }
    if (answer.stall) {
        // Content-Length announced the whole body, so the client goes on waiting: of 5 bytes it
        // gets 2.
        socket->write(answer.body.left(answer.body.size() / 2));
        return; // keep the connection open and silent
    }
    socket->write(answer.body);
    socket->disconnectFromHost();
}
