// SPDX-License-Identifier: GPL-3.0-or-later
// evaluate(): the four cases of the school day, the shortened day before the
// summer holidays, free days and the edges of the calendar's coverage.
// Expected states are worked out by hand from the rules.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schoolclock.h"
#include "testutil.h"

// Prints a ClockState for failure messages, then checks the clock against a table of instants and
// against every second of one school day. Each table row gets a clock of its own, built from the
// row's holiday list, and is evaluated twice so that a repeated call is covered too. The walk over
// the day passes each state to a helper that decides from the second alone whether a period must
// run, and that hands running periods to another helper. The last index seen belongs to the test
// and goes through both helpers by reference, which ties each second to those before it.
void PrintTo(const ClockState& s, std::ostream* os)
{
    *os << "{time " << s.time << ", status " << s.status << ", index "
        << (s.index ? std::to_string(*s.index) : "-") << ", remaining "
        << (s.remaining ? std::to_string(*s.remaining) : "-") << ", progress " << s.progress
        << ", label " << s.label << ", next " << s.next << ", calendar " << s.calendar
        << ", greeting " << s.greeting << "}";
}

namespace {

// Also the expected label on free days and after teaching, when no period runs.
const std::string lesson = "Bis zum Ende der Stunde";
const std::string pause = "Bis zum Ende der Pause";
const std::string evening = "Schönen Feierabend!";
const std::string morning = "Die 1. Stunde beginnt in";
// 07:55 is 475 minutes or 28500 seconds after midnight. The morning rows count down to it:
// 06:59:59 is second 25199, which leaves 3301.
const std::string startAt = "Start um 07:55 Uhr. Guten Morgen!";
// Expected in the last period of the day: the 10. Stunde on an ordinary day, the 3. Stunde on the
// shortened one.
const std::string lastPeriod = "Danach: Unterrichtsschluss. Schönen Feierabend!";
// Stands for the whole of 1 July, before, during and after teaching, in place of the holiday's
// dates.
const std::string eveNotice = "Vor den Sommerferien: Schluss nach der 3. Stunde.";
// Replaces the calendar line before 1 January 2026 and after 21 August 2030. Status, index and
// remaining are still worked out there.
const std::string notCovered = "Ferienkalender nicht abgedeckt – bitte Termine prüfen.";
// The last date is itself free, so the first lesson afterwards is on Thursday 13 August.
const std::string summer2026 = "Sommerferien: 02.07.2026 – 12.08.2026";

// Only the day varies, because teaching starts at 07:55 on each school day here. It is „Morgen“
// when the next day has lessons, otherwise weekday and date, as in „Mo., 15.06.“.
std::string nextAt(const char* day)
{
    return std::string("Nächster Unterricht: ") + day + " · 07:55 Uhr";
}
// Both arguments are seconds. The cast has to come before the division: as integers, 630 / 2700
// would be 0 instead of about 0.233.
double frac(int passed, int length)
{
    return static_cast<double>(passed) / length;
}

struct EvalCase {
    const char* name;
    // The holidays for this row's clock alone. With an empty list the calendar line falls back to
    // „Ferientermine bis 21.08.2030.“, while weekends stay free.
    std::vector<Holiday> list;
    // An absolute point in time. The rows around the clock changes build it from UTC, because
    // 02:30 in Berlin occurs twice on 25 October 2026.
    Instant date;
    // An empty index means that no period runs. Remaining can still be set then: before teaching
    // it counts down to the first lesson.
    ClockState want;
};

// Indexes count pauses too: ten lessons and four pauses give 0 to 13, so the 3. Stunde is 3 and
// the 5. Stunde is 6. At 09:55:30 the 3. Stunde, 09:45 to 10:30, has run 630 of its 2700 seconds,
// so 2070 remain. A slot owns its first second but not its end: 07:54:59 still waits one second,
// 07:55:00 starts with the full 2700.
std::vector<EvalCase> cases()
{
    const auto& shipped = shippedCalendar();
    // Monday 15 June 2026, an ordinary school day before a school Tuesday.
    auto june15 = [](int h, int m, int s) { return berlinAt(2026, 6, 15, h, m, s); };
    // Wednesday 1 July 2026, the day before the summer holidays.
    auto eve = [](int h, int m, int s) { return berlinAt(2026, 7, 1, h, m, s); };
    // On free days the greeting follows from the status text. A name containing „ferien“, in
    // capitals or not, gets „Schöne Ferien!“; an entry called „Wochenende“ gets the weekend's
    // greeting even on a Wednesday; Tag der Arbeit gets the general one. The calendar line names
    // entries of the holiday list only, so on 1 May it already points to 15 May. In the UTC rows,
    // 01:30 on 29 March is 03:30 summer time, and 07:00 on 26 October is 08:00 winter time, five
    // minutes into the 1. Stunde.
    return {
        // Before teaching
        {"before0659",
         shipped,
         june15(6, 59, 59),
         {.time = "0659",
          .status = "Guten Morgen",
          .index = std::nullopt,
          .remaining = 3301,
          .progress = 0,
          .label = morning,
          .next = startAt,
          .calendar = summer2026,
          .greeting = evening}},
        {"midnight",
         shipped,
         june15(0, 0, 0),
         {.time = "0000",
          .status = "Guten Morgen",
          .index = std::nullopt,
          .remaining = 28500,
          .progress = 0,
          .label = morning,
          .next = startAt,
          .calendar = summer2026,
          .greeting = evening}},
        {"lastSecondBefore",
         shipped,
         june15(7, 54, 59),
         {.time = "0754",
          .status = "Guten Morgen",
          .index = std::nullopt,
          .remaining = 1,
          .progress = 0,
          .label = morning,
          .next = startAt,
          .calendar = summer2026,
          .greeting = evening}},
        // A period running
        {"firstSecond",
         shipped,
         june15(7, 55, 0),
         {.time = "0755",
          .status = "1. Stunde",
          .index = 0,
          .remaining = 2700,
          .progress = 0,
          .label = lesson,
          .next = "Danach: 2. Stunde · 08:40 Uhr",
          .calendar = summer2026,
          .greeting = evening}},
        {"third",
         shipped,
         june15(9, 55, 30),
         {.time = "0955",
          .status = "3. Stunde",
          .index = 3,
          .remaining = 2070,
          .progress = frac(630, 2700),
          .label = lesson,
          .next = "Danach: 4. Stunde · 10:30 Uhr",
          .calendar = summer2026,
          .greeting = evening}},
        {"fourthBeforeCanteen",
         shipped,
         june15(11, 0, 0),
         {.time = "1100",
          .status = "4. Stunde",
          .index = 4,
          .remaining = 900,
          .progress = frac(1800, 2700),
          .label = lesson,
          .next = "Danach: 2. Pause · Mensazeit · 11:15 Uhr",
          .calendar = summer2026,
          .greeting = evening}},
        {"firstPause",
         shipped,
         june15(9, 25, 0),
         {.time = "0925",
          .status = "1. Pause",
          .index = 2,
          .remaining = 1200,
          .progress = 0,
          .label = pause,
          .next = "Danach: 3. Stunde · 09:45 Uhr",
          .calendar = summer2026,
          .greeting = evening}},
        {"canteenPause",
         shipped,
         june15(11, 20, 0),
         {.time = "1120",
          .status = "2. Pause",
          .index = 5,
          .remaining = 1500,
          .progress = frac(300, 1800),
          .label = pause,
          .next = "Danach: 5. Stunde · 11:45 Uhr",
          .calendar = summer2026,
          .greeting = evening}},
        {"lastPause",
         shipped,
         june15(15, 4, 59),
         {.time = "1504",
          .status = "4. Pause",
          .index = 11,
          .remaining = 1,
          .progress = frac(599, 600),
          .label = pause,
          .next = "Danach: 9. Stunde · 15:05 Uhr",
          .calendar = summer2026,
          .greeting = evening}},
        {"lastSecondOfDay",
         shipped,
         june15(16, 34, 59),
         {.time = "1634",
          .status = "10. Stunde",
          .index = 13,
          .remaining = 1,
          .progress = frac(2699, 2700),
          .label = lesson,
          .next = lastPeriod,
          .calendar = summer2026,
          .greeting = evening}},
        // After teaching
        {"feierabend",
         shipped,
         june15(16, 35, 0),
         {.time = "1635",
          .status = "Feierabend",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Morgen"),
          .calendar = summer2026,
          .greeting = evening}},
        {"lateEvening",
         shipped,
         june15(23, 59, 59),
         {.time = "2359",
          .status = "Feierabend",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Morgen"),
          .calendar = summer2026,
          .greeting = evening}},
        {"fridayEvening",
         shipped,
         berlinAt(2026, 6, 12, 17, 0, 0),
         {.time = "1700",
          .status = "Feierabend",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Mo., 15.06."),
          .calendar = summer2026,
          .greeting = evening}},
        // The day before the summer holidays: teaching ends at 10:30.
        {"eveMorning",
         shipped,
         eve(7, 0, 0),
         {.time = "0700",
          .status = "Guten Morgen",
          .index = std::nullopt,
          .remaining = 3300,
          .progress = 0,
          .label = morning,
          .next = startAt,
          .calendar = eveNotice,
          .greeting = evening}},
        {"eveSecond",
         shipped,
         eve(8, 50, 0),
         {.time = "0850",
          .status = "2. Stunde",
          .index = 1,
          .remaining = 2100,
          .progress = frac(600, 2700),
          .label = lesson,
          .next = "Danach: 1. Pause · 09:25 Uhr",
          .calendar = eveNotice,
          .greeting = evening}},
        {"evePause",
         shipped,
         eve(9, 30, 0),
         {.time = "0930",
          .status = "1. Pause",
          .index = 2,
          .remaining = 900,
          .progress = frac(300, 1200),
          .label = pause,
          .next = "Danach: 3. Stunde · 09:45 Uhr",
          .calendar = eveNotice,
          .greeting = evening}},
        {"eve102959",
         shipped,
         eve(10, 29, 59),
         {.time = "1029",
          .status = "3. Stunde",
          .index = 3,
          .remaining = 1,
          .progress = frac(2699, 2700),
          .label = lesson,
          .next = lastPeriod,
          .calendar = eveNotice,
          .greeting = evening}},
        {"eve103000",
         shipped,
         eve(10, 30, 0),
         {.time = "1030",
          .status = "Feierabend",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Do., 13.08."),
          .calendar = eveNotice,
          .greeting = evening}},
        {"eveWouldBeFifth",
         shipped,
         eve(12, 0, 0),
         {.time = "1200",
          .status = "Feierabend",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Do., 13.08."),
          .calendar = eveNotice,
          .greeting = evening}},
        // Free days
        {"saturday",
         shipped,
         berlinAt(2026, 6, 13, 10, 0, 0),
         {.time = "1000",
          .status = "Wochenende",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Mo., 15.06."),
          .calendar = summer2026,
          .greeting = "Schönes Wochenende!"}},
        {"mayDay",
         shipped,
         berlinAt(2026, 5, 1, 9, 0, 0),
         {.time = "0900",
          .status = "Tag der Arbeit",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Mo., 04.05."),
          .calendar = "Tag nach Himmelfahrt: 15.05.2026 – 15.05.2026",
          .greeting = "Genieße deinen freien Tag!"}},
        {"summerFirstMorning",
         shipped,
         berlinAt(2026, 7, 2, 8, 0, 0),
         {.time = "0800",
          .status = "Sommerferien",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Do., 13.08."),
          .calendar = summer2026,
          .greeting = "Schöne Ferien!"}},
        {"dayAfterAscension",
         shipped,
         berlinAt(2026, 5, 15, 10, 0, 0),
         {.time = "1000",
          .status = "Tag nach Himmelfahrt",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Mo., 18.05."),
          .calendar = "Tag nach Himmelfahrt: 15.05.2026 – 15.05.2026",
          .greeting = "Genieße deinen freien Tag!"}},
        {"pfingstferien",
         shipped,
         berlinAt(2026, 5, 26, 10, 0, 0),
         {.time = "1000",
          .status = "Pfingstferien",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Morgen"),
          .calendar = "Pfingstferien: 26.05.2026 – 26.05.2026",
          .greeting = "Schöne Ferien!"}},
        {"upperCaseFerien",
         {Holiday{"HERBSTFERIEN", "2026-10-12", "2026-10-24"}},
         berlinAt(2026, 10, 13, 10, 0, 0),
         {.time = "1000",
          .status = "HERBSTFERIEN",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Mo., 26.10."),
          .calendar = "HERBSTFERIEN: 12.10.2026 – 24.10.2026",
          .greeting = "Schöne Ferien!"}},
        {"entryCalledWochenende",
         {Holiday{"Wochenende", "2026-10-14", "2026-10-14"}},
         berlinAt(2026, 10, 14, 10, 0, 0),
         {.time = "1000",
          .status = "Wochenende",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Morgen"),
          .calendar = "Wochenende: 14.10.2026 – 14.10.2026",
          .greeting = "Schönes Wochenende!"}},
        // Root lower-casing turns U+0130 into "i" plus a combining dot, which
        // breaks up "ferien"; a plain "Ü" does not.
        {"dottedCapitalI",
         {Holiday{"FERİEN", "2026-10-14", "2026-10-14"}},
         berlinAt(2026, 10, 14, 10, 0, 0),
         {.time = "1000",
          .status = "FERİEN",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Morgen"),
          .calendar = "FERİEN: 14.10.2026 – 14.10.2026",
          .greeting = "Genieße deinen freien Tag!"}},
        {"umlautFerien",
         {Holiday{"Übungsferien", "2026-10-14", "2026-10-14"}},
         berlinAt(2026, 10, 14, 10, 0, 0),
         {.time = "1000",
          .status = "Übungsferien",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Morgen"),
          .calendar = "Übungsferien: 14.10.2026 – 14.10.2026",
          .greeting = "Schöne Ferien!"}},
        // Coverage bounds
        {"beforeCoverage",
         shipped,
         berlinAt(2025, 12, 31, 12, 0, 0),
         {.time = "1200",
          .status = "Weihnachtsferien",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = uncoveredNext,
          .calendar = notCovered,
          .greeting = "Schöne Ferien!"}},
        {"firstCovered",
         shipped,
         berlinAt(2026, 1, 1, 12, 0, 0),
         {.time = "1200",
          .status = "Weihnachtsferien",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Di., 06.01."),
          .calendar = "Weihnachtsferien: 22.12.2025 – 05.01.2026",
          .greeting = "Schöne Ferien!"}},
        {"lastCovered",
         shipped,
         berlinAt(2030, 8, 21, 12, 0, 0),
         {.time = "1200",
          .status = "Sommerferien",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = uncoveredNext,
          .calendar = "Sommerferien: 11.07.2030 – 21.08.2030",
          .greeting = "Schöne Ferien!"}},
        {"afterCoverageLesson",
         shipped,
         berlinAt(2030, 8, 22, 12, 0, 0),
         {.time = "1200",
          .status = "5. Stunde",
          .index = 6,
          .remaining = 1800,
          .progress = frac(900, 2700),
          .label = lesson,
          .next = "Danach: 6. Stunde · 12:30 Uhr",
          .calendar = notCovered,
          .greeting = evening}},
        {"outsideMorning",
         shipped,
         berlinAt(2030, 9, 2, 7, 0, 0),
         {.time = "0700",
          .status = "Guten Morgen",
          .index = std::nullopt,
          .remaining = 3300,
          .progress = 0,
          .label = morning,
          .next = startAt,
          .calendar = notCovered,
          .greeting = evening}},
        {"outsideFeierabend",
         shipped,
         berlinAt(2030, 9, 2, 16, 35, 0),
         {.time = "1635",
          .status = "Feierabend",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = uncoveredNext,
          .calendar = notCovered,
          .greeting = evening}},
        {"outsideSaturday",
         shipped,
         berlinAt(2031, 1, 4, 10, 0, 0),
         {.time = "1000",
          .status = "Wochenende",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = uncoveredNext,
          .calendar = notCovered,
          .greeting = "Schönes Wochenende!"}},
        // Clock-change nights: t and time are the Berlin wall clock.
        {"springForward0330",
         {},
         utcAt(2026, 3, 29, 1, 30, 0),
         {.time = "0330",
          .status = "Wochenende",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Morgen"),
          .calendar = "Ferientermine bis 21.08.2030.",
          .greeting = "Schönes Wochenende!"}},
        {"afterSpringForwardLesson",
         {},
         utcAt(2026, 3, 30, 5, 55, 0),
         {.time = "0755",
          .status = "1. Stunde",
          .index = 0,
          .remaining = 2700,
          .progress = 0,
          .label = lesson,
          .next = "Danach: 2. Stunde · 08:40 Uhr",
          .calendar = "Ferientermine bis 21.08.2030.",
          .greeting = evening}},
        {"fallBackFirst0230",
         shipped,
         utcAt(2026, 10, 25, 0, 30, 0),
         {.time = "0230",
          .status = "Wochenende",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Morgen"),
          .calendar = "Weihnachtsferien: 23.12.2026 – 09.01.2027",
          .greeting = "Schönes Wochenende!"}},
        {"fallBackSecond0230",
         shipped,
         utcAt(2026, 10, 25, 1, 30, 0),
         {.time = "0230",
          .status = "Wochenende",
          .index = std::nullopt,
          .remaining = std::nullopt,
          .progress = 0,
          .label = lesson,
          .next = nextAt("Morgen"),
          .calendar = "Weihnachtsferien: 23.12.2026 – 09.01.2027",
          .greeting = "Schönes Wochenende!"}},
        {"afterFallBackLesson",
         shipped,
         utcAt(2026, 10, 26, 7, 0, 0),
         {.time = "0800",
          .status = "1. Stunde",
          .index = 0,
          .remaining = 2400,
          .progress = frac(300, 2700),
          .label = lesson,
          .next = "Danach: 2. Stunde · 08:40 Uhr",
          .calendar = "Weihnachtsferien: 23.12.2026 – 09.01.2027",
          .greeting = evening}},
    };
}

}  // namespace

// The rows run as Rules/Evaluate, the plain tests below as Evaluate, so a filter for both needs a
// wildcard in front.
class Evaluate : public ::testing::TestWithParam<EvalCase> {};

TEST_P(Evaluate, State)
{
    const EvalCase& c = GetParam();
    // A new clock for each row: the first evaluation cannot draw on another row's result, and the
    // second only on this row's.
    const SchoolClock clock(c.list);
    EXPECT_EQ(clock.evaluate(c.date), c.want);
    // Whatever the first call leaves behind must not change the answer for the same instant. The
    // added text tells the two checks apart in a failure.
    EXPECT_EQ(clock.evaluate(c.date), c.want) << "second call, from the cache";
}

// ValuesIn copies the table, so the temporary vector from cases() is enough. The lambda names the
// tests after their rows; numbered by position, they would be renamed whenever a row is inserted
// before them.
INSTANTIATE_TEST_SUITE_P(Rules, Evaluate, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Evaluate, FractionsOfASecondAreDropped)
{
    using namespace std::chrono_literals;
    const SchoolClock clock(shippedCalendar());
    // One millisecond before 07:55. Rounding would already start the 1. Stunde; dropping the
    // fraction stays at 07:54:59.
    const ClockState s = clock.evaluate(berlinAt(2026, 6, 15, 7, 54, 59) + 999ms);
    // 28500 - 28499 is 1: the second that has begun still counts in full.
    EXPECT_EQ(s.remaining, 1);
    EXPECT_EQ(s.status, "Guten Morgen");
}

namespace {

// Second t of a school day during a period: remaining counts down to the
// period's end, progress in [0, 1), the index one up from `lastIndex` when it
// changes.
void expectTeachingSecond(const ClockState& s, int t, std::optional<int>& lastIndex)
{
    // Reads the optional unchecked, so the caller has to make sure that a period runs. The index
    // is looked up in SchoolClock::slots(), so the clock under test has to run those same slots.
    const Slot& slot = SchoolClock::slots()[static_cast<std::size_t>(*s.index)];
    // Slot bounds are minutes, t is seconds. At t = 28500 the 1. Stunde, which ends at minute 520,
    // leaves 31200 - 28500 = 2700. As the slot's end is fixed, this also proves that the countdown
    // drops by one each second.
    ASSERT_EQ(*s.remaining, slot.end * 60 - t) << t;
    ASSERT_GE(s.progress, 0.0);
    // Strictly below 1, because the end already belongs to the next slot. A lesson of 2700 seconds
    // gets no further than 2699 / 2700.
    ASSERT_LT(s.progress, 1.0);
    // Empty only until the first period of the walk has been seen; there is nothing to compare
    // with before that.
    if (lastIndex && *s.index != *lastIndex) {
        // The index may only step up by one, so no slot is skipped or comes back: after the 1.
        // Pause, 2, only 3 can follow.
        ASSERT_EQ(*s.index, *lastIndex + 1) << t;
    }
    lastIndex = s.index;
}

// Second t of a school day: a period from 07:55:00 to 16:34:59, the
// greeting before and after.
void expectSecond(const ClockState& s, int t, std::optional<int>& lastIndex)
{
    // Half-open: 28500 is 07:55:00, and 995 * 60 = 59700 is 16:35:00, the first second after
    // teaching. There is no gap in between, because pauses are periods too.
    const bool teaching = t >= 28500 && t < 995 * 60;
    // Has to come before the call below: a failed ASSERT leaves this function, so an empty index
    // is never dereferenced.
    ASSERT_EQ(s.index.has_value(), teaching) << t;
    if (teaching) {
        // A fatal failure in there returns only to this point; the loop in the test has to ask for
        // it.
        expectTeachingSecond(s, t, lastIndex);
    } else {
        ASSERT_EQ(s.progress, 0.0) << t;
        // Two statuses are enough because the walk covers a school day, and t alone tells which of
        // them is due.
        ASSERT_EQ(s.status, t < 28500 ? "Guten Morgen" : "Feierabend") << t;
    }
}

}  // namespace

TEST(Evaluate, EverySecondOfASchoolDayHasOneCase)
{
    // Walks the whole of 15 June 2026: a period runs at every second from
    // 07:55:00 to 16:34:59, remaining counts down by one, progress in [0, 1).
    const SchoolClock clock(shippedCalendar());
    // Adding t seconds to midnight gives the wall-clock second only on a day without a clock
    // change. 15 June has 86400 seconds; 29 March 2026 has only 82800.
    const Instant midnight = berlinAt(2026, 6, 15, 0, 0, 0);
    std::optional<int> lastIndex;
    for (int t = 0; t < 86400; ++t) {
        // The same clock serves the whole walk, so anything it keeps between calls has to hold
        // across each change of period.
        expectSecond(clock.evaluate(midnight + std::chrono::seconds(t)), t, lastIndex);
        // An ASSERT inside a helper ends only that helper. Without this return one wrong rule
        // could be reported for thousands of seconds.
        if (HasFatalFailure()) return;
    }
    // Shows that the walk got as far as the 10. Stunde, the last slot. If no period had run at
    // all, the optional would be empty and this would fail.
    EXPECT_EQ(lastIndex, 13);
}
