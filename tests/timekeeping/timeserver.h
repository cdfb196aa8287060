// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocketServer>

class QWebSocket;

// A time service on 127.0.0.1 for the tests: TLS with the tests' own
// certificates, answering each request as `reply` says. Runs on the thread
// that made it, so a reply handler can move the test's clocks by hand.
class TimeServer : public QObject {
    Q_OBJECT
public:
    struct Message {
        bool text = true;
        QByteArray payload;
    };
    // Called with the request text; returns the reply to send, or nothing to stay silent.
    using Reply = std::function<std::optional<Message>(const QString& request)>;

    // What the server saw of one connection.
    struct Seen {
        QStringList requests;
        QString protocolHeader;        // Sec-WebSocket-Protocol of the upgrade request
        std::optional<int> closeCode;  // close code received from the client, if any
        bool disconnected = false;
    };

    // `certName` picks <certDir>/<certName>.pem and .key.
    explicit TimeServer(const QString& certName = QStringLiteral("server"),
                        QObject* parent = nullptr);

    bool listening() const;
    quint16 port() const;
    QUrl url() const;  // wss://127.0.0.1:<port>/time

    Reply reply;  // default: a good reply with the current system time
    std::function<void(QWebSocket*)> onRequest;  // if set, answers in place of `reply`
    bool refuseUpgrade = false;                  // answer the upgrade with 403
    std::function<void()> onUpgrade;             // called while the upgrade request is handled
    bool dropAfterRequest = false;               // close TCP after the request instead of replying
    QList<Seen> seen;                            // one entry per accepted WebSocket connection

    // Waits (running the event loop) until every accepted connection has gone.
    bool waitAllDisconnected(int timeoutMs = 5000);

    static QString certDir();
    static QList<QSslCertificate> testCa();
    static std::optional<Message> goodReply(double sMs);

private:
    void onNewConnection();

    QWebSocketServer server_;
};
