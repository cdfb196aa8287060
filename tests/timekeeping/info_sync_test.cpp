// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>

#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "timeserver.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built tool while this process's event loop keeps the test server answering.
ToolRun runTool(const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess tool;
    tool.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&tool, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    tool.start(QStringLiteral(KLINGELWERK_INFO), QStringList{"sync"} + args);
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

QStringList syncArgs(const QUrl& url)
{
    return {"--url", url.toString(), "--ca-file", TimeServer::certDir() + "ca.pem", "--json"};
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

TEST(InfoSync, ProxyIsNamedWithoutCredentials)
{
    QTcpServer down;  // a port where no proxy listens
    ASSERT_TRUE(down.listen(QHostAddress::LocalHost, 0));
    const quint16 port = down.serverPort();
    down.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HTTPS_PROXY"),
               QStringLiteral("http://hausmeister:streng%20geheim@127.0.0.1:%1").arg(port));
    TimeServer server;
    for (const bool json : {true, false}) {
        QStringList args = syncArgs(server.url());
        if (!json) args.removeAll(QStringLiteral("--json"));
        const ToolRun run = runTool(args, env);
        EXPECT_EQ(run.exitCode, 1);
        const QByteArray all = run.out + run.err;
        EXPECT_FALSE(all.contains("geheim")) << all.toStdString();
        EXPECT_FALSE(all.contains("hausmeister")) << all.toStdString();
        const QByteArray shown = "http://127.0.0.1:" + QByteArray::number(port);
        if (json) {
            const nlohmann::json out = parsed(run);
            EXPECT_EQ(out["reason"], "proxy");
            EXPECT_EQ(out["proxy"], shown.toStdString());
        } else {
            EXPECT_TRUE(run.out.contains("Proxy: " + shown + "\n")) << run.out.toStdString();
            EXPECT_TRUE(run.out.contains("Grund: Proxy-Fehler")) << run.out.toStdString();
        }
    }
    EXPECT_TRUE(server.seen.isEmpty());
}

struct VerdictCase {
    const char* name;
    const char* reason;
    std::function<void(TimeServer&)> setUp;
    friend void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }
};

class InfoSyncFailure : public testing::TestWithParam<VerdictCase> {};

TEST_P(InfoSyncFailure, NamesTheFirstFailedCheck)
{
    TimeServer server(GetParam().reason == std::string("tls") ? "other-server" : "server");
    GetParam().setUp(server);
    const ToolRun run = runTool(syncArgs(server.url()));
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    const nlohmann::json out = parsed(run);
    ASSERT_TRUE(out.is_object()) << run.out.toStdString();
    EXPECT_EQ(out["ok"], false);
    EXPECT_EQ(out["source"], "GERÄTEZEIT");
    EXPECT_TRUE(out["rttMs"].is_null());
    EXPECT_TRUE(out["offsetMs"].is_null());
    EXPECT_EQ(out["reason"], GetParam().reason);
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
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const ToolRun run =
        runTool(syncArgs(QUrl(QStringLiteral("wss://127.0.0.1:%1/time").arg(port))));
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

}  // namespace
