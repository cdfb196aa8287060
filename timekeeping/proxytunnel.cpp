// SPDX-License-Identifier: GPL-3.0-or-later
#include "proxytunnel.h"

#include <memory>
#include <utility>

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrl>

namespace {

// What each direction of the tunnel holds at most in a socket's buffers, so
// that a side that floods while the other reads slowly is simply held back.
constexpr qint64 spliceBytes = qint64{16} * 1024;

constexpr char tokenHeader[] = "proxy-authorization:";

// The value the local socket sends with its CONNECT.
QByteArray tokenValue(const QByteArray& token)
{
    return QByteArrayLiteral("Bearer ") + token;
}

}  // namespace

// Whether the local CONNECT request carries the token. Header names are
// compared without regard to case, as HTTP has them.
bool ProxyTunnel::presentsToken(const QByteArray& request) const
{
    const QList<QByteArray> lines = request.split('\n');
    if (lines.isEmpty() || !lines.first().startsWith("CONNECT ")) return false;
    const QByteArray wanted = tokenValue(token_);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (!line.toLower().startsWith(tokenHeader)) continue;
        if (line.mid(qsizetype(sizeof tokenHeader) - 1).trimmed() == wanted) return true;
    }
    return false;
}

ProxyTunnel::ProxyTunnel(const QNetworkProxy& proxy, QString host, quint16 port,
                         std::chrono::milliseconds answerTimeout, QObject* parent)
    : QObject(parent),
      proxy_(proxy),
      host_(std::move(host)),
      port_(port),
      answerTimeout_(answerTimeout)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    token_ = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    answerTimer_.setSingleShot(true);
    connect(&answerTimer_, &QTimer::timeout, this, &ProxyTunnel::fail);
    connect(&server_, &QTcpServer::newConnection, this, &ProxyTunnel::onClient);
}

ProxyTunnel::~ProxyTunnel() = default;

bool ProxyTunnel::listen()
{
    return server_.listen(QHostAddress::LocalHost, 0);
}

QNetworkProxy ProxyTunnel::localProxy() const
{
    QNetworkProxy local(QNetworkProxy::HttpProxy, QHostAddress(QHostAddress::LocalHost).toString(),
                        server_.serverPort());
    // Qt's socket engine sends the proxy's raw headers with its CONNECT.
    local.setRawHeader("Proxy-Authorization", tokenValue(token_));
    return local;
}

QByteArray ProxyTunnel::connectRequest(const QString& host, quint16 port, const QString& user,
                                       const QString& password)
{
    QByteArray authority;
    if (QHostAddress address; address.setAddress(host)) {
        authority = address.protocol() == QAbstractSocket::IPv6Protocol
                        ? '[' + address.toString().toLatin1() + ']'
                        : address.toString().toLatin1();
    } else {
        authority = QUrl::toAce(host);
    }
    authority += ':' + QByteArray::number(port);
    QByteArray request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    // Sent with the first request, as curl does: some proxies answer a
    // missing header with 407 and close, leaving nothing to answer.
    if (!user.isEmpty() || !password.isEmpty())
        request += "Proxy-Authorization: Basic " +
                   (user.toUtf8() + ':' + password.toUtf8()).toBase64() + "\r\n";
    request += "User-Agent: Klingelwerk\r\nProxy-Connection: Keep-Alive\r\n\r\n";
    return request;
}

qsizetype ProxyTunnel::headerEnd(const QByteArray& buffer)
{
    // Lines end with CRLF, or LF alone from sloppy proxies; an empty line ends the header.
    qsizetype start = 0;
    while (true) {
        const qsizetype newline = buffer.indexOf('\n', start);
        if (newline < 0) return -1;
        const qsizetype length = newline - start;
        if (length == 0 || (length == 1 && buffer[start] == '\r')) return newline + 1;
        start = newline + 1;
    }
}

bool ProxyTunnel::grantsTunnel(const QByteArray& header)
{
    // "HTTP/1.x NNN reason"; any 2xx to a CONNECT opens the tunnel.
    const QByteArray line = header.left(header.indexOf('\n')).trimmed();
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !digit(line[7]) || line[8] != ' ')
        return false;
    if (!digit(line[9]) || !digit(line[10]) || !digit(line[11])) return false;
    if (line.size() > 12 && line[12] != ' ') return false;
    return line[9] == '2';
}

void ProxyTunnel::onClient()
{
    while (QTcpSocket* candidate = server_.nextPendingConnection()) {
        candidate->setParent(this);
        if (client_ || done_) {
            candidate->abort();
            candidate->deleteLater();
            continue;
        }
        candidate->setReadBufferSize(maxAnswerBytes);
        auto request = std::make_shared<QByteArray>();
        connect(candidate, &QTcpSocket::readyRead, this, [this, candidate, request] {
            if (client_ == candidate) return;  // taken; the splice reads from here on
            request->append(candidate->read(maxAnswerBytes + 1 - request->size()));
            const qsizetype end = headerEnd(*request);
            if (end < 0 && request->size() <= maxAnswerBytes) return;
            if (end < 0 || client_ || done_ || !presentsToken(request->left(end))) {
                // Not our socket (or too late): it gets nothing, the tunnel waits on.
                candidate->abort();
                candidate->deleteLater();
                return;
            }
            client_ = candidate;
            server_.close();
            readClientRequest();
        });
        connect(candidate, &QTcpSocket::disconnected, candidate, &QObject::deleteLater);
    }
}

void ProxyTunnel::readClientRequest()
{
    // Our socket asked; now the real proxy, with the answer timed from here.
    connect(client_, &QTcpSocket::disconnected, this, [this] {
        // The socket gave up (the run ended): nothing more to tunnel.
        if (done_) return;
        done_ = true;
        answerTimer_.stop();
        if (upstream_) upstream_->abort();
    });
    auto* upstream = new QTcpSocket(this);
    upstream_ = upstream;
    upstream->setProxy(QNetworkProxy::NoProxy);
    upstream->setReadBufferSize(maxAnswerBytes);
    connect(upstream, &QTcpSocket::connected, this, [this] {
        upstream_->write(connectRequest(host_, port_, proxy_.user(), proxy_.password()));
    });
    connect(upstream, &QTcpSocket::readyRead, this, &ProxyTunnel::readProxyAnswer);
    connect(upstream, &QTcpSocket::errorOccurred, this, &ProxyTunnel::fail);
    connect(upstream, &QTcpSocket::disconnected, this, &ProxyTunnel::fail);
    answerTimer_.start(answerTimeout_);
    upstream->connectToHost(proxy_.hostName(), proxy_.port());
}

void ProxyTunnel::readProxyAnswer()
{
    if (done_ || !upstream_ || !client_) return;
    answer_.append(upstream_->read(maxAnswerBytes + 1 - answer_.size()));
    const qsizetype end = headerEnd(answer_);
    if (end < 0) {
        if (answer_.size() > maxAnswerBytes) fail();
        return;
    }
    if (end > maxAnswerBytes || !grantsTunnel(answer_.left(end))) {
        fail();
        return;
    }
    done_ = true;
    answerTimer_.stop();
    QObject::disconnect(upstream_, nullptr, this, nullptr);
    QObject::disconnect(client_, nullptr, this, nullptr);
    client_->write("HTTP/1.1 200 Connection established\r\n\r\n");
    client_->write(answer_.mid(end));  // what the service sent early belongs to the tunnel
    answer_.clear();
    answer_.squeeze();
    splice();
}

void ProxyTunnel::fail()
{
    if (done_) return;
    done_ = true;
    answerTimer_.stop();
    answer_.clear();
    const QPointer<ProxyTunnel> self(this);
    Q_EMIT failed();
    if (!self) return;
    if (upstream_) {
        QObject::disconnect(upstream_, nullptr, this, nullptr);
        upstream_->abort();
    }
    if (client_) client_->abort();
}

void ProxyTunnel::splice()
{
    QTcpSocket* client = client_;
    QTcpSocket* upstream = upstream_;
    client->setReadBufferSize(spliceBytes);
    upstream->setReadBufferSize(spliceBytes);
    const auto oneWay = [](QTcpSocket* from, QTcpSocket* to) {
        connect(from, &QTcpSocket::readyRead, to, [from, to] { pump(from, to); });
        connect(to, &QTcpSocket::bytesWritten, from, [from, to] { pump(from, to); });
        // A side that ends passes on what it still holds, then ends the other.
        connect(from, &QTcpSocket::disconnected, to, [from, to] {
            if (to->state() == QAbstractSocket::ConnectedState) {
                to->write(from->readAll());
                to->disconnectFromHost();
            }
        });
        pump(from, to);
    };
    oneWay(client, upstream);
    oneWay(upstream, client);
}

void ProxyTunnel::pump(QTcpSocket* from, QTcpSocket* to)
{
    if (to->state() != QAbstractSocket::ConnectedState) return;
    while (from->bytesAvailable() > 0 && to->bytesToWrite() < spliceBytes)
        to->write(from->read(spliceBytes - to->bytesToWrite()));
}
