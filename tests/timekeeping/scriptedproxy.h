// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// An HTTP proxy on 127.0.0.1 whose answer to each CONNECT the test writes.
// It reads a request's header (at most 64 KiB), notes it, and hands the
// connection to `answer`; the helpers below are the usual answers.
class ScriptedProxy : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(QTcpSocket* client, const QByteArray& request)>;

    explicit ScriptedProxy(Answer answer, QObject* parent = nullptr);

    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& credentials = {}) const;

    QList<QByteArray> requests;  // each connection's request header, in order
    int connections = 0;         // accepted, whether a request came or not
    qint64 flooded = 0;          // bytes written by flood(), all connections

    // The value of `name` in a request header, empty when it has none.
    static QByteArray header(const QByteArray& request, const QByteArray& name);

    // Grants the tunnel to the target named in the request with "200
    // Connection established" and relays both ways.
    static void tunnel(QTcpSocket* client, const QByteArray& request);
    // The answer that grants each tunnel as tunnel() does, but with `answer`
    // (status line and headers).
    static Answer tunnelWith(const QByteArray& answer);
    // Answers with `status` (a full status line with its CRLF) and closes,
    // without a "Connection: close": a proxy that just hangs up.
    static void refuse(QTcpSocket* client, const QByteArray& status);
    // Writes `head`, then `line` again and again while the client reads,
    // until `maxBytes` in all or the client is gone.
    void flood(QTcpSocket* client, const QByteArray& head, const QByteArray& line, qint64 maxBytes);

private:
    Answer answer_;
    QTcpServer server_;
};
