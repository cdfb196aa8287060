// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

// A minimal time service speaking RFC 6455 by hand over TLS, so that every
// delay and every byte it sends can be controlled. It answers with this
// machine's system time, which the client's device clock shares.
class BenchServer : public QTcpServer {
public:
    enum class Stamp { AtSend, Midway };  // which instant the reported time is
    enum class Flood { None, OneHugeFrame, EndlessFrames };

    struct Config {
        int handshakeDelayMs = 0;  // before the TLS handshake starts
        int replyDelayMs = 0;      // between request and reply
        Stamp stamp = Stamp::AtSend;
        Flood flood = Flood::None;
        qint64 floodBytes = 50LL << 20;
    };

    BenchServer(const QString& certDir, Config config);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Config config_;
    QSslCertificate cert_;
    QSslKey key_;
};

// Runs the server until stdin closes; prints the port first.
int serveMain(const QString& certDir, const BenchServer::Config& config);
