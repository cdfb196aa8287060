// SPDX-License-Identifier: GPL-3.0-or-later
// Which proxy a synchronisation takes, and runs through a real tinyproxy.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "closedport.h"
#include "modelfixtures.h"
#include "proxychoice.h"
#include "proxytunnel.h"
#include "scriptedproxy.h"

using namespace std::chrono_literals;

namespace {

using Env = std::map<std::string, QString>;

EnvironmentLookup lookupIn(const Env& env)
{
    return [env](const char* name) {
        const auto found = env.find(name);
        return found == env.end() ? QString() : found->second;
    };
}

const QUrl service(QStringLiteral("wss://uhr.example.de/time"));

struct ChoiceCase {
    const char* name;
    std::optional<QString> configured;
    Env env;
    QString shown;  // empty: direct
    bool usable;
    QNetworkProxy::ProxyType type;
    QString user;
    friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
};

class Choice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, FirstSettingWins)
{
    const ChoiceCase& c = GetParam();
    const ProxyChoice choice = chooseProxy(service, c.configured, lookupIn(c.env), false);
    EXPECT_EQ(choice.shown, c.shown);
    EXPECT_EQ(choice.usable, c.usable);
    EXPECT_EQ(choice.proxy.type(), c.type);
    EXPECT_EQ(choice.proxy.user(), c.user);
    EXPECT_FALSE(choice.shown.contains(QStringLiteral("geheim")));
}

const auto http = QNetworkProxy::HttpProxy;
const auto none = QNetworkProxy::NoProxy;

INSTANTIATE_TEST_SUITE_P(
    Table, Choice,
    testing::Values(
        ChoiceCase{"NothingSetIsDirect", {}, {}, "", true, none, ""},
        ChoiceCase{"LowerCase",
                   {},
                   {{"https_proxy", "http://p.schule:3128"}},
                   "http://p.schule:3128",
                   true,
                   http,
                   ""},
        ChoiceCase{"LowerBeforeUpper",
                   {},
                   {{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:2"}},
                   "http://a:1",
                   true,
                   http,
                   ""},
        ChoiceCase{"HttpsBeforeAll",
                   {},
                   {{"ALL_PROXY", "http://a:1"}, {"HTTPS_PROXY", "http://b:2"}},
                   "http://b:2",
                   true,
                   http,
                   ""},
        ChoiceCase{"AllProxySocks",
                   {},
                   {{"all_proxy", "socks5://s:9050"}},
                   "socks5://s:9050",
                   true,
                   QNetworkProxy::Socks5Proxy,
                   ""},
        ChoiceCase{"DefaultPorts",
                   {},
                   {{"ALL_PROXY", "socks5://s"}},
                   "socks5://s:1080",
                   true,
                   QNetworkProxy::Socks5Proxy,
                   ""},
        ChoiceCase{"CredentialsKeptButNeverShown",
                   {},
                   {{"https_proxy", "http://lehrer:geheim%40x@p:8080/"}},
                   "http://p:8080",
                   true,
                   http,
                   "lehrer"},
        ChoiceCase{
            "PlainHttpProxyIsNotForTls", {}, {{"http_proxy", "http://p:1"}}, "", true, none, ""},
        ChoiceCase{"NoProxyExactHost",
                   {},
                   {{"https_proxy", "http://p:1"}, {"no_proxy", "localhost,uhr.example.de"}},
                   "",
                   true,
                   none,
                   ""},
        ChoiceCase{"NoProxyDomainSuffix",
                   {},
                   {{"https_proxy", "http://p:1"}, {"NO_PROXY", ".example.de"}},
                   "",
                   true,
                   none,
                   ""},
        ChoiceCase{"NoProxySuffixWithoutDot",
                   {},
                   {{"https_proxy", "http://p:1"}, {"no_proxy", "example.de:443"}},
                   "",
                   true,
                   none,
                   ""},
        ChoiceCase{"NoProxyStar",
                   {},
                   {{"https_proxy", "http://p:1"}, {"no_proxy", "*"}},
                   "",
                   true,
                   none,
                   ""},
        ChoiceCase{"NoProxyOtherHost",
                   {},
                   {{"https_proxy", "http://p:1"}, {"no_proxy", "ample.de,www.example.de"}},
                   "http://p:1",
                   true,
                   http,
                   ""},
        ChoiceCase{"ConfiguredWinsAndIgnoresNoProxy",
                   QString("http://k:geheim@schulproxy:3128"),
                   {{"https_proxy", "http://p:1"}, {"no_proxy", "*"}},
                   "http://schulproxy:3128",
                   true,
                   http,
                   "k"},
        ChoiceCase{"EmptyConfiguredFallsThrough",
                   QString(""),
                   {{"https_proxy", "http://p:1"}},
                   "http://p:1",
                   true,
                   http,
                   ""},
        ChoiceCase{"WrongSchemeIsUnusableNotDirect",
                   {},
                   {{"https_proxy", "ftp://k:geheim@p:21"}},
                   "ftp://p:21",
                   false,
                   none,
                   ""},
        ChoiceCase{"GarbageIsUnusable",
                   {},
                   {{"HTTPS_PROXY", "::geheim::"}},
                   "(ungültige Angabe)",
                   false,
                   none,
                   ""}),
    [](const auto& info) { return info.param.name; });

// Runs a tinyproxy of its own on 127.0.0.1 with a config written here.
// tinyproxy needs a port number and cannot pick one itself: it is offered
// ports below the range the kernel hands out, so that the other tests'
// sockets never take one first, and a port is used only once tinyproxy
// itself listens there (read from its own open sockets); when another
// program holds it, tinyproxy ends and the next one is tried.
class Tinyproxy {
public:
    explicit Tinyproxy(const QList<quint16>& connectPorts, const QString& basicAuth = {})
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
        if (program.isEmpty()) {
            error_ = "tinyproxy is not installed (tools/debian-packages.txt lists it)";
            return;
        }
        std::random_device seed;
        std::mt19937 random(seed());
        std::uniform_int_distribution<int> offered(20000, 32000);
        for (int attempt = 0; attempt < 8; ++attempt) {
            if (start(program, static_cast<quint16>(offered(random)), connectPorts, basicAuth))
                return;
            if (!error_.empty()) return;
        }
        error_ = "tinyproxy found no free port: " + output_;
    }
    ~Tinyproxy() { stop(); }

    const std::string& error() const { return error_; }
    quint16 port() const { return port_; }
    QString url(const QString& credentials = {}) const
    {
        const QString user = credentials.isEmpty() ? QString() : credentials + QLatin1Char('@');
        return QStringLiteral("http://") + user + QStringLiteral("127.0.0.1:%1").arg(port_);
    }

private:
    // True once tinyproxy listens on `port`; false when it ended (the port
    // was taken); false with error_ set when something else went wrong.
    bool start(const QString& program, quint16 port, const QList<quint16>& connectPorts,
               const QString& basicAuth)
    {
        QString config = QStringLiteral(
                             "Port %1\nListen 127.0.0.1\nTimeout 10\nMaxClients 10\n"
                             "LogLevel Info\nLogFile \"%2/log\"\nPidFile \"%2/pid\"\n"
                             "Allow 127.0.0.1\n")
                             .arg(port)
                             .arg(dir_.path());
        for (quint16 allowed : connectPorts)
            config += QStringLiteral("ConnectPort %1\n").arg(allowed);
        if (!basicAuth.isEmpty()) config += QStringLiteral("BasicAuth %1\n").arg(basicAuth);
        QFile file(dir_.filePath(QStringLiteral("tinyproxy.conf")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(config.toUtf8()) < 0) {
            error_ = "cannot write the config";
            return false;
        }
        file.close();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, {QStringLiteral("-d"), QStringLiteral("-c"), file.fileName()});
        if (!process_.waitForStarted(5000)) {
            error_ = "tinyproxy did not start";
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            if (listensOn(port)) {
                port_ = port;
                return true;
            }
            if (process_.waitForFinished(20)) break;
        }
        output_ = process_.readAll().toStdString();
        if (process_.state() != QProcess::NotRunning) {
            error_ = "tinyproxy does not listen: " + output_;
            stop();
        }
        return false;
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(1000);
    }

    // Whether one of the sockets the process holds listens on 127.0.0.1:port.
    bool listensOn(quint16 port) const
    {
        const QString proc = QStringLiteral("/proc/%1").arg(process_.processId());
        QSet<QString> sockets;
        const QDir fds(proc + QStringLiteral("/fd"));
        for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(fds.filePath(fd));
            // "socket:[INODE]"; symLinkTarget makes it a path in the folder.
            const qsizetype at = target.lastIndexOf(QStringLiteral("socket:["));
            if (at >= 0) sockets.insert(target.mid(at + 8).chopped(1));
        }
        QFile table(proc + QStringLiteral("/net/tcp"));
        if (!table.open(QIODevice::ReadOnly)) return false;
        // "sl local rem st … inode": local as HEXADDR:HEXPORT, st 0A = listen.
        const QString local =
            QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> field = line.simplified().split(' ');
            if (field.size() > 9 && field[1] == local.toLatin1() && field[3] == "0A" &&
                sockets.contains(QString::fromLatin1(field[9])))
                return true;
        }
        return false;
    }

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    std::string error_;
    std::string output_;
};

// Sets exactly these proxy variables for the test's lifetime.
class ProxyEnvironment {
public:
    explicit ProxyEnvironment(const Env& env)
    {
        for (const char* name : names) qunsetenv(name);
        for (const auto& [name, value] : env) qputenv(name.c_str(), value.toLocal8Bit());
    }
    ~ProxyEnvironment()
    {
        for (const char* name : names) qunsetenv(name);
    }

private:
    static constexpr const char* names[] = {"https_proxy", "HTTPS_PROXY", "all_proxy",
                                            "ALL_PROXY",   "no_proxy",    "NO_PROXY",
                                            "http_proxy",  "HTTP_PROXY"};
};

enum class ProxyKind { Open, WithAuth, WrongPortOnly, Down };

struct ThroughCase {
    const char* name;
    ProxyKind kind;
    const char* variable;  // which variable names the proxy
    QString credentials;   // in the proxy URL
    bool bypass;           // no_proxy names the service
    bool viaConfigured;    // handed in as the school's setting instead
    bool ok;               // otherwise reason "proxy"
    friend void PrintTo(const ThroughCase& c, std::ostream* os) { *os << c.name; }
};

class Through : public testing::TestWithParam<ThroughCase> {};

// The proxy variables of a case: `proxyUrl` under the case's variable (or
// as the school's setting, into `configured`), `nowhereUrl` where nothing
// must be taken.
Env throughEnvironment(const ThroughCase& c, const QString& proxyUrl, const QString& nowhereUrl,
                       std::optional<QString>& configured)
{
    Env env;
    if (c.viaConfigured) {
        configured = proxyUrl;
        env["https_proxy"] = nowhereUrl;
    } else {
        env[c.variable] = proxyUrl;
    }
    if (c.bypass) {
        env["no_proxy"] = QStringLiteral("localhost,127.0.0.1");
        env[c.variable] = nowhereUrl;
    }
    return env;
}

void expectThroughTheProxy(const SyncOutcome& outcome, const ClockModel& model,
                           const TimeServer& server)
{
    ASSERT_TRUE(outcome.ok()) << failureCode(*outcome.failure);
    EXPECT_EQ(model.source(), "PTB-ZEIT");
    EXPECT_EQ(server.seen.size(), 1);
}

void expectProxyFailureNotDirect(const SyncOutcome& outcome, const QTcpServer& direct)
{
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(failureCode(*outcome.failure), "proxy");
    QCoreApplication::processEvents();
    EXPECT_FALSE(direct.hasPendingConnections()) << "went direct";
}

// The proxy the outcome names: none when bypassed, else the proxy's address
// where one listens; never its password.
void expectProxyShown(const ThroughCase& c, const SyncOutcome& outcome, quint16 proxyPort)
{
    if (c.bypass) {
        EXPECT_EQ(outcome.proxy, "");
    } else if (c.kind != ProxyKind::Down) {
        EXPECT_EQ(outcome.proxy, QStringLiteral("http://127.0.0.1:%1").arg(proxyPort));
    }
    EXPECT_FALSE(outcome.proxy.contains(QStringLiteral("geheim")));
}

TEST_P(Through, Tinyproxy)
{
    const ThroughCase& c = GetParam();
    TimeServer server;
    ASSERT_TRUE(server.listening());
    // Where a failing run would connect if it went direct: it must see nothing.
    QTcpServer direct;
    ASSERT_TRUE(direct.listen(QHostAddress::LocalHost, 0));
    const QUrl target =
        c.ok ? server.url()
             : QUrl(QStringLiteral("wss://127.0.0.1:%1/time").arg(direct.serverPort()));

    const ClosedPort nowhere;  // no proxy, nor anything else, listens there
    const QString nowhereUrl = QString::fromStdString(nowhere.url("http"));
    const QList<quint16> allowed = c.kind == ProxyKind::WrongPortOnly
                                       ? QList<quint16>{nowhere.port()}
                                       : QList<quint16>{server.port(), direct.serverPort()};
    Tinyproxy proxy(allowed,
                    c.kind == ProxyKind::WithAuth ? QStringLiteral("klingel geheim") : QString());
    ASSERT_EQ(proxy.error(), "");
    const QString proxyUrl = c.kind == ProxyKind::Down ? nowhereUrl : proxy.url(c.credentials);
    std::optional<QString> configured;
    ProxyEnvironment pinned(throughEnvironment(c, proxyUrl, nowhereUrl, configured));

    HandClockModel clocks;
    ClockModel::Options options = HandClockModel::options(target, 5000ms);
    options.configuredProxy = configured;
    clocks.make(options);
    ASSERT_TRUE(clocks.sync());

    const SyncOutcome& outcome = clocks.model->lastOutcome();
    if (c.ok)
        expectThroughTheProxy(outcome, *clocks.model, server);
    else
        expectProxyFailureNotDirect(outcome, direct);
    if (HasFatalFailure()) return;
    expectProxyShown(c, outcome, proxy.port());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Through,
    testing::Values(
        ThroughCase{"HttpsProxy", ProxyKind::Open, "https_proxy", "", false, false, true},
        ThroughCase{"UpperCase", ProxyKind::Open, "HTTPS_PROXY", "", false, false, true},
        ThroughCase{"AllProxy", ProxyKind::Open, "ALL_PROXY", "", false, false, true},
        ThroughCase{"Credentials", ProxyKind::WithAuth, "https_proxy", "klingel:geheim", false,
                    false, true},
        ThroughCase{"SchoolSettingWins", ProxyKind::Open, "", "", false, true, true},
        ThroughCase{"WrongCredentials", ProxyKind::WithAuth, "https_proxy", "klingel:falsch", false,
                    false, false},
        ThroughCase{"NoCredentials", ProxyKind::WithAuth, "https_proxy", "", false, false, false},
        ThroughCase{"TargetRefusedByProxy", ProxyKind::WrongPortOnly, "https_proxy", "", false,
                    false, false},
        ThroughCase{"ProxyDown", ProxyKind::Down, "https_proxy", "", false, false, false},
        ThroughCase{"NoProxyBypass", ProxyKind::Open, "https_proxy", "", true, false, true}),
    [](const auto& info) { return info.param.name; });

// A small SOCKS5 server (RFC 1928, user/password of RFC 1929) on 127.0.0.1:
// CONNECT to an IPv4 address only, then relays both ways. Debian's tinyproxy
// speaks HTTP only, so the test brings this one.
class Socks5Server : public QObject {
public:
    explicit Socks5Server(QString user = {}, QString password = {})
        : user_(std::move(user)), password_(std::move(password))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection()) serve(client);
        });
    }
    quint16 port() const { return server_.serverPort(); }
    int tunnels = 0;  // CONNECTs granted

private:
    // One client's bytes not yet taken, and how far its handshake has come.
    struct Session {
        QByteArray buffer;
        enum { Greeting, Authentication, Request, Relaying } stage = Greeting;
    };

    void serve(QTcpSocket* client)
    {
        client->setParent(this);
        auto session = std::make_shared<Session>();
        connect(client, &QTcpSocket::readyRead, this,
                [this, client, session] { advance(client, session); });
    }

    // Each stage in turn, as far as the bytes that came allow.
    void advance(QTcpSocket* client, const std::shared_ptr<Session>& session)
    {
        Session& s = *session;
        if (s.stage == Session::Relaying) return;
        s.buffer.append(client->readAll());
        if (s.stage == Session::Greeting && !greet(client, s)) return;
        if (s.stage == Session::Authentication && !authenticate(client, s)) return;
        if (s.stage == Session::Request) request(client, session);
    }

    // The client's methods: the one this server wants, or a refusal. False
    // while bytes are missing or after the refusal.
    bool greet(QTcpSocket* client, Session& s)
    {
        const QByteArray& b = s.buffer;
        if (b.size() < 2 || b.size() < 2 + quint8(b[1])) return false;
        const QByteArray methods = b.mid(2, quint8(b[1]));
        s.buffer.remove(0, 2 + quint8(b[1]));
        const char wanted = user_.isEmpty() ? 0x00 : 0x02;
        if (!methods.contains(wanted)) {
            client->write(QByteArray("\x05\xff", 2));
            client->disconnectFromHost();
            return false;
        }
        client->write(QByteArray("\x05", 1) + QByteArray(1, wanted));
        s.stage = wanted == 0x02 ? Session::Authentication : Session::Request;
        return true;
    }

    // User and password (RFC 1929). False while bytes are missing or after a
    // refusal.
    bool authenticate(QTcpSocket* client, Session& s)
    {
        const QByteArray& b = s.buffer;
        if (b.size() < 2) return false;
        const int ulen = quint8(b[1]);
        if (b.size() < 3 + ulen || b.size() < 3 + ulen + quint8(b[2 + ulen])) return false;
        const int plen = quint8(b[2 + ulen]);
        const bool good =
            b.mid(2, ulen) == user_.toUtf8() && b.mid(3 + ulen, plen) == password_.toUtf8();
        s.buffer.remove(0, 3 + ulen + plen);
        client->write(good ? QByteArray("\x01\x00", 2) : QByteArray("\x01\x01", 2));
        if (!good) {
            client->disconnectFromHost();
            return false;
        }
        s.stage = Session::Request;
        return true;
    }

    // CONNECT to an IPv4 address, then the relay to it.
    void request(QTcpSocket* client, const std::shared_ptr<Session>& session)
    {
        const QByteArray& b = session->buffer;
        if (b.size() < 10) return;
        if (b[0] != 0x05 || b[1] != 0x01 || b[3] != 0x01) {  // CONNECT to IPv4 only
            client->write(QByteArray("\x05\x08\x00\x01\0\0\0\0\0\0", 10));
            client->disconnectFromHost();
            return;
        }
        const quint32 ip =
            (quint8(b[4]) << 24) | (quint8(b[5]) << 16) | (quint8(b[6]) << 8) | quint8(b[7]);
        const auto port = quint16((quint8(b[8]) << 8) | quint8(b[9]));
        session->buffer.remove(0, 10);
        session->stage = Session::Relaying;
        auto* target = new QTcpSocket(client);
        connect(target, &QTcpSocket::connected, this,
                [this, client, target, session] { relay(client, target, session->buffer); });
        connect(target, &QTcpSocket::errorOccurred, client, [client] {
            client->write(QByteArray("\x05\x05\x00\x01\0\0\0\0\0\0", 10));
            client->disconnectFromHost();
        });
        target->connectToHost(QHostAddress(ip), port);
    }

    // The tunnel granted: what the client sent early goes first, then both
    // ways until either side hangs up.
    void relay(QTcpSocket* client, QTcpSocket* target, const QByteArray& early)
    {
        ++tunnels;
        client->write(QByteArray("\x05\x00\x00\x01\0\0\0\0\0\0", 10));
        if (!early.isEmpty()) target->write(early);
        connect(client, &QTcpSocket::readyRead, target,
                [client, target] { target->write(client->readAll()); });
        connect(target, &QTcpSocket::readyRead, client,
                [client, target] { client->write(target->readAll()); });
        connect(target, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        connect(client, &QTcpSocket::disconnected, target, &QTcpSocket::disconnectFromHost);
    }

    QTcpServer server_;
    QString user_, password_;
};

struct SocksCase {
    const char* name;
    QString serverUser, serverPassword;  // empty: no authentication asked
    QString credentials;                 // in the proxy URL
    bool ok;
    friend void PrintTo(const SocksCase& c, std::ostream* os) { *os << c.name; }
};

class ThroughSocks : public testing::TestWithParam<SocksCase> {};

void expectSocksTunnel(const SyncOutcome& outcome, const Socks5Server& socks,
                       const TimeServer& server)
{
    ASSERT_TRUE(outcome.ok()) << failureCode(*outcome.failure);
    EXPECT_EQ(socks.tunnels, 1);
    EXPECT_EQ(server.seen.size(), 1);
}

void expectSocksRefused(const SyncOutcome& outcome, const Socks5Server& socks,
                        const TimeServer& server)
{
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(failureCode(*outcome.failure), "proxy");
    EXPECT_EQ(socks.tunnels, 0);
    EXPECT_TRUE(server.seen.isEmpty());
}

TEST_P(ThroughSocks, Socks5)
{
    const SocksCase& c = GetParam();
    TimeServer server;
    ASSERT_TRUE(server.listening());
    Socks5Server socks(c.serverUser, c.serverPassword);
    const QString user = c.credentials.isEmpty() ? QString() : c.credentials + QLatin1Char('@');
    ProxyEnvironment pinned({{"all_proxy", QStringLiteral("socks5://") + user +
                                               QStringLiteral("127.0.0.1:%1").arg(socks.port())}});
    HandClockModel clocks;
    clocks.make(server.url(), 5000ms);
    ASSERT_TRUE(clocks.sync());
    const SyncOutcome& outcome = clocks.model->lastOutcome();
    EXPECT_EQ(outcome.proxy, QStringLiteral("socks5://127.0.0.1:%1").arg(socks.port()));
    if (c.ok)
        expectSocksTunnel(outcome, socks, server);
    else
        expectSocksRefused(outcome, socks, server);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThroughSocks,
    testing::Values(SocksCase{"Open", "", "", "", true},
                    SocksCase{"Credentials", "klingel", "geheim", "klingel:geheim", true},
                    SocksCase{"WrongCredentials", "klingel", "geheim", "klingel:falsch", false},
                    SocksCase{"CredentialsMissing", "klingel", "geheim", "", false}),
    [](const auto& info) { return info.param.name; });

// A proxy that wants Basic credentials on the very first CONNECT and hangs up
// on a request without them, after a 407 that does not say it closes.
ScriptedProxy::Answer demanding(const QByteArray& userAndPassword)
{
    const QByteArray wanted = "Basic " + userAndPassword.toBase64();
    return [wanted](QTcpSocket* client, const QByteArray& request) {
        if (ScriptedProxy::header(request, "Proxy-Authorization") == wanted)
            ScriptedProxy::tunnel(client, request);
        else
            ScriptedProxy::refuse(client, "HTTP/1.1 407 Proxy Authentication Required\r\n");
    };
}

struct StrictCase {
    const char* name;
    QByteArray wanted;    // user:password as the proxy checks them
    QString credentials;  // in the proxy URL, percent-encoded
    bool ok;              // otherwise reason "proxy"
    friend void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.name; }
};

class StrictProxy : public testing::TestWithParam<StrictCase> {};

// One connection, one request: a CONNECT to the service on `serverPort`.
void expectOneConnect(const ScriptedProxy& proxy, quint16 serverPort)
{
    EXPECT_EQ(proxy.connections, 1);
    ASSERT_EQ(proxy.requests.size(), 1);
    const QByteArray authority = "127.0.0.1:" + QByteArray::number(serverPort);
    EXPECT_TRUE(proxy.requests.first().startsWith("CONNECT " + authority + " HTTP/1.1\r\n"))
        << proxy.requests.first().toStdString();
    EXPECT_EQ(ScriptedProxy::header(proxy.requests.first(), "Host"), authority);
}

void expectReached(const SyncOutcome& outcome, const TimeServer& server)
{
    ASSERT_TRUE(outcome.ok()) << failureCode(*outcome.failure);
    EXPECT_EQ(server.seen.size(), 1);
}

void expectStoppedAtTheProxy(const SyncOutcome& outcome, const TimeServer& server)
{
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(failureCode(*outcome.failure), "proxy");
    EXPECT_TRUE(server.seen.isEmpty());
}

TEST_P(StrictProxy, CredentialsGoWithTheFirstConnect)
{
    const StrictCase& c = GetParam();
    TimeServer server;
    ASSERT_TRUE(server.listening());
    ScriptedProxy proxy(demanding(c.wanted));
    ProxyEnvironment pinned({{"https_proxy", proxy.url(c.credentials)}});
    HandClockModel clocks;
    clocks.make(server.url(), 5000ms);
    ASSERT_TRUE(clocks.sync());

    const SyncOutcome& outcome = clocks.model->lastOutcome();
    // One connection, one request: nothing waits for a 407 to send the credentials.
    expectOneConnect(proxy, server.port());
    if (HasFatalFailure()) return;
    EXPECT_EQ(outcome.proxy, QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()));
    if (c.ok)
        expectReached(outcome, server);
    else
        expectStoppedAtTheProxy(outcome, server);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrictProxy,
    testing::Values(StrictCase{"Right", "klingel:geheim", "klingel:geheim", true},
                    StrictCase{"PercentEncoded", "k@u:ge:heim ö", "k%40u:ge%3Aheim%20%C3%B6", true},
                    StrictCase{"UserWithoutPassword", "klingel:", "klingel", true},
                    StrictCase{"Wrong", "klingel:geheim", "klingel:falsch", false},
                    StrictCase{"Missing", "klingel:geheim", "", false}),
    [](const auto& info) { return info.param.name; });

// However long a proxy talks, the run reads at most 16 KiB of its answer and
// ends with "proxy", before the watchdog and before the proxy runs dry.
struct FloodCase {
    const char* name;
    QByteArray head;
    QByteArray line;  // written again and again after the head
    friend void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }
};

class HostileProxy : public testing::TestWithParam<FloodCase> {};

constexpr qint64 floodBytes = qint64{256} * 1024 * 1024;  // the flood's own end

TEST_P(HostileProxy, EndlessAnswerEndsTheRunWithProxy)
{
    const FloodCase& c = GetParam();
    TimeServer server;
    ASSERT_TRUE(server.listening());
    ScriptedProxy* flooder = nullptr;
    ScriptedProxy proxy([&](QTcpSocket* client, const QByteArray&) {
        flooder->flood(client, c.head, c.line, floodBytes);
    });
    flooder = &proxy;
    ProxyEnvironment pinned({{"https_proxy", proxy.url(QStringLiteral("klingel:geheim"))}});
    HandClockModel clocks;
    ClockModel::Options options = HandClockModel::options(server.url(), 8000ms);
    options.proxyAnswerTimeout = 60s;  // so that only the size can end it as "proxy"
    clocks.make(options);
    ASSERT_TRUE(clocks.sync(20000));

    const SyncOutcome& outcome = clocks.model->lastOutcome();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(failureCode(*outcome.failure), "proxy");
    EXPECT_TRUE(server.seen.isEmpty());
    // The flood stopped where the run stopped reading (kernel buffers aside).
    EXPECT_LT(proxy.flooded, 64 * 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileProxy,
    testing::Values(FloodCase{"HeaderLines", "HTTP/1.1 200 Connection established\r\n",
                              "X-Fuellung: " + QByteArray(100, 'a') + "\r\n"},
                    FloodCase{
                        "RefusalWithHeaderLines", "HTTP/1.1 407 Proxy Authentication Required\r\n",
                        "Proxy-Authenticate: Basic realm=\"" + QByteArray(100, 'b') + "\"\r\n"},
                    FloodCase{"StatusLineWithoutEnd", "HTTP/1.1 200 ", QByteArray(1000, 'c')},
                    FloodCase{"BareNewlines", "HTTP/1.1 200 OK\n", "X: y\n"}),
    [](const auto& info) { return info.param.name; });

// An answer of exactly 16 KiB of status line and headers is still read; one
// byte more is not.
struct LimitCase {
    const char* name;
    qsizetype size;  // status line and headers, the empty line included
    bool ok;
    friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

class AnswerLimit : public testing::TestWithParam<LimitCase> {};

// Read when `ok`, else the run ends with "proxy".
void expectAnswerVerdict(const SyncOutcome& outcome, bool ok)
{
    if (ok) {
        ASSERT_TRUE(outcome.ok()) << failureCode(*outcome.failure);
    } else {
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(failureCode(*outcome.failure), "proxy");
    }
}

TEST_P(AnswerLimit, SixteenKibOfHeaderAtMost)
{
    const LimitCase& c = GetParam();
    TimeServer server;
    ASSERT_TRUE(server.listening());
    QByteArray answer = "HTTP/1.1 200 Connection established\r\nX-Fuellung: ";
    answer += QByteArray(c.size - answer.size() - 4, 'a') + "\r\n\r\n";
    ASSERT_EQ(answer.size(), c.size);
    ScriptedProxy proxy(ScriptedProxy::tunnelWith(answer));
    ProxyEnvironment pinned({{"https_proxy", proxy.url()}});
    HandClockModel clocks;
    clocks.make(server.url(), 5000ms);
    ASSERT_TRUE(clocks.sync());
    expectAnswerVerdict(clocks.model->lastOutcome(), c.ok);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerLimit,
                         testing::Values(LimitCase{"AtTheLimit", ProxyTunnel::maxAnswerBytes, true},
                                         LimitCase{"OneByteMore", ProxyTunnel::maxAnswerBytes + 1,
                                                   false}),
                         [](const auto& info) { return info.param.name; });

// A proxy that takes the connection and never answers: its own timeout names
// the proxy; a watchdog that comes first still says "timeout".
struct SilentCase {
    const char* name;
    std::chrono::milliseconds watchdog;
    std::chrono::milliseconds answerTimeout;
    const char* reason;
    friend void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }
};

class SilentProxy : public testing::TestWithParam<SilentCase> {};

TEST_P(SilentProxy, NoAnswerInTime)
{
    const SilentCase& c = GetParam();
    TimeServer server;
    ASSERT_TRUE(server.listening());
    ScriptedProxy proxy([](QTcpSocket*, const QByteArray&) {});
    ProxyEnvironment pinned({{"https_proxy", proxy.url()}});
    HandClockModel clocks;
    ClockModel::Options options = HandClockModel::options(server.url(), c.watchdog);
    options.proxyAnswerTimeout = c.answerTimeout;
    clocks.make(options);
    ASSERT_TRUE(clocks.sync());
    const SyncOutcome& outcome = clocks.model->lastOutcome();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(failureCode(*outcome.failure), c.reason);
    EXPECT_EQ(proxy.requests.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentProxy,
                         testing::Values(SilentCase{"ProxyTimeout", 5000ms, 300ms, "proxy"},
                                         SilentCase{"WatchdogFirst", 300ms, 5000ms, "timeout"}),
                         [](const auto& info) { return info.param.name; });

// A CONNECT to the relay on `relayPort` with a wrong token (or none): the
// relay hangs up without a word.
void expectStrangerRefused(quint16 relayPort, const QByteArray& authority, const QByteArray& token)
{
    QTcpSocket stranger;
    stranger.setProxy(QNetworkProxy::NoProxy);
    QSignalSpy gone(&stranger, &QTcpSocket::disconnected);
    stranger.connectToHost(QHostAddress::LocalHost, relayPort);
    QByteArray request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    if (!token.isEmpty()) request += "Proxy-Authorization: " + token + "\r\n";
    stranger.write(request + "\r\n");
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_TRUE(stranger.readAll().isEmpty());
}

// What `socket` writes arrives at `peer`, and the answer comes back.
void expectBytesBothWays(QTcpSocket& socket, QTcpSocket& peer)
{
    QSignalSpy received(&peer, &QTcpSocket::readyRead);
    socket.write("Guten Morgen");
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(peer.readAll(), "Guten Morgen");
    QSignalSpy answered(&socket, &QTcpSocket::readyRead);
    peer.write("Moin");
    ASSERT_TRUE(answered.wait(5000));
    EXPECT_EQ(socket.readAll(), "Moin");
}

// One request reached the proxy, and the relay never failed.
void expectTokenKeptFromTheProxy(const ScriptedProxy& proxy, const QSignalSpy& failed)
{
    ASSERT_EQ(proxy.requests.size(), 1);
    // The token stays between the socket and the relay.
    EXPECT_FALSE(proxy.requests.first().contains("Bearer"));
    EXPECT_EQ(failed.count(), 0);
}

// A socket through the relay `local` reaches `target`, and bytes go both ways.
void expectRelayedBothWays(const QNetworkProxy& local, QTcpServer& target)
{
    QTcpSocket socket;
    socket.setProxy(local);
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    QSignalSpy arrived(&target, &QTcpServer::newConnection);
    socket.connectToHost(QStringLiteral("127.0.0.1"), target.serverPort());
    ASSERT_TRUE(connected.wait(5000));
    ASSERT_TRUE(arrived.count() > 0 || arrived.wait(5000));
    QTcpSocket* peer = target.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    expectBytesBothWays(socket, *peer);
}

// The relay listens on 127.0.0.1, where any program of this machine could
// knock: only the socket that knows the token gets the tunnel and, with it,
// the proxy's credentials.
TEST(ProxyTunnelRelay, OnlyTheSocketWithTheTokenIsServed)
{
    ScriptedProxy proxy(demanding("klingel:geheim"));
    QTcpServer target;
    ASSERT_TRUE(target.listen(QHostAddress::LocalHost, 0));
    ProxyTunnel tunnel(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(),
                      QStringLiteral("klingel"), QStringLiteral("geheim")),
        QStringLiteral("127.0.0.1"), target.serverPort(), 5000ms);
    ASSERT_TRUE(tunnel.listen());
    QSignalSpy failed(&tunnel, &ProxyTunnel::failed);
    const QNetworkProxy local = tunnel.localProxy();
    EXPECT_EQ(local.hostName(), "127.0.0.1");
    EXPECT_TRUE(local.user().isEmpty());

    const QByteArray authority = "127.0.0.1:" + QByteArray::number(target.serverPort());
    for (const QByteArray& token : {QByteArray(), QByteArray("Bearer 0123456789abcdef")}) {
        expectStrangerRefused(local.port(), authority, token);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(proxy.connections, 0);

    expectRelayedBothWays(local, target);
    if (HasFatalFailure()) return;
    expectTokenKeptFromTheProxy(proxy, failed);
}

TEST(ProxyTunnelRelay, ConnectRequest)
{
    EXPECT_EQ(ProxyTunnel::connectRequest(QStringLiteral("uhr.example.de"), 443,
                                          QStringLiteral("klingel"), QStringLiteral("geheim")),
              "CONNECT uhr.example.de:443 HTTP/1.1\r\nHost: uhr.example.de:443\r\n"
              "Proxy-Authorization: Basic a2xpbmdlbDpnZWhlaW0=\r\n"
              "User-Agent: Klingelwerk\r\nProxy-Connection: Keep-Alive\r\n\r\n");
    const QByteArray v6 = ProxyTunnel::connectRequest(QStringLiteral("::1"), 8443, {}, {});
    EXPECT_TRUE(v6.startsWith("CONNECT [::1]:8443 HTTP/1.1\r\nHost: [::1]:8443\r\n"));
    EXPECT_FALSE(v6.contains("Proxy-Authorization"));
    EXPECT_TRUE(ProxyTunnel::connectRequest(QStringLiteral("zeit.bücher.de"), 443, {}, {})
                    .startsWith("CONNECT zeit.xn--bcher-kva.de:443 "));
}

struct AnswerCase {
    const char* name;
    QByteArray text;
    qsizetype end;  // -1: not complete
    bool grants;
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
};

class ProxyAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(ProxyAnswer, EndAndVerdict)
{
    const AnswerCase& c = GetParam();
    const qsizetype end = ProxyTunnel::headerEnd(c.text);
    EXPECT_EQ(end, c.end);
    if (end >= 0) {
        EXPECT_EQ(ProxyTunnel::grantsTunnel(c.text.left(end)), c.grants);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProxyAnswer,
    testing::Values(
        AnswerCase{"Granted", "HTTP/1.1 200 Connection established\r\n\r\n", 39, true},
        AnswerCase{"GrantedWithHeadersAndEarlyBytes", "HTTP/1.0 200 OK\r\nVia: p\r\n\r\n\x16\x03",
                   27, true},
        AnswerCase{"AnyTwoHundred", "HTTP/1.1 204\r\n\r\n", 16, true},
        AnswerCase{"BareNewlines", "HTTP/1.1 200 OK\nVia: p\n\n", 24, true},
        AnswerCase{"Refused", "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", 46, false},
        AnswerCase{"Forbidden", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", 45, false},
        AnswerCase{"FourDigits", "HTTP/1.1 2000 OK\r\n\r\n", 20, false},
        AnswerCase{"NotHttp", "SSH-2.0-OpenSSH_9.2\r\n\r\n", 23, false},
        AnswerCase{"EmptyFirstLine", "\r\nHTTP/1.1 200 OK\r\n\r\n", 2, false},
        AnswerCase{"Incomplete", "HTTP/1.1 200 OK\r\nVia: p\r\n", -1, false}),
    [](const auto& info) { return info.param.name; });

// A desktop whose proxy settings take long to answer (found on the network, a
// PAC file fetched): the lookup holds until the test opens the gate, or gives
// up after 10 s so that a lookup made on the model's own thread fails the test
// instead of hanging it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool gaveUp = false;
    bool answered = false;
    int asked = 0;

    ProxyChoice ask()
    {
        std::unique_lock lock(mutex);
        ++asked;
        gaveUp = !changed.wait_for(lock, 10s, [this] { return open; });
        answered = true;
        return {};
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    bool hasAnswered()
    {
        const std::lock_guard lock(mutex);
        return answered;
    }
    int timesAsked()
    {
        const std::lock_guard lock(mutex);
        return asked;
    }
};

struct SlowCase {
    const char* name;
    std::chrono::milliseconds watchdog;
    bool answerInTime;  // otherwise the watchdog ends the run first
    bool retry;         // then another run starts while that lookup is still out
    friend void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }
};

class SlowDesktopProxy : public testing::TestWithParam<SlowCase> {};

// The desktop answers in time: the run goes the way it says, here direct.
void expectAnsweredInTime(Gate& gate, QSignalSpy& finished, const ClockModel& model,
                          const TimeServer& server)
{
    gate.release();
    ASSERT_TRUE(finished.wait(10000));
    const SyncOutcome& outcome = model.lastOutcome();
    ASSERT_TRUE(outcome.ok()) << failureCode(*outcome.failure);
    EXPECT_EQ(outcome.proxy, "");
    EXPECT_EQ(server.seen.size(), 1);
}

// The next run asks no second time: it takes the answer still to come.
void expectRetryTakesTheSameAnswer(Gate& gate, QSignalSpy& finished, ClockModel& model,
                                   const TimeServer& server)
{
    model.synchronize();
    gate.release();
    ASSERT_TRUE(finished.wait(10000));
    const SyncOutcome& second = model.lastOutcome();
    ASSERT_TRUE(second.ok()) << failureCode(*second.failure);
    EXPECT_EQ(gate.timesAsked(), 1);
    EXPECT_EQ(server.seen.size(), 1);
}

// The late answer finds the run gone and opens no connection.
void expectLateAnswerIgnored(Gate& gate, const QSignalSpy& finished, const ClockModel& model,
                             const TimeServer& server)
{
    gate.release();
    QElapsedTimer waited;
    waited.start();
    while (!gate.hasAnswered() && waited.elapsed() < 5000) QCoreApplication::processEvents();
    QTest::qWait(100);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(server.seen.isEmpty());
    EXPECT_FALSE(model.syncing());
}

// The watchdog ends the run before the desktop answers, with "proxy"; then
// the case retries, or the answer comes late.
void expectWatchdogFirst(const SlowCase& c, Gate& gate, QSignalSpy& finished, ClockModel& model,
                         const TimeServer& server)
{
    ASSERT_TRUE(finished.wait(10000));
    const SyncOutcome& outcome = model.lastOutcome();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(failureCode(*outcome.failure), "proxy");
    if (c.retry)
        expectRetryTakesTheSameAnswer(gate, finished, model, server);
    else
        expectLateAnswerIgnored(gate, finished, model, server);
}

TEST_P(SlowDesktopProxy, TheClockTicksOnWhileItIsAsked)
{
    const SlowCase& c = GetParam();
    TimeServer server;
    ASSERT_TRUE(server.listening());
    ProxyEnvironment pinned({});  // neither the school nor the environment names one
    auto gate = std::make_shared<Gate>();
    HandClockModel clocks;
    ClockModel::Options options = HandClockModel::options(server.url(), c.watchdog);
    options.systemProxy = [gate](const QUrl&) { return gate->ask(); };
    clocks.make(options);
    QSignalSpy finished(clocks.model.get(), &ClockModel::syncFinished);

    clocks.model->synchronize();  // returns while the desktop is still being asked
    EXPECT_TRUE(clocks.model->syncing());
    clocks.wall += 500ms;
    QSignalSpy updated(clocks.model.get(), &ClockModel::updated);
    clocks.model->update();
    EXPECT_EQ(updated.count(), 1);
    EXPECT_TRUE(server.seen.isEmpty());

    if (c.answerInTime)
        expectAnsweredInTime(*gate, finished, *clocks.model, server);
    else
        expectWatchdogFirst(c, *gate, finished, *clocks.model, server);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(gate->gaveUp) << "the lookup held up the model's thread";
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowDesktopProxy,
                         testing::Values(SlowCase{"AnswersLate", 5000ms, true, false},
                                         SlowCase{"OutlastsTheWatchdog", 300ms, false, false},
                                         SlowCase{"NextRunWaitsForTheSameAnswer", 1500ms, false,
                                                  true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
