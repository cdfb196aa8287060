// SPDX-License-Identifier: GPL-3.0-or-later
// The school day by the building's bell: the frame a render hands to the
// panels at an offset (the clock's digits official, the countdown by the
// bell), and aligning the bell with a press, stored in the user's settings.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QFile>
#include <QSettings>
#include <QTimer>

#include "noticeband.h"
#include "viewrig.h"

using namespace std::chrono;

namespace {

// Berlin wall-clock time on a day of March 2026 (CET, UTC+1).
Instant berlin(int day, int h, int m, int s)
{
    return sys_days{year{2026} / 3 / day} + hours{h - 1} + minutes{m} + seconds{s};
}

SchoolClock schoolWithOffset(int offset, std::vector<Holiday> holidays = {})
{
    SchoolPlan plan;
    plan.bellOffset = offset;
    return SchoolClock(std::move(holidays), plan);
}

// The frame of the view's next render at `t`.
RenderFrame frameAt(ViewRig& rig, ClockView& view, Instant t)
{
    std::optional<RenderFrame> last;
    const auto connection =
        QObject::connect(&view, &ClockView::rendered, [&](const RenderFrame& f) { last = f; });
    rig.tickTo(t);
    QObject::disconnect(connection);
    EXPECT_TRUE(last.has_value());
    return last.value_or(RenderFrame{});
}

struct OffsetCase {
    const char* name;
    int offset;
    int day;  // of March 2026; the 10th is a Tuesday
    int h, m, s;
    const char* time;  // the clock's digits: the official time
    const char* status;
    std::optional<int> index;
    std::optional<int> remaining;
    const char* label;
};

void PrintTo(const OffsetCase& c, std::ostream* os)
{
    *os << c.name;
}

class BellFrame : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(BellFrame, DigitsOfficialSchoolDayByTheBell)
{
    const OffsetCase& c = GetParam();
    // The 11th starts the summer holidays: the 10th is their eve, and
    // teaching ends after the 3rd lesson, at 10:30.
    const bool eve = std::string(c.name).starts_with("eve");
    ViewRig rig(schoolWithOffset(
        c.offset, eve ? std::vector<Holiday>{{"Sommerferien", "2026-03-11", "2026-04-20"}}
                      : std::vector<Holiday>{}));
    auto view = rig.makeView();
    const RenderFrame frame = frameAt(rig, *view, berlin(c.day, c.h, c.m, c.s));
    EXPECT_EQ(frame.now, berlin(c.day, c.h, c.m, c.s));
    EXPECT_EQ(frame.state.time, c.time);
    EXPECT_EQ(frame.state.status, c.status);
    EXPECT_EQ(frame.state.index, c.index);
    EXPECT_EQ(frame.state.remaining, c.remaining);
    EXPECT_EQ(frame.state.label, c.label);
    EXPECT_EQ(view->bellOffset(), c.offset);
    EXPECT_FALSE(view->bellAligned());
}

INSTANTIATE_TEST_SUITE_P(
    View, BellFrame,
    ::testing::Values(
        // 11:14:30 + 37 s = 11:15:07: the bell has rung for the long break.
        OffsetCase{"earlyBellAcrossALessonEnd", 37, 10, 11, 14, 30, "1114", "2. Pause", 5, 1793,
                   "Bis zum Ende der Pause"},
        // 11:15:10 − 20 s = 11:14:50: the lesson has 10 s left.
        OffsetCase{"lateBellAcrossALessonEnd", -20, 10, 11, 15, 10, "1115", "4. Stunde", 4, 10,
                   "Bis zum Ende der Stunde"},
        OffsetCase{"noOffsetAsAlways", 0, 10, 11, 14, 30, "1114", "4. Stunde", 4, 30,
                   "Bis zum Ende der Stunde"},
        // 23:59:40 + 37 s is Wednesday 00:00:17, 7:55 h before the first lesson.
        OffsetCase{"earlyBellAcrossMidnight", 37, 10, 23, 59, 40, "2359", "Guten Morgen",
                   std::nullopt, 28483, "Die 1. Stunde beginnt in"},
        // 07:55:10 − 20 s = 07:54:50: the first lesson has not begun.
        OffsetCase{"lateBellBeforeTheFirstLesson", -20, 11, 7, 55, 10, "0755", "Guten Morgen",
                   std::nullopt, 10, "Die 1. Stunde beginnt in"},
        OffsetCase{"earlyBellStartsTheFirstLesson", 37, 11, 7, 54, 30, "0754", "1. Stunde", 0, 2693,
                   "Bis zum Ende der Stunde"},
        // The eve's teaching ends at 10:30 by the bell.
        OffsetCase{"eveEarlyBellEndsTheDay", 37, 10, 10, 29, 30, "1029", "Feierabend", std::nullopt,
                   std::nullopt, "Bis zum Ende der Stunde"},
        OffsetCase{"eveLateBellKeepsTheLastLesson", -20, 10, 10, 30, 10, "1030", "3. Stunde", 3, 10,
                   "Bis zum Ende der Stunde"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BellFrame, CountdownTurnsOnTheOfficialTicks)
{
    ViewRig rig(schoolWithOffset(37));
    auto view = rig.makeView();
    // Half-second ticks of the official time: the whole seconds change the
    // count, the half seconds do not.
    EXPECT_EQ(frameAt(rig, *view, berlin(10, 11, 14, 0)).state.remaining, 23);
    EXPECT_EQ(frameAt(rig, *view, berlin(10, 11, 14, 0) + milliseconds(500)).state.remaining, 23);
    EXPECT_EQ(frameAt(rig, *view, berlin(10, 11, 14, 1)).state.remaining, 22);
}

// ---- aligning ---------------------------------------------------------------------

struct AlignCase {
    const char* name;
    int day, h, m, s;
    int ms;
    std::optional<int> offset;  // absent: nothing changes
    const char* shown;          // the band's line, or the message returned
};

void PrintTo(const AlignCase& c, std::ostream* os)
{
    *os << c.name;
}

class Align : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Align, TakesTheNearestBoundaryWithinTenMinutes)
{
    const AlignCase& c = GetParam();
    ViewRig rig;
    auto view = rig.makeView();
    rig.tickTo(berlin(c.day, c.h, c.m, c.s) + milliseconds(c.ms));
    const QString message = view->alignBell();
    settle();
    auto* band = child<NoticeBand>(*view, "notice");
    QSettings stored(rig.settingsFile(), QSettings::IniFormat);
    if (c.offset) {
        EXPECT_EQ(message, QString());
        EXPECT_EQ(view->bellOffset(), *c.offset);
        EXPECT_TRUE(view->bellAligned());
        EXPECT_EQ(stored.value("bellOffset").toInt(), *c.offset);
        EXPECT_EQ(band->text(), QString::fromUtf8(c.shown));
        EXPECT_FALSE(band->isHidden());
    } else {
        EXPECT_EQ(message, QString::fromUtf8(c.shown));
        EXPECT_EQ(view->bellOffset(), 0);
        EXPECT_FALSE(view->bellAligned());
        EXPECT_FALSE(stored.contains("bellOffset"));
        EXPECT_TRUE(band->isHidden());
    }
}

INSTANTIATE_TEST_SUITE_P(
    View, Align,
    ::testing::Values(
        AlignCase{"ringsBeforeALessonEnd", 10, 11, 14, 23, 0, 37, "Klingel geht 37 s vor"},
        AlignCase{"ringsAfterALessonStart", 10, 11, 45, 20, 0, -20, "Klingel geht 20 s nach"},
        AlignCase{"roundedToWholeSeconds", 10, 11, 14, 22, 600, 37, "Klingel geht 37 s vor"},
        AlignCase{"onTheBoundary", 10, 7, 55, 0, 0, 0,
                  "Klingel stimmt mit der amtlichen Zeit überein"},
        AlignCase{"tenMinutesBeforeTheFirstLesson", 10, 7, 45, 0, 0, 600, "Klingel geht 600 s vor"},
        AlignCase{"elevenMinutesAfterTheLastLesson", 10, 16, 46, 0, 0, std::nullopt,
                  "Keine Stunde beginnt oder endet in den nächsten oder letzten 10 Minuten; der "
                  "Abgleich bleibt, wie er ist."},
        AlignCase{"freeDay", 14, 11, 14, 23, 0, std::nullopt,
                  "Heute ist kein Schultag (Wochenende); der Abgleich bleibt, wie er ist."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Align, StoredOffsetOutlivesTheViewAndResetRemovesIt)
{
    ViewRig rig(schoolWithOffset(5));
    {
        auto view = rig.makeView();
        rig.tickTo(berlin(10, 11, 14, 23));
        ASSERT_EQ(view->alignBell(), QString());
    }
    auto second = rig.makeView();  // a restart on the same settings file
    EXPECT_EQ(second->bellOffset(), 37);
    EXPECT_TRUE(second->bellAligned());
    EXPECT_EQ(frameAt(rig, *second, berlin(10, 11, 14, 30)).state.status, "2. Pause");
    second->resetBellAlignment();
    EXPECT_EQ(second->bellOffset(), 5);  // the school file's again
    EXPECT_FALSE(second->bellAligned());
    EXPECT_FALSE(QSettings(rig.settingsFile(), QSettings::IniFormat).contains("bellOffset"));
    EXPECT_EQ(frameAt(rig, *second, berlin(10, 11, 14, 30)).state.status, "4. Stunde");
}

struct StoredOffset {
    const char* name;
    const char* file;
    int offset;  // in force; the school file's is 5
    bool aligned;
};

void PrintTo(const StoredOffset& c, std::ostream* os)
{
    *os << c.name;
}

class StoredBellOffset : public ::testing::TestWithParam<StoredOffset> {};

TEST_P(StoredBellOffset, OnlyWholeSecondsInRangeCount)
{
    ViewRig rig(schoolWithOffset(5));
    QFile file(rig.settingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().file);
    file.close();
    auto view = rig.makeView();
    EXPECT_EQ(view->bellOffset(), GetParam().offset);
    EXPECT_EQ(view->bellAligned(), GetParam().aligned);
}

INSTANTIATE_TEST_SUITE_P(
    View, StoredBellOffset,
    ::testing::Values(StoredOffset{"none", "[General]\nappearance=dark\n", 5, false},
                      StoredOffset{"late", "[General]\nbellOffset=-20\n", -20, true},
                      StoredOffset{"limit", "[General]\nbellOffset=600\n", 600, true},
                      StoredOffset{"zeroWins", "[General]\nbellOffset=0\n", 0, true},
                      StoredOffset{"aboveLimit", "[General]\nbellOffset=601\n", 5, false},
                      StoredOffset{"belowLimit", "[General]\nbellOffset=-9000\n", 5, false},
                      StoredOffset{"fraction", "[General]\nbellOffset=1.5\n", 5, false},
                      StoredOffset{"text", "[General]\nbellOffset=vor\n", 5, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Align, TheLineGoesAfterFiveSeconds)
{
    ViewRig rig;
    auto view = rig.makeView();
    rig.tickTo(berlin(10, 11, 14, 23));
    ASSERT_EQ(view->alignBell(), QString());
    auto* band = child<NoticeBand>(*view, "notice");
    EXPECT_FALSE(band->isHidden());
    auto* timer = view->findChild<QTimer*>(QStringLiteral("bellLineTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 5000);
    ASSERT_TRUE(timer->isActive());
    // Fired by hand: no test waits on the wall clock.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    EXPECT_TRUE(band->isHidden());
}

}  // namespace
