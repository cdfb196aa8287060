// SPDX-License-Identifier: GPL-3.0-or-later
// How late the shown second and the colon change. The real model on the real
// clocks (device time: the service address leads nowhere) drives the real
// view; for every render and for the first paint after it, the lateness past
// the whole second (seconds change) or the half second (colon turns) of the
// shown time is recorded, and every half second of the run must have exactly
// one tick. Usage: bench_ticks [SECONDS] (default 600). Goals: p99 at most
// 5 ms for both, no tick lost or doubled.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QUrl>

#include "clockmodel.h"
#include "clockview.h"

namespace {

using namespace std::chrono;

constexpr auto half = milliseconds(500);

long long slotOf(Instant t)
{
    const auto since = t.time_since_epoch();
    auto slot = since / half;
    if (since % half < Instant::duration::zero()) --slot;
    return static_cast<long long>(slot);
}

double msPast(Instant t, long long slot)
{
    return duration<double, std::milli>(t - Instant(duration_cast<Instant::duration>(half * slot)))
        .count();
}

struct Series {
    std::vector<double> ms;
    void report(const char* what) const
    {
        if (ms.empty()) {
            std::printf("  %-34s no samples\n", what);
            return;
        }
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        auto at = [&](double q) {
            return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
        };
        std::printf("  %-34s n=%zu  p50 %.2f ms  p99 %.2f ms  max %.2f ms  %s\n", what, v.size(),
                    at(0.5), at(0.99), v.back(), at(0.99) <= 5.0 ? "ok" : "MISSED");
    }
};

class PaintWatch : public QObject {
public:
    std::optional<long long> pendingSlot;
    Series secondsPaint, colonPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && pendingSlot) {
            const double late = msPast(ClockModel::systemTime(), *pendingSlot);
            (*pendingSlot % 2 == 0 ? secondsPaint : colonPaint).ms.push_back(late);
            pendingSlot.reset();
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int span = argc > 1 ? std::atoi(argv[1]) : 600;
    QApplication app(argc, argv);

    ClockModel::Options options;
    options.url = QUrl(QStringLiteral("wss://127.0.0.1:1/time"));  // refused: device time
    ClockModel model(SchoolClock(), options, ClockModel::systemTime, ClockModel::systemUptime);
    ClockView view(&model);
    view.show();

    PaintWatch paints;
    app.installEventFilter(&paints);
    Series secondsRender;
    Series colonRender;
    std::optional<long long> lastSlot;
    long long lost = 0;
    long long doubled = 0;
    long long ticks = 0;
    const auto start = steady_clock::now() + std::chrono::seconds(2);  // past the start-up
    // Only renders that a tick started count; a synchronisation's own update
    // (every 300 s, failing here) renders in between by design.
    bool ticked = false;
    long long others = 0;
    // Marked when the timer's event arrives, before its timeout() runs the
    // model's update(), which renders on the spot.
    struct TimerWatch : QObject {
        bool* ticked;
        explicit TimerWatch(bool* flag) : ticked(flag) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Timer) *ticked = true;
            return false;
        }
    } timerWatch(&ticked);
    const_cast<QTimer*>(model.tickTimer())->installEventFilter(&timerWatch);
    QObject::connect(&view, &ClockView::rendered, [&](const RenderFrame& frame) {
        if (steady_clock::now() < start) return;
        if (!ticked) {
            ++others;
            return;
        }
        ticked = false;
        const long long slot = slotOf(frame.now);
        if (lastSlot) {
            if (slot == *lastSlot)
                ++doubled;
            else if (slot > *lastSlot + 1)
                lost += slot - *lastSlot - 1;
        }
        lastSlot = slot;
        ++ticks;
        const double late = msPast(ClockModel::systemTime(), slot);
        (slot % 2 == 0 ? secondsRender : colonRender).ms.push_back(late);
        paints.pendingSlot = slot;
    });
    QTimer::singleShot(std::chrono::seconds(span + 2), &app, &QApplication::quit);
    QApplication::exec();

    std::printf(
        "Ticks over %d s (%s): %lld tick renders (%lld others), %lld lost, %lld doubled: %s\n",
        span, qgetenv("QT_QPA_PLATFORM").isEmpty() ? "X11" : qgetenv("QT_QPA_PLATFORM").constData(),
        ticks, others, lost, doubled, lost == 0 && doubled == 0 ? "ok" : "MISSED");
    secondsRender.report("seconds change, render:");
    paints.secondsPaint.report("seconds change, first paint:");
    colonRender.report("colon turns, render:");
    paints.colonPaint.report("colon turns, first paint:");
    return 0;
}
