// SPDX-License-Identifier: GPL-3.0-or-later
// Holiday lookup, calendar notice, the day before the summer holidays, public
// holidays, days off and the next school day. Expected values are worked out
// by hand from the rules and the calendar in resources/calendar.json.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schoolclock.h"
#include "testutil.h"

namespace {

// The full texts of the two notices that name no holiday period. The first is for days outside the
// covered window, the second for covered days with no current or later entry.
const std::string notCovered = "Ferienkalender nicht abgedeckt – bitte Termine prüfen.";
const std::string noMore = "Ferientermine bis 21.08.2030.";

// Takes "Morgen" or an already formatted day such as "Mo., 15.06.". The first operand is made a
// std::string because two character pointers cannot be added.
std::string nextAt(const char* day)
{
    return std::string("Nächster Unterricht: ") + day + " · 07:55 Uhr";
}

// GoogleTest builds the test name from this, so a row's name must be unique within its suite and
// hold just letters, digits or underscores. It serves each row type here, whether name is a
// character pointer or a std::string.
template <class P>
std::string rowName(const ::testing::TestParamInfo<P>& info)
{
    return info.param.name;
}

}  // namespace

// ---- holiday ---------------------------------------------------------------

struct HolidayCase {
    const char* name;
    std::vector<Holiday> list;
    Instant date;
    // The whole entry is expected, not just its name, so a match on the right name with wrong
    // bounds still fails. An empty optional means that no entry covers the day.
    std::optional<Holiday> want;
};

class HolidayLookup : public ::testing::TestWithParam<HolidayCase> {};

TEST_P(HolidayLookup, FirstMatchInFileOrder)
{
    const HolidayCase& c = GetParam();
    // Each row builds its own clock from its own list, so no state carries over from one row to
    // the next.
    EXPECT_EQ(SchoolClock(c.list).holiday(c.date), c.want);
}

// Overlaps the next entry from 10 to 31 July. 15 July lies in both and shows which one wins; 5
// August lies in the second alone.
const Holiday julyLong{"Juli", "2026-07-01", "2026-07-31"};
const Holiday overlapping{"Überlappend", "2026-07-10", "2026-08-10"};
// No day can be on or after 10 July and also on or before 1 July, so this entry must match
// nothing, not even on its own start day.
const Holiday backwards{"Rückwärts", "2026-07-10", "2026-07-01"};

// The bounds are probed from both sides, to the second: 2 July 00:00:00 and 12 August 23:59:59
// match, while one second before or after does not. In "malformedWideRange" the text "2026" is a
// prefix of "2026-07-15" and so sorts before it, and "2027" sorts after it, which makes the entry
// match. "sameBoundsTwice" tells two entries with equal dates apart by name, and the Christmas row
// checks that an end in the next year is still inclusive.
INSTANTIATE_TEST_SUITE_P(
    Rules, HolidayLookup,
    ::testing::Values(
        HolidayCase{"firstDay", {exampleSummer}, berlinAt(2026, 7, 2, 0, 0, 0), exampleSummer},
        HolidayCase{
            "lastDayLastSecond", {exampleSummer}, berlinAt(2026, 8, 12, 23, 59, 59), exampleSummer},
        HolidayCase{"inside", {exampleSummer}, berlinAt(2026, 7, 20), exampleSummer},
        HolidayCase{"dayBefore", {exampleSummer}, berlinAt(2026, 7, 1, 23, 59, 59), std::nullopt},
        HolidayCase{"dayAfter", {exampleSummer}, berlinAt(2026, 8, 13, 0, 0, 0), std::nullopt},
        HolidayCase{"emptyList", {}, berlinAt(2026, 7, 20), std::nullopt},
        HolidayCase{
            "endBeforeStartMatchesNothing", {backwards}, berlinAt(2026, 7, 5), std::nullopt},
        HolidayCase{"endBeforeStartAtStart", {backwards}, berlinAt(2026, 7, 10), std::nullopt},
        HolidayCase{"overlapEarlierWins", {julyLong, overlapping}, berlinAt(2026, 7, 15), julyLong},
        HolidayCase{
            "overlapOrderSwapped", {overlapping, julyLong}, berlinAt(2026, 7, 15), overlapping},
        HolidayCase{
            "overlapOnlySecond", {julyLong, overlapping}, berlinAt(2026, 8, 5), overlapping},
        HolidayCase{"sameBoundsTwice",
                    {exampleSummer, Holiday{"Zweite", "2026-07-02", "2026-08-12"}},
                    berlinAt(2026, 7, 2),
                    exampleSummer},
        // "2026-7-01" is not a day key: as text it sorts after every July key.
        HolidayCase{"malformedComparesAsText",
                    {Holiday{"Kaputt", "2026-7-01", "2026-7-31"}},
                    berlinAt(2026, 7, 15),
                    std::nullopt},
        HolidayCase{"malformedWideRange",
                    {Holiday{"Kaputt", "2026", "2027"}},
                    berlinAt(2026, 7, 15),
                    Holiday{"Kaputt", "2026", "2027"}},
        // 00:30 Berlin on 2 July is still 1 July in UTC and west of it.
        HolidayCase{"berlinDayNotLocal", {exampleSummer}, utcAt(2026, 7, 1, 22, 30), exampleSummer},
        HolidayCase{"shippedChristmasAcrossYear", shippedCalendar(), berlinAt(2027, 1, 9),
                    Holiday{"Weihnachtsferien", "2026-12-23", "2027-01-09"}}),
    rowName<HolidayCase>);

// ---- calendar notice -------------------------------------------------------

struct NoticeCase {
    const char* name;
    std::vector<Holiday> list;
    Instant date;
    // Compared character by character, including the en dash between the dates and the dots that
    // replace the dashes of the day keys.
    std::string want;
};

class Notice : public ::testing::TestWithParam<NoticeCase> {};

// Covers the order of the choices: coverage of the asked day first, then the current period, then
// the next one in the list, and last the text for no more dates.
TEST_P(Notice, Text)
{
    const NoticeCase& c = GetParam();
    EXPECT_EQ(SchoolClock(c.list).calendarNotice(c.date), c.want);
}

// Coverage concerns the day asked about, not the period shown, so 1 January 2026 may show holidays
// that began in 2025. The two empty-list rows show that coverage is decided before the list is
// searched: inside the window the answer is noMore, outside it notCovered. "dottedMalformed" is
// reached because "2026-06-01" sorts before "2026-7--2"; the parts 2026, 7 and 2 then become
// "2.7.2026", and the stray dashes around "2026-08" vanish to leave "08.2026".
INSTANTIATE_TEST_SUITE_P(
    Rules, Notice,
    ::testing::Values(
        NoticeCase{"beforeCoverage", shippedCalendar(), berlinAt(2025, 12, 31, 23, 59, 59),
                   notCovered},
        NoticeCase{"firstCoveredDay", shippedCalendar(), berlinAt(2026, 1, 1, 0, 0, 0),
                   "Weihnachtsferien: 22.12.2025 – 05.01.2026"},
        NoticeCase{"lastCoveredDay", shippedCalendar(), berlinAt(2030, 8, 21, 23, 59, 59),
                   "Sommerferien: 11.07.2030 – 21.08.2030"},
        NoticeCase{"afterCoverage", shippedCalendar(), berlinAt(2030, 8, 22, 0, 0, 0), notCovered},
        NoticeCase{"betweenPeriods", shippedCalendar(), berlinAt(2026, 6, 15),
                   "Sommerferien: 02.07.2026 – 12.08.2026"},
        NoticeCase{"example",
                   {exampleSummer},
                   berlinAt(2026, 6, 15),
                   "Sommerferien: 02.07.2026 – 12.08.2026"},
        NoticeCase{"insidePeriod",
                   {exampleSummer},
                   berlinAt(2026, 8, 1),
                   "Sommerferien: 02.07.2026 – 12.08.2026"},
        NoticeCase{"emptyList", {}, berlinAt(2026, 6, 15), noMore},
        NoticeCase{"emptyListOutside", {}, berlinAt(2031, 6, 15), notCovered},
        NoticeCase{"afterLastEntry", {exampleSummer}, berlinAt(2027, 1, 10), noMore},
        // The first later entry in file order, not the earliest start.
        NoticeCase{"fileOrderNotEarliest",
                   {Holiday{"Herbstferien", "2026-10-12", "2026-10-24"}, exampleSummer},
                   berlinAt(2026, 6, 15),
                   "Herbstferien: 12.10.2026 – 24.10.2026"},
        NoticeCase{"overlapEarlierWins",
                   {julyLong, overlapping},
                   berlinAt(2026, 7, 15),
                   "Juli: 01.07.2026 – 31.07.2026"},
        NoticeCase{"dottedMalformed",
                   {Holiday{"X", "2026-7--2", "-2026-08-"}},
                   berlinAt(2026, 6, 1),
                   "X: 2.7.2026 – 08.2026"}),
    rowName<NoticeCase>);

// ---- day before the summer holidays ----------------------------------------

struct EveCase {
    const char* name;
    std::vector<Holiday> list;
    Instant date;
    bool want;
};

// Asks purely about the next calendar day. Whether the days in between are school days plays no
// part here.
class SummerEve : public ::testing::TestWithParam<EveCase> {};

TEST_P(SummerEve, NextCalendarDayStartsSommerferien)
{
    const EveCase& c = GetParam();
    EXPECT_EQ(SchoolClock(c.list).summerEve(c.date), c.want);
}

// The time of day must not matter, so the first three rows ask at midnight, at 10:30 and in the
// last second of the same day. The name must equal "Sommerferien" exactly; a longer or lower-case
// name does not count, but it must not stop the search either, as "secondEntryCounts" shows. In
// "acrossFallBack", 22:59:59 UTC is 23:59:59 in Berlin, the last second of a 25-hour day. In
// "acrossSpringForward", adding a plain 24 hours to 23:30 would skip 29 March and miss the start.
INSTANTIATE_TEST_SUITE_P(
    Rules, SummerEve,
    ::testing::Values(
        EveCase{"dayBeforeMidnight", {exampleSummer}, berlinAt(2026, 7, 1, 0, 0, 0), true},
        EveCase{"dayBeforeCutoff", {exampleSummer}, berlinAt(2026, 7, 1, 10, 30), true},
        EveCase{"dayBeforeLastSecond", {exampleSummer}, berlinAt(2026, 7, 1, 23, 59, 59), true},
        EveCase{"firstHolidayDay", {exampleSummer}, berlinAt(2026, 7, 2, 7, 0), false},
        EveCase{"twoDaysBefore", {exampleSummer}, berlinAt(2026, 6, 30, 10), false},
        EveCase{"nameOnlyContains",
                {Holiday{"Sommerferien 2026", "2026-07-02", "2026-08-12"}},
                berlinAt(2026, 7, 1, 10),
                false},
        EveCase{"nameLowerCase",
                {Holiday{"sommerferien", "2026-07-02", "2026-08-12"}},
                berlinAt(2026, 7, 1, 10),
                false},
        EveCase{"secondEntryCounts",
                {Holiday{"Sommerferien 2026", "2026-07-02", "2026-08-12"}, exampleSummer},
                berlinAt(2026, 7, 1, 10),
                true},
        // Holidays from a Monday: the Sunday before is the eve, the Friday not.
        EveCase{"mondayStartSunday",
                {Holiday{"Sommerferien", "2027-07-05", "2027-08-14"}},
                berlinAt(2027, 7, 4, 9),
                true},
        EveCase{"mondayStartFriday",
                {Holiday{"Sommerferien", "2027-07-05", "2027-08-14"}},
                berlinAt(2027, 7, 2, 9),
                false},
        // The next day is a 23-hour day; adding a day must still land on it.
        EveCase{"acrossSpringForward",
                {Holiday{"Sommerferien", "2026-03-29", "2026-04-05"}},
                berlinAt(2026, 3, 28, 23, 30),
                true},
        EveCase{"acrossFallBack",
                {Holiday{"Sommerferien", "2026-10-26", "2026-11-05"}},
                utcAt(2026, 10, 25, 22, 59, 59),
                true},
        EveCase{"shipped2030", shippedCalendar(), berlinAt(2030, 7, 10, 8), true},
        EveCase{"emptyList", {}, berlinAt(2026, 7, 1, 10), false}),
    rowName<EveCase>);

// ---- public holidays -------------------------------------------------------

struct PublicCase {
    // A std::string, unlike in the other row types, because publicCases() joins names with a year
    // at run time and the row has to own the result.
    std::string name;
    Instant date;
    std::optional<std::string> want;
};

class PublicHoliday : public ::testing::TestWithParam<PublicCase> {};

TEST_P(PublicHoliday, Name)
{
    // The clock is built without a holiday list, since public holidays follow from the date alone.
    EXPECT_EQ(SchoolClock().publicHoliday(GetParam().date), GetParam().want);
}

// Returns the single rows written out first, then five rows for each year from 2026 to 2030: four
// moving holidays and one day that must not match. The single rows use other years or longer
// names, so the generated names stay unique.
std::vector<PublicCase> publicCases()
{
    std::vector<PublicCase> rows = {
        {"neujahr", berlinAt(2026, 1, 1), "Neujahr"},
        {"tagDerArbeit", berlinAt(2026, 5, 1), "Tag der Arbeit"},
        {"einheit", berlinAt(2026, 10, 3), "Tag der Deutschen Einheit"},
        {"reformation", berlinAt(2026, 10, 31), "Reformationstag"},
        {"weihnacht1", berlinAt(2026, 12, 25), "1. Weihnachtstag"},
        {"weihnacht2", berlinAt(2026, 12, 26), "2. Weihnachtstag"},
        {"heiligabendIsNot", berlinAt(2026, 12, 24), std::nullopt},
        {"silvesterIsNot", berlinAt(2026, 12, 31), std::nullopt},
        {"ostersonntagIsNot", berlinAt(2026, 4, 5), std::nullopt},
        {"pfingstsonntagIsNot", berlinAt(2026, 5, 24), std::nullopt},
        {"gruendonnerstagIsNot", berlinAt(2026, 4, 2), std::nullopt},
        {"ostermontagMidnight", berlinAt(2026, 4, 6, 0, 0, 0), "Ostermontag"},
        {"ostermontagLastSecond", berlinAt(2026, 4, 6, 23, 59, 59), "Ostermontag"},
        // 2027: summer time starts on Easter Sunday, a 23-hour day.
        {"ostersonntag2027IsNot", berlinAt(2027, 3, 28, 12), std::nullopt},
        {"ostermontag2027Midnight", berlinAt(2027, 3, 29, 0, 0, 0), "Ostermontag"},
        {"ostermontag2027Early", berlinAt(2027, 3, 29, 0, 59, 59), "Ostermontag"},
        {"ostermontag2027LastSecond", berlinAt(2027, 3, 29, 23, 59, 59), "Ostermontag"},
        // 2008: Ascension on 1 May; the fixed date wins.
        {"ascensionOnMayDay2008", berlinAt(2008, 5, 1), "Tag der Arbeit"},
        {"karfreitag2008", berlinAt(2008, 3, 21), "Karfreitag"},
        {"pfingstmontag2008", berlinAt(2008, 5, 12), "Pfingstmontag"},
        // Latest possible Easter (25 April 2038): Whit Monday on 14 June.
        {"pfingstmontag2038", berlinAt(2038, 6, 14), "Pfingstmontag"},
        // Earliest possible Easter (22 March 1818): Good Friday on 20 March.
        {"karfreitag1818", berlinAt(1818, 3, 20), "Karfreitag"},
        // Still 31 December / already 1 January in Berlin, whatever TZ says.
        {"newYearBerlinOnly", utcAt(2026, 12, 31, 23, 30), "Neujahr"},
        {"stillOldYear", utcAt(2026, 12, 31, 22, 59, 59), std::nullopt},
        {"christmasBerlinOnly", utcAt(2026, 12, 25, 22, 30), "1. Weihnachtstag"},
    };
    // Easter Sunday 2026–2030: 5 Apr, 28 Mar, 16 Apr, 1 Apr, 21 Apr; the
    // moving holidays at -2, +1, +39, +50 days, worked out by hand.
    struct Year {
        int y;
        // Month and day pairs for Good Friday, Easter Monday, Ascension and Whit Monday, with
        // months counted from 1.
        int kf[2], om[2], ch[2], pm[2];
    };
    // For 2026, Easter on 5 April gives 3 April (-2), 6 April (+1), 14 May (+39) and 25 May (+50).
    // The dates are written out instead of computed, so a mistake in the Easter formula cannot
    // repeat itself in the expected values.
    static const Year years[] = {
        {2026, {4, 3}, {4, 6}, {5, 14}, {5, 25}},   {2027, {3, 26}, {3, 29}, {5, 6}, {5, 17}},
        {2028, {4, 14}, {4, 17}, {5, 25}, {6, 5}},  {2029, {3, 30}, {4, 2}, {5, 10}, {5, 21}},
        {2030, {4, 19}, {4, 22}, {5, 30}, {6, 10}},
    };
    for (const Year& y : years) {
        // Captures rows and the current year by reference, which is fine because it is called just
        // within the same pass of the loop. The rows ask at 09:00, so a day count that ignores the
        // time of day is needed to hit the negative offset of Good Friday.
        auto add = [&](const char* what, const int md[2], const char* want) {
            rows.push_back(
                {what + std::to_string(y.y), berlinAt(y.y, md[0], md[1], 9), std::string(want)});
        };
        add("karfreitag", y.kf, "Karfreitag");
        add("ostermontag", y.om, "Ostermontag");
        add("himmelfahrt", y.ch, "Christi Himmelfahrt");
        add("pfingstmontag", y.pm, "Pfingstmontag");
        const int dayBefore[2] = {y.ch[0],
                                  y.ch[1] - 1};  // Wednesday before Ascension: never the 1st here
        // Day 38 after Easter, for example 13 May 2026, must give no holiday. This catches a day
        // count that is off by one.
        rows.push_back({"beforeHimmelfahrt" + std::to_string(y.y),
                        berlinAt(y.y, dayBefore[0], dayBefore[1], 9), std::nullopt});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rules, PublicHoliday, ::testing::ValuesIn(publicCases()),
                         rowName<PublicCase>);

// ---- off -------------------------------------------------------------------

struct OffCase {
    // There is no list field here, as the rows all run against the shipped calendar.
    const char* name;
    Instant date;
    std::optional<std::string> want;
};

class Off : public ::testing::TestWithParam<OffCase> {};

TEST_P(Off, ShippedCalendar)
{
    // Expects the reason by name, so a day that is free for several reasons also checks which of
    // them takes precedence.
    EXPECT_EQ(SchoolClock(shippedCalendar()).whyFree(GetParam().date), GetParam().want);
}

// List entries come before public holidays, and those before the weekend: 3 April 2026 is
// "Osterferien" rather than "Karfreitag", and Saturday 3 October 2026 is "Tag der Deutschen
// Einheit" rather than "Wochenende". 15 May 2026 is a Friday and no public holiday, so its name
// can come just from a calendar entry. "schoolFriday" asks in the last second before a weekend and
// must still be a school day.
INSTANTIATE_TEST_SUITE_P(
    Rules, Off,
    ::testing::Values(
        OffCase{"schoolMonday", berlinAt(2026, 6, 15), std::nullopt},
        OffCase{"schoolFriday", berlinAt(2026, 6, 12, 23, 59, 59), std::nullopt},
        OffCase{"saturday", berlinAt(2026, 6, 13), "Wochenende"},
        OffCase{"sundayMidnight", berlinAt(2026, 6, 14, 0, 0, 0), "Wochenende"},
        OffCase{"publicHolidayOnSaturday", berlinAt(2026, 10, 3), "Tag der Deutschen Einheit"},
        OffCase{"reformationOnSaturday", berlinAt(2026, 10, 31), "Reformationstag"},
        OffCase{"publicHolidayOnSunday", berlinAt(2027, 10, 3), "Tag der Deutschen Einheit"},
        OffCase{"mayDayOnSaturday", berlinAt(2027, 5, 1), "Tag der Arbeit"},
        OffCase{"weekdayPublicHoliday", berlinAt(2026, 5, 1), "Tag der Arbeit"},
        OffCase{"himmelfahrt", berlinAt(2026, 5, 14), "Christi Himmelfahrt"},
        OffCase{"dayAfterHimmelfahrt", berlinAt(2026, 5, 15), "Tag nach Himmelfahrt"},
        OffCase{"karfreitagInsideOsterferien", berlinAt(2026, 4, 3), "Osterferien"},
        OffCase{"christmasInsideWeihnachtsferien", berlinAt(2026, 12, 25), "Weihnachtsferien"},
        OffCase{"saturdayInsideSommerferien", berlinAt(2026, 7, 4), "Sommerferien"},
        // No coverage check: outside the window the other rules still apply.
        OffCase{"outsideNeujahr", berlinAt(2031, 1, 1), "Neujahr"},
        OffCase{"outsideSaturday", berlinAt(2031, 1, 4), "Wochenende"},
        OffCase{"outsideWeekday", berlinAt(2030, 9, 2), std::nullopt},
        OffCase{"springForwardSunday", berlinAt(2026, 3, 29, 3, 30), "Osterferien"}),
    rowName<OffCase>);

// ---- nextStart -------------------------------------------------------------

struct NextCase {
    const char* name;
    // Rows with an empty list leave just weekends and public holidays as free days, so their
    // result does not depend on the shipped calendar.
    std::vector<Holiday> list;
    Instant date;
    std::string want;
};

class NextStart : public ::testing::TestWithParam<NextCase> {};

// Checks the whole sentence, so both the day found and its wording count: "Morgen" for the next
// day, otherwise weekday and date.
TEST_P(NextStart, Text)
{
    const NextCase& c = GetParam();
    EXPECT_EQ(SchoolClock(c.list).nextStart(c.date), c.want);
}

// The search begins with the day after the one asked about, so Monday at 00:00 already answers
// "Morgen" for Tuesday. The window's last day can still be found: 20 August 2030 gives "Morgen",
// while the 21st has no covered day after it. The two autumn rows are 02:30 in summer time and
// 02:30 in standard time on the same Sunday. In "springForwardSaturday" the next day has no 02:30,
// yet the search must still reach Monday. "allFree" runs out of its 370 days long before the
// window ends.
INSTANTIATE_TEST_SUITE_P(
    Rules, NextStart,
    ::testing::Values(
        NextCase{"sundayMidnight", shippedCalendar(), berlinAt(2026, 6, 14, 0, 0, 0),
                 nextAt("Morgen")},
        NextCase{"sundayLate", shippedCalendar(), berlinAt(2026, 6, 14, 23, 59, 59),
                 nextAt("Morgen")},
        NextCase{"mondayMorning", shippedCalendar(), berlinAt(2026, 6, 15, 0, 0, 0),
                 nextAt("Morgen")},
        NextCase{"mondayLate", shippedCalendar(), berlinAt(2026, 6, 15, 23, 59), nextAt("Morgen")},
        NextCase{"friday", shippedCalendar(), berlinAt(2026, 6, 12, 16, 35), nextAt("Mo., 15.06.")},
        NextCase{"saturday", shippedCalendar(), berlinAt(2026, 6, 13), nextAt("Mo., 15.06.")},
        // Karfreitag, the weekend and Ostermontag are skipped.
        NextCase{"maundyThursdayNoList", {}, berlinAt(2026, 4, 2, 17), nextAt("Di., 07.04.")},
        NextCase{"maundyThursdayShipped", shippedCalendar(), berlinAt(2026, 4, 2, 17),
                 nextAt("Mi., 08.04.")},
        NextCase{"summerEveAfterCutoff", shippedCalendar(), berlinAt(2026, 7, 1, 10, 30),
                 nextAt("Do., 13.08.")},
        NextCase{"christmas", shippedCalendar(), berlinAt(2026, 12, 22, 17), nextAt("Mo., 11.01.")},
        NextCase{"beforeCoverage", shippedCalendar(), berlinAt(2025, 12, 31, 12), uncoveredNext},
        NextCase{"beforeCoverageNoList", {}, berlinAt(2025, 12, 31, 12), uncoveredNext},
        NextCase{"afterCoverage", {}, berlinAt(2030, 8, 22, 0, 0, 0), uncoveredNext},
        NextCase{"lastDayAhead", {}, berlinAt(2030, 8, 20, 23, 59, 59), nextAt("Morgen")},
        NextCase{"lastDayInHolidays", shippedCalendar(), berlinAt(2030, 8, 20, 9), uncoveredNext},
        NextCase{"lastCoveredDay", {}, berlinAt(2030, 8, 21, 9), uncoveredNext},
        NextCase{"firstCoveredDay", {}, berlinAt(2026, 1, 1, 9), nextAt("Morgen")},
        // Sunday of the autumn change, in the repeated hour.
        NextCase{"fallBackFirst0230", shippedCalendar(), utcAt(2026, 10, 25, 0, 30),
                 nextAt("Morgen")},
        NextCase{"fallBackSecond0230", shippedCalendar(), utcAt(2026, 10, 25, 1, 30),
                 nextAt("Morgen")},
        NextCase{"springForwardSaturday", {}, berlinAt(2026, 3, 28, 2, 30), nextAt("Mo., 30.03.")},
        // 370 days: free from 17 June 2026 up to day 369; day 370 (Monday
        // 21 June 2027) is found, but not once it is free as well.
        NextCase{"day370IsFound",
                 {Holiday{"Lang", "2026-06-17", "2027-06-20"}},
                 berlinAt(2026, 6, 16, 17),
                 nextAt("Mo., 21.06.")},
        NextCase{"beyond370",
                 {Holiday{"Lang", "2026-06-17", "2027-06-21"}},
                 berlinAt(2026, 6, 16, 17),
                 uncoveredNext},
        NextCase{"allFree",
                 {Holiday{"Lang", "2026-01-01", "2029-12-31"}},
                 berlinAt(2026, 1, 1, 12),
                 uncoveredNext}),
    rowName<NextCase>);
