// SPDX-License-Identifier: GPL-3.0-or-later
#include "benchserver.h"

#include <chrono>
#include <cstdio>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTimer>
#include <QtEndian>

namespace {

// Milliseconds since the epoch with a fraction, so that the midpoint of two instants keeps its
// part below a millisecond.
double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

// Builds an unmasked header, as a server must send it. The length takes one of three forms: 100
// goes straight into the second byte (0x81 0x64 for a final text frame), 300 is announced by 126
// and follows in two big-endian bytes (0x81 0x7e 0x01 0x2c), and from 65,536 on 127 announces
// eight bytes.
QByteArray frameHeader(int opcode, bool fin, qint64 length)
{
    QByteArray header;
    header.append(char((fin ? 0x80 : 0) | opcode));
    if (length < 126) {
        header.append(char(length));
    } else if (length < 65536) {
        header.append(char(126));
        const quint16 n = qToBigEndian(quint16(length));
        header.append(reinterpret_cast<const char*>(&n), 2);
    } else {
        header.append(char(127));
        const quint64 n = qToBigEndian(quint64(length));
        header.append(reinterpret_cast<const char*>(&n), 8);
    }
    return header;
}

// One client connection: TLS, the upgrade, one request, one reply.
class Connection : public QObject {
public:
    // The socket is the parent, so deleting it after a disconnect or an error deletes this object
    // too, along with any reply timer still waiting.
    Connection(QSslSocket* socket, const BenchServer::Config& config)
        : QObject(socket), socket_(socket), config_(config)
    {
        connect(socket, &QSslSocket::readyRead, this, [this] { onRead(); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
        connect(socket, &QSslSocket::bytesWritten, this, [this] { pump(); });
    }

private:
    // TLS data arrives in arbitrary pieces, so everything is collected in buffer_ and only
    // complete units are taken out. Each early return leaves the rest for the next readyRead.
    void onRead()
    {
        buffer_ += socket_->readAll();
        if (!upgraded_) {
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end < 0) return;
            QByteArray key;
            // Header names are compared in lower case, since HTTP does not care about their case.
            // The name with its colon is 18 characters long; trimming also removes the carriage
            // return left by the split.
            for (const QByteArray& line : buffer_.left(end).split('\n'))
                if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
            // Bytes behind the blank line stay in the buffer and are read as frames below.
            buffer_.remove(0, end + 4);
            // RFC 6455 fixes this answer: SHA-1 over the client's key and the constant identifier,
            // in Base64. A client refuses the upgrade if it does not match.
            const QByteArray accept =
                QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                         QCryptographicHash::Sha1)
                    .toBase64();
            socket_->write(
                "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Protocol: time\r\nSec-WebSocket-Accept: " +
                accept + "\r\n\r\n");
            upgraded_ = true;
        }
        while (true) {  // client frames: always masked, short here
            if (buffer_.size() < 2) return;
            const int opcode = buffer_[0] & 0x0f;
            qint64 length = buffer_[1] & 0x7f;
            qsizetype at = 2;
            if (length == 126) {
                if (buffer_.size() < 4) return;
                length = qFromBigEndian<quint16>(buffer_.constData() + 2);
                at = 4;
            } else if (length == 127) {
                return;  // a client of ours never sends that much
            }
            // The frame is taken only when header, four mask bytes and payload are all there: a
            // payload of 5 bytes needs 2 + 4 + 5 = 11.
            if (buffer_.size() < at + 4 + length) return;
            const QByteArray mask = buffer_.mid(at, 4);
            QByteArray payload = buffer_.mid(at + 4, length);
            for (qsizetype i = 0; i < payload.size(); ++i)
                payload[i] = char(payload[i] ^ mask[i % 4]);
            buffer_.remove(0, at + 4 + length);
            // Any text frame counts as a request; its content is not looked at. Opcodes other than
            // text and close are consumed without an answer.
            if (opcode == 0x1) onRequest();
            if (opcode == 0x8) {
                // The closing handshake: the client's own payload goes back, unmasked, before the
                // connection is shut down.
                socket_->write(frameHeader(0x8, true, payload.size()) + payload);
                socket_->disconnectFromHost();
                return;
            }
        }
    }

    void onRequest()
    {
        // Taken before the delay starts, so that the midway stamp can halve the whole wait.
        const double received = nowMs();
        QTimer::singleShot(config_.replyDelayMs, Qt::PreciseTimer, this, [this, received] {
            if (config_.flood != BenchServer::Flood::None) {
                flooding_ = true;
                // The header announces the full floodBytes once; after it pump() sends nothing but
                // payload.
                if (config_.flood == BenchServer::Flood::OneHugeFrame)
                    socket_->write(frameHeader(0x1, true, config_.floodBytes));
                pump();
                return;
            }
            // Midway: the instant halfway between request and reply, as the
            // client assumes; the timer's own lateness then stays symmetric.
            const double sent = nowMs();
            // With a request at 1000 and sending at 1100, AtSend reports 1100 and Midway 1050.
            const double s =
                config_.stamp == BenchServer::Stamp::AtSend ? sent : (received + sent) / 2.0;
            const QByteArray reply = "{\"s\":" + QByteArray::number(s, 'f', 3) + ",\"c\":1}";
            socket_->write(frameHeader(0x1, true, reply.size()) + reply);
        });
    }

    // Keeps at most about 1 MB queued while flooding, so the server stays small too.
    void pump()
    {
        // bytesWritten also fires for the upgrade and ordinary replies, when there is nothing to
        // refill.
        if (!flooding_) return;
        const bool frames = config_.flood == BenchServer::Flood::EndlessFrames;
        // Stops once 1 MiB is queued; the next bytesWritten calls pump() again, until floodBytes
        // of payload are out.
        while (sent_ < config_.floodBytes && socket_->bytesToWrite() < (1 << 20)) {
            if (frames) {
                const QByteArray chunk(100, 'x');
                // The first frame is text, the others are continuations, and none carries the
                // final bit: to the client it is one message that never ends.
                socket_->write(frameHeader(sent_ == 0 ? 0x1 : 0x0, false, chunk.size()) + chunk);
                sent_ += chunk.size();
            } else {
                const QByteArray chunk(64 << 10, 'x');
                socket_->write(chunk);
                sent_ += chunk.size();
            }
        }
    }

    QSslSocket* socket_;
    BenchServer::Config config_;
    QByteArray buffer_;
    bool upgraded_ = false;
    bool flooding_ = false;
    // Counts payload bytes only, not the frame headers.
    qint64 sent_ = 0;
};

}  // namespace

// Expects a PEM certificate in server.pem and an elliptic-curve private key in server.key. If
// either cannot be read, its member stays null.
BenchServer::BenchServer(const QString& certDir, Config config) : config_(config)
{
    cert_ = QSslCertificate::fromPath(certDir + "/server.pem").value(0);
    QFile keyFile(certDir + "/server.key");
    if (keyFile.open(QIODevice::ReadOnly)) key_ = QSslKey(&keyFile, QSsl::Ec);
}

// The TCP connection already stands when this is called; only the TLS handshake is held back, so
// the client waits inside it.
void BenchServer::incomingConnection(qintptr descriptor)
{
    QTimer::singleShot(config_.handshakeDelayMs, Qt::PreciseTimer, this, [this, descriptor] {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Small frames leave at once instead of being held back to be merged, which would add to
        // the measured delays.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setLocalCertificate(cert_);
        socket->setPrivateKey(key_);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // Created before encryption starts, so its handlers are connected when the first data or
        // error arrives. The socket owns it.
        new Connection(socket, config_);
        socket->startServerEncryption();
    });
}

// Port 0 lets the system pick a free one, which the parent learns from the first line of output.
// If listening fails, no line is printed and the parent sees port 0.
int serveMain(const QString& certDir, const BenchServer::Config& config)
{
    BenchServer server(certDir, config);
    if (!server.listen(QHostAddress::LocalHost, 0)) return 1;
    std::printf("%u\n", unsigned(server.serverPort()));
    // Output to a pipe is buffered in full; without the flush the port would stay here while the
    // parent waits for it.
    std::fflush(stdout);
    // The parent ends us by closing our stdin.
    QSocketNotifier stdinClosed(0, QSocketNotifier::Read);
    QObject::connect(&stdinClosed, &QSocketNotifier::activated, qApp, [] {
        char c;
        if (std::fread(&c, 1, 1, stdin) != 1) QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
