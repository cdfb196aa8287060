// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "closedport.h"
#include "scriptedproxy.h"
#include "timeserver.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built tool while this process's event loop keeps the test server answering.
ToolRun runTool(const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                const QString& command = QStringLiteral("sync"))
{
    QProcess tool;
    tool.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&tool, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    tool.start(QStringLiteral(KLINGELWERK_INFO), QStringList{command} + args);
    loop.exec();
    ToolRun run;
    if (tool.state() == QProcess::NotRunning && tool.exitStatus() == QProcess::NormalExit)
        run.exitCode = tool.exitCode();
    else
        tool.kill();
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}

QStringList syncArgs(const QUrl& url, bool json = true)
{
    QStringList args{"--url", url.toString(), "--ca-file", TimeServer::certDir() + "ca.pem",
                     "--json"};
    if (!json) args.removeAll(QStringLiteral("--json"));
    return args;
}

nlohmann::json parsed(const ToolRun& run)
{
    return nlohmann::json::parse(run.out.toStdString(), nullptr, false);
}

TEST(InfoSync, ReachableServiceIsOk)
{
    TimeServer server;
    const ToolRun run = runTool(syncArgs(server.url()));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const nlohmann::json out = parsed(run);
    ASSERT_TRUE(out.is_object()) << run.out.toStdString();
    EXPECT_EQ(out["ok"], true);
    EXPECT_EQ(out["source"], "PTB-ZEIT");
    EXPECT_TRUE(out["rttMs"].is_number());
    EXPECT_GE(out["rttMs"].get<double>(), 0.0);
    // The server answers with this machine's own clock.
    EXPECT_LT(std::abs(out["offsetMs"].get<double>()), 1000.0);
    EXPECT_TRUE(out["reason"].is_null());
    EXPECT_TRUE(out["proxy"].is_null());
    EXPECT_FALSE(out.contains("detail"));
    // Loading the CA file no longer makes Qt warn before the application exists.
    EXPECT_EQ(run.err.toStdString(), "");
}

struct ClockOutsideCase {
    const char* name;
    const char* cert;
    const char* detailEnd;
    friend void PrintTo(const ClockOutsideCase& c, std::ostream* os) { *os << c.name; }
};

class InfoSyncClockOutside : public testing::TestWithParam<ClockOutsideCase> {};

TEST_P(InfoSyncClockOutside, TlsDetailNamesTheValidity)
{
    TimeServer server(QString::fromLatin1(GetParam().cert));
    ASSERT_TRUE(server.listening());
    const ToolRun run = runTool(syncArgs(server.url()));
    EXPECT_EQ(run.exitCode, 1);
    const nlohmann::json out = parsed(run);
    ASSERT_TRUE(out.is_object()) << run.out.toStdString();
    EXPECT_EQ(out["reason"], "tls");
    ASSERT_TRUE(out["detail"].is_string()) << run.out.toStdString();
    const std::string detail = out["detail"];
    EXPECT_EQ(detail.rfind("Die Gerätezeit weicht stark ab (Gerätezeit ", 0), 0) << detail;
    EXPECT_TRUE(detail.ends_with(GetParam().detailEnd)) << detail;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InfoSyncClockOutside,
    testing::Values(ClockOutsideCase{"NotYetValid", "future",
                                     " UTC); Zertifikat erst ab 01.01.2099 00:00 UTC gültig"},
                    ClockOutsideCase{"Expired", "expired",
                                     " UTC); Zertifikat nur bis 01.02.2020 00:00 UTC gültig"}),
    [](const auto& info) { return info.param.name; });

TEST(InfoSync, UntrustedCertificateHasNoClockDetail)
{
    TimeServer server(QStringLiteral("other-server"));
    const nlohmann::json out = parsed(runTool(syncArgs(server.url())));
    EXPECT_EQ(out["reason"], "tls");
    EXPECT_FALSE(out.contains("detail"));
}

// A school file in the user's configuration folder, removed again at the end.
class SchoolFile {
public:
    explicit SchoolFile(const QByteArray& text)
        : path_(qEnvironmentVariable("XDG_CONFIG_HOME") +
                QStringLiteral("/klingelwerk/school.json"))
    {
        QDir().mkpath(QFileInfo(path_).path());
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly)) file.write(text);
    }
    ~SchoolFile() { QFile::remove(path_); }
    SchoolFile(const SchoolFile&) = delete;
    SchoolFile& operator=(const SchoolFile&) = delete;

private:
    QString path_;
};

// The proxy `secret` through the environment, or through the school file
// (put in `school`) while the environment names the working `other`.
QProcessEnvironment proxyEnvironment(bool fromSchool, const QString& secret,
                                     const ClosedPort& other, std::optional<SchoolFile>& school)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (fromSchool) {
        school.emplace(QByteArray(R"({"Proxy": ")") + secret.toUtf8() + R"("})");
        // The environment's proxy works, but the school's own wins.
        env.insert(QStringLiteral("HTTPS_PROXY"), QString::fromStdString(other.url("http")));
    } else {
        env.insert(QStringLiteral("HTTPS_PROXY"), secret);
    }
    return env;
}

// Neither the password nor the user in any output.
void expectNoCredentials(const ToolRun& run)
{
    const QByteArray all = run.out + run.err;
    EXPECT_FALSE(all.contains("geheim")) << all.toStdString();
    EXPECT_FALSE(all.contains("hausmeister")) << all.toStdString();
}

void expectProxyFailureJson(const ToolRun& run, const QByteArray& shown)
{
    const nlohmann::json out = parsed(run);
    EXPECT_EQ(out["reason"], "proxy");
    EXPECT_EQ(out["proxy"], shown.toStdString());
}

void expectProxyFailureText(const ToolRun& run, const QByteArray& shown)
{
    EXPECT_TRUE(run.out.contains("Proxy: " + shown + "\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Grund: Proxy-Fehler")) << run.out.toStdString();
}

// A run through the proxy that is down: a failure naming the proxy as
// `shown`, without the user or the password.
void expectProxyNamed(const ToolRun& run, bool json, const QByteArray& shown)
{
    EXPECT_EQ(run.exitCode, 1);
    expectNoCredentials(run);
    if (json)
        expectProxyFailureJson(run, shown);
    else
        expectProxyFailureText(run, shown);
}

// The proxy comes from the environment or, winning over it, from the school
// file; either way the tool names it without its credentials and never goes
// direct when it is down.
TEST(InfoSync, ProxyIsNamedWithoutCredentials)
{
    const ClosedPort down;   // where no proxy listens
    const ClosedPort other;  // the environment's proxy, which the school's replaces
    const quint16 port = down.port();
    const QString secret =
        QStringLiteral("http://hausmeister:streng%20geheim@127.0.0.1:%1").arg(port);
    for (const bool fromSchool : {false, true}) {
        SCOPED_TRACE(fromSchool ? "school file" : "environment");
        std::optional<SchoolFile> school;
        const QProcessEnvironment env = proxyEnvironment(fromSchool, secret, other, school);
        TimeServer server;
        const QByteArray shown = "http://127.0.0.1:" + QByteArray::number(port);
        for (const bool json : {true, false})
            expectProxyNamed(runTool(syncArgs(server.url(), json), env), json, shown);
        EXPECT_TRUE(server.seen.isEmpty());
    }
}

// The environment without any proxy setting but `https_proxy`.
QProcessEnvironment onlyProxy(const QString& url)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                             "NO_PROXY", "http_proxy", "HTTP_PROXY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("https_proxy"), url);
    return env;
}

// No reason after the right credentials, "proxy" after the wrong ones.
void expectReason(const nlohmann::json& out, bool right)
{
    if (right) {
        EXPECT_TRUE(out["reason"].is_null());
    } else {
        EXPECT_EQ(out["reason"], "proxy");
    }
}

// A run with the right credentials or the wrong ones: the proxy named at
// `proxyPort`, the credentials and the user nowhere.
void expectCredentialsHidden(const ToolRun& run, bool right, quint16 proxyPort)
{
    EXPECT_EQ(run.exitCode, right ? 0 : 1) << run.out.toStdString();
    expectNoCredentials(run);
    const nlohmann::json out = parsed(run);
    ASSERT_TRUE(out.is_object()) << run.out.toStdString();
    EXPECT_EQ(out["proxy"], "http://127.0.0.1:" + std::to_string(proxyPort));
    expectReason(out, right);
}

// A proxy that hangs up on a CONNECT without the right credentials: the tool
// sends them at once, and names neither them nor the user in any output.
TEST(InfoSync, CredentialsGoWithTheFirstConnect)
{
    const QByteArray wanted = "Basic " + QByteArray("hausmeister:streng geheim").toBase64();
    ScriptedProxy proxy([wanted](QTcpSocket* client, const QByteArray& request) {
        if (ScriptedProxy::header(request, "Proxy-Authorization") == wanted)
            ScriptedProxy::tunnel(client, request);
        else
            ScriptedProxy::refuse(client, "HTTP/1.1 407 Proxy Authentication Required\r\n");
    });
    TimeServer server;
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right credentials" : "wrong credentials");
        const QString credentials = right ? QStringLiteral("hausmeister:streng%20geheim")
                                          : QStringLiteral("hausmeister:nicht%20so%20geheim");
        const ToolRun run = runTool(syncArgs(server.url()), onlyProxy(proxy.url(credentials)));
        expectCredentialsHidden(run, right, proxy.port());
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(proxy.connections, 2);
    EXPECT_EQ(server.seen.size(), 1);
}

// The peak memory of the tool, the one child this test's process has run
// (ctest runs each test alone).
void expectSmallPeak(const ScriptedProxy& proxy)
{
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    const long peakKib = children.ru_maxrss;
    std::cout << "peak RSS of klingelwerk-info sync: " << peakKib << " KiB; the proxy wrote "
              << proxy.flooded << " bytes\n";
    testing::Test::RecordProperty("peakRssKiB", static_cast<int>(peakKib));
    EXPECT_GT(peakKib, 0);
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the shadow memory and quarantine alone come near
    // the limit, so the figure only counts in a plain build.
    EXPECT_LT(peakKib, 64 * 1024);
#endif
}

// A proxy whose answer never ends: the tool stops reading it at 16 KiB and
// ends with "proxy". Its whole peak memory (the kernel's high-water mark of
// its resident set, as VmHWM in /proc shows it while it runs; reported for
// the waited-for child) stays far below 64 MiB: the proxy offers it 1 GiB.
TEST(InfoSync, EndlessProxyAnswerKeepsTheToolSmall)
{
    ScriptedProxy* flooder = nullptr;
    ScriptedProxy proxy([&flooder](QTcpSocket* client, const QByteArray&) {
        flooder->flood(client, "HTTP/1.1 200 Connection established\r\n",
                       "X-Fuellung: " + QByteArray(1000, 'a') + "\r\n", qint64(1) << 30);
    });
    flooder = &proxy;
    TimeServer server;
    const ToolRun run =
        runTool(syncArgs(server.url()), onlyProxy(proxy.url(QStringLiteral("hausmeister:geheim"))));
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const nlohmann::json out = parsed(run);
    ASSERT_TRUE(out.is_object()) << run.out.toStdString();
    EXPECT_EQ(out["reason"], "proxy");
    EXPECT_TRUE(server.seen.isEmpty());

    // This test's process has run no other child (ctest runs each test alone).
    expectSmallPeak(proxy);
}

// A school file that cannot be read: its proxy is unknown, so no way is tried.
TEST(InfoSync, UnreadableSchoolFileStopsTheSync)
{
    const SchoolFile school(R"({"State": "XY"})");
    TimeServer server;
    const ToolRun run = runTool(syncArgs(server.url()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("school.json")) << run.err.toStdString();
    EXPECT_TRUE(server.seen.isEmpty());
}

struct VerdictCase {
    const char* name;
    const char* reason;
    std::function<void(TimeServer&)> setUp;
    friend void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }
};

class InfoSyncFailure : public testing::TestWithParam<VerdictCase> {};

// The JSON of a failed sync: no time, device time shown, `reason` named.
void expectFailedSync(const nlohmann::json& out, const char* reason)
{
    EXPECT_EQ(out["ok"], false);
    EXPECT_EQ(out["source"], "GERÄTEZEIT");
    EXPECT_TRUE(out["rttMs"].is_null());
    EXPECT_TRUE(out["offsetMs"].is_null());
    EXPECT_EQ(out["reason"], reason);
}

TEST_P(InfoSyncFailure, NamesTheFirstFailedCheck)
{
    TimeServer server(GetParam().reason == std::string("tls") ? "other-server" : "server");
    GetParam().setUp(server);
    const ToolRun run = runTool(syncArgs(server.url()));
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const nlohmann::json out = parsed(run);
    ASSERT_TRUE(out.is_object()) << run.out.toStdString();
    expectFailedSync(out, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, InfoSyncFailure,
    testing::Values(
        VerdictCase{"CInvalid", "c-invalid",
                    [](TimeServer& s) {
                        s.reply = [](const QString&) {
                            return TimeServer::Message{true, R"({"s":1767225600000,"c":2})"};
                        };
                    }},
        VerdictCase{"UntrustedCertificate", "tls", [](TimeServer&) {}}),
    [](const auto& info) { return info.param.name; });

TEST(InfoSync, ClosedPortIsConnect)
{
    const ClosedPort closed;
    const ToolRun run = runTool(syncArgs(QUrl(QString::fromStdString(closed.url("wss", "/time")))));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(parsed(run)["reason"], "connect");
}

TEST(InfoSync, GermanTextWithoutJson)
{
    TimeServer server;
    const ToolRun run =
        runTool({"--url", server.url().toString(), "--ca-file", TimeServer::certDir() + "ca.pem"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("Anzeige im Fenster: PTB-ZEIT")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Umlaufzeit: "));
}

struct BadArgs {
    const char* name;
    QStringList args;
    friend void PrintTo(const BadArgs& c, std::ostream* os) { *os << c.name; }
};

class InfoSyncBadArgument : public testing::TestWithParam<BadArgs> {};

TEST_P(InfoSyncBadArgument, ExitsTwoWithUsage)
{
    const ToolRun run = runTool(GetParam().args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(
        run.err.contains("Aufruf: klingelwerk-info sync [--url URL] [--ca-file PEM] [--json]\n"))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, InfoSyncBadArgument,
    testing::Values(BadArgs{"UnknownOption", {"--verbose"}}, BadArgs{"UrlWithoutValue", {"--url"}},
                    BadArgs{"NotWss", {"--url", "https://127.0.0.1/time"}},
                    BadArgs{"PlainWs", {"--url", "ws://127.0.0.1/time"}},
                    BadArgs{"CaFileMissing", {"--ca-file", TimeServer::certDir() + "no-such.pem"}}),
    [](const auto& info) { return info.param.name; });

// A system bus of the test's own on which a connection of this process owns
// logind's name, as on a desktop.
class PrivateSystemBus {
public:
    PrivateSystemBus()
    {
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) return;
        config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                                    "Configuration 1.0//EN\"\n"
                                    " \"http://www.freedesktop.org/standards/dbus/1.0/"
                                    "busconfig.dtd\">\n"
                                    "<busconfig><type>system</type><listen>unix:path=%1</listen>"
                                    "<auth>EXTERNAL</auth><policy context=\"default\">"
                                    "<allow user=\"*\"/><allow own=\"*\"/>"
                                    "<allow send_type=\"method_call\"/><allow "
                                    "send_type=\"signal\"/>"
                                    "<allow send_type=\"method_return\"/><allow "
                                    "send_type=\"error\"/>"
                                    "<allow receive_type=\"method_call\"/><allow "
                                    "receive_type=\"signal\"/>"
                                    "<allow receive_type=\"method_return\"/><allow "
                                    "receive_type=\"error\"/>"
                                    "</policy></busconfig>\n")
                         .arg(dir_.filePath(QStringLiteral("bus")))
                         .toUtf8());
        config.close();
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + config.fileName(),
                       QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~PrivateSystemBus()
    {
        for (QProcess* process : {&owner_, &daemon_}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }
    bool ownLogind()
    {
        owner_.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--own-bus-name"), address, QStringLiteral("org.freedesktop.login1")});
        return owner_.waitForReadyRead(5000) && owner_.readLine().startsWith("owned");
    }

    QString address;

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QProcess owner_;
};

struct DoctorCase {
    const char* name;
    bool bus;
    bool logind;
    bool serviceUp;
    int exitCode;
    const char* school = nullptr;  // the school file's text; none: no school file
    friend void PrintTo(const DoctorCase& c, std::ostream* os) { *os << c.name; }
};

class Doctor : public testing::TestWithParam<DoctorCase> {};

// The environment with the test's own system bus where the case has one.
QProcessEnvironment doctorEnvironment(const DoctorCase& c, const PrivateSystemBus& bus)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (c.bus) env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address);
    return env;
}

void expectDoctorText(const ToolRun& run, const DoctorCase& c)
{
    EXPECT_TRUE(
        run.out.contains(c.exitCode == 0 ? "Alles in Ordnung.\n" : "Nicht alles in Ordnung.\n"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Ferienkalender: ")) << run.out.toStdString();
}

// The time service's part, checked only with a readable school file.
void expectDoctorService(const nlohmann::json& out, const DoctorCase& c)
{
    const bool schoolOk = c.school == nullptr;
    EXPECT_EQ(out["timeService"]["checked"], schoolOk);
    EXPECT_EQ(out["timeService"]["ok"], c.serviceUp && schoolOk);
    EXPECT_EQ(out["timeService"]["offsetMs"].is_number(), c.serviceUp && schoolOk);
    EXPECT_TRUE(out["timeService"]["proxy"].is_null());
}

// The shipped calendar, and the school file where the case has one.
void expectDoctorFiles(const nlohmann::json& out, const DoctorCase& c)
{
    const bool schoolOk = c.school == nullptr;
    EXPECT_EQ(out["calendar"]["ok"], true);
    EXPECT_TRUE(std::string(out["calendar"]["path"]).ends_with("calendar.json"));
    EXPECT_EQ(out["calendar"]["coverageEnd"].get<std::string>().size(), 10u);
    EXPECT_EQ(out["schoolFile"].is_null(), schoolOk);
    EXPECT_EQ(out["schoolError"].is_null(), schoolOk);
    EXPECT_EQ(out["calendar"]["coverageEnd"], "2030-08-21");
}

void expectDoctorJson(const ToolRun& run, const DoctorCase& c)
{
    const nlohmann::json out = parsed(run);
    ASSERT_TRUE(out.is_object()) << run.out.toStdString();
    EXPECT_EQ(out["ok"], c.exitCode == 0);
    expectDoctorService(out, c);
    EXPECT_EQ(out["systemBus"], c.bus);
    EXPECT_EQ(out["wakeDetection"], c.bus && c.logind);
    expectDoctorFiles(out, c);
}

void expectDoctorRun(const ToolRun& run, const DoctorCase& c, bool json)
{
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
    if (json)
        expectDoctorJson(run, c);
    else
        expectDoctorText(run, c);
}

TEST_P(Doctor, ReportsEachPartAndExitsOneUnlessAllIsWell)
{
    const DoctorCase& c = GetParam();
    PrivateSystemBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    if (c.logind) {
        ASSERT_TRUE(bus.ownLogind());
    }
    const QProcessEnvironment env = doctorEnvironment(c, bus);

    std::optional<SchoolFile> school;
    if (c.school) school.emplace(c.school);
    TimeServer server;
    QUrl url = server.url();
    const ClosedPort nowhere;
    if (!c.serviceUp) url.setPort(nowhere.port());
    for (const bool json : {true, false}) {
        expectDoctorRun(runTool(syncArgs(url, json), env, QStringLiteral("doctor")), c, json);
        if (HasFatalFailure()) return;
    }
    if (c.school) {
        EXPECT_TRUE(server.seen.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Doctor,
                         testing::Values(DoctorCase{"AllWell", true, true, true, 0},
                                         DoctorCase{"NoSystemBus", false, false, true, 1},
                                         DoctorCase{"BusWithoutLogind", true, false, true, 1},
                                         DoctorCase{"ServiceDown", true, true, false, 1},
                                         DoctorCase{"UnreadableSchoolFile", true, true, true, 1,
                                                    R"({"State": "XY"})"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
