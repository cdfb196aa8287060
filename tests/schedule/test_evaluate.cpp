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

// Checks the state that SchoolClock gives for chosen instants, first row by row and then second by
// second through one day. cases() pairs a holiday list and an instant with the full expected
// ClockState; the parameterised test builds a clock from the list, evaluates the instant twice and
// compares both results with the row. Two plain tests cover fractions of a second and the unbroken
// run of a whole school day. PrintTo spells out a state in failure messages, with "-" for an empty
// index or remaining; googletest finds it by argument type, so it stands outside the unnamed
// namespace.
void PrintTo(const ClockState& s, std::ostream* os)
{
    *os << "{time " << s.time << ", status " << s.status << ", index "
        << (s.index ? std::to_string(*s.index) : "-") << ", remaining "
        << (s.remaining ? std::to_string(*s.remaining) : "-") << ", progress " << s.progress
        << ", label " << s.label << ", next " << s.next << ", calendar " << s.calendar
        << ", greeting " << s.greeting << "}";
}

namespace {

// Also the label of the Feierabend and free-day rows, where index and remaining are empty and
// nothing counts down.
const std::string lesson = "Bis zum Ende der Stunde";
const std::string pause = "Bis zum Ende der Pause";
// Greeting in the rows for school days, whatever the hour: the 06:59 row expects it just as the
// 23:59 row does.
const std::string evening = "Schönen Feierabend!";
// Goes with an empty index but a filled remaining: before teaching the countdown runs to 07:55,
// not to the end of a slot.
const std::string morning = "Die 1. Stunde beginnt in";
const std::string startAt = "Start um 07:55 Uhr. Guten Morgen!";
// Follows from the end of teaching, not from the end of the bell table: it is expected in the 10th
// lesson on 15 June and already in the 3rd lesson on 1 July.
const std::string lastPeriod = "Danach: Unterrichtsschluss. Schönen Feierabend!";
// Takes the place of the holiday line for the whole of 1 July, also after 10:30 when teaching is
// over.
const std::string eveNotice = "Vor den Sommerferien: Schluss nach der 3. Stunde.";
// Replaces the holiday line for days outside the coverage, even when the list has an entry for the
// day: 31 December 2025 still has the status "Weihnachtsferien".
const std::string notCovered = "Ferienkalender nicht abgedeckt – bitte Termine prüfen.";
// Expected when the next school day cannot be vouched for. That can happen on a covered day: 21
// August 2030 still shows its holiday range, but the day after it is no longer covered.
const std::string M = "Nächsten Schultag bitte im Kalender prüfen.";
// The same line before and during the holidays: 15 June expects it as the next entry, 2 July as
// the running one.
const std::string summer2026 = "Sommerferien: 02.07.2026 – 12.08.2026";

// The day is passed as it is displayed, "Morgen" for the following day or a short weekday with
// date such as "Mo., 15.06.". The time is fixed because these clocks are built from a holiday list
// alone and so start at 07:55.
std::string nextAt(const char* day)
{
    // The first operand has to be a std::string; two character pointers cannot be added.
    return std::string("Nächster Unterricht: ") + day + " · 07:55 Uhr";
}
// Share of a slot that has passed, both values in seconds. At 09:55:30 the 3rd lesson, 09:45 to
// 10:30, has run for 630 of 2700 seconds, so progress is 0.2333….
double frac(int passed, int length)
{
    // The cast comes before the division; dividing the ints would give 0 for every running slot.
    return static_cast<double>(passed) / length;
}

// One row of the table. It owns its holiday list, so rows with the shipped calendar and rows with
// a made-up one can stand side by side.
struct EvalCase {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores.
    const char* name;
    // May be empty. The coverage does not come from this list: with no entries at all the expected
    // calendar line still names 21.08.2030 as its end.
    std::vector<Holiday> list;
    // A point in time, not a wall-clock reading; the rows for the clock changes give it in UTC
    // because 02:30 occurs twice on 25 October 2026.
    Instant date;
    // The complete state, so a row also fails when a member it is not mainly about changes.
    ClockState want;
};

// Builds the table when called rather than as a global: the rows need the shipped calendar, which
// is read from a file, and the text constants above, which must be initialised first. Googletest
// calls the generator while it registers the parameterised tests, after this file's globals are
// set up.
std::vector<EvalCase> cases()
{
    // Refers to a list that lives until the program ends; each row that names it takes its own
    // copy.
    const auto& shipped = shippedCalendar();
    // Monday 15 June 2026, an ordinary school day before a school Tuesday.
    auto june15 = [](int h, int m, int s) { return berlinAt(2026, 6, 15, h, m, s); };
    // Wednesday 1 July 2026, the day before the summer holidays.
    auto eve = [](int h, int m, int s) { return berlinAt(2026, 7, 1, h, m, s); };
    // The states are filled by position: time, status, index, remaining, progress, label, next,
    // calendar, greeting. Several neighbours are strings, so a swapped pair still compiles. The
    // first {} after the status is an empty index and the second an empty remaining. Traced for
    // "canteenPause": 11:20 lies in slot 5, 11:15 to 11:45, so 300 of 1800 seconds have passed and
    // 1500 remain. Indices count breaks too, which is why the 5th lesson is slot 6.
    return {
        // C, before teaching
        {"before0659",
         shipped,
         june15(6, 59, 59),
         {"0659", "Guten Morgen", {}, 3301, 0, morning, startAt, summer2026, evening}},
        {"midnight",
         shipped,
         june15(0, 0, 0),
         {"0000", "Guten Morgen", {}, 28500, 0, morning, startAt, summer2026, evening}},
        {"lastSecondBefore",
         shipped,
         june15(7, 54, 59),
         {"0754", "Guten Morgen", {}, 1, 0, morning, startAt, summer2026, evening}},
        // B, period running
        {"firstSecond",
         shipped,
         june15(7, 55, 0),
         {"0755", "1. Stunde", 0, 2700, 0, lesson, "Danach: 2. Stunde · 08:40 Uhr", summer2026,
          evening}},
        {"third",
         shipped,
         june15(9, 55, 30),
         {"0955", "3. Stunde", 3, 2070, frac(630, 2700), lesson, "Danach: 4. Stunde · 10:30 Uhr",
          summer2026, evening}},
        {"fourthBeforeCanteen",
         shipped,
         june15(11, 0, 0),
         {"1100", "4. Stunde", 4, 900, frac(1800, 2700), lesson,
          "Danach: 2. Pause · Mensazeit · 11:15 Uhr", summer2026, evening}},
        {"firstPause",
         shipped,
         june15(9, 25, 0),
         {"0925", "1. Pause", 2, 1200, 0, pause, "Danach: 3. Stunde · 09:45 Uhr", summer2026,
          evening}},
        {"canteenPause",
         shipped,
         june15(11, 20, 0),
         {"1120", "2. Pause", 5, 1500, frac(300, 1800), pause, "Danach: 5. Stunde · 11:45 Uhr",
          summer2026, evening}},
        {"lastPause",
         shipped,
         june15(15, 4, 59),
         {"1504", "4. Pause", 11, 1, frac(599, 600), pause, "Danach: 9. Stunde · 15:05 Uhr",
          summer2026, evening}},
        {"lastSecondOfDay",
         shipped,
         june15(16, 34, 59),
         {"1634", "10. Stunde", 13, 1, frac(2699, 2700), lesson, lastPeriod, summer2026, evening}},
        // D, after teaching
        {"feierabend",
         shipped,
         june15(16, 35, 0),
         {"1635", "Feierabend", {}, {}, 0, lesson, nextAt("Morgen"), summer2026, evening}},
        {"lateEvening",
         shipped,
         june15(23, 59, 59),
         {"2359", "Feierabend", {}, {}, 0, lesson, nextAt("Morgen"), summer2026, evening}},
        {"fridayEvening",
         shipped,
         berlinAt(2026, 6, 12, 17, 0, 0),
         {"1700", "Feierabend", {}, {}, 0, lesson, nextAt("Mo., 15.06."), summer2026, evening}},
        // The day before the summer holidays: teaching ends at 10:30.
        {"eveMorning",
         shipped,
         eve(7, 0, 0),
         {"0700", "Guten Morgen", {}, 3300, 0, morning, startAt, eveNotice, evening}},
        {"eveSecond",
         shipped,
         eve(8, 50, 0),
         {"0850", "2. Stunde", 1, 2100, frac(600, 2700), lesson, "Danach: 1. Pause · 09:25 Uhr",
          eveNotice, evening}},
        {"evePause",
         shipped,
         eve(9, 30, 0),
         {"0930", "1. Pause", 2, 900, frac(300, 1200), pause, "Danach: 3. Stunde · 09:45 Uhr",
          eveNotice, evening}},
        {"eve102959",
         shipped,
         eve(10, 29, 59),
         {"1029", "3. Stunde", 3, 1, frac(2699, 2700), lesson, lastPeriod, eveNotice, evening}},
        {"eve103000",
         shipped,
         eve(10, 30, 0),
         {"1030", "Feierabend", {}, {}, 0, lesson, nextAt("Do., 13.08."), eveNotice, evening}},
        {"eveWouldBeFifth",
         shipped,
         eve(12, 0, 0),
         {"1200", "Feierabend", {}, {}, 0, lesson, nextAt("Do., 13.08."), eveNotice, evening}},
        // A, free days
        {"saturday",
         shipped,
         berlinAt(2026, 6, 13, 10, 0, 0),
         {"1000",
          "Wochenende",
          {},
          {},
          0,
          lesson,
          nextAt("Mo., 15.06."),
          summer2026,
          "Schönes Wochenende!"}},
        {"mayDay",
         shipped,
         berlinAt(2026, 5, 1, 9, 0, 0),
         {"0900",
          "Tag der Arbeit",
          {},
          {},
          0,
          lesson,
          nextAt("Mo., 04.05."),
          "Tag nach Himmelfahrt: 15.05.2026 – 15.05.2026",
          "Genieße deinen freien Tag!"}},
        {"summerFirstMorning",
         shipped,
         berlinAt(2026, 7, 2, 8, 0, 0),
         {"0800",
          "Sommerferien",
          {},
          {},
          0,
          lesson,
          nextAt("Do., 13.08."),
          summer2026,
          "Schöne Ferien!"}},
        {"dayAfterAscension",
         shipped,
         berlinAt(2026, 5, 15, 10, 0, 0),
         {"1000",
          "Tag nach Himmelfahrt",
          {},
          {},
          0,
          lesson,
          nextAt("Mo., 18.05."),
          "Tag nach Himmelfahrt: 15.05.2026 – 15.05.2026",
          "Genieße deinen freien Tag!"}},
        {"pfingstferien",
         shipped,
         berlinAt(2026, 5, 26, 10, 0, 0),
         {"1000",
          "Pfingstferien",
          {},
          {},
          0,
          lesson,
          nextAt("Morgen"),
          "Pfingstferien: 26.05.2026 – 26.05.2026",
          "Schöne Ferien!"}},
        {"upperCaseFerien",
         {Holiday{"HERBSTFERIEN", "2026-10-12", "2026-10-24"}},
         berlinAt(2026, 10, 13, 10, 0, 0),
         {"1000",
          "HERBSTFERIEN",
          {},
          {},
          0,
          lesson,
          nextAt("Mo., 26.10."),
          "HERBSTFERIEN: 12.10.2026 – 24.10.2026",
          "Schöne Ferien!"}},
        {"entryCalledWochenende",
         {Holiday{"Wochenende", "2026-10-14", "2026-10-14"}},
         berlinAt(2026, 10, 14, 10, 0, 0),
         {"1000",
          "Wochenende",
          {},
          {},
          0,
          lesson,
          nextAt("Morgen"),
          "Wochenende: 14.10.2026 – 14.10.2026",
          "Schönes Wochenende!"}},
        // Root lower-casing turns U+0130 into "i" plus a combining dot, which
        // breaks up "ferien"; a plain "Ü" does not.
        {"dottedCapitalI",
         {Holiday{"FERİEN", "2026-10-14", "2026-10-14"}},
         berlinAt(2026, 10, 14, 10, 0, 0),
         {"1000",
          "FERİEN",
          {},
          {},
          0,
          lesson,
          nextAt("Morgen"),
          "FERİEN: 14.10.2026 – 14.10.2026",
          "Genieße deinen freien Tag!"}},
        {"umlautFerien",
         {Holiday{"Übungsferien", "2026-10-14", "2026-10-14"}},
         berlinAt(2026, 10, 14, 10, 0, 0),
         {"1000",
          "Übungsferien",
          {},
          {},
          0,
          lesson,
          nextAt("Morgen"),
          "Übungsferien: 14.10.2026 – 14.10.2026",
          "Schöne Ferien!"}},
        // Coverage bounds
        {"beforeCoverage",
         shipped,
         berlinAt(2025, 12, 31, 12, 0, 0),
         {"1200", "Weihnachtsferien", {}, {}, 0, lesson, M, notCovered, "Schöne Ferien!"}},
        {"firstCovered",
         shipped,
         berlinAt(2026, 1, 1, 12, 0, 0),
         {"1200",
          "Weihnachtsferien",
          {},
          {},
          0,
          lesson,
          nextAt("Di., 06.01."),
          "Weihnachtsferien: 22.12.2025 – 05.01.2026",
          "Schöne Ferien!"}},
        {"lastCovered",
         shipped,
         berlinAt(2030, 8, 21, 12, 0, 0),
         {"1200",
          "Sommerferien",
          {},
          {},
          0,
          lesson,
          M,
          "Sommerferien: 11.07.2030 – 21.08.2030",
          "Schöne Ferien!"}},
        {"afterCoverageLesson",
         shipped,
         berlinAt(2030, 8, 22, 12, 0, 0),
         {"1200", "5. Stunde", 6, 1800, frac(900, 2700), lesson, "Danach: 6. Stunde · 12:30 Uhr",
          notCovered, evening}},
        {"outsideMorning",
         shipped,
         berlinAt(2030, 9, 2, 7, 0, 0),
         {"0700", "Guten Morgen", {}, 3300, 0, morning, startAt, notCovered, evening}},
        {"outsideFeierabend",
         shipped,
         berlinAt(2030, 9, 2, 16, 35, 0),
         {"1635", "Feierabend", {}, {}, 0, lesson, M, notCovered, evening}},
        {"outsideSaturday",
         shipped,
         berlinAt(2031, 1, 4, 10, 0, 0),
         {"1000", "Wochenende", {}, {}, 0, lesson, M, notCovered, "Schönes Wochenende!"}},
        // Clock-change nights: t and time are the Berlin wall clock.
        {"springForward0330",
         {},
         utcAt(2026, 3, 29, 1, 30, 0),
         {"0330",
          "Wochenende",
          {},
          {},
          0,
          lesson,
          nextAt("Morgen"),
          "Ferientermine bis 21.08.2030.",
          "Schönes Wochenende!"}},
        {"afterSpringForwardLesson",
         {},
         utcAt(2026, 3, 30, 5, 55, 0),
         {"0755", "1. Stunde", 0, 2700, 0, lesson, "Danach: 2. Stunde · 08:40 Uhr",
          "Ferientermine bis 21.08.2030.", evening}},
        {"fallBackFirst0230",
         shipped,
         utcAt(2026, 10, 25, 0, 30, 0),
         {"0230",
          "Wochenende",
          {},
          {},
          0,
          lesson,
          nextAt("Morgen"),
          "Weihnachtsferien: 23.12.2026 – 09.01.2027",
          "Schönes Wochenende!"}},
        {"fallBackSecond0230",
         shipped,
         utcAt(2026, 10, 25, 1, 30, 0),
         {"0230",
          "Wochenende",
          {},
          {},
          0,
          lesson,
          nextAt("Morgen"),
          "Weihnachtsferien: 23.12.2026 – 09.01.2027",
          "Schönes Wochenende!"}},
        {"afterFallBackLesson",
         shipped,
         utcAt(2026, 10, 26, 7, 0, 0),
         {"0800", "1. Stunde", 0, 2400, frac(300, 2700), lesson, "Danach: 2. Stunde · 08:40 Uhr",
          "Weihnachtsferien: 23.12.2026 – 09.01.2027", evening}},
    };
}

}  // namespace

// Needs no members, since all input is in the row. The instantiated suite is called
// Rules/Evaluate, so the plain TESTs below can use the suite name Evaluate without mixing two
// fixtures.
class Evaluate : public ::testing::TestWithParam<EvalCase> {};

// Runs once per row and compares the whole state.
TEST_P(Evaluate, State)
{
    const EvalCase& c = GetParam();
    // The list goes in through the constructor, so each row needs a clock of its own.
    const SchoolClock clock(c.list);
    // EXPECT rather than ASSERT lets the second call be checked even if the first one differs.
    EXPECT_EQ(clock.evaluate(c.date), c.want);
    // Must give the same answer as the first call: a state kept from it may not be altered or
    // mixed up with another instant.
    EXPECT_EQ(clock.evaluate(c.date), c.want) << "second call, from the cache";
}

// Names each test after its row, as in Rules/Evaluate.State/saturday; without the lambda the rows
// would only be numbered.
INSTANTIATE_TEST_SUITE_P(Rules, Evaluate, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// One millisecond before the first bell. Rounding to the nearest second would make it 07:55:00,
// and the state would be the 1st lesson with 2700 seconds left.
TEST(Evaluate, FractionsOfASecondAreDropped)
{
    using namespace std::chrono_literals;
    const SchoolClock clock(shippedCalendar());
    const ClockState s = clock.evaluate(berlinAt(2026, 6, 15, 7, 54, 59) + 999ms);
    // Even 0.001 s before the bell the countdown shows 1, because the instant counts as 07:54:59.
    EXPECT_EQ(s.remaining, 1);
    EXPECT_EQ(s.status, "Guten Morgen");
}

// Closes the gaps between the hand-picked rows: no second may fall between two slots or into two
// cases. The checks are ASSERTs, so a fault stops the walk at the first wrong second instead of
// reporting thousands.
TEST(Evaluate, EverySecondOfASchoolDayHasOneCase)
{
    // Walks the whole of 15 June 2026: a period runs at every second from
    // 07:55:00 to 16:34:59, remaining counts down by one, progress in [0, 1).
    const SchoolClock clock(shippedCalendar());
    // The clocks do not change on this day, so midnight plus t seconds is also t seconds on the
    // Berlin wall clock.
    const Instant midnight = berlinAt(2026, 6, 15, 0, 0, 0);
    // Empty until the first teaching second, so the step check has nothing to compare at 07:55:00.
    std::optional<int> lastIndex;
    for (int t = 0; t < 86400; ++t) {
        const ClockState s = clock.evaluate(midnight + std::chrono::seconds(t));
        // Half-open range: 28500 is 475 * 60, or 07:55:00, and belongs to the 1st lesson; 995 * 60
        // is 59700, or 16:35:00, and is already Feierabend.
        const bool teaching = t >= 28500 && t < 995 * 60;
        ASSERT_EQ(s.index.has_value(), teaching) << t;
        if (teaching) {
            // Reading the index is allowed here because the assertion above has shown that it is
            // set.
            const Slot& slot = SchoolClock::slots()[static_cast<std::size_t>(*s.index)];
            // Slot times are minutes since midnight, t is seconds. At 07:55:00 this is 520 * 60 -
            // 28500 = 2700. No two slots share an end, so the right remaining also proves that the
            // index is the right one.
            ASSERT_EQ(*s.remaining, slot.end * 60 - t) << t;
            ASSERT_GE(s.progress, 0.0);
            ASSERT_LT(s.progress, 1.0);
            // At a bell the index may only move on by one, so no slot is skipped or repeated.
            if (lastIndex && *s.index != *lastIndex) {
                ASSERT_EQ(*s.index, *lastIndex + 1) << t;
            }
            lastIndex = s.index;
        } else {
            // Exactly 0 on both sides of the school day; after 16:35 progress does not stay at the
            // last lesson's value.
            ASSERT_EQ(s.progress, 0.0) << t;
            ASSERT_EQ(s.status, t < 28500 ? "Guten Morgen" : "Feierabend") << t;
        }
    }
    // The walk began in slot 0 and moved by single steps, so ending at 13 means that all 14 slots
    // were seen.
    EXPECT_EQ(lastIndex, 13);
}
