// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

// Starting the program while it already runs brings the running window to the
// front instead: the new process sends "show\n" over a per-user local socket
// and ends. The running process accepts exactly that request and only from a
// process of the same user; anything else is dropped unanswered.
class ReopenChannel : public QObject {
    Q_OBJECT
public:
    // `name`: a socket path, or a bare name that Qt places in the temporary
    // directory.
    explicit ReopenChannel(QString name, QObject* parent = nullptr);
    ~ReopenChannel() override;

    // <XDG_RUNTIME_DIR>/klingelwerk.socket, or "klingelwerk-<uid>" without a
    // runtime directory.
    static QString defaultName();

    // Hands a show request to a running instance of the same user. False when
    // none answers; then this process should claim() the name and run.
    bool handOver();
    // Listens for requests. A socket left behind by a crashed run is removed;
    // false when the name cannot be taken (the program then runs without).
    bool claim();
    // Both steps under a lock, so that two starts at the same moment cannot
    // both become the running instance. True when a running instance took
    // the request.
    bool handOverOrClaim();

    bool listening() const { return server_.isListening(); }
    QString fullServerName() const { return server_.fullServerName(); }

    static constexpr int timeoutMs = 2000;

Q_SIGNALS:
    void showRequested();

private:
    void accept();
    void readRequest(QLocalSocket* socket, QByteArray& received);

    QString name_;
    QLocalServer server_;
};

// The user id of the process at the other end of a connected local socket,
// or -1 when the system does not tell.
long long peerUid(qintptr socketDescriptor);
