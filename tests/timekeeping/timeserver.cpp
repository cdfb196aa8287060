// SPDX-License-Identifier: GPL-3.0-or-later
#include "timeserver.h"

#include <chrono>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>

// Plays a time service for tests as a TLS WebSocket server on the loopback interface. Each
// accepted connection gets an entry in `seen`, where its signal handlers note the subprotocol
// header, the requests, the close code and the disconnect. The hooks `onUpgrade`, `refuseUpgrade`,
// `dropAfterRequest`, `onRequest` and `reply` are read when an event arrives, so a test may change
// them between requests. Everything runs from the event loop, which the test must keep turning.
TimeServer::TimeServer(const QString& certName, QObject* parent)
    : QObject(parent), server_(QStringLiteral("test time service"), QWebSocketServer::SecureMode)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(QSslCertificate::fromPath(certDir() + certName + ".pem"));
    QFile keyFile(certDir() + certName + ".key");
    if (keyFile.open(QIODevice::ReadOnly)) tls.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // the client shows no certificate
    server_.setSslConfiguration(tls);
    server_.setSupportedSubprotocols({QStringLiteral("time")});

    reply = [](const QString&) {
        using namespace std::chrono;
        return goodReply(
            double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()));
    };

    connect(&server_, &QWebSocketServer::originAuthenticationRequired, this,
            [this](QWebSocketCorsAuthenticator* auth) {
                if (onUpgrade) onUpgrade();
                auth->setAllowed(!refuseUpgrade);
            });
    connect(&server_, &QWebSocketServer::newConnection, this, &TimeServer::onNewConnection);
    // Port 0 lets the system pick a free port, so `port()` and `url()` are useful only after this
    // call. A failure shows only through `listening()`.
    server_.listen(QHostAddress::LocalHost, 0);
}

bool TimeServer::listening() const
{
    return server_.isListening();
}
quint16 TimeServer::port() const
{
    return server_.serverPort();
}

QUrl TimeServer::url() const
{
    return QUrl(QStringLiteral("wss://127.0.0.1:%1/time").arg(port()));
}

QString TimeServer::certDir()
{
    return QStringLiteral(TEST_CERT_DIR "/");
}

QList<QSslCertificate> TimeServer::testCa()
{
    return QSslCertificate::fromPath(certDir() + "ca.pem");
}

std::optional<TimeServer::Message> TimeServer::goodReply(double sMs)
{
    // Format 'f' with no decimals keeps large values out of exponent notation: 1500.0 gives
    // {"s":1500,"c":1}.
    return Message{true, "{\"s\":" + QByteArray::number(sMs, 'f', 0) + ",\"c\":1}"};
}

void TimeServer::onNewConnection()
{
    while (QWebSocket* socket = server_.nextPendingConnection()) {
        // The handlers keep this index, not a reference, because a later append can move the
        // entries. Entries must therefore stay in place while their socket lives.
        const int index = int(seen.size());
        seen.append(Seen{});
        seen[index].protocolHeader =
            QString::fromLatin1(socket->request().rawHeader("Sec-WebSocket-Protocol"));
        socket->setParent(this);
        // The server never closes first, so a close frame it answers came from the client.
        connect(socket, &QWebSocket::aboutToClose, this, [this, index, socket] {
            if (!seen[index].closeCode && !seen[index].disconnected)
                seen[index].closeCode = socket->closeCode();
        });
        connect(socket, &QWebSocket::disconnected, this, [this, index, socket] {
            seen[index].disconnected = true;
            // Deletion waits for the event loop, since the socket is still emitting this signal.
            socket->deleteLater();
        });
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, index, socket](const QString& text) {
                    seen[index].requests.append(text);
                    // The request is already recorded here, so a dropped one still counts.
                    // `abort()` skips the closing handshake.
                    if (dropAfterRequest) {
                        socket->abort();
                        return;
                    }
                    if (onRequest) {
                        onRequest(socket);
                        return;
                    }
                    const std::optional<Message> answer = reply(text);
                    // No answer leaves the connection open and the client waiting, which lets a
                    // test reach its timeout.
                    if (!answer) return;
                    if (answer->text)
                        socket->sendTextMessage(QString::fromUtf8(answer->payload));
                    else
                        socket->sendBinaryMessage(answer->payload);
                });
    }
}

bool TimeServer::waitAllDisconnected(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // With no connections yet this is true at once.
    auto allGone = [this] {
        for (const Seen& s : seen)
            if (!s.disconnected) return false;
        return true;
    };
    while (!allGone() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // Checked afresh, as the last disconnect may arrive just as the deadline expires.
    return allGone();
}
