// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "activation.h"

class QLocalSocket;
class QSocketNotifier;

// How long the channel waits for each thing; the defaults are the program's,
// and tests pass short ones.
struct ReopenTimeouts {
    // A second start: for the lock that another start at the same moment
    // holds, then for the running instance's answer, all its attempts together.
    std::chrono::milliseconds lock{2000};
    std::chrono::milliseconds answer{2000};
    // The running instance: for a client's whole request.
    std::chrono::milliseconds request{2000};
    // The running instance: the pause before accepting again after a failed
    // accept (out of descriptors or memory).
    std::chrono::milliseconds acceptRetry{200};
};

// Starting the program while it already runs brings the running window to the
// front instead: the new process sends "show\n" over a per-user local socket,
// the running one answers "ok\n", and the new one ends. A start with
// --fullscreen sends "fullscreen\n" instead, answered the same way, which also
// puts the running window in full screen. The running process accepts exactly
// these requests and only from a process of the same user; anything else is
// dropped unanswered. An older running version knows "show\n" alone and drops
// "fullscreen\n" at once; the new process then asks it with "show\n".
//
// A start that was handed a startup id or an activation token by its launcher
// passes them on, as words after the request's name: "show startup-id=ID
// activation-token=TOKEN\n" (each word optional, values as
// validActivationValue() allows, ReopenChannel::maxRequest bytes at most).
// A version that knows only the plain requests drops these at once, and the
// new process then asks it with the plain one.
//
// The listening socket is the channel's own rather than a QLocalServer's:
// QLocalServer closes its socket and deletes the socket file at the first
// failed accept, which running out of descriptors causes.
class ReopenChannel : public QObject {
    Q_OBJECT
public:
    // `path`: the socket's path; the lock lies beside it.
    explicit ReopenChannel(QString path, ReopenTimeouts timeouts = {}, QObject* parent = nullptr);
    // Stops listening and removes the socket file, if it is still this one's.
    ~ReopenChannel() override;

    // Where the socket lies. Empty `socket` when there is no safe place;
    // `refusal` then says why, in German.
    struct Place {
        QString socket;
        QString refusal;
    };
    // <XDG_RUNTIME_DIR>/klingelwerk.socket; without a usable runtime
    // directory (unset, not writable, too long for a socket path) the same
    // name in the private folder <temp>/klingelwerk-<uid>, which must be a
    // real folder of this user that only they can enter.
    static Place defaultPlace();
    // The two folders by name, since both are paths.
    struct Folders {
        QString runtime;  // XDG_RUNTIME_DIR, may be empty
        QString temp;
    };
    static Place placeFor(const Folders& folders, uid_t uid);

    enum class HandOver {
        taken,   // a running instance answered "ok"
        none,    // nobody listens: this process should claim() the name and run
        silent,  // someone listens but gave no answer within ReopenTimeouts::answer
    };
    // `fullScreen`: ask for full screen as well (falls back to showing alone).
    // `launch`: what this start's launcher handed over, for the running
    // window to come to the front with.
    HandOver handOver(bool fullScreen = false, const LaunchActivation& launch = {});
    // Listens for requests. A socket left behind by a crashed run is removed;
    // false when the name cannot be taken (the program then runs without).
    bool claim();
    // Both steps under a lock, so that two starts at the same moment cannot
    // both become the running instance.
    HandOver handOverOrClaim(bool fullScreen = false, const LaunchActivation& launch = {});

    bool listening() const { return listenFd_ >= 0; }
    const QString& path() const { return path_; }
    // The process id of the instance that stayed silent, or -1 when unknown.
    long long silentPid() const { return silentPid_; }

    // Connections served at once; more wait in the socket's queue, so that a
    // flood of them cannot use up the program's descriptors.
    static constexpr int maxClients = 64;
    // The longest request, its newline included: both values at their longest.
    static constexpr qsizetype maxRequest = 600;

Q_SIGNALS:
    void showRequested(const LaunchActivation& launch);
    // Instead of showRequested(), for "fullscreen".
    void fullScreenRequested(const LaunchActivation& launch);

private:
    HandOver ask(const QByteArray& message, std::chrono::milliseconds limit, bool* dropped);
    HandOver askInTurn(const QList<QByteArray>& messages);
    void acceptPending();
    void serve(int fd);
    void readRequest(QLocalSocket* socket, QByteArray& received);
    void pauseAccepting();
    void resumeAccepting();

    QString path_;
    ReopenTimeouts timeouts_;
    int listenFd_ = -1;
    dev_t socketDevice_ = 0;  // the socket file this channel made
    ino_t socketInode_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    int clients_ = 0;
    bool retryPending_ = false;
    long long silentPid_ = -1;
};

// What a client's bytes so far are: a whole request, the start of one (more
// may come), or no request at all.
struct ReopenRequest {
    enum class Status { whole, partial, invalid };
    Status status = Status::invalid;
    bool fullScreen = false;
    LaunchActivation launch;
};
ReopenRequest readReopenRequest(const QByteArray& received);
// The request's bytes; `launch` must hold valid values only.
QByteArray reopenRequest(bool fullScreen, const LaunchActivation& launch);

// The user id resp. process id of the process at the other end of a connected
// local socket, or -1 when the system does not tell.
long long peerUid(qintptr socketDescriptor);
long long peerPid(qintptr socketDescriptor);

// The German message for a second start whose running instance did not answer
// (`pid` -1 when unknown): a short text and what to do.
struct SilentInstanceMessage {
    QString text;
    QString advice;
};
SilentInstanceMessage silentInstanceMessage(long long pid);
