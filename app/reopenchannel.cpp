// SPDX-License-Identifier: GPL-3.0-or-later
#include "reopenchannel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

namespace {

const QByteArray request = QByteArrayLiteral("show\n");

bool fromSameUser(const QLocalSocket& socket)
{
    return peerUid(socket.socketDescriptor()) == static_cast<long long>(::getuid());
}

}  // namespace

long long peerUid(qintptr socketDescriptor)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (socketDescriptor < 0 ||
        ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) !=
            0 ||
        length != sizeof cred) {
        return -1;
    }
    return cred.uid;
}

ReopenChannel::ReopenChannel(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name))
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&server_, &QLocalServer::newConnection, this, &ReopenChannel::accept);
}

ReopenChannel::~ReopenChannel() = default;

QString ReopenChannel::defaultName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
        return QDir(runtime).filePath(QStringLiteral("klingelwerk.socket"));
    }
    return QStringLiteral("klingelwerk-%1").arg(::getuid());
}

bool ReopenChannel::handOver()
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    // A socket of another user under our name is not our running instance.
    if (!fromSameUser(socket)) return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

bool ReopenChannel::claim()
{
    if (server_.listen(name_)) return true;
    if (server_.serverError() != QAbstractSocket::AddressInUseError) return false;
    // Callers try handOver() first: nobody answers on this socket, so it was
    // left behind by a run that did not end cleanly.
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

bool ReopenChannel::handOverOrClaim()
{
    // The lock lies beside the socket: in the runtime directory, or in the
    // temporary directory next to Qt's socket for a bare name.
    const QString base = QFileInfo(name_).isAbsolute() ? name_ : QDir::temp().filePath(name_);
    QLockFile lock(base + QStringLiteral(".lock"));
    // A lock held by a process that died counts as stale at once; one still
    // held after the wait belongs to a start that hangs, and must not keep
    // this one from running.
    const bool locked = lock.tryLock(timeoutMs);
    if (handOver()) return true;
    claim();
    if (locked) lock.unlock();
    return false;
}

void ReopenChannel::accept()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!fromSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The request must come whole and soon; a silent client is dropped.
        QTimer::singleShot(timeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QLocalSocket::readyRead, this,
                         [this, socket, received] { readRequest(socket, *received); });
        if (socket->bytesAvailable() > 0) readRequest(socket, *received);
    }
}

void ReopenChannel::readRequest(QLocalSocket* socket, QByteArray& received)
{
    // Never buffer more than the one request: one byte past it already
    // tells that a message is not the request.
    received += socket->read(request.size() + 1 - received.size());
    const bool complete = received == request;
    if (complete || !request.startsWith(received)) {
        socket->abort();
        socket->deleteLater();
        if (complete) Q_EMIT showRequested();
    }
}
