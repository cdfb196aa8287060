// SPDX-License-Identifier: GPL-3.0-or-later
#include "reopenchannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTimer>

#include "qtquoted.h"

namespace {

const QByteArray showName = QByteArrayLiteral("show");
const QByteArray fullScreenName = QByteArrayLiteral("fullscreen");
const QByteArray startupIdKey = QByteArrayLiteral("startup-id=");
const QByteArray activationTokenKey = QByteArrayLiteral("activation-token=");
const QByteArray answer = QByteArrayLiteral("ok\n");
const QString socketName = QStringLiteral("klingelwerk.socket");

ucred peerCredentials(qintptr socketDescriptor)
{
    ucred cred{};
    cred.pid = -1;
    cred.uid = static_cast<uid_t>(-1);
    socklen_t length = sizeof cred;
    if (socketDescriptor < 0 ||
        ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) !=
            0 ||
        length != sizeof cred) {
        cred.pid = -1;
        cred.uid = static_cast<uid_t>(-1);
    }
    return cred;
}

bool fromSameUser(const QLocalSocket& socket)
{
    return peerUid(socket.socketDescriptor()) == static_cast<long long>(::getuid());
}

// A socket path must fit sockaddr_un's sun_path with its terminating zero.
bool fitsSocketAddress(const QString& path)
{
    return static_cast<size_t>(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path);
}

bool fillAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof address.sun_path)
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), bytes.size());
    return true;
}

// A client's bytes so far as words, and whether the newline has come.
struct RequestLine {
    QList<QByteArray> words;
    bool whole = false;
};

// None when the bytes are too many or go on after the newline.
std::optional<RequestLine> splitRequest(const QByteArray& received)
{
    if (received.size() > ReopenChannel::maxRequest) return std::nullopt;
    const qsizetype end = received.indexOf('\n');
    // One line, and nothing after it.
    if (end >= 0 && end != received.size() - 1) return std::nullopt;
    const bool whole = end >= 0;
    return RequestLine{(whole ? received.left(end) : received).split(' '), whole};
}

QByteArray* launchField(const QByteArray& key, LaunchActivation& launch)
{
    if (key == startupIdKey) return &launch.startupId;
    if (key == activationTokenKey) return &launch.activationToken;
    return nullptr;
}

// One whole key=value word into `launch`; false when it is no such word or
// names a known key a second time.
bool readLaunchWord(const QByteArray& word, LaunchActivation& launch)
{
    const qsizetype equals = word.indexOf('=');
    if (equals <= 0) return false;
    const QByteArray value = word.mid(equals + 1);
    if (!validActivationValue(value) || !validActivationValue(word.left(equals))) return false;
    QByteArray* field = launchField(word.left(equals + 1), launch);
    // A later version's words are left to it; each known one comes once.
    if (!field) return true;
    if (!field->isEmpty()) return false;
    *field = value;
    return true;
}

// The words after the request's name into `launch`, and what that makes the
// request.
ReopenRequest::Status readLaunchWords(const RequestLine& line, LaunchActivation& launch)
{
    using Status = ReopenRequest::Status;
    for (qsizetype i = 1; i < line.words.size(); ++i) {
        const QByteArray& word = line.words[i];
        // The last word may still be coming.
        if (i + 1 == line.words.size() && !line.whole)
            return word.isEmpty() || validActivationValue(word) ? Status::partial : Status::invalid;
        if (!readLaunchWord(word, launch)) return Status::invalid;
    }
    return line.whole ? Status::whole : Status::partial;
}

}  // namespace

long long peerUid(qintptr socketDescriptor)
{
    const ucred cred = peerCredentials(socketDescriptor);
    return cred.uid == static_cast<uid_t>(-1) ? -1 : static_cast<long long>(cred.uid);
}

long long peerPid(qintptr socketDescriptor)
{
    const ucred cred = peerCredentials(socketDescriptor);
    return cred.pid > 0 ? cred.pid : -1;
}

SilentInstanceMessage silentInstanceMessage(long long pid)
{
    SilentInstanceMessage m;
    m.text = QStringLiteral("Klingelwerk läuft bereits, reagiert aber nicht.");
    if (pid > 0) {
        const QString number = QString::number(pid);
        m.advice = QStringLiteral("Beenden Sie das hängende Klingelwerk (Prozess ") + number +
                   QStringLiteral("), etwa mit ") + inQuotes(QStringLiteral("kill ") + number) +
                   QStringLiteral(" oder in der Prozessübersicht, und starten Sie es dann neu.");
    } else {
        m.advice = QStringLiteral(
            "Beenden Sie das hängende Klingelwerk in der Prozessübersicht oder durch Ab- und "
            "wieder Anmelden, und starten Sie es dann neu.");
    }
    return m;
}

ReopenChannel::ReopenChannel(QString path, ReopenTimeouts timeouts, QObject* parent)
    : QObject(parent), path_(std::move(path)), timeouts_(timeouts)
{
}

ReopenChannel::~ReopenChannel()
{
    // The served connections go first: their ends count down clients_.
    qDeleteAll(findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly));
    if (listenFd_ < 0) return;
    delete notifier_;
    notifier_ = nullptr;
    ::close(listenFd_);
    // Another run may have put its own socket there since (after taking this
    // one for stale); that one stays.
    struct stat st {};
    if (::lstat(QFile::encodeName(path_).constData(), &st) == 0 && st.st_dev == socketDevice_ &&
        st.st_ino == socketInode_)
        ::unlink(QFile::encodeName(path_).constData());
}

ReopenChannel::Place ReopenChannel::defaultPlace()
{
    return placeFor({.runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"), .temp = QDir::tempPath()},
                    ::getuid());
}

ReopenChannel::Place ReopenChannel::placeFor(const Folders& folders, uid_t uid)
{
    const QString& runtimeDir = folders.runtime;
    const QString& tempDir = folders.temp;
    if (QDir::isAbsolutePath(runtimeDir) && QFileInfo(runtimeDir).isDir() &&
        ::access(QFile::encodeName(runtimeDir).constData(), W_OK | X_OK) == 0) {
        const QString socket = QDir(runtimeDir).filePath(socketName);
        if (fitsSocketAddress(socket)) return {socket, {}};
    }
    const QString folder = QDir(tempDir).filePath(QStringLiteral("klingelwerk-%1").arg(uid));
    const QString socket = QDir(folder).filePath(socketName);
    const QString without = QStringLiteral(
        " Klingelwerk läuft ohne ihn: Ein weiterer Start findet dieses Fenster nicht und öffnet "
        "ein eigenes.");
    if (!fitsSocketAddress(socket))
        return {{},
                QStringLiteral("Der Ordner ") + inQuotes(folder) +
                    QStringLiteral(" ist zu lang für einen Socket.") + without};
    const QByteArray name = QFile::encodeName(folder);
    // The temporary directory is everyone's: only a folder that this user
    // owns and that nobody else may enter keeps others from planting a socket
    // of theirs. mkdir() never follows a symlink in the final component.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return {{},
                QStringLiteral("Der Ordner ") + inQuotes(folder) +
                    QStringLiteral(" lässt sich nicht anlegen: ") +
                    QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.') + without};
    struct stat st {};
    QString problem;
    if (::lstat(name.constData(), &st) != 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISDIR(st.st_mode))
        problem = QStringLiteral("ist ein Verweis oder eine Datei, kein echter Ordner");
    else if (st.st_uid != uid)
        problem = QStringLiteral("gehört einem anderen Benutzer");
    else if ((st.st_mode & 07777) != 0700)
        problem = QStringLiteral("ist für andere offen (Rechte %1 statt 0700)")
                      .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (!problem.isEmpty())
        return {{},
                QStringLiteral("Der Ordner ") + inQuotes(folder) + QLatin1Char(' ') + problem +
                    QLatin1Char('.') + without};
    return {socket, {}};
}

ReopenChannel::HandOver ReopenChannel::handOver(bool fullScreen, const LaunchActivation& launch)
{
    // From the richest request to the plainest, for a running instance of an
    // older version: at least the window comes.
    QList<QByteArray> messages;
    if (!launch.empty()) messages.append(reopenRequest(fullScreen, launch));
    if (fullScreen) messages.append(reopenRequest(true, {}));
    messages.append(reopenRequest(false, {}));
    return askInTurn(messages);
}

ReopenChannel::HandOver ReopenChannel::askInTurn(const QList<QByteArray>& messages)
{
    QElapsedTimer clock;
    clock.start();
    // All attempts share the one time limit.
    const auto left = [&] { return timeouts_.answer - std::chrono::milliseconds(clock.elapsed()); };
    for (qsizetype i = 0; i + 1 < messages.size(); ++i) {
        bool dropped = false;
        const HandOver result = ask(messages[i], left(), &dropped);
        if (!dropped) return result;
    }
    return ask(messages.last(), left(), nullptr);
}

// One connection, one message. `dropped` (where given) tells a connection the
// other end closed without a byte of answer, as an older version does with a
// message it does not know, from a silent one that never answers.
ReopenChannel::HandOver ReopenChannel::ask(const QByteArray& message,
                                           std::chrono::milliseconds limit, bool* dropped)
{
    const qint64 limitMs = limit.count();
    QElapsedTimer clock;
    clock.start();
    sockaddr_un address{};
    if (!fillAddress(path_, address)) return HandOver::none;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return HandOver::none;
    // A full queue (a listener that does not accept) refuses with EAGAIN
    // until it has room; refused or missing means nobody listens.
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
        const int err = errno;
        if (err == EINTR) continue;
        if (err != EAGAIN) {
            ::close(fd);
            return HandOver::none;
        }
        if (clock.elapsed() >= limitMs) {
            ::close(fd);
            return HandOver::silent;
        }
        ::usleep(20 * 1000);
    }
    QLocalSocket socket;
    if (!socket.setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        return HandOver::none;
    }
    // A socket of another user under our name is not our running instance.
    if (!fromSameUser(socket)) return HandOver::none;
    silentPid_ = peerPid(socket.socketDescriptor());
    socket.write(message);
    QByteArray reply;
    while (reply.size() < answer.size()) {
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0) return HandOver::silent;
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(left))) {
            if (dropped && reply.isEmpty() && socket.state() == QLocalSocket::UnconnectedState &&
                clock.elapsed() < limitMs)
                *dropped = true;
            return HandOver::silent;
        }
        reply += socket.read(answer.size() - reply.size());
    }
    if (reply != answer) return HandOver::silent;
    silentPid_ = -1;
    socket.disconnectFromServer();
    return HandOver::taken;
}

bool ReopenChannel::claim()
{
    if (listenFd_ >= 0) return true;
    sockaddr_un address{};
    if (!fillAddress(path_, address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const QByteArray name = QFile::encodeName(path_);
    auto bindName = [&] {
        return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    };
    bool bound = bindName();
    struct stat st {};
    // Callers try handOver() first: nobody answers on an existing socket, so
    // it was left behind by a run that did not end cleanly. Only a socket is
    // removed, never another kind of file.
    if (!bound && errno == EADDRINUSE && ::lstat(name.constData(), &st) == 0 &&
        S_ISSOCK(st.st_mode)) {
        ::unlink(name.constData());
        bound = bindName();
    }
    if (!bound || ::listen(fd, SOMAXCONN) != 0 || ::lstat(name.constData(), &st) != 0) {
        ::close(fd);
        return false;
    }
    ::chmod(name.constData(), 0600);  // the folder keeps others out already
    listenFd_ = fd;
    socketDevice_ = st.st_dev;
    socketInode_ = st.st_ino;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, &ReopenChannel::acceptPending);
    return true;
}

ReopenChannel::HandOver ReopenChannel::handOverOrClaim(bool fullScreen,
                                                       const LaunchActivation& launch)
{
    QLockFile lock(path_ + QStringLiteral(".lock"));
    // A lock held by a process that died counts as stale at once; one still
    // held after the wait belongs to a start that hangs, and must not keep
    // this one from running.
    const bool locked = lock.tryLock(timeouts_.lock);
    const HandOver result = handOver(fullScreen, launch);
    if (result == HandOver::none) claim();
    if (locked) lock.unlock();
    return result;
}

void ReopenChannel::acceptPending()
{
    while (clients_ < maxClients) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            serve(fd);
            continue;
        }
        switch (errno) {
            case EINTR:
            case ECONNABORTED:  // the client gave up while queued
            case EPROTO:
                continue;
            case EAGAIN:
                return;
            default:
                // Out of descriptors or memory (EMFILE, ENFILE, ENOBUFS, ENOMEM):
                // the connection stays queued, and the socket keeps listening.
                // The notifier would fire again at once, so it rests for a while.
                pauseAccepting();
                return;
        }
    }
    // At the limit: the next one is taken when a served one ends.
    notifier_->setEnabled(false);
}

void ReopenChannel::pauseAccepting()
{
    notifier_->setEnabled(false);
    if (retryPending_) return;
    retryPending_ = true;
    QTimer::singleShot(timeouts_.acceptRetry, this, [this] {
        retryPending_ = false;
        resumeAccepting();
    });
}

void ReopenChannel::resumeAccepting()
{
    if (notifier_ && !retryPending_ && clients_ < maxClients) notifier_->setEnabled(true);
}

void ReopenChannel::serve(int fd)
{
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(fd);
        delete socket;
        return;
    }
    ++clients_;
    QObject::connect(socket, &QObject::destroyed, this, [this] {
        --clients_;
        resumeAccepting();
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!fromSameUser(*socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The request must come whole and soon; a silent client is dropped.
    QTimer::singleShot(timeouts_.request, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::readyRead, this,
                     [this, socket, received] { readRequest(socket, *received); });
    if (socket->bytesAvailable() > 0) readRequest(socket, *received);
}

void ReopenChannel::readRequest(QLocalSocket* socket, QByteArray& received)
{
    if (received.endsWith('\n')) return;  // answered; the rest is not read
    // Never buffer more than the longest request: one byte past it already
    // tells that a message is no request.
    received += socket->read(maxRequest + 1 - received.size());
    const ReopenRequest request = readReopenRequest(received);
    if (request.status == ReopenRequest::Status::whole) {
        // The answer goes out before the window work, and the connection
        // closes once it is sent.
        socket->write(answer);
        socket->flush();
        socket->disconnectFromServer();
        if (request.fullScreen)
            Q_EMIT fullScreenRequested(request.launch);
        else
            Q_EMIT showRequested(request.launch);
    } else if (request.status == ReopenRequest::Status::invalid) {
        socket->abort();
        socket->deleteLater();
    }
}

ReopenRequest readReopenRequest(const QByteArray& received)
{
    ReopenRequest request;
    const std::optional<RequestLine> line = splitRequest(received);
    if (!line) return request;
    const QByteArray& name = line->words.first();
    if (line->words.size() == 1 && !line->whole) {
        if (showName.startsWith(name) || fullScreenName.startsWith(name))
            request.status = ReopenRequest::Status::partial;
        return request;
    }
    if (name != showName && name != fullScreenName) return request;
    request.fullScreen = name == fullScreenName;
    request.status = readLaunchWords(*line, request.launch);
    return request;
}

QByteArray reopenRequest(bool fullScreen, const LaunchActivation& launch)
{
    QByteArray message = fullScreen ? fullScreenName : showName;
    if (!launch.startupId.isEmpty()) message += ' ' + startupIdKey + launch.startupId;
    if (!launch.activationToken.isEmpty())
        message += ' ' + activationTokenKey + launch.activationToken;
    return message + '\n';
}
