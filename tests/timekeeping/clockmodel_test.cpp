// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>

#include <QSignalSpy>
#include <QTimer>

#include "modelfixtures.h"
#include "wakewatcher.h"

using namespace std::chrono_literals;

namespace {

double seconds(Instant::duration d)
{
    return std::chrono::duration<double>(d).count();
}

class ClockModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        clocks.make(server.url());
    }

    // The server answers with newYear and the round trip takes `roundTrip`
    // seconds of uptime, moved by hand while the request is at the server.
    void replyWithNewYear(double roundTrip)
    {
        server.reply = [this, roundTrip](const QString&) {
            clocks.uptime += roundTrip;
            return TimeServer::goodReply(newYearMs);
        };
    }

    void syncOk()
    {
        replyWithNewYear(0.2);
        ASSERT_TRUE(clocks.sync());
        ASSERT_TRUE(model().lastOutcome().ok());
    }

    void syncFailing()
    {
        server.reply = [](const QString&) { return TimeServer::Message{true, "{\"c\":1}"}; };
        ASSERT_TRUE(clocks.sync());
        ASSERT_FALSE(model().lastOutcome().ok());
    }

    ClockModel& model() { return *clocks.model; }

    // The server saw `count` connections, all closed by now.
    void expectConnections(int count)
    {
        ASSERT_TRUE(server.waitAllDisconnected());
        EXPECT_EQ(server.seen.size(), count);
    }

    // The next exchange meets a wake while it runs, which shows device time
    // at once; the server then answers a second after newYear.
    void wakeDuringTheExchange()
    {
        server.reply = [this](const QString&) -> std::optional<TimeServer::Message> {
            model().handleWake();
            EXPECT_FALSE(model().anchor());
            EXPECT_EQ(model().source(), "GERÄTEZEIT");
            return TimeServer::goodReply(newYearMs + 1000);
        };
    }

    TimeServer server;
    HandClockModel clocks;
};

TEST_F(ClockModelTest, StartsOnDeviceTime)
{
    EXPECT_EQ(model().now(), clocks.wall);
    EXPECT_EQ(model().source(), "GERÄTEZEIT");
    clocks.wall += 90s;
    model().update();
    EXPECT_EQ(model().now(), clocks.wall);
    EXPECT_EQ(model().source(), "GERÄTEZEIT");
}

TEST_F(ClockModelTest, EveryUpdatePublishesTwice)
{
    QSignalSpy changed(&model(), &ClockModel::changed);
    model().update();
    EXPECT_EQ(changed.count(), 2);
    model().update();  // nothing differs, still two
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(ClockModelTest, AnchorIsServiceTimePlusHalfTheRoundTrip)
{
    replyWithNewYear(0.2);
    const double before = clocks.uptime;
    ASSERT_TRUE(clocks.sync());

    ASSERT_TRUE(model().anchor());
    EXPECT_NEAR(seconds(*model().anchor() - newYear), 0.1, 1e-6);  // 2026-01-01T00:00:00.1Z
    EXPECT_DOUBLE_EQ(model().anchorUptime().time_since_epoch().count(), before + 0.2);
    EXPECT_TRUE(model().anchorFresh());
    EXPECT_FALSE(model().syncing());
    EXPECT_EQ(model().source(), "PTB-ZEIT");
    EXPECT_EQ(model().now(), *model().anchor());  // update() ran at the end, no uptime passed
    ASSERT_TRUE(model().lastOutcome().roundTrip);
    EXPECT_NEAR(model().lastOutcome().roundTrip->count(), 0.2, 1e-9);
    EXPECT_NEAR(model().lastOutcome().offset->count(), seconds(clocks.wall - *model().anchor()),
                1e-6);
}

TEST_F(ClockModelTest, SetUpTimeIsNotPartOfTheRoundTrip)
{
    // Five seconds pass while the server handles the upgrade; the request
    // itself comes back at once, so the round trip is short and the run succeeds.
    server.onUpgrade = [this] { clocks.uptime += 5.0; };
    replyWithNewYear(0.0);
    ASSERT_TRUE(clocks.sync());
    EXPECT_TRUE(model().lastOutcome().ok());
    EXPECT_EQ(model().source(), "PTB-ZEIT");
    EXPECT_NEAR(seconds(*model().anchor() - newYear), 0.0, 1e-6);
}

struct RoundTripCase {
    const char* name;
    double roundTrip;
    bool ok;
    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

class RoundTrip : public ClockModelTest, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, LimitIsThreeSecondsExclusive)
{
    replyWithNewYear(GetParam().roundTrip);
    ASSERT_TRUE(clocks.sync());
    EXPECT_EQ(model().lastOutcome().ok(), GetParam().ok);
    if (!GetParam().ok) {
        EXPECT_EQ(failureCode(*model().lastOutcome().failure), "slow");
    }
    EXPECT_EQ(model().source(), GetParam().ok ? "PTB-ZEIT" : "GERÄTEZEIT");
}

INSTANTIATE_TEST_SUITE_P(Edges, RoundTrip,
                         testing::Values(RoundTripCase{"Just2999ms", 2.999, true},
                                         RoundTripCase{"Exactly3s", 3.0, false},
                                         RoundTripCase{"Over3s", 4.5, false}),
                         [](const auto& info) { return info.param.name; });

struct AgeCase {
    const char* name;
    double elapsed;  // uptime seconds since the good synchronisation
    const char* source;
    friend void PrintTo(const AgeCase& c, std::ostream* os) { *os << c.name; }
};

class AnchorAge : public ClockModelTest, public testing::WithParamInterface<AgeCase> {};

TEST_P(AnchorAge, FreshForUnder360Seconds)
{
    syncOk();
    const Instant anchor = *model().anchor();
    clocks.uptime = model().anchorUptime().time_since_epoch().count() + GetParam().elapsed;
    model().update();
    EXPECT_EQ(model().source(), GetParam().source);
    EXPECT_NEAR(seconds(model().now() - anchor), GetParam().elapsed, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Edges, AnchorAge,
                         testing::Values(AgeCase{"Immediately", 0.0, "PTB-ZEIT"},
                                         AgeCase{"At359_9s", 359.9, "PTB-ZEIT"},
                                         AgeCase{"At360s", 360.0, "ZEIT FORTGEFÜHRT"},
                                         AgeCase{"AfterADay", 86400.0, "ZEIT FORTGEFÜHRT"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ClockModelTest, WallClockJumpAfterSyncChangesNothing)
{
    syncOk();
    clocks.uptime += 10;
    model().update();
    const Instant shown = model().now();
    clocks.wall += 24h;
    model().update();
    EXPECT_EQ(model().now(), shown);
    clocks.wall -= 48h;
    model().update();
    EXPECT_EQ(model().now(), shown);
    EXPECT_EQ(model().source(), "PTB-ZEIT");
}

TEST_F(ClockModelTest, FailureAfterSuccessCarriesTheAnchorForward)
{
    syncOk();
    const Instant anchor = *model().anchor();
    const double stamp = model().anchorUptime().time_since_epoch().count();
    clocks.uptime += 30;
    syncFailing();
    EXPECT_EQ(model().anchor(), anchor);
    EXPECT_EQ(model().anchorUptime().time_since_epoch().count(), stamp);
    EXPECT_FALSE(model().anchorFresh());
    EXPECT_EQ(model().source(), "ZEIT FORTGEFÜHRT");
    clocks.uptime += 10;
    model().update();
    EXPECT_NEAR(seconds(model().now() - anchor), 40.0, 1e-6);
}

TEST_F(ClockModelTest, FailureWithoutAnchorStaysOnDeviceTime)
{
    syncFailing();
    EXPECT_FALSE(model().anchor());
    EXPECT_EQ(model().source(), "GERÄTEZEIT");
    EXPECT_EQ(model().now(), clocks.wall);
}

TEST_F(ClockModelTest, TriggerDuringRunIsDropped)
{
    server.reply = [this](const QString&) -> std::optional<TimeServer::Message> {
        model().synchronize();  // the timer firing mid-run
        EXPECT_TRUE(model().syncing());
        return TimeServer::goodReply(newYearMs);
    };
    ASSERT_TRUE(clocks.sync());
    EXPECT_TRUE(model().lastOutcome().ok());
    EXPECT_FALSE(model().syncing());
    expectConnections(1);
}

TEST_F(ClockModelTest, WakeDropsTheAnchorAndTheRunningExchangeDecides)
{
    syncOk();
    QStringList sources;
    QObject::connect(&model(), &ClockModel::changed, [&] { sources.append(model().source()); });
    wakeDuringTheExchange();  // the second exchange
    ASSERT_TRUE(clocks.sync());
    EXPECT_TRUE(sources.contains("GERÄTEZEIT"));
    EXPECT_EQ(model().source(), "PTB-ZEIT");
    EXPECT_NEAR(seconds(*model().anchor() - newYear), 1.0, 1e-6);
    expectConnections(2);  // the wake's own trigger was dropped
}

TEST_F(ClockModelTest, WakeWhileIdleShowsDeviceTimeThenSyncs)
{
    syncOk();
    QStringList sources;
    QObject::connect(&model(), &ClockModel::changed, [&] { sources.append(model().source()); });
    QSignalSpy finished(&model(), &ClockModel::syncFinished);
    replyWithNewYear(0.2);
    model().handleWake();
    ASSERT_GE(sources.size(), 2);
    EXPECT_EQ(sources[1], "GERÄTEZEIT");
    EXPECT_EQ(model().now(), clocks.wall);
    EXPECT_TRUE(model().syncing());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(model().source(), "PTB-ZEIT");
}

TEST_F(ClockModelTest, ConstructionStartsTimersAndQueuesTheFirstSync)
{
    clocks.make(server.url(), 3000ms, /*startTimers=*/true);
    EXPECT_FALSE(model().syncing());  // the first run starts after the constructor returned
    EXPECT_EQ(model().source(), "GERÄTEZEIT");
    QSignalSpy finished(&model(), &ClockModel::syncFinished);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(model().source(), "PTB-ZEIT");
    QSignalSpy changed(&model(), &ClockModel::changed);
    ASSERT_TRUE(changed.wait(2000));  // the half-second ticker
    EXPECT_EQ(server.seen.size(), 1);
}

TEST_F(ClockModelTest, DestroyedDuringRunLeavesNothingBehind)
{
    server.reply = [](const QString&) { return std::optional<TimeServer::Message>(); };
    clocks.model->synchronize();
    for (int i = 0; i < 200 && (server.seen.isEmpty() || server.seen[0].requests.isEmpty()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    clocks.model.reset();
    ASSERT_TRUE(server.waitAllDisconnected());
}

// ---- Preview ----

// 1 July 2026, 08:00 in Berlin (CEST).
const Instant previewStart = std::chrono::sys_days{std::chrono::year{2026} / 7 / 1} + 6h;

class ClockModelPreview : public testing::Test {
protected:
    void make(bool startTimers)
    {
        ASSERT_TRUE(server.listening());
        ClockModel::Options options = HandClockModel::options(server.url(), 3000ms, startTimers);
        options.previewAt = previewStart;
        clocks.make(options);
    }
    // A few turns of the event loop: what the model queued has run.
    static void turns()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    TimeServer server;
    HandClockModel clocks;
};

TEST_F(ClockModelPreview, RunsOnFromTheInstantWithTheUptimeWhateverTheDeviceClock)
{
    make(false);
    ClockModel& model = *clocks.model;
    EXPECT_TRUE(model.preview());
    EXPECT_EQ(model.now(), previewStart);
    EXPECT_EQ(model.source(), "VORSCHAU");

    clocks.uptime += 90.25;
    clocks.wall += 5h;  // the device clock set meanwhile: no effect
    model.update();
    EXPECT_EQ(model.now(), previewStart + 90250ms);
    EXPECT_EQ(model.source(), "VORSCHAU");

    // A wake runs on with the uptime, which counted the sleep.
    clocks.uptime += 3600;
    model.handleWake();
    EXPECT_EQ(model.now(), previewStart + 3690250ms);
    EXPECT_EQ(model.source(), "VORSCHAU");
    EXPECT_FALSE(model.anchor());
}

TEST_F(ClockModelPreview, NeverSynchronises)
{
    make(/*startTimers=*/true);
    ClockModel& model = *clocks.model;
    EXPECT_NE(model.tickTimer(), nullptr);
    EXPECT_EQ(model.syncTimer(), nullptr);
    QSignalSpy finished(&model, &ClockModel::syncFinished);
    turns();  // where the first sync would have started
    model.synchronize();
    model.handleWake();
    turns();
    EXPECT_FALSE(model.syncing());
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(server.seen.isEmpty());
    EXPECT_EQ(model.source(), "VORSCHAU");
}

}  // namespace

namespace {

TEST(WakeWatcherWithoutBus, StaysSilent)
{
    // main() points the system bus at a socket that does not exist.
    ASSERT_TRUE(qgetenv("DBUS_SYSTEM_BUS_ADDRESS").contains("nonexistent"));
    static int messages = 0;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString&) { ++messages; });
    {
        WakeWatcher watcher;
        EXPECT_FALSE(watcher.listening());
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(messages, 0);
}

}  // namespace
