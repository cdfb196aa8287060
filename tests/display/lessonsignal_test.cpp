// SPDX-License-Identifier: GPL-3.0-or-later
#include <chrono>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QSettings>

#include "clocksettings.h"
#include "lessonsignal.h"
#include "viewrig.h"

namespace {

using namespace std::chrono_literals;

// The view's frame at the rig's wall time, after one tick of the model.
RenderFrame frameAt(ViewRig& rig, Instant t)
{
    rig.wall = t;
    rig.model.update();
    // Taken from the model and not from t, so that the frame's time, source and state belong
    // together.
    const Instant now = rig.model.now();
    return {now, rig.model.source(), rig.model.school().evaluate(now), false, false};
}

// Counts the plays instead of sounding them, and works without stored settings. The callback holds
// this, so a Counted must stay where it was built.
struct Counted {
    int plays = 0;
    LessonSignal signal{nullptr, [this] { ++plays; }};
};

}  // namespace

// Two hours of half-second ticks from 11:00: one signal at each end of a
// lesson or break, each on the whole minute the period ends, none at the start.
TEST(LessonSignal, TwoHoursSignalEachEndOnce)
{
    ViewRig rig;
    Counted c;
    c.signal.setEnabled(true);
    const Instant start = rig.wall;
    std::optional<int> lastIndex;
    std::vector<Instant> ends;
    for (auto t = start; t < start + 2h; t += 500ms) {
        const RenderFrame frame = frameAt(rig, t);
        // Lets the checks below see whether this very tick played, not just that something has.
        const int before = c.plays;
        c.signal.observe(frame);
        if (t == start) {
            EXPECT_EQ(c.plays, 0) << "first frame";
        }
        // Leaving a period counts, whether for another one or for none (5 to empty at the end of
        // the day). Coming from none into the first period does not, since lastIndex is then
        // empty.
        if (t != start && lastIndex && frame.state.index != lastIndex) ends.push_back(t);
        if (c.plays != before) {
            ASSERT_FALSE(ends.empty());
            EXPECT_EQ(ends.back(), t);
            EXPECT_EQ(std::chrono::floor<std::chrono::minutes>(t), t);
        }
        lastIndex = frame.state.index;
    }
    // Without this the test could pass on nothing: no ends and no plays are equal too.
    EXPECT_GE(ends.size(), 3u);
    EXPECT_EQ(c.plays, static_cast<int>(ends.size()));
}

// The rule over hand-made frames: only a plain step onto the end counts.
TEST(LessonSignal, RuleTable)
{
    const Instant t = std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + 10h + 30min;
    // A frame holds the time, the period's index and the seconds left in it; an empty index means
    // no period.
    struct Case {
        const char* name;
        std::optional<SignalFrame> previous;
        SignalFrame current;
        bool due;
    };
    // What tells the rows apart is the time passed against the time left. With 2 s left and 2 s
    // passed the period ran out; with 300 s left and 10 minutes passed, or 1 s left and 5 s
    // passed, the clock jumped; with 600 s left and half a second passed, the plan changed.
    const std::vector<Case> cases{
        {"first frame", std::nullopt, {t, 1, 600}, false},
        {"ran onto the end", SignalFrame{t - 500ms, 0, 1}, {t, 1, 900}, true},
        {"a late tick onto the end", SignalFrame{t - 2s, 0, 2}, {t, 1, 900}, true},
        {"end of the day", SignalFrame{t - 500ms, 5, 1}, {t, std::nullopt, std::nullopt}, true},
        {"same period", SignalFrame{t - 500ms, 1, 3}, {t, 1, 2}, false},
        {"wake across the end", SignalFrame{t - 10min, 0, 300}, {t, 1, 900}, false},
        {"sync step across the end", SignalFrame{t - 5s, 0, 1}, {t, 1, 897}, false},
        {"step back", SignalFrame{t + 2s, 1, 898}, {t, 0, 1}, false},
        {"morning countdown", SignalFrame{t - 500ms, std::nullopt, 1}, {t, 0, 2700}, false},
        {"plan changed mid-period", SignalFrame{t - 500ms, 0, 600}, {t, 1, 900}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reachedEnd(c.previous, c.current).has_value(), c.due) << c.name;
}

TEST(LessonSignal, TwoRendersOnTheEndSecondSignalOnce)
{
    const Instant t = std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + 10h + 30min;
    BoundaryWatch watch;
    EXPECT_FALSE(watch.observe({t - 500ms, 0, 1}));
    EXPECT_TRUE(watch.observe({t, 1, 900}));
    EXPECT_FALSE(watch.observe({t, 1, 900}));      // a setting's render
    EXPECT_FALSE(watch.observe({t + 1ms, 0, 1}));  // a plan flickering back
    // Seen alone, this frame and the one before are a plain step onto an end, with 1 s left and
    // then index 1. The watch stays quiet only by remembering the signal it gave at t.
    EXPECT_FALSE(watch.observe({t + 2ms, 1, 900}));
}

TEST(LessonSignal, WakeAcrossTheEndStaysSilent)
{
    ViewRig rig;
    Counted c;
    c.signal.setEnabled(true);
    const Instant start = rig.wall;
    c.signal.observe(frameAt(rig, start));
    // A suspend of 40 minutes crosses at least one end; then the clock runs on.
    c.signal.observe(frameAt(rig, start + 40min));
    // An ordinary half-second step again; the end that was slept through must not be made up here.
    c.signal.observe(frameAt(rig, start + 40min + 500ms));
    EXPECT_EQ(c.plays, 0);
}

TEST(LessonSignal, OffPlaysNothingAndIsRemembered)
{
    ViewRig rig;
    Counted c;
    const Instant start = rig.wall;
    EXPECT_FALSE(c.signal.enabled());
    for (auto t = start; t < start + 1h; t += 500ms) c.signal.observe(frameAt(rig, t));
    EXPECT_EQ(c.plays, 0);

    {
        // The inner block ends the settings and the signal before the file is read back.
        ClockSettings settings(rig.settingsFile());
        LessonSignal stored(&settings, {});
        EXPECT_FALSE(stored.enabled());
        stored.setEnabled(true);
    }
    QSettings again(rig.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(again.value(QStringLiteral("lessonSignal")).toString(), QStringLiteral("true"));
    // Loads the file afresh at each call, as a new start of the program does.
    const auto enabledOnStart = [&rig] {
        ClockSettings settings(rig.settingsFile());
        return LessonSignal(&settings, {}).enabled();
    };
    EXPECT_TRUE(enabledOnStart());
    again.setValue(QStringLiteral("lessonSignal"), QStringLiteral("ja"));
    // Writes the value to disk, where the next ClockSettings reads it. A text such as "ja" counts
    // as off.
    again.sync();
    EXPECT_FALSE(enabledOnStart());
}

TEST(LessonSignal, ViewHasItOffByDefault)
{
    ViewRig rig;
    const auto view = rig.makeView();
    ASSERT_NE(view->lessonSignal(), nullptr);
    EXPECT_FALSE(view->lessonSignal()->enabled());
}
