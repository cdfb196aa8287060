// SPDX-License-Identifier: GPL-3.0-or-later
// SchoolClock answers from caches and civil-date arithmetic; the reference
// asks ICU afresh for everything. They must agree on every instant: around
// midnight, across clock changes, at every holiday boundary of the shipped
// calendar, at every bell, and at random instants over the whole range of
// Instant.

#include <cstdio>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "reference.h"
#include "schoolclock.h"
#include "testutil.h"

using namespace std::chrono_literals;

namespace {

// The state, the day's key and time, and the public holiday.
void expectSameMoment(const SchoolClock& clock, Instant date)
{
    const auto& list = clock.holidays();
    ASSERT_EQ(clock.evaluate(date), reference::evaluate(list, date));
    ASSERT_EQ(clock.dayKey(date), reference::dayKey(date));
    ASSERT_EQ(clock.format(date, "HHmm"), reference::format(date, "HHmm"));
    ASSERT_EQ(clock.publicHoliday(date), reference::publicHoliday(date));
}

// The calendar's answers: the entry, why the day is off, the notice.
void expectSameCalendar(const SchoolClock& clock, Instant date)
{
    const auto& list = clock.holidays();
    ASSERT_EQ(clock.holiday(date), reference::holiday(list, date));
    ASSERT_EQ(clock.whyFree(date), reference::whyFree(list, date));
    ASSERT_EQ(clock.calendarNotice(date), reference::calendarNotice(list, date));
}

// The answers that walk days: the summer's eve, the next start, adding days.
void expectSameDays(const SchoolClock& clock, Instant date)
{
    const auto& list = clock.holidays();
    ASSERT_EQ(clock.summerEve(date), reference::summerEve(list, date));
    ASSERT_EQ(clock.nextStart(date), reference::nextStart(list, date));
    ASSERT_EQ(clock.addDays(date, 1), reference::addDays(date, 1));
    ASSERT_EQ(clock.addDays(date, 40), reference::addDays(date, 40));
}

// The whole public surface at one instant, against the reference; the first
// difference ends the comparison.
void expectSame(const SchoolClock& clock, Instant date, bool withDays = true)
{
    SCOPED_TRACE(reference::format(date, "yyyy-MM-dd HH:mm:ss zzzz") + " (" +
                 reference::dayKey(date) + ")");
    expectSameMoment(clock, date);
    if (testing::Test::HasFatalFailure()) return;
    expectSameCalendar(clock, date);
    if (testing::Test::HasFatalFailure()) return;
    if (withDays) expectSameDays(clock, date);
}

// Sundays of the spring and autumn clock changes (last Sunday of March and
// October), worked out as days of the month.
int lastSunday(int year, int month)
{
    const std::chrono::year_month_day last{std::chrono::year(year) / month / std::chrono::last};
    const std::chrono::weekday wd{std::chrono::sys_days(last)};
    return static_cast<int>(static_cast<unsigned>(last.day()) - wd.c_encoding());
}

}  // namespace

TEST(FastPath, EveryDayOfTheWindowAroundMidnightAndTheCutoff)
{
    const SchoolClock clock(shippedCalendar());
    const Instant from = berlinAt(2025, 12, 1, 0, 0, 0);
    const Instant to = berlinAt(2030, 10, 1, 0, 0, 0);
    // One time per day, cycling, keeps the slow reference affordable.
    const std::chrono::seconds times[] = {
        0s, 10h + 29min + 59s, 10h + 30min, 23h + 59min + 59s, 7h + 54min + 59s, 16h + 35min};
    int i = 0;
    for (Instant day = from; day < to; day = reference::addDays(day, 1), ++i) {
        expectSame(clock, day + times[i % 6]);
        if (HasFatalFailure()) return;
    }
}

TEST(FastPath, ClockChangeDays)
{
    for (const auto& list : {shippedCalendar(), std::vector<Holiday>{}}) {
        const SchoolClock clock(list);
        for (int year = 2025; year <= 2031; ++year) {
            for (int month : {3, 10}) {
                const int sunday = lastSunday(year, month);
                // Every 10 minutes from Saturday noon to Monday noon in UTC,
                // plus the seconds around the change itself (01:00 UTC).
                const Instant start = utcAt(year, month, sunday - 1, 12);
                for (Instant t = start; t < start + 48h; t += 10min) {
                    expectSame(clock, t, false);
                    if (HasFatalFailure()) return;
                }
                const Instant change = utcAt(year, month, sunday, 1);
                for (auto d : {-1001ms, -1ms, 0ms, 1ms, 999ms, 1000ms})
                    expectSame(clock, change + d);
                expectSame(clock, utcAt(year, month, sunday, 0, 30));
                expectSame(clock, utcAt(year, month, sunday, 1, 30));
            }
        }
    }
}

TEST(FastPath, HolidayBoundariesOfTheShippedCalendar)
{
    const SchoolClock clock(shippedCalendar());
    for (const Holiday& h : shippedCalendar()) {
        for (const std::string& k : {h.start, h.end}) {
            const int y = std::stoi(k.substr(0, 4));
            const int m = std::stoi(k.substr(5, 2));
            const int d = std::stoi(k.substr(8, 2));
            const Instant day = berlinAt(y, m, d, 0, 0, 0);
            for (Instant base : {reference::addDays(day, -1), day, reference::addDays(day, 1)})
                for (std::chrono::seconds at :
                     {0s, 1s, 10h + 30min + 0s, 12h + 0s, 23h + 59min + 59s})
                    expectSame(clock, base + at);
            expectSame(clock, day - 1ms);
        }
    }
}

TEST(FastPath, EveryBellOfASchoolDayAndOfTheEve)
{
    const SchoolClock clock(shippedCalendar());
    for (const Instant day : {berlinAt(2026, 6, 15, 0, 0, 0), berlinAt(2026, 7, 1, 0, 0, 0),
                              berlinAt(2030, 9, 2, 0, 0, 0)})
        for (const Slot& s : SchoolClock::slots())
            for (int edge : {s.start, s.end})
                for (auto d : {-1s, 0s, 1s})
                    expectSame(clock, day + std::chrono::minutes(edge) + d);
}

TEST(FastPath, RandomInstantsOverTheWholeRange)
{
    // Instants run from 1677 to 2262; stay a year inside so that the
    // reference's own conversions cannot overflow.
    const SchoolClock clock(shippedCalendar());
    std::mt19937_64 rng(20260702);
    const auto lo = utcAt(1678, 1, 1).time_since_epoch().count();
    const auto hi = utcAt(2261, 1, 1).time_since_epoch().count();
    std::uniform_int_distribution<Instant::rep> any(lo, hi);
    for (int i = 0; i < 3000; ++i) {
        expectSame(clock, Instant(Instant::duration(any(rng))));
        if (HasFatalFailure()) return;
    }
    // And densely inside the window, where nextStart really scans.
    std::uniform_int_distribution<Instant::rep> window(
        utcAt(2025, 12, 20).time_since_epoch().count(),
        utcAt(2030, 8, 25).time_since_epoch().count());
    for (int i = 0; i < 1500; ++i) {
        expectSame(clock, Instant(Instant::duration(window(rng))));
        if (HasFatalFailure()) return;
    }
}

TEST(FastPath, SyntheticListsWithOddEntries)
{
    // Overlaps, a backwards entry, malformed and duplicate bounds: the
    // lookup's search structure must answer like the linear pass.
    const std::vector<Holiday> list = {
        {"Lang", "2026-03-01", "2026-09-30"},
        {"Innen", "2026-04-01", "2026-04-30"},
        {"Rückwärts", "2026-12-10", "2026-12-01"},
        {"Kaputt", "2026-11", "2026-11-15x"},
        {"Sommerferien", "2026-10-05", "2026-10-05"},
        {"Sommerferien 2027", "2027-07-01", "2027-08-01"},
        {"Gleich", "2026-10-05", "2026-10-07"},
        {"", "", ""},
    };
    const SchoolClock clock(list);
    for (Instant day = berlinAt(2026, 2, 20, 9); day < berlinAt(2027, 8, 10, 9);
         day = reference::addDays(day, 1)) {
        expectSame(clock, day, false);
        if (HasFatalFailure()) return;
    }
    for (const Holiday& h : list)
        for (const std::string& k : {h.start, h.end})
            if (k.size() == 10) {
                const Instant day = berlinAt(std::stoi(k.substr(0, 4)), std::stoi(k.substr(5, 2)),
                                             std::stoi(k.substr(8, 2)), 16, 35);
                for (Instant d : {reference::addDays(day, -1), day, reference::addDays(day, 1)})
                    expectSame(clock, d);
            }
}

// The searches built when a clock is made (first match, next entry, summer
// eve) against the linear passes of the reference, on small calendars made
// to trip them.
struct IndexCase {
    const char* name;
    std::vector<Holiday> list;
};

void PrintTo(const IndexCase& c, std::ostream* os)
{
    *os << c.name;
}

class CalendarIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(CalendarIndex, AnswersLikeTheLinearPass)
{
    const std::vector<Holiday>& list = GetParam().list;
    const SchoolClock clock(list);
    for (Instant day = berlinAt(2026, 2, 20, 12); day < berlinAt(2026, 5, 10, 12);
         day = reference::addDays(day, 1)) {
        SCOPED_TRACE(reference::dayKey(day));
        ASSERT_EQ(clock.holiday(day), reference::holiday(list, day));
        ASSERT_EQ(clock.calendarNotice(day), reference::calendarNotice(list, day));
        ASSERT_EQ(clock.summerEve(day), reference::summerEve(list, day));
        ASSERT_EQ(clock.whyFree(day), reference::whyFree(list, day));
    }
}

INSTANTIATE_TEST_SUITE_P(
    FastPath, CalendarIndex,
    ::testing::Values(
        IndexCase{"empty", {}},
        IndexCase{"overlapFirstWins",
                  {{"A", "2026-03-01", "2026-03-20"}, {"B", "2026-03-10", "2026-03-31"}}},
        IndexCase{"overlapLaterStartFirstInFile",
                  {{"B", "2026-03-10", "2026-03-31"}, {"A", "2026-03-01", "2026-03-20"}}},
        IndexCase{"nestedOuterFirst",
                  {{"Außen", "2026-03-01", "2026-03-31"}, {"Innen", "2026-03-10", "2026-03-12"}}},
        IndexCase{"nestedInnerFirst",
                  {{"Innen", "2026-03-10", "2026-03-12"}, {"Außen", "2026-03-01", "2026-03-31"}}},
        IndexCase{"equalBounds",
                  {{"A", "2026-03-05", "2026-03-05"},
                   {"B", "2026-03-05", "2026-03-05"},
                   {"C", "2026-03-05", "2026-03-06"},
                   {"D", "2026-03-04", "2026-03-05"}}},
        IndexCase{"endMeetsStart",
                  {{"A", "2026-03-01", "2026-03-10"}, {"B", "2026-03-10", "2026-03-20"}}},
        IndexCase{"endBeforeStart",
                  {{"Rückwärts", "2026-03-20", "2026-03-10"},
                   {"A", "2026-03-15", "2026-03-16"},
                   {"Sommerferien", "2026-04-02", "2026-04-01"}}},
        IndexCase{"nonDatesAsText",
                  {{"Kurz", "2026-3-5", "2026-03-07"},
                   {"Wort", "März", "x"},
                   {"Leer", "", "2026-03-02"},
                   {"Anhang", "2026-03-10x", "2026-03-12"},
                   {"Alles", "", "~"}}},
        IndexCase{"nextEntryByFileOrder",
                  {{"C", "2026-05-01", "2026-05-02"},
                   {"A", "2026-03-01", "2026-03-02"},
                   {"B", "2026-04-01", "2026-04-02"},
                   {"A2", "2026-03-01", "2026-03-03"}}},
        IndexCase{"summerEveDuplicatesAndLookalikes",
                  {{"Sommerferien", "2026-03-10", "2026-03-20"},
                   {"Sommerferien", "2026-03-10", "2026-03-12"},
                   {"sommerferien", "2026-04-10", "2026-04-20"},
                   {"Sommerferien ", "2026-04-15", "2026-04-20"},
                   {"Herbst", "2026-03-09", "2026-03-30"},
                   {"Sommerferien", "2026-03-25", "2026-03-24"}}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// 20,000 entries with random overlaps, backwards ones and texts that are no
// dates.
std::vector<Holiday> generatedCalendar(std::mt19937& rng)
{
    std::uniform_int_distribution<int> dayIn(
        static_cast<int>(
            std::chrono::sys_days(std::chrono::year(2000) / 1 / 1).time_since_epoch().count()),
        static_cast<int>(
            std::chrono::sys_days(std::chrono::year(2060) / 1 / 1).time_since_epoch().count()));
    // About one and a half entries on a day: overlaps, and free gaps between
    // them where the notice names the next entry.
    std::uniform_int_distribution<int> length(0, 3);
    std::uniform_int_distribution<int> percent(0, 99);
    const auto keyOf = [](int days) {
        const std::chrono::year_month_day d{std::chrono::sys_days(std::chrono::days(days))};
        char k[16];
        std::snprintf(k, sizeof k, "%04d-%02u-%02u", static_cast<int>(d.year()),
                      static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
        return std::string(k);
    };
    const char* names[] = {"Sommerferien", "Herbstferien", "Brückentag", "Sommerferien 2"};
    std::vector<Holiday> list;
    list.reserve(20'000);
    for (int i = 0; i < 20'000; ++i) {
        const int start = dayIn(rng);
        Holiday h{names[percent(rng) % 4], keyOf(start), keyOf(start + length(rng))};
        if (const int p = percent(rng); p < 4)
            std::swap(h.start, h.end);
        else if (p < 6)
            h.start.erase(5, 1);  // "2026-7-02"-like texts
        else if (p < 7)
            h.end += "x";
        list.push_back(std::move(h));
    }
    return list;
}

// The calendar's answers against the linear pass on 3,000 days, each at a
// random hour.
void expectSameOnDays(const SchoolClock& clock, const std::vector<Holiday>& list, std::mt19937& rng)
{
    std::uniform_int_distribution<int> hour(0, 23);
    Instant day = berlinAt(2025, 12, 1, 12);
    for (int i = 0; i < 3000; ++i, day = reference::addDays(day, 1)) {
        const Instant at = day + std::chrono::hours(hour(rng) - 12);
        SCOPED_TRACE(reference::format(at, "yyyy-MM-dd HH:mm"));
        ASSERT_EQ(clock.holiday(at), reference::holiday(list, at));
        ASSERT_EQ(clock.calendarNotice(at), reference::calendarNotice(list, at));
        ASSERT_EQ(clock.summerEve(at), reference::summerEve(list, at));
        ASSERT_EQ(clock.whyFree(at), reference::whyFree(list, at));
    }
}

}  // namespace

// A hostile calendar: 20,000 entries with random overlaps, backwards ones and
// texts that are no dates, checked against the linear pass on a few thousand
// days.
TEST(FastPath, LargeGeneratedCalendar)
{
    std::mt19937 rng(424242);
    const std::vector<Holiday> list = generatedCalendar(rng);
    const SchoolClock clock(list);
    expectSameOnDays(clock, list, rng);
    if (HasFatalFailure()) return;
    // The whole evaluation on a few days; the reference's next school day
    // is a slow linear walk.
    for (Instant at : {berlinAt(2026, 3, 2, 9), berlinAt(2027, 7, 1, 16, 40),
                       berlinAt(2030, 8, 20, 7, 30), berlinAt(2031, 2, 2, 12)})
        ASSERT_EQ(clock.evaluate(at), reference::evaluate(list, at));
}

TEST(FastPath, ThreadsShareOneClock)
{
    // Two threads on one clock (and its copy, which shares the cache), each
    // walking other days, so that they keep replacing each other's entry.
    const SchoolClock clock(shippedCalendar());
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is under test
    const SchoolClock copy = clock;
    std::vector<Instant> instants;
    instants.reserve(400);
    for (int i = 0; i < 400; ++i)
        instants.push_back(berlinAt(2026, 6, 1, 0, 0, 0) + std::chrono::minutes(97 * i));
    std::vector<ClockState> want;
    {
        const SchoolClock alone(shippedCalendar());
        for (Instant t : instants) want.push_back(alone.evaluate(t));
    }
    std::atomic<int> mismatches = 0;
    auto run = [&](const SchoolClock& c, bool reverse) {
        for (int round = 0; round < 20; ++round)
            for (std::size_t i = 0; i < instants.size(); ++i) {
                const std::size_t k = reverse ? instants.size() - 1 - i : i;
                if (c.evaluate(instants[k]) != want[k]) ++mismatches;
            }
    };
    std::thread a(run, std::cref(clock), false);
    std::thread b(run, std::cref(copy), true);
    a.join();
    b.join();
    EXPECT_EQ(mismatches, 0);
}
