// SPDX-License-Identifier: GPL-3.0-or-later
#include "reopenchannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <QDir>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ReopenTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString name() const { return dir.filePath(QStringLiteral("klingelwerk.socket")); }

    // Sends raw bytes as a client would and waits until the connection is
    // over: the server drops it as soon as it knows the message is not the
    // request; one that may still become the request ends when we go.
    void send(const QByteArray& bytes) const
    {
        QLocalSocket socket;
        socket.connectToServer(name());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        socket.flush();
        if (QByteArrayLiteral("show\n").startsWith(bytes)) socket.disconnectFromServer();
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QLocalSocket::UnconnectedState, 3000);
    }

    QTemporaryDir dir;
};

TEST_F(ReopenTest, SecondStartHandsOverToTheRunningOne)
{
    ReopenChannel running(name());
    ASSERT_FALSE(running.handOverOrClaim());
    ASSERT_TRUE(running.listening());
    QSignalSpy shown(&running, &ReopenChannel::showRequested);

    ReopenChannel second(name());
    EXPECT_TRUE(second.handOverOrClaim());
    EXPECT_FALSE(second.listening());
    ASSERT_TRUE(shown.wait(2000));
    EXPECT_EQ(shown.count(), 1);

    // The server goes on taking requests.
    EXPECT_TRUE(ReopenChannel(name()).handOver());
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, 2000);
}

TEST_F(ReopenTest, NoRunningInstanceMeansThisOneRuns)
{
    ReopenChannel first(name());
    EXPECT_FALSE(first.handOver());
    EXPECT_FALSE(first.handOverOrClaim());
    EXPECT_TRUE(first.listening());
}

TEST_F(ReopenTest, StaleSocketOfACrashedRunDoesNotBlockTheStart)
{
    // A bound socket file that nobody listens on, as a killed process leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name());
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(name()));

    ReopenChannel start(name());
    EXPECT_FALSE(start.handOverOrClaim());
    EXPECT_TRUE(start.listening());
    QSignalSpy shown(&start, &ReopenChannel::showRequested);
    EXPECT_TRUE(ReopenChannel(name()).handOver());
    EXPECT_TRUE(shown.wait(2000));
}

TEST_F(ReopenTest, OnlyTheExactRequestShowsTheWindow)
{
    ReopenChannel running(name());
    ASSERT_TRUE(running.claim());
    QSignalSpy shown(&running, &ReopenChannel::showRequested);

    const std::vector<std::pair<const char*, QByteArray>> messages = {
        {"nothing", QByteArray()},
        {"no newline", QByteArrayLiteral("show")},
        {"upper case", QByteArrayLiteral("SHOW\n")},
        {"other word", QByteArrayLiteral("shew\n")},
        {"trailing bytes", QByteArrayLiteral("show\nshow\n")},
        {"a megabyte", QByteArray(1 << 20, 's')},
    };
    for (const auto& [label, bytes] : messages) {
        SCOPED_TRACE(label);
        send(bytes);
        QTest::qWait(20);
        EXPECT_EQ(shown.count(), 0);
    }
    send(QByteArrayLiteral("show\n"));
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 2000);
}

TEST_F(ReopenTest, PeerUidIsTheConnectingUser)
{
    ReopenChannel running(name());
    ASSERT_TRUE(running.claim());
    QLocalSocket socket;
    socket.connectToServer(name());
    ASSERT_TRUE(socket.waitForConnected(2000));
    // At the client's end the peer is the server: this process.
    EXPECT_EQ(peerUid(socket.socketDescriptor()), static_cast<long long>(::getuid()));
    EXPECT_EQ(peerUid(-1), -1);
}

TEST_F(ReopenTest, RequestOfAnotherUserIsIgnored)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    ReopenChannel running(name());
    ASSERT_TRUE(running.claim());
    QSignalSpy shown(&running, &ReopenChannel::showRequested);
    // Open the way to the socket for everyone, so that only the uid check stands.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(name()).constData(), 0777), 0);

    const QByteArray path = QFile::encodeName(name());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls in the child of a threaded process.
        if (::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), path.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        if (::write(fd, "show\n", 5) != 5) ::_exit(4);
        char byte = 0;
        (void)!::read(fd, &byte, 1);  // until the server drops us
        ::_exit(0);
    }
    int status = 0;
    for (int i = 0; i < 300 && ::waitpid(child, &status, WNOHANG) == 0; ++i) QTest::qWait(10);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QTest::qWait(50);
    EXPECT_EQ(shown.count(), 0);

    send(QByteArrayLiteral("show\n"));
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 2000);
}

}  // namespace
