// SPDX-License-Identifier: GPL-3.0-or-later
#include "reopenchannel.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void writeFileOrFail(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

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

// A second start in its own thread, as it would be in its own process: the
// running channel answers from this thread's event loop, which spins until
// the hand-over is done.
ReopenChannel::HandOver handOverFromElsewhere(const QString& path)
{
    auto done = std::async(std::launch::async, [path] { return ReopenChannel(path).handOver(); });
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done.get();
}

using HandOver = ReopenChannel::HandOver;

TEST_F(ReopenTest, SecondStartHandsOverToTheRunningOne)
{
    ReopenChannel running(name());
    ASSERT_EQ(running.handOverOrClaim(), HandOver::none);
    ASSERT_TRUE(running.listening());
    QSignalSpy shown(&running, &ReopenChannel::showRequested);

    auto second = std::async(std::launch::async, [this] {
        ReopenChannel channel(name());
        const HandOver result = channel.handOverOrClaim();
        return std::make_pair(result, channel.listening());
    });
    while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(second.get(), std::make_pair(HandOver::taken, false));
    EXPECT_EQ(shown.count(), 1);

    // The server goes on taking requests.
    EXPECT_EQ(handOverFromElsewhere(name()), HandOver::taken);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, 2000);
}

TEST_F(ReopenTest, NoRunningInstanceMeansThisOneRuns)
{
    ReopenChannel first(name());
    EXPECT_EQ(first.handOver(), HandOver::none);
    EXPECT_EQ(first.handOverOrClaim(), HandOver::none);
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
    EXPECT_EQ(start.handOverOrClaim(), HandOver::none);
    EXPECT_TRUE(start.listening());
    QSignalSpy shown(&start, &ReopenChannel::showRequested);
    EXPECT_EQ(handOverFromElsewhere(name()), HandOver::taken);
    EXPECT_EQ(shown.count(), 1);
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

    // The request gets its answer, and then the connection ends.
    QLocalSocket socket;
    socket.connectToServer(name());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("show\n");
    QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QLocalSocket::UnconnectedState, 3000);
    EXPECT_EQ(socket.readAll(), QByteArrayLiteral("ok\n"));
    EXPECT_EQ(shown.count(), 2);
}

// A start with --fullscreen asks the running one for full screen; it gets the
// same answer, and the running one is asked for full screen, not only to show.
TEST_F(ReopenTest, FullScreenStartAsksForFullScreen)
{
    ReopenChannel running(name());
    ASSERT_TRUE(running.claim());
    QSignalSpy shown(&running, &ReopenChannel::showRequested);
    QSignalSpy fullScreen(&running, &ReopenChannel::fullScreenRequested);

    auto second = std::async(std::launch::async,
                             [this] { return ReopenChannel(name()).handOverOrClaim(true); });
    while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(second.get(), HandOver::taken);
    EXPECT_EQ(fullScreen.count(), 1);
    EXPECT_EQ(shown.count(), 0);

    // Its exact bytes only, as with "show".
    for (const QByteArray& bytes :
         {QByteArrayLiteral("fullscreen"), QByteArrayLiteral("fullscreen\nshow\n"),
          QByteArrayLiteral("fullshow\n")}) {
        SCOPED_TRACE(bytes.toStdString());
        QLocalSocket socket;
        socket.connectToServer(name());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        socket.flush();
        if (QByteArrayLiteral("fullscreen\n").startsWith(bytes)) socket.disconnectFromServer();
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QLocalSocket::UnconnectedState, 3000);
        QTest::qWait(20);
        EXPECT_EQ(fullScreen.count(), 1);
        EXPECT_EQ(shown.count(), 0);
    }
}

// A running instance of an older version knows "show\n" alone and drops any
// other message at once: the start with --fullscreen still gets the window
// shown, and within the usual time.
TEST_F(ReopenTest, FullScreenStartFallsBackToShowOnAnOlderInstance)
{
    QLocalServer older;
    ASSERT_TRUE(older.listen(name()));
    QList<QByteArray> heard;
    QObject::connect(&older, &QLocalServer::newConnection, &older, [&older, &heard] {
        while (QLocalSocket* socket = older.nextPendingConnection()) {
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, received, &heard] {
                *received += socket->read(6 - received->size());
                if (*received == "show\n") {
                    heard.append(*received);
                    socket->write("ok\n");
                    socket->flush();
                    socket->disconnectFromServer();
                } else if (!QByteArrayLiteral("show\n").startsWith(*received)) {
                    heard.append(*received);
                    socket->abort();
                }
            });
        }
    });

    QElapsedTimer clock;
    clock.start();
    auto second =
        std::async(std::launch::async, [this] { return ReopenChannel(name()).handOver(true); });
    while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(second.get(), HandOver::taken);
    EXPECT_LT(clock.elapsed(), ReopenTimeouts{}.answer.count());
    EXPECT_EQ(heard, (QList<QByteArray>{"fullsc", "show\n"}));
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
    EXPECT_EQ(peerPid(socket.socketDescriptor()), static_cast<long long>(::getpid()));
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

// A plain listening socket at `path` that this test drives by hand.
int listenAt(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), bytes.size());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0)
        return -1;
    return fd;
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A running instance that is stuck: the second start says so within its
// time for an answer, never takes the socket, and never removes it.
TEST_F(ReopenTest, SilentInstanceIsReportedNotReplaced)
{
    // Short, so that the cases waiting it out stay quick; the program's own
    // limits are ReopenTimeouts' defaults.
    ReopenTimeouts timeouts;
    timeouts.answer = std::chrono::milliseconds(500);
    struct SilentCase {
        const char* name;
        bool accepts;      // takes the connection off the queue
        QByteArray reply;  // what it sends after the request
        bool waits;        // the second start waits out its time for an answer
        bool queueFull;    // so many wait in its queue that connecting blocks
    };
    const std::vector<SilentCase> cases = {
        {"listens, never accepts", false, {}, true, false},
        {"listens, its queue full", false, {}, true, true},
        {"accepts, says nothing", true, {}, true, false},
        {"accepts, answers something else", true, QByteArrayLiteral("no\n"), false, false},
    };
    for (const SilentCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(name());
        const int fd = listenAt(name());
        ASSERT_GE(fd, 0);
        const ino_t inode = inodeOf(name());
        // The stuck instance holds the connection until the second start
        // has given up on it.
        std::promise<void> givenUp;
        std::thread server;
        if (c.accepts) {
            server = std::thread([fd, reply = c.reply, over = givenUp.get_future()] {
                const int client = ::accept(fd, nullptr, nullptr);
                if (client < 0) return;
                char buffer[8];
                (void)!::read(client, buffer, sizeof buffer);
                if (!reply.isEmpty()) (void)!::write(client, reply.constData(), reply.size());
                over.wait();
                ::close(client);
            });
        }
        std::vector<int> queued;
        for (bool more = c.queueFull; more;) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(name());
            std::memcpy(address.sun_path, path.constData(), path.size());
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ASSERT_GE(client, 0);
            queued.push_back(client);
            more = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ASSERT_TRUE(more || errno == EAGAIN) << std::strerror(errno);
        }
        ReopenChannel second(name(), timeouts);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(second.handOverOrClaim(), HandOver::silent);
        const auto waited = std::chrono::steady_clock::now() - start;
        givenUp.set_value();
        if (c.waits) {
            EXPECT_GE(waited, timeouts.answer * 19 / 20);
        }
        EXPECT_LT(waited, timeouts.answer * 3 / 2);
        EXPECT_FALSE(second.listening());
        if (!c.queueFull) {  // the pid comes from a connection
            EXPECT_EQ(second.silentPid(), static_cast<long long>(::getpid()));
        }
        EXPECT_EQ(inodeOf(name()), inode);
        if (server.joinable()) server.join();
        for (const int client : queued) ::close(client);
        ::close(fd);
    }
}

TEST(SilentInstanceMessage, SaysWhatToDo)
{
    const SilentInstanceMessage known = silentInstanceMessage(4242);
    EXPECT_TRUE(known.text.startsWith("Klingelwerk läuft bereits, reagiert aber nicht"));
    EXPECT_TRUE(known.advice.contains("„kill 4242“")) << known.advice.toStdString();
    const SilentInstanceMessage unknown = silentInstanceMessage(-1);
    EXPECT_EQ(unknown.text, known.text);
    EXPECT_FALSE(unknown.advice.contains("kill"));
}

// Out of descriptors, accepting fails: the instance keeps listening, keeps
// its socket file, and serves the next start once descriptors are free.
TEST_F(ReopenTest, ListeningSurvivesDescriptorExhaustion)
{
    ReopenTimeouts timeouts;
    timeouts.acceptRetry = std::chrono::milliseconds(20);
    ReopenChannel running(name(), timeouts);
    ASSERT_TRUE(running.claim());
    QSignalSpy shown(&running, &ReopenChannel::showRequested);
    const ino_t inode = inodeOf(name());
    // One ordinary start first. (It also spares the sanitizers' type checks,
    // which need a descriptor of their own, a first look while none is left.)
    EXPECT_EQ(handOverFromElsewhere(name()), HandOver::taken);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 2000);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int highest = [] {
        int top = 0;
        for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files))
            top = std::max(top, entry.toInt());
        return top;
    }();
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(highest) + 40;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

    // Connections until no descriptor is left; each waits in the queue.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name());
    std::memcpy(address.sun_path, path.constData(), path.size());
    std::vector<int> clients;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        clients.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
    }
    ASSERT_EQ(errno, EMFILE);
    ASSERT_GE(clients.size(), 10u);
    // The instance tries to accept with no descriptor to give, several times.
    QTest::qWait(3 * static_cast<int>(timeouts.acceptRetry.count()));
    EXPECT_TRUE(running.listening());
    EXPECT_EQ(inodeOf(name()), inode);

    for (const int fd : clients) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(handOverFromElsewhere(name()), HandOver::taken);
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(inodeOf(name()), inode);
}

// A flood of connections that say nothing: the instance serves only so many
// at once and leaves the rest queued, so that it keeps descriptors for the
// rest of the program; a start waiting behind them is served in its turn.
TEST_F(ReopenTest, ServesAFewAtOnceAndTheRestInTurn)
{
    ReopenTimeouts timeouts;
    timeouts.request = std::chrono::milliseconds(1000);
    ReopenChannel running(name(), timeouts);
    ASSERT_TRUE(running.claim());
    QSignalSpy shown(&running, &ReopenChannel::showRequested);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name());
    std::memcpy(address.sun_path, path.constData(), path.size());
    auto connectOne = [&address] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    std::vector<int> silent;
    silent.reserve(ReopenChannel::maxClients + 6);
    for (int i = 0; i < ReopenChannel::maxClients + 6; ++i) silent.push_back(connectOne());
    const int late = connectOne();
    ASSERT_EQ(::write(late, "show\n", 5), 5);
    QTest::qWait(200);
    EXPECT_EQ(running.findChildren<QLocalSocket*>().size(), ReopenChannel::maxClients);
    EXPECT_EQ(shown.count(), 0);
    // The silent ones are dropped after their time for a request; then the
    // late start's turn comes.
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1,
                              2 * static_cast<int>(timeouts.request.count()) + 1000);
    for (const int fd : silent) ::close(fd);
    ::close(late);
}

// The socket's place, without touching the machine's temporary directory:
// `temp` stands in for it.
TEST(ReopenPlace, RuntimeDirectoryOrAPrivateFolder)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const uid_t uid = ::getuid();
    const QString run = base.filePath("run");
    const QString temp = base.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(run));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString folder = QDir(temp).filePath(QStringLiteral("klingelwerk-%1").arg(uid));
    const QString fallback = folder + "/klingelwerk.socket";
    const QString longRun = base.filePath(QString(110, 'r'));
    ASSERT_TRUE(QDir().mkpath(longRun));
    writeFileOrFail(base.filePath("plain"));

    struct PlaceCase {
        const char* name;
        QString runtime;
        std::function<void()> prepare;  // on the private folder
        uid_t uid;
        QString socket;       // expected; empty: refused
        const char* refusal;  // part of the message
    };
    const std::vector<PlaceCase> cases = {
        {"runtime directory", run, [] {}, uid, run + "/klingelwerk.socket", ""},
        {"unset: a private folder, made 0700", "", [] {}, uid, fallback, ""},
        {"relative: as unset", "run", [] {}, uid, fallback, ""},
        {"a plain file: as unset", base.filePath("plain"), [] {}, uid, fallback, ""},
        {"too long for a socket path: as unset", longRun, [] {}, uid, fallback, ""},
        {"folder open to others", "",
         [&folder] { ::chmod(QFile::encodeName(folder).constData(), 0755); }, uid, "",
         "Rechte 0755 statt 0700"},
        {"folder of another user", "", [] {}, uid + 1, "", "gehört einem anderen Benutzer"},
        {"a symlink to a folder of ours", "",
         [&folder, &base] {
             QDir().mkpath(base.filePath("elsewhere"));
             ::chmod(QFile::encodeName(base.filePath("elsewhere")).constData(), 0700);
             QFile::link(base.filePath("elsewhere"), folder);
         },
         uid, "", "ist ein Verweis"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder);  // a symlink of an earlier row
        QDir(folder).removeRecursively();
        if (QString(c.name).startsWith("folder")) {
            ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
        }
        c.prepare();
        const ReopenChannel::Place place =
            ReopenChannel::placeFor({.runtime = c.runtime, .temp = temp}, c.uid);
        EXPECT_EQ(place.socket, c.socket);
        EXPECT_TRUE(place.refusal.contains(QString::fromUtf8(c.refusal)))
            << place.refusal.toStdString();
        if (c.socket.isEmpty()) {
            EXPECT_TRUE(place.refusal.contains("Ein weiterer Start"))
                << place.refusal.toStdString();
        } else {
            EXPECT_TRUE(place.refusal.isEmpty());
        }
        if (c.socket == fallback) {
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0700u);
        }
    }
    // A temporary directory too long for any socket below it.
    const ReopenChannel::Place tooLong =
        ReopenChannel::placeFor({.runtime = "", .temp = longRun}, uid);
    EXPECT_TRUE(tooLong.socket.isEmpty());
    EXPECT_TRUE(tooLong.refusal.contains("zu lang")) << tooLong.refusal.toStdString();
}

}  // namespace

// The bytes a client sent so far, read as the running instance reads them.
TEST(ReopenRequestText, Table)
{
    using Status = ReopenRequest::Status;
    const QByteArray longest(maxActivationValue, 'a');
    struct Case {
        const char* name;
        QByteArray bytes;
        Status status;
        bool fullScreen = false;
        LaunchActivation launch = {};
    };
    const std::vector<Case> cases = {
        {.name = "the plain request of every version", .bytes = "show\n", .status = Status::whole},
        {.name = "full screen",
         .bytes = "fullscreen\n",
         .status = Status::whole,
         .fullScreen = true},
        {.name = "a startup id with its time, as GNOME stamps it",
         .bytes = "show startup-id=gnome-shell/Klingelwerk/2268-2-host_TIME1008843\n",
         .status = Status::whole,
         .launch = {.startupId = "gnome-shell/Klingelwerk/2268-2-host_TIME1008843"}},
        {.name = "both, in full screen",
         .bytes = "fullscreen startup-id=host;1;0;12_TIME9 activation-token=a1b2-c3\n",
         .status = Status::whole,
         .fullScreen = true,
         .launch = {.startupId = "host;1;0;12_TIME9", .activationToken = "a1b2-c3"}},
        {.name = "a later version's word is left to it",
         .bytes = "show screen=HDMI-1 activation-token=t\n",
         .status = Status::whole,
         .launch = {.activationToken = "t"}},
        {.name = "a value at the longest",
         .bytes = "show activation-token=" + longest + "\n",
         .status = Status::whole,
         .launch = {.activationToken = longest}},
        {.name = "more may come: the name", .bytes = "fulls", .status = Status::partial},
        {.name = "more may come: a value",
         .bytes = "show startup-id=abc",
         .status = Status::partial},
        {.name = "more may come: after a space", .bytes = "show ", .status = Status::partial},
        {.name = "a value one byte too long",
         .bytes = "show activation-token=" + longest + "a\n",
         .status = Status::invalid},
        {.name = "a quote in a value",
         .bytes = "show startup-id=a\"b\n",
         .status = Status::invalid},
        {.name = "a control character",
         .bytes = "show startup-id=a\tb\n",
         .status = Status::invalid},
        {.name = "a known word twice",
         .bytes = "show startup-id=a startup-id=b\n",
         .status = Status::invalid},
        {.name = "an empty value", .bytes = "show startup-id=\n", .status = Status::invalid},
        {.name = "a word without a value", .bytes = "show now\n", .status = Status::invalid},
        {.name = "two spaces", .bytes = "show  startup-id=a\n", .status = Status::invalid},
        {.name = "another request's name",
         .bytes = "quit startup-id=a\n",
         .status = Status::invalid},
        {.name = "bytes after the line",
         .bytes = "show startup-id=a\nshow\n",
         .status = Status::invalid},
        {.name = "past the bound without a newline",
         .bytes = "show x=" + QByteArray(ReopenChannel::maxRequest, 'x'),
         .status = Status::invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReopenRequest read = readReopenRequest(c.bytes);
        EXPECT_EQ(read.status, c.status);
        if (c.status != Status::whole) continue;
        EXPECT_EQ(read.fullScreen, c.fullScreen);
        EXPECT_EQ(read.launch, c.launch);
        // What a second start writes reads back the same.
        if (!c.bytes.contains("screen=")) {
            EXPECT_EQ(reopenRequest(c.fullScreen, c.launch), c.bytes);
        }
    }
}

// The launch's startup id and token reach the running instance with the
// request; both at their longest still fit one request.
TEST_F(ReopenTest, LaunchActivationReachesTheRunningInstance)
{
    ReopenChannel running(name());
    ASSERT_TRUE(running.claim());
    QSignalSpy shown(&running, &ReopenChannel::showRequested);
    QSignalSpy fullScreen(&running, &ReopenChannel::fullScreenRequested);
    const LaunchActivation launch{QByteArray(maxActivationValue, 'i'),
                                  QByteArray(maxActivationValue, 't')};
    ASSERT_LE(reopenRequest(true, launch).size(), ReopenChannel::maxRequest);

    auto second = std::async(std::launch::async, [this, launch] {
        return ReopenChannel(name()).handOver(true, launch);
    });
    while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(second.get(), HandOver::taken);
    ASSERT_EQ(fullScreen.count(), 1);
    EXPECT_EQ(fullScreen.first().first().value<LaunchActivation>(), launch);
    EXPECT_EQ(shown.count(), 0);
}

// An instance that knows "show" and "fullscreen" but no launch words, and one
// that knows "show" alone: each drops what it does not know at once, and the
// start asks again more plainly, within the usual time.
TEST_F(ReopenTest, LaunchWordsFallBackToThePlainRequests)
{
    struct Case {
        const char* name;
        QList<QByteArray> known;
        bool fullScreen;
        QList<QByteArray> heard;
    };
    const std::vector<Case> cases = {
        {"full screen known",
         {"show\n", "fullscreen\n"},
         true,
         {"fullscreen startup-id=x_TIME5\n", "fullscreen\n"}},
        {"show alone known",
         {"show\n"},
         true,
         {"fullscreen startup-id=x_TIME5\n", "fullscreen\n", "show\n"}},
        {"a plain show", {"show\n"}, false, {"show startup-id=x_TIME5\n", "show\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalServer older;
        QLocalServer::removeServer(name());
        ASSERT_TRUE(older.listen(name()));
        QList<QByteArray> heard;
        const QList<QByteArray> known = c.known;
        QObject::connect(&older, &QLocalServer::newConnection, &older, [&older, &heard, known] {
            while (QLocalSocket* socket = older.nextPendingConnection()) {
                auto received = std::make_shared<QByteArray>();
                QObject::connect(socket, &QLocalSocket::readyRead, socket,
                                 [socket, received, &heard, known] {
                                     *received += socket->readAll();
                                     if (known.contains(*received)) {
                                         heard.append(*received);
                                         socket->write("ok\n");
                                         socket->flush();
                                         socket->disconnectFromServer();
                                     } else if (received->endsWith('\n')) {
                                         heard.append(*received);
                                         socket->abort();
                                     }
                                 });
            }
        });
        QElapsedTimer clock;
        clock.start();
        const bool full = c.fullScreen;
        auto second = std::async(std::launch::async, [this, full] {
            return ReopenChannel(name()).handOver(full, {.startupId = "x_TIME5"});
        });
        while (second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(second.get(), HandOver::taken);
        EXPECT_LT(clock.elapsed(), ReopenTimeouts{}.answer.count());
        EXPECT_EQ(heard, c.heard);
    }
}
