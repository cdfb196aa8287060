// SPDX-License-Identifier: GPL-3.0-or-later
// When the model ticks, and what its uptime counter counts.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <random>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include "closedport.h"
#include "modelfixtures.h"

using namespace std::chrono_literals;

namespace {

struct DelayCase {
    const char* name;
    Instant::duration intoSecond;  // time past a whole second of `now`
    std::chrono::milliseconds delay;
    friend void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }
};

class NextHalfSecond : public testing::TestWithParam<DelayCase> {};

TEST_P(NextHalfSecond, RoundsUpPastTheInstant)
{
    const DelayCase& c = GetParam();
    EXPECT_EQ(ClockModel::untilNextHalfSecond(newYear + c.intoSecond).count(), c.delay.count());
}

// The time to the instant, rounded up to the millisecond.
INSTANTIATE_TEST_SUITE_P(Table, NextHalfSecond,
                         testing::Values(DelayCase{"OnTheSecondWaitsForTheHalf", 0ns, 500ms},
                                         DelayCase{"JustPastTheSecond", 100ns, 500ms},
                                         DelayCase{"Quarter", 250ms, 250ms},
                                         DelayCase{"HalfAMillisecondBeforeTheHalf", 499500us, 1ms},
                                         DelayCase{"OnTheHalfWaitsForTheSecond", 500ms, 500ms},
                                         DelayCase{"JustBeforeTheSecond", 999999900ns, 1ms},
                                         DelayCase{"BeforeTheEpoch",
                                                   -100ms - newYear.time_since_epoch(), 100ms}),
                         [](const auto& info) { return info.param.name; });

// Clocks that run in real time at a chosen phase: the wall clock is the
// system's plus `wallShift`, the uptime is CLOCK_BOOTTIME plus a constant.
// The model's timers run for real against them.
struct PhasedClocks {
    Instant::duration wallShift{};
    std::unique_ptr<ClockModel> model;
    QList<Instant> ticks;  // `now` after each update that a tick made

    void make(const QUrl& url)
    {
        ClockModel::Options options;
        options.url = url;
        options.extraCaCerts = TimeServer::testCa();
        options.watchdog = 3000ms;
        model = std::make_unique<ClockModel>(
            SchoolClock(), options, [this] { return ClockModel::systemTime() + wallShift; },
            [] { return ClockModel::systemUptime() + Seconds(5000.0); });
        // Connected after the model's own handler, which updates at once.
        QObject::connect(model->tickTimer(), &QTimer::timeout, model.get(),
                         [this] { ticks.append(model->now()); });
    }

    void runFor(std::chrono::milliseconds span)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < span.count())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            10);
    }

    // Milliseconds of each tick's `now` past its half second.
    std::vector<double> lateness(qsizetype from = 0) const
    {
        std::vector<double> out;
        for (qsizetype i = from; i < ticks.size(); ++i) {
            const auto into = ticks[i].time_since_epoch() % 500ms;
            out.push_back(std::chrono::duration<double, std::milli>(into).count());
        }
        return out;
    }
};

// Generous for a loaded test machine, yet a tick at a random phase lands in
// it only one time in eight, and every case checks several ticks.
constexpr double lateMs = 60.0;

void expectOnHalfSeconds(const std::vector<double>& late, std::size_t atLeast)
{
    EXPECT_GE(late.size(), atLeast);
    for (double ms : late) EXPECT_LT(ms, lateMs) << "a tick " << ms << " ms after the half second";
}

Instant::duration randomPhase()
{
    std::random_device seed;
    std::mt19937 random(seed());
    return std::chrono::microseconds(std::uniform_int_distribution<int>(0, 999'999)(random));
}

TEST(TickPhase, OnHalfSecondsAfterStartAtARandomPhase)
{
    PhasedClocks clocks;
    clocks.wallShift = randomPhase();
    const ClosedPort refused;  // device time
    clocks.make(QUrl(QString::fromStdString(refused.url("wss", "/time"))));
    clocks.runFor(1700ms);
    EXPECT_EQ(clocks.model->source(), "GERÄTEZEIT");
    expectOnHalfSeconds(clocks.lateness(), 3);
}

TEST(TickPhase, RealignsAtOnceWhenASyncMovesTheAnchor)
{
    TimeServer server;
    ASSERT_TRUE(server.listening());
    PhasedClocks clocks;
    clocks.wallShift = randomPhase();
    Instant::duration serviceShift = 300ms;
    server.reply = [&](const QString&) {
        const Instant official = ClockModel::systemTime() + clocks.wallShift + serviceShift;
        return TimeServer::goodReply(
            std::chrono::duration<double, std::milli>(official.time_since_epoch()).count());
    };
    clocks.make(server.url());
    for (const Instant::duration shift : {300ms, -300ms, 300ms}) {
        serviceShift = shift;
        QSignalSpy finished(clocks.model.get(), &ClockModel::syncFinished);
        if (!clocks.model->syncing() && clocks.model->anchor()) clocks.model->synchronize();
        ASSERT_TRUE(finished.wait(5000));
        ASSERT_TRUE(clocks.model->lastOutcome().ok());
        const qsizetype from = clocks.ticks.size();
        clocks.runFor(1200ms);
        // The ticks after the sync, including the very first one.
        expectOnHalfSeconds(clocks.lateness(from), 2);
    }
}

TEST(TickPhase, RealignsAtOnceWhenTheWallClockIsSet)
{
    PhasedClocks clocks;
    const ClosedPort refused;
    clocks.make(QUrl(QString::fromStdString(refused.url("wss", "/time"))));
    clocks.runFor(700ms);
    clocks.wallShift += 300ms;  // the clock-set watcher's signal follows at once
    clocks.model->handleClockSet();
    const qsizetype from = clocks.ticks.size();
    clocks.runFor(1200ms);
    expectOnHalfSeconds(clocks.lateness(from), 2);
}

TEST(TickPhase, WithoutTheSignalTheSecondTickIsAlignedAgain)
{
    PhasedClocks clocks;
    const ClosedPort refused;
    clocks.make(QUrl(QString::fromStdString(refused.url("wss", "/time"))));
    clocks.runFor(700ms);
    clocks.wallShift -= 300ms;  // a jump nobody reports
    const qsizetype from = clocks.ticks.size();
    clocks.runFor(1700ms);
    ASSERT_GT(clocks.ticks.size(), from + 1);
    expectOnHalfSeconds(clocks.lateness(from + 1), 2);
}

TEST(Timers, TickerIsAPreciseSingleShotAndSyncEvery300Seconds)
{
    HandClockModel clocks;
    const ClosedPort refused;
    clocks.make(QUrl(QString::fromStdString(refused.url("wss", "/time"))), 3000ms,
                /*startTimers=*/true);
    const QTimer* ticker = clocks.model->tickTimer();
    ASSERT_NE(ticker, nullptr);
    EXPECT_TRUE(ticker->isSingleShot());
    EXPECT_EQ(ticker->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(ticker->isActive());
    EXPECT_EQ(ticker->interval(), ClockModel::untilNextHalfSecond(clocks.model->now()).count());

    const QTimer* sync = clocks.model->syncTimer();
    ASSERT_NE(sync, nullptr);
    EXPECT_FALSE(sync->isSingleShot());
    EXPECT_TRUE(sync->isActive());
    EXPECT_EQ(sync->interval(), 300'000);

    // Every update arms the ticker for the next half second of its `now`.
    clocks.wall += 123ms;
    clocks.model->update();
    EXPECT_EQ(ticker->interval(), ClockModel::untilNextHalfSecond(clocks.model->now()).count());
}

TEST(Timers, WatchdogIsPrecise)
{
    TimeServer server;
    ASSERT_TRUE(server.listening());
    server.reply = [](const QString&) { return std::optional<TimeServer::Message>(); };
    HandClockModel clocks;
    clocks.make(server.url(), 1500ms);
    clocks.model->synchronize();
    QList<const QTimer*> watchdogs;
    for (const QTimer* timer : clocks.model->findChildren<QTimer*>())
        if (timer->isSingleShot() && timer->interval() == 1500) watchdogs.append(timer);
    ASSERT_EQ(watchdogs.size(), 1);
    EXPECT_EQ(watchdogs[0]->timerType(), Qt::PreciseTimer);
    QSignalSpy finished(clocks.model.get(), &ClockModel::syncFinished);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(failureCode(*clocks.model->lastOutcome().failure), "timeout");
}

double readClock(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

TEST(Uptime, RealCounterIsBootTime)
{
    const double before = readClock(CLOCK_BOOTTIME);
    const double uptime = ClockModel::systemUptime().time_since_epoch().count();
    const double after = readClock(CLOCK_BOOTTIME);
    EXPECT_LE(before, uptime);
    EXPECT_LE(uptime, after);
    // Once this machine has slept, the two counters tell apart.
    const double slept = readClock(CLOCK_BOOTTIME) - readClock(CLOCK_MONOTONIC);
    if (slept > 0.01) {
        EXPECT_GT(uptime - readClock(CLOCK_MONOTONIC), slept / 2);
    }
}

// A reply that was on its way while the machine slept two hours is refused,
// and the anchor stays.
void expectSleptReplyRefused(TimeServer& server, HandClockModel& clocks, Instant anchor)
{
    server.reply = [&clocks](const QString&) {
        clocks.uptime += 7200.0;
        clocks.wall += 7200s;
        return TimeServer::goodReply(newYearMs);
    };
    ASSERT_TRUE(clocks.sync());
    ASSERT_FALSE(clocks.model->lastOutcome().ok());
    EXPECT_EQ(failureCode(*clocks.model->lastOutcome().failure), "slow");
    EXPECT_EQ(*clocks.model->anchor(), anchor);
}

TEST(Uptime, TwoHourSuspendWithoutWakeSignalShowsTheRightTime)
{
    TimeServer server;
    ASSERT_TRUE(server.listening());
    HandClockModel clocks;
    clocks.make(server.url());
    server.reply = [&](const QString&) {
        clocks.uptime += 0.2;
        return TimeServer::goodReply(newYearMs);
    };
    ASSERT_TRUE(clocks.sync());
    ASSERT_TRUE(clocks.model->lastOutcome().ok());
    const Instant anchor = *clocks.model->anchor();

    clocks.uptime += 0.5;
    clocks.model->update();
    // Two hours asleep: both counters move on, no wake signal arrives.
    clocks.uptime += 7200.0;
    clocks.wall += 7200s;
    clocks.model->update();
    EXPECT_EQ(clocks.model->now(), anchor + 7200500ms);
    EXPECT_EQ(clocks.model->source(), "ZEIT FORTGEFÜHRT");

    // A reply that was on its way while the machine slept is refused.
    expectSleptReplyRefused(server, clocks, anchor);
}

}  // namespace
