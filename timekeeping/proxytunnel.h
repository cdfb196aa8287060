// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

// One CONNECT tunnel through an HTTP proxy, for one connection to one target.
// Qt's own socket engine reads the proxy's answer without a limit and sends
// credentials only after a 407, which a proxy that closes on a missing header
// never gives. So the sync's socket talks to this relay on 127.0.0.1 as its
// HTTP proxy; the relay opens the real proxy, sends CONNECT with Basic
// credentials at once, reads the answer within `maxAnswerBytes` and a
// timeout, and on 2xx passes the bytes through both ways unchanged: TLS stays
// end to end between the socket and the service.
class ProxyTunnel : public QObject {
    Q_OBJECT
public:
    // Status line and headers of the proxy's answer, at most.
    static constexpr qsizetype maxAnswerBytes = qsizetype{16} * 1024;

    // `proxy` is the real proxy (HttpProxy, with its credentials, if any);
    // `host` and `port` the target the tunnel is for.
    ProxyTunnel(const QNetworkProxy& proxy, QString host, quint16 port,
                std::chrono::milliseconds answerTimeout, QObject* parent = nullptr);
    ~ProxyTunnel() override;

    // Starts listening on 127.0.0.1; false when that failed.
    bool listen();
    // What to hand to the socket as its proxy: this relay, with a token that
    // only that socket knows, so that no other local program can take the
    // tunnel and the credentials it carries.
    QNetworkProxy localProxy() const;

    // The CONNECT request for the real proxy (exposed for tests).
    static QByteArray connectRequest(const QString& host, quint16 port, const QString& user,
                                     const QString& password);
    // Where the status line and headers of `buffer` end (past the empty
    // line), or -1 when they are not complete yet.
    static qsizetype headerEnd(const QByteArray& buffer);
    // Whether a complete answer header grants the tunnel (2xx).
    static bool grantsTunnel(const QByteArray& header);

Q_SIGNALS:
    // The proxy could not be reached, refused, answered too much, badly or
    // too late. Emitted once, before the local connection is dropped.
    void failed();

private:
    void onClient();
    void readClientRequest();
    bool presentsToken(const QByteArray& request) const;
    void readProxyAnswer();
    void fail();
    void splice();
    static void pump(QTcpSocket* from, QTcpSocket* to);

    QNetworkProxy proxy_;
    QString host_;
    quint16 port_;
    std::chrono::milliseconds answerTimeout_;
    QByteArray token_;  // the value the local socket must present
    QTcpServer server_;
    QPointer<QTcpSocket> client_;    // the local socket's connection, once it showed the token
    QPointer<QTcpSocket> upstream_;  // the real proxy
    QByteArray answer_;              // the proxy's answer so far
    QTimer answerTimer_;
    bool done_ = false;  // failed, or the tunnel stands
};
