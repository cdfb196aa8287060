// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QWebSocket>

#include "closedport.h"
#include "modelfixtures.h"

using namespace std::chrono_literals;

namespace {

using Message = TimeServer::Message;

QByteArray paddedReply(qsizetype bytes)
{
    const QByteArray head = R"({"s":1767225600000,"c":1,"p":")";
    const QByteArray tail = "\"}";
    return head + QByteArray(bytes - head.size() - tail.size(), 'x') + tail;
}

std::optional<Message> text(const QByteArray& payload)
{
    return Message{true, payload};
}

// Replies over the real connection. Expected outcomes follow the reply rules;
// `close` is what the server must see from the client afterwards.
struct WireCase {
    const char* name;
    std::optional<Message> reply;  // absent: the server stays silent
    std::optional<SyncFailure> failure;
    int close = 1000;
    std::chrono::milliseconds watchdog = 3000ms;
    friend void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }
};

class Wire : public testing::TestWithParam<WireCase> {};

void expectWireFailure(const ClockModel& model, SyncFailure failure)
{
    const SyncOutcome& outcome = model.lastOutcome();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(failureCode(*outcome.failure), failureCode(failure));
    EXPECT_EQ(model.source(), "GERÄTEZEIT");
}

void expectWireSuccess(const ClockModel& model)
{
    const SyncOutcome& outcome = model.lastOutcome();
    ASSERT_TRUE(outcome.ok()) << failureCode(*outcome.failure);
    EXPECT_EQ(model.source(), "PTB-ZEIT");
}

// The one connection the server saw: the protocol, the request, and the
// close code it ended with.
void expectOneExchange(TimeServer& server, int close)
{
    ASSERT_TRUE(server.waitAllDisconnected());
    ASSERT_EQ(server.seen.size(), 1);
    const TimeServer::Seen& seen = server.seen[0];
    EXPECT_EQ(seen.protocolHeader, "time");
    EXPECT_EQ(seen.requests, QStringList{"{\"c\":1}"});
    ASSERT_TRUE(seen.closeCode) << "no close frame";
    EXPECT_EQ(*seen.closeCode, close);
}

TEST_P(Wire, OutcomeAndClose)
{
    const WireCase& c = GetParam();
    TimeServer server;
    ASSERT_TRUE(server.listening());
    server.reply = [&c](const QString&) { return c.reply; };
    HandClockModel clocks;
    clocks.make(server.url(), c.watchdog);

    ASSERT_TRUE(clocks.sync());
    if (c.failure)
        expectWireFailure(*clocks.model, *c.failure);
    else
        expectWireSuccess(*clocks.model);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(clocks.model->syncing());
    expectOneExchange(server, c.close);
}

const WireCase wireCases[] = {
    {"Good", TimeServer::goodReply(newYearMs), {}},
    {"ExtraMembers", text(R"({"s":1767225600000,"c":1,"leap":0,"e":[1]})"), {}},
    {"SAsString", text(R"({"s":"1767225600000","c":1})"), SyncFailure::SMissing},
    {"CIsTwo", text(R"({"s":1767225600000,"c":2})"), SyncFailure::CInvalid},
    {"CMissing", text(R"({"s":1767225600000})"), SyncFailure::CInvalid},
    {"SAtLowerBound", text(R"({"s":1577836800000,"c":1})"), SyncFailure::SInvalid},
    {"SJustInsideLowerBound", text(R"({"s":1577836800001,"c":1})"), {}},
    {"SAtUpperBound", text(R"({"s":4102444800000,"c":1})"), SyncFailure::SInvalid},
    {"SJustInsideUpperBound", text(R"({"s":4102444799999,"c":1})"), {}},
    {"Binary", Message{false, R"({"s":1767225600000,"c":1})"}, SyncFailure::Binary},
    {"Text4095Bytes", text(paddedReply(4095)), {}},
    {"Text4096Bytes", text(paddedReply(4096)), SyncFailure::TooLarge},
    {"TopLevelArray", text(R"([1767225600000,1])"), SyncFailure::NotObject},
    // Nothing comes back: the watchdog closes with 1001; the later 1000 changes nothing.
    {"NoReply", std::nullopt, SyncFailure::Timeout, 1001, 1000ms},
};

INSTANTIATE_TEST_SUITE_P(Table, Wire, testing::ValuesIn(wireCases),
                         [](const auto& info) { return info.param.name; });

// Replies too large to be buffered. A frame over the socket's bound is
// refused on its header, and the socket itself closes with 1009 ("too much
// data") before our 1000; smaller frames are counted by the run, which stops
// at 4096 bytes and closes with 1000.
struct LargeCase {
    const char* name;
    qsizetype bytes;
    quint64 frameSize;  // the server's outgoing frame size
    // What the server sees; nothing for a server still sending when the client
    // hangs up, because then the kernel resets the connection and drops the
    // unread close frame with it.
    std::optional<int> close;
    friend void PrintTo(const LargeCase& c, std::ostream* os) { *os << c.name; }
};

class Oversized : public testing::TestWithParam<LargeCase> {};

// One connection, closed with `close` where the case knows it.
void expectOneClose(TimeServer& server, std::optional<int> close)
{
    ASSERT_TRUE(server.waitAllDisconnected());
    ASSERT_EQ(server.seen.size(), 1);
    if (close) {
        EXPECT_EQ(server.seen[0].closeCode, close);
    }
}

TEST_P(Oversized, FailsAsTooLarge)
{
    TimeServer server;
    ASSERT_TRUE(server.listening());
    const LargeCase& c = GetParam();
    HandClockModel clocks;
    clocks.make(server.url());
    server.onRequest = [&c](QWebSocket* socket) {
        socket->setOutgoingFrameSize(c.frameSize);
        socket->sendTextMessage(QString(c.bytes, QLatin1Char('x')));
    };
    ASSERT_TRUE(clocks.sync());
    ASSERT_FALSE(clocks.model->lastOutcome().ok());
    EXPECT_EQ(failureCode(*clocks.model->lastOutcome().failure), "too-large");
    expectOneClose(server, c.close);
}

INSTANTIATE_TEST_SUITE_P(Table, Oversized,
                         testing::Values(LargeCase{"OneFrameJustOver", 4200, 1 << 20, 1009},
                                         LargeCase{"FiftyMegabytes", 50 << 20, 512 << 10, {}},
                                         LargeCase{"ManySmallFrames", 1 << 20, 100, {}},
                                         LargeCase{"FramesReachingTheLimit", 4096, 1000, 1000}),
                         [](const auto& info) { return info.param.name; });

// Failures before a reply: no connection, TLS, the upgrade, a dropped connection.
TEST(SyncFailures, ClosedPortIsConnect)
{
    const ClosedPort closed;
    HandClockModel clocks;
    clocks.make(QUrl(QString::fromStdString(closed.url("wss", "/time"))));
    ASSERT_TRUE(clocks.sync());
    EXPECT_EQ(failureCode(*clocks.model->lastOutcome().failure), "connect");
    EXPECT_EQ(clocks.model->source(), "GERÄTEZEIT");
}

TEST(SyncFailures, PeerThatNeverStartsTlsTimesOut)
{
    QTcpServer silent;  // accepts the TCP connection and then says nothing
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    HandClockModel clocks;
    clocks.make(QUrl(QStringLiteral("wss://127.0.0.1:%1/time").arg(silent.serverPort())), 300ms);
    ASSERT_TRUE(clocks.sync());
    EXPECT_EQ(failureCode(*clocks.model->lastOutcome().failure), "timeout");
    EXPECT_FALSE(clocks.model->syncing());
}

struct CertCase {
    const char* name;
    const char* serverCert;
    const char* host;
    friend void PrintTo(const CertCase& c, std::ostream* os) { *os << c.name; }
};

class Certificates : public testing::TestWithParam<CertCase> {};

TEST_P(Certificates, UntrustedServerFailsAsTls)
{
    TimeServer server(QString::fromLatin1(GetParam().serverCert));
    ASSERT_TRUE(server.listening());
    HandClockModel clocks;
    clocks.make(QUrl(
        QStringLiteral("wss://%1:%2/time").arg(QLatin1String(GetParam().host)).arg(server.port())));
    ASSERT_TRUE(clocks.sync());
    ASSERT_FALSE(clocks.model->lastOutcome().ok());
    EXPECT_EQ(failureCode(*clocks.model->lastOutcome().failure), "tls");
    EXPECT_TRUE(server.seen.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, Certificates,
                         testing::Values(CertCase{"OtherCa", "other-server", "127.0.0.1"},
                                         CertCase{"OtherName", "wrong-name", "127.0.0.1"},
                                         CertCase{"OtherNameByHostName", "wrong-name",
                                                  "localhost"}),
                         [](const auto& info) { return info.param.name; });

// One run against the test server as it behaves in each row: the outcome's
// failure code, or "" for a success.
struct ServerCase {
    const char* name;
    const char* host = "127.0.0.1";
    bool testCa = true;  // trust the test CA besides the system's
    bool refuseUpgrade = false;
    bool dropAfterRequest = false;
    const char* failure = "";
    friend void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }
};

class ServerBehaviour : public testing::TestWithParam<ServerCase> {};

TEST_P(ServerBehaviour, EndsAs)
{
    const ServerCase& c = GetParam();
    TimeServer server;
    server.refuseUpgrade = c.refuseUpgrade;
    server.dropAfterRequest = c.dropAfterRequest;
    HandClockModel clocks;
    const QUrl url(
        QStringLiteral("wss://%1:%2/time").arg(QLatin1String(c.host)).arg(server.port()));
    clocks.make(url, 3000ms, false, c.testCa ? TimeServer::testCa() : QList<QSslCertificate>{});
    ASSERT_TRUE(clocks.sync());
    const SyncOutcome& outcome = clocks.model->lastOutcome();
    if (*c.failure == '\0') {
        EXPECT_TRUE(outcome.ok());
    } else {
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(failureCode(*outcome.failure), c.failure);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SyncFailures, ServerBehaviour,
    testing::Values(ServerCase{.name = "TrustedCertificateByHostName", .host = "localhost"},
                    ServerCase{.name = "WithoutTheTestCaTheSystemCasDoNotTrustIt",
                               .testCa = false,
                               .failure = "tls"},
                    ServerCase{.name = "RefusedUpgradeIsHandshake",
                               .refuseUpgrade = true,
                               .failure = "handshake"},
                    ServerCase{.name = "DroppedAfterRequestIsReceive",
                               .dropAfterRequest = true,
                               .failure = "receive"}),
    [](const auto& info) { return std::string(info.param.name); });

void expectNotTried(const QString& url)
{
    HandClockModel clocks;
    clocks.make(QUrl(url));
    QSignalSpy changed(clocks.model.get(), &ClockModel::changed);
    ASSERT_TRUE(clocks.sync(0)) << url.toStdString();  // ends before synchronize() returns
    EXPECT_FALSE(clocks.model->lastOutcome().ok());
    EXPECT_FALSE(clocks.model->syncing());
    EXPECT_EQ(changed.count(), 2);  // update() ran
}

TEST(SyncFailures, OnlyWssUrlsAreTried)
{
    TimeServer server;
    const QString port = QString::number(server.port());
    for (const QString& url :
         {"ws://127.0.0.1:" + port + "/time", "https://127.0.0.1:" + port + "/time",
          QStringLiteral("wss:///time")}) {
        expectNotTried(url);
        if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(server.seen.isEmpty());
}

TEST(SyncFailures, EveryRunGetsItsOwnConnection)
{
    TimeServer server;
    HandClockModel clocks;
    clocks.make(server.url());
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(clocks.sync());
    ASSERT_TRUE(server.waitAllDisconnected());
    ASSERT_EQ(server.seen.size(), 3);
    for (const TimeServer::Seen& seen : server.seen) EXPECT_EQ(seen.closeCode, 1000);
}

}  // namespace
