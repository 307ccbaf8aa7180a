#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

// A tiny HTTP/1.1 server on 127.0.0.1 that serves prepared answers by path: bodies, statuses, redirect
// chains, a body that stalls half-way, a late answer, and a body that trickles in byte by byte.
class SheetServer final : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/csv; charset=utf-8";
        QByteArray location;  // for redirects
        bool stall = false;   // send the headers and half the body, then nothing more
        int delayMs = 0;      // answer only after this long
        int trickleMs = 0;    // send the body one byte at a time, one every this long
    };

    explicit SheetServer(QObject *parent = nullptr);

    void serve(const QString &path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    void serveCsv(const QString &path, const QByteArray &body)
    {
        Answer answer;
        answer.body = body;
        serve(path, answer);
    }
    // path -> path/1 -> ... -> path/hops, which answers with the body.
    void serveRedirectChain(const QString &path, int hops, const QByteArray &body);
    QUrl url(const QString &path) const;
    int requestCount(const QString &path) const { return m_requests.value(path); }

private:
    void handle(QTcpSocket *socket);
    void reply(QTcpSocket *socket, const Answer &answer);

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QString, int> m_requests;
};
