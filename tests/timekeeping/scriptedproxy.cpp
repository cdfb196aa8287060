// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptedproxy.h"

#include <memory>
#include <utility>

#include <QHostAddress>
#include <QTcpSocket>

namespace {

constexpr qsizetype maxRequestBytes = qsizetype{64} * 1024;
constexpr qint64 floodWindow = qint64{64} * 1024;  // what flood() keeps in flight

}  // namespace

ScriptedProxy::ScriptedProxy(Answer answer, QObject* parent)
    : QObject(parent), answer_(std::move(answer))
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = server_.nextPendingConnection()) {
            client->setParent(this);
            ++connections;
            auto buffer = std::make_shared<QByteArray>();
            auto answered = std::make_shared<bool>(false);
            connect(client, &QTcpSocket::readyRead, this, [this, client, buffer, answered] {
                if (*answered) return;  // the answer reads on its own from here
                buffer->append(client->read(maxRequestBytes));
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) {
                    if (buffer->size() >= maxRequestBytes) client->abort();
                    return;
                }
                const QByteArray request = buffer->left(end + 4);
                *answered = true;
                buffer->clear();
                requests.append(request);
                answer_(client, request);
            });
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
}

QString ScriptedProxy::url(const QString& credentials) const
{
    const QString user = credentials.isEmpty() ? QString() : credentials + QLatin1Char('@');
    return QStringLiteral("http://") + user + QStringLiteral("127.0.0.1:%1").arg(port());
}

// The name is a string literal at every call, which shows the order.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
QByteArray ScriptedProxy::header(const QByteArray& request, const QByteArray& name)
{
    const QByteArray wanted = name.toLower() + ':';
    for (const QByteArray& line : request.split('\n')) {
        if (line.toLower().startsWith(wanted)) return line.mid(wanted.size()).trimmed();
    }
    return {};
}

void ScriptedProxy::tunnel(QTcpSocket* client, const QByteArray& request)
{
    tunnelWith("HTTP/1.1 200 Connection established\r\n\r\n")(client, request);
}

ScriptedProxy::Answer ScriptedProxy::tunnelWith(const QByteArray& answer)
{
    return [answer](QTcpSocket* client, const QByteArray& request) {
        // "CONNECT host:port HTTP/1.1"
        const QByteArray target = request.split(' ').value(1);
        const qsizetype colon = target.lastIndexOf(':');
        auto* upstream = new QTcpSocket(client);
        connect(upstream, &QTcpSocket::connected, client, [client, upstream, answer] {
            client->write(answer);
            connect(client, &QTcpSocket::readyRead, upstream,
                    [client, upstream] { upstream->write(client->readAll()); });
            connect(upstream, &QTcpSocket::readyRead, client,
                    [client, upstream] { client->write(upstream->readAll()); });
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
        });
        connect(upstream, &QTcpSocket::errorOccurred, client,
                [client] { refuse(client, "HTTP/1.1 502 Bad Gateway\r\n"); });
        upstream->connectToHost(QString::fromLatin1(target.left(colon)),
                                target.mid(colon + 1).toUShort());
    };
}

void ScriptedProxy::refuse(QTcpSocket* client, const QByteArray& status)
{
    client->write(status +
                  "Proxy-Authenticate: Basic realm=\"Schule\"\r\nContent-Length: 0\r\n\r\n");
    client->disconnectFromHost();
}

void ScriptedProxy::flood(QTcpSocket* client, const QByteArray& head, const QByteArray& line,
                          qint64 maxBytes)
{
    client->write(head);
    flooded += head.size();
    auto more = [this, client, line, maxBytes] {
        // Bounded twice: by what the client takes, and by the total.
        while (client->state() == QAbstractSocket::ConnectedState &&
               client->bytesToWrite() < floodWindow && flooded < maxBytes) {
            client->write(line);
            flooded += line.size();
        }
    };
    connect(client, &QTcpSocket::bytesWritten, this, more);
    more();
}
