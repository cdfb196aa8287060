// SPDX-License-Identifier: GPL-3.0-or-later
// A Bavarian school's week as the rules run it: a short Friday plan, a
// project week and a Saturday school day with a plan of their own, a
// Zeugnistag that ends early, the last school day before holidays that
// start on a Monday, Christmas with an early end of its own, and the check
// of the end times. Expected values are worked out by hand from the rules.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schoolclock.h"
#include "testutil.h"

// The rows name only the fields that a state has; the others keep their
// defaults, which is the point of the designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Checks a school clock built from one Bavarian plan and one holiday list, with times of day given
// as minutes since midnight. Three table-driven suites build a clock for each row: one compares
// the state at an instant, one the plan chosen for a date, one the messages about end times that
// no lesson matches. The rows hold the expected values as whole structures, so a field that a row
// leaves out stands for its default. The plain tests between them change a copy of the plan, or
// start from the default one, for combinations that the shared data lacks.
const std::vector<Slot> bavarianPeriods = {
    {"1. Stunde", 480, 525}, {"2. Stunde", 525, 570}, {"Pause", 570, 590, true},
    {"3. Stunde", 590, 635}, {"4. Stunde", 635, 680}, {"Mittagspause", 680, 725, true, true},
    {"5. Stunde", 725, 770}, {"6. Stunde", 770, 815},
};

// The first five slots of bavarianPeriods. Nothing follows the 4. Stunde, so it leads straight to
// the end of teaching at 680, which is 11:20 (11 * 60 + 20).
const std::vector<Slot> shortPeriods = {
    {"1. Stunde", 480, 525}, {"2. Stunde", 525, 570}, {"Pause", 570, 590, true},
    {"3. Stunde", 590, 635}, {"4. Stunde", 635, 680},
};

// Starts at 510, 08:30, half an hour after the other two plans, so an expected start time also
// tells which plan the clock picked for that day.
const std::vector<Slot> projectPeriods = {
    {"Block 1", 510, 600},
    {"Pause", 600, 620, true},
    {"Block 2", 620, 710},
};

// In calendar order; "Winterpause" has no early end and comes first, so the
// last school day before both is cut by the "Weihnachtsferien".
const std::vector<Holiday> bavarianCalendar = {
    {"Sommerferien", "2026-08-03", "2026-09-14"},  // a Monday
    {"Herbstferien", "2026-11-02", "2026-11-06"},
    {"Winterpause", "2026-12-23", "2026-12-23"},
    {"Weihnachtsferien", "2026-12-24", "2027-01-05"},
};

// Builds a fresh plan on each call, so a test can change its copy freely. Rows further down rely
// on list positions: plans[0] is „Kurz“, specialDays[0] the Zeugnistag and specialDays[2] the
// Sportfest, so new entries belong at the end.
SchoolPlan bavarianPlan()
{
    SchoolPlan p;
    // The state decides which public holidays apply: in Bavaria 6 January is free, so teaching
    // resumes on 7 January.
    p.state = "BY";
    p.periods = bavarianPeriods;
    // Looked up by the holiday's name; the number is the minute at which teaching ends on the last
    // school day before it. 635 is 10:35, the end of the 3. Stunde, and 680 is 11:20, the end of
    // the 4. Stunde.
    p.eveEnds = {{"Sommerferien", 635}, {"Weihnachtsferien", 680}};
    p.plans = {{"Kurz", shortPeriods}, {"Projekt", projectPeriods}};
    // Monday comes first, so the fifth entry is Friday. The other days run p.periods.
    p.weekdays = {"", "", "", "", "Kurz"};
    // Name, first day, last day, plan and end, the last two optional. Without a plan the weekday's
    // own stays: the Zeugnistag is a Friday and runs „Kurz“, cut at 570, 09:30. The entry for 14
    // March makes that Saturday a school day, while the weekend inside the Projektwoche stays
    // free.
    p.specialDays = {
        {"Zeugnistag", "2026-02-13", "2026-02-13", std::nullopt, 570},
        {"Tag der offenen Tür", "2026-03-14", "2026-03-14", "Projekt", std::nullopt},
        {"Sportfest", "2026-05-14", "2026-05-14", std::nullopt, 635},  // Christi Himmelfahrt
        {"Projektwoche", "2026-07-20", "2026-07-26", "Projekt", std::nullopt},
    };
    // The range has to hold the dates used below and also the first lesson after Christmas, 7
    // January 2027, which the clock has to find.
    p.coverageStart = "2026-01-01";
    p.coverageEnd = "2027-08-31";
    p.coverageConfigured = true;
    return p;
}

const std::string lesson = "Bis zum Ende der Stunde";
const std::string pause = "Bis zum Ende der Pause";
const std::string evening = "Schönen Feierabend!";
// The calendar line on days without a notice of their own names the next entry of the holiday
// list, even in March. The dash between the dates is an en dash and has to match exactly.
const std::string summer = "Sommerferien: 03.08.2026 – 14.09.2026";
// Expected whenever no slot follows before the day's end, be that the end of the plan or an
// earlier cut.
const std::string end = "Danach: Unterrichtsschluss. Schönen Feierabend!";

struct DayCase {
    // Also the suffix of the test's name, so it has to be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    Instant at;
    // A row without .index and .remaining expects that no period runs.
    ClockState want;
};

// GoogleTest finds this through the argument's type, so it has to stay in the namespace of
// DayCase. It makes a failing row show up by name.
void PrintTo(const DayCase& c, std::ostream* os)
{
    *os << c.name;
}

class BavarianWeek : public ::testing::TestWithParam<DayCase> {};

TEST_P(BavarianWeek, Evaluates)
{
    // Built anew for each row, so no row depends on what an earlier one left in the clock.
    const SchoolClock clock(bavarianCalendar, bavarianPlan());
    EXPECT_EQ(clock.evaluate(GetParam().at), GetParam().want);
}

// A slot includes its start and excludes its end. On 31 July the cut is at 635: at 10:34:59 one
// second remains and progress is 2699 / 2700, at 10:35:00 the status is Feierabend. Index starts
// at zero and counts breaks, so the 4. Stunde is 4. By 11:00 it has run 25 of its 45 minutes,
// which gives 1500 / 2700 and 1200 seconds remaining. Holidays include their last day:
// Sommerferien end on Monday 14 September, so the next lesson is on Tuesday the 15th.
INSTANTIATE_TEST_SUITE_P(
    Rules, BavarianWeek,
    ::testing::Values(DayCase{"shortFridayLastLesson",
                              berlinAt(2026, 6, 12, 11, 0, 0),
                              {.time = "1100",
                               .status = "4. Stunde",
                               .index = 4,
                               .remaining = 1200,
                               .progress = 1500.0 / 2700.0,
                               .label = lesson,
                               .next = end,
                               .calendar = summer,
                               .greeting = evening}},
                      DayCase{"shortFridayFromItsEnd",
                              berlinAt(2026, 6, 12, 11, 20, 0),
                              {.time = "1120",
                               .status = "Feierabend",
                               .label = lesson,
                               .next = "Nächster Unterricht: Mo., 15.06. · 08:00 Uhr",
                               .calendar = summer,
                               .greeting = evening}},
                      DayCase{"thursdayBeforeTheEveNotCut",
                              berlinAt(2026, 7, 30, 11, 0, 0),
                              {.time = "1100",
                               .status = "4. Stunde",
                               .index = 4,
                               .remaining = 1200,
                               .progress = 1500.0 / 2700.0,
                               .label = lesson,
                               .next = "Danach: Mittagspause · Mensazeit · 11:20 Uhr",
                               .calendar = summer,
                               .greeting = evening}},
                      DayCase{"summerEveLastSecondBeforeTheCut",
                              berlinAt(2026, 7, 31, 10, 34, 59),
                              {.time = "1034",
                               .status = "3. Stunde",
                               .index = 3,
                               .remaining = 1,
                               .progress = 2699.0 / 2700.0,
                               .label = lesson,
                               .next = end,
                               .calendar = "Vor den Sommerferien: Schluss nach der 3. Stunde.",
                               .greeting = evening}},
                      DayCase{"summerEveFirstSecondOfTheCut",
                              berlinAt(2026, 7, 31, 10, 35, 0),
                              {.time = "1035",
                               .status = "Feierabend",
                               .label = lesson,
                               .next = "Nächster Unterricht: Di., 15.09. · 08:00 Uhr",
                               .calendar = "Vor den Sommerferien: Schluss nach der 3. Stunde.",
                               .greeting = evening}},
                      DayCase{"sundayBeforeTheSummerIsFree",
                              berlinAt(2026, 8, 2, 9, 0, 0),
                              {.time = "0900",
                               .status = "Wochenende",
                               .label = lesson,
                               .next = "Nächster Unterricht: Di., 15.09. · 08:00 Uhr",
                               .calendar = summer,
                               .greeting = "Schönes Wochenende!"}},
                      // The Herbstferien have no early end: Friday runs its whole plan.
                      DayCase{"fridayBeforeHolidaysWithoutEnd",
                              berlinAt(2026, 10, 30, 11, 0, 0),
                              {.time = "1100",
                               .status = "4. Stunde",
                               .index = 4,
                               .remaining = 1200,
                               .progress = 1500.0 / 2700.0,
                               .label = lesson,
                               .next = end,
                               .calendar = "Herbstferien: 02.11.2026 – 06.11.2026",
                               .greeting = evening}},
                      DayCase{"christmasEveLastSecond",
                              berlinAt(2026, 12, 22, 11, 19, 59),
                              {.time = "1119",
                               .status = "4. Stunde",
                               .index = 4,
                               .remaining = 1,
                               .progress = 2699.0 / 2700.0,
                               .label = lesson,
                               .next = end,
                               .calendar = "Vor den Weihnachtsferien: Schluss nach der 4. Stunde.",
                               .greeting = evening}},
                      // 23 Dec Winterpause, to 5 Jan Weihnachtsferien, 6 Jan Epiphany.
                      DayCase{"christmasEveFromTheCut",
                              berlinAt(2026, 12, 22, 11, 20, 0),
                              {.time = "1120",
                               .status = "Feierabend",
                               .label = lesson,
                               .next = "Nächster Unterricht: Do., 07.01. · 08:00 Uhr",
                               .calendar = "Vor den Weihnachtsferien: Schluss nach der 4. Stunde.",
                               .greeting = evening}},
                      DayCase{"zeugnistagLastLesson",
                              berlinAt(2026, 2, 13, 9, 0, 0),
                              {.time = "0900",
                               .status = "2. Stunde",
                               .index = 1,
                               .remaining = 1800,
                               .progress = 900.0 / 2700.0,
                               .label = lesson,
                               .next = end,
                               .calendar = "Zeugnistag: Schluss nach der 2. Stunde.",
                               .greeting = evening}},
                      DayCase{"zeugnistagFromItsEnd",
                              berlinAt(2026, 2, 13, 9, 30, 0),
                              {.time = "0930",
                               .status = "Feierabend",
                               .label = lesson,
                               .next = "Nächster Unterricht: Mo., 16.02. · 08:00 Uhr",
                               .calendar = "Zeugnistag: Schluss nach der 2. Stunde.",
                               .greeting = evening}},
                      DayCase{"fridayBeforeTheProjectWeek",
                              berlinAt(2026, 7, 17, 12, 0, 0),
                              {.time = "1200",
                               .status = "Feierabend",
                               .label = lesson,
                               .next = "Nächster Unterricht: Mo., 20.07. · 08:30 Uhr",
                               .calendar = summer,
                               .greeting = evening}},
                      DayCase{"projectWeekMorning",
                              berlinAt(2026, 7, 20, 8, 0, 0),
                              {.time = "0800",
                               .status = "Guten Morgen",
                               .remaining = 1800,
                               .label = "„Block 1“ beginnt in",
                               .next = "Start um 08:30 Uhr. Guten Morgen!",
                               .calendar = "Projektwoche.",
                               .greeting = evening}},
                      DayCase{"projectWeekBlock",
                              berlinAt(2026, 7, 20, 9, 0, 0),
                              {.time = "0900",
                               .status = "Block 1",
                               .index = 0,
                               .remaining = 3600,
                               .progress = 1800.0 / 5400.0,
                               .label = lesson,
                               .next = "Danach: Pause · 10:00 Uhr",
                               .calendar = "Projektwoche.",
                               .greeting = evening}},
                      DayCase{"projectWeekBreak",
                              berlinAt(2026, 7, 22, 10, 10, 0),
                              {.time = "1010",
                               .status = "Pause",
                               .index = 1,
                               .remaining = 600,
                               .progress = 0.5,
                               .label = pause,
                               .next = "Danach: Block 2 · 10:20 Uhr",
                               .calendar = "Projektwoche.",
                               .greeting = evening}},
                      DayCase{"saturdayInsideTheProjectWeekStaysFree",
                              berlinAt(2026, 7, 25, 9, 0, 0),
                              {.time = "0900",
                               .status = "Wochenende",
                               .label = lesson,
                               .next = "Nächster Unterricht: Mo., 27.07. · 08:00 Uhr",
                               .calendar = summer,
                               .greeting = "Schönes Wochenende!"}},
                      DayCase{"fridayEveningNamesTheSaturday",
                              berlinAt(2026, 3, 13, 18, 0, 0),
                              {.time = "1800",
                               .status = "Feierabend",
                               .label = lesson,
                               .next = "Nächster Unterricht: Morgen · 08:30 Uhr",
                               .calendar = summer,
                               .greeting = evening}},
                      DayCase{"saturdaySchoolDay",
                              berlinAt(2026, 3, 14, 9, 0, 0),
                              {.time = "0900",
                               .status = "Block 1",
                               .index = 0,
                               .remaining = 3600,
                               .progress = 1800.0 / 5400.0,
                               .label = lesson,
                               .next = "Danach: Pause · 10:00 Uhr",
                               .calendar = "Tag der offenen Tür.",
                               .greeting = evening}},
                      DayCase{"saturdaySchoolDayOver",
                              berlinAt(2026, 3, 14, 12, 0, 0),
                              {.time = "1200",
                               .status = "Feierabend",
                               .label = lesson,
                               .next = "Nächster Unterricht: Mo., 16.03. · 08:00 Uhr",
                               .calendar = "Tag der offenen Tür.",
                               .greeting = evening}},
                      DayCase{"specialDayOnAPublicHoliday",
                              berlinAt(2026, 5, 14, 10, 0, 0),
                              {.time = "1000",
                               .status = "Christi Himmelfahrt",
                               .label = lesson,
                               .next = "Nächster Unterricht: Morgen · 08:00 Uhr",
                               .calendar = summer,
                               .greeting = "Genieße deinen freien Tag!"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the plan of a day ----------------------------------------------------------

struct PlanRow {
    const char* name;
    // Only the date counts: the row for the summer eve asks at 23:59:59, long after the cut, and
    // still expects that day's plan.
    Instant at;
    // On a cut day .periods keeps the full list and the cut stands in .end alone. A free day has
    // only its reason, in .off.
    DayPlan want;
};

void PrintTo(const PlanRow& c, std::ostream* os)
{
    *os << c.name;
}

// The rows run as Rules/PlanOfADay, the plain tests below as PlanOfADay, so a filter for both
// needs a wildcard in front.
class PlanOfADay : public ::testing::TestWithParam<PlanRow> {};

TEST_P(PlanOfADay, NamesPlanEndAndWhy)
{
    const SchoolClock clock(bavarianCalendar, bavarianPlan());
    EXPECT_EQ(clock.dayPlan(GetParam().at), GetParam().want);
}

// The eve is the last school day before the holidays, not the day before them. Sommerferien start
// on Monday 3 August, the weekend is free, so Friday 31 July is cut at 635. In December the
// Winterpause already takes the 23rd, so Tuesday the 22nd comes before both entries, and the one
// with an end, Weihnachtsferien, supplies 680 and the name. A public holiday wins over a special
// day: 14 May gives only .off.
INSTANTIATE_TEST_SUITE_P(
    Rules, PlanOfADay,
    ::testing::Values(
        PlanRow{"ordinaryThursday", berlinAt(2026, 7, 30), {.periods = bavarianPeriods}},
        PlanRow{
            "shortFriday", berlinAt(2026, 6, 12), {.planName = "Kurz", .periods = shortPeriods}},
        PlanRow{"summerEveOnFriday",
                berlinAt(2026, 7, 31, 23, 59, 59),
                {.planName = "Kurz", .periods = shortPeriods, .end = 635, .eveOf = "Sommerferien"}},
        PlanRow{"christmasEve",
                berlinAt(2026, 12, 22, 0, 0, 0),
                {.periods = bavarianPeriods, .end = 680, .eveOf = "Weihnachtsferien"}},
        PlanRow{"winterpauseIsFree", berlinAt(2026, 12, 23), {.off = "Winterpause"}},
        PlanRow{
            "zeugnistag",
            berlinAt(2026, 2, 13),
            {.planName = "Kurz", .periods = shortPeriods, .end = 570, .specialDay = "Zeugnistag"}},
        PlanRow{"saturdaySchoolDay",
                berlinAt(2026, 3, 14),
                {.planName = "Projekt",
                 .periods = projectPeriods,
                 .specialDay = "Tag der offenen Tür"}},
        PlanRow{"projectWeekFriday",
                berlinAt(2026, 7, 24),
                {.planName = "Projekt", .periods = projectPeriods, .specialDay = "Projektwoche"}},
        PlanRow{"projectWeekSunday", berlinAt(2026, 7, 26), {.off = "Wochenende"}},
        PlanRow{
            "specialDayOnAPublicHoliday", berlinAt(2026, 5, 14), {.off = "Christi Himmelfahrt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A special day on the last school day before the holidays: its own end
// wins, and the day stays the entry's eve.
TEST(PlanOfADay, SpecialDayEndWinsOverTheEve)
{
    SchoolPlan p = bavarianPlan();
    // 31 July is a Friday, so without a plan of its own the entry keeps „Kurz“. Its end, 570,
    // competes with the eve's 635.
    p.specialDays.push_back({"Zeugnisse", "2026-07-31", "2026-07-31", std::nullopt, 570});
    const SchoolClock clock(bavarianCalendar, p);
    // Both reasons are reported together: .eveOf stays set although the eve's 635 is not used.
    EXPECT_EQ(clock.dayPlan(berlinAt(2026, 7, 31)), (DayPlan{.planName = "Kurz",
                                                             .periods = shortPeriods,
                                                             .end = 570,
                                                             .eveOf = "Sommerferien",
                                                             .specialDay = "Zeugnisse"}));
    // The end is turned back into a lesson for the text: 570 is where the 2. Stunde ends. The
    // special day's name replaces the wording about the holidays.
    EXPECT_EQ(clock.evaluate(berlinAt(2026, 7, 31, 9, 30)).calendar,
              "Zeugnisse: Schluss nach der 2. Stunde.");
    EXPECT_EQ(clock.evaluate(berlinAt(2026, 7, 31, 9, 30)).status, "Feierabend");
}

// Without an end of its own a special day on the eve takes the eve's end.
TEST(PlanOfADay, SpecialDayWithoutEndTakesTheEves)
{
    SchoolPlan p = bavarianPlan();
    // Both optionals are empty, so the weekday supplies the plan and the eve the end, 635.
    p.specialDays.push_back({"Sommerfest", "2026-07-31", "2026-07-31", std::nullopt, std::nullopt});
    const SchoolClock clock(bavarianCalendar, p);
    // Asked at 12:00, well after the cut at 10:35, because the notice stays for the whole day.
    EXPECT_EQ(clock.evaluate(berlinAt(2026, 7, 31, 12, 0)).calendar,
              "Sommerfest: Schluss nach der 3. Stunde.");
}

// ---- lesson names that are not "<number>. Stunde" ---------------------------------

TEST(LessonNames, AreQuotedInsteadOfTakingTheArticle)
{
    // Starts from the default plan, not the Bavarian one; only the periods and the eve's end are
    // replaced.
    SchoolPlan p;
    p.periods = {{"Block 1", 480, 570}, {"Pause", 570, 590, true}, {"Block 2", 590, 680}};
    // 570 is 09:30, the end of Block 1, so the notice has a lesson to name.
    p.eveEnds = {{"Sommerferien", 570}};
    // 2 July 2026 starts the shipped summer, a Thursday.
    const SchoolClock clock(shippedCalendar(), p);
    const ClockState morning = clock.evaluate(berlinAt(2026, 7, 1, 7, 0));
    // A numbered lesson reads „Die 1. Stunde beginnt in“; any other name goes into quotation marks
    // and does without the article.
    EXPECT_EQ(morning.label, "„Block 1“ beginnt in");
    EXPECT_EQ(morning.next, "Start um 08:00 Uhr. Guten Morgen!");
    EXPECT_EQ(morning.calendar, "Vor den Sommerferien: Schluss nach „Block 1“.");
    // At 09:00 Block 1 is running. The Pause at 09:30 would come next, but the cut at 570 removes
    // it, so the closing sentence is expected.
    EXPECT_EQ(clock.evaluate(berlinAt(2026, 7, 1, 9, 0)).next, end);
}

// ---- end times that miss the plan -------------------------------------------------

struct ProblemRow {
    const char* name;
    // A whole plan for each row, because the check weighs eve ends, special days, weekdays and
    // coverage against each other.
    SchoolPlan plan;
    std::vector<std::string> want;
};

void PrintTo(const ProblemRow& c, std::ostream* os)
{
    *os << c.name;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything; they work on
// the plan they are handed, a fresh one for each row.
SchoolPlan with(void (*change)(SchoolPlan&))
{
    SchoolPlan p = bavarianPlan();
    change(p);
    return p;
}

class EndTimes : public ::testing::TestWithParam<ProblemRow> {};

TEST_P(EndTimes, ProblemsInDateOrder)
{
    // Vectors compare element by element, so the order of the messages is checked along with their
    // text.
    EXPECT_EQ(SchoolClock(bavarianCalendar, GetParam().plan).endTimeProblems(), GetParam().want);
}

// An end fits only where a lesson of that day's plan ends. On the Zeugnistag 590 closes the Pause
// at 09:50, which does not count, so it is reported. The message names the plan that the date
// runs: „Kurz“ for Friday 31 July, „Periods“ for Tuesday 22 December, which has the default
// periods.
INSTANTIATE_TEST_SUITE_P(
    Rules, EndTimes,
    ::testing::Values(
        ProblemRow{"everyEndFits", bavarianPlan(), {}},
        ProblemRow{"christmasOnAShortTuesday",
                   with([](SchoolPlan& p) {
                       // Index 1 is Tuesday. 22 December 2026 is one, so the eve of the
                       // Weihnachtsferien now runs „Kurz“.
                       p.weekdays[1] = "Kurz";
                       // Without the 4. Stunde no lesson of „Kurz“ ends at 680, so 11:20 is
                       // reported. The 635 of the Sommerferien and the 570 of the Zeugnistag still
                       // fit and add no message.
                       p.plans[0].periods.pop_back();  // 3. Stunde ends last, at 10:35
                   }),
                   {"22.12.2026: Schluss um 11:20 ist nicht das Ende einer Stunde des Plans "
                    "„Kurz“ (Vor den Weihnachtsferien)."}},
        ProblemRow{"twoEvesInDateOrder",
                   with([](SchoolPlan& p) {
                       // December is listed first to show that the dates set the order of the
                       // messages. 700 is 11:40, inside the Mittagspause; 640 is 10:40, five
                       // minutes into the 4. Stunde.
                       p.eveEnds = {{"Weihnachtsferien", 700}, {"Sommerferien", 640}};
                   }),
                   {"31.07.2026: Schluss um 10:40 ist nicht das Ende einer Stunde des Plans "
                    "„Kurz“ (Vor den Sommerferien).",
                    "22.12.2026: Schluss um 11:40 ist nicht das Ende einer Stunde des Plans "
                    "„Periods“ (Vor den Weihnachtsferien)."}},
        ProblemRow{"specialDayAtABreakEnd",
                   with([](SchoolPlan& p) { p.specialDays[0].endAfter = 590; }),
                   {"13.02.2026: Schluss um 09:50 ist nicht das Ende einer Stunde des Plans "
                    "„Kurz“ (Zeugnistag)."}},
        ProblemRow{"onAPublicHolidayNothingCounts",
                   with([](SchoolPlan& p) { p.specialDays[2].endAfter = 600; }),
                   {}},
        ProblemRow{"outsideTheCoverageNothingCounts",
                   with([](SchoolPlan& p) {
                       // 700 is the end that the row with two eves sees reported; here only the
                       // coverage keeps it out.
                       p.eveEnds = {{"Sommerferien", 635}, {"Weihnachtsferien", 700}};
                       // One day before the eve on 22 December, which therefore lies outside the
                       // range.
                       p.coverageEnd = "2026-12-21";
                   }),
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ties the default plan to the shipped calendar: if the default periods move, the default ends
// have to move with them.
TEST(EndTimes, ShippedDefaultsFit)
{
    EXPECT_TRUE(SchoolClock(shippedCalendar()).endTimeProblems().empty());
}

}  // namespace
