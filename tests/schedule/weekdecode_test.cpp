// SPDX-License-Identifier: GPL-3.0-or-later
// How the school file decodes the school's week and its special days
// ("EveEnd", "Plans", "Weekdays", "SpecialDays"; "SummerEveEnd" as the
// summer's entry of the early ends): good files against plans written out by
// hand, and every error with its exact message. Whether an end time ends a
// lesson on the days it applies to is the day rules' check, not this one's.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schoolfile.h"

namespace {

// Names a test after its row, for both row types of this file. The suites for errors have
// different prefixes, so a name such as "notAnObject" may occur in more than one of them.
template <class P>
std::string rowName(const ::testing::TestParamInfo<P>& info)
{
    return info.param.name;
}

// Two lessons, 08:00 – 09:30.
const std::string shortPlan = R"([{"Name": "1. Stunde", "Start": "08:00", "End": "08:45"},
                                  {"Name": "2. Stunde", "Start": "08:45", "End": "09:30"}])";
// The same plan written out in minutes since midnight: 08:45 is 8 * 60 + 45 = 525. The entries
// leave out "Break", which makes them lessons.
const std::vector<Slot> shortSlots = {{"1. Stunde", 480, 525}, {"2. Stunde", 525, 570}};
// One lesson and a break, 08:00 – 09:00.
const std::string tripPlan = R"([{"Name": "Treffen", "Start": "8:00", "End": "8:15"},
                                 {"Name": "Pause", "Start": "8:15", "End": "9:00", "Break": true}])";
// Written by hand from times without a leading zero, which the decoder accepts: "8:15" is 495.
const std::vector<Slot> tripSlots = {{"Treffen", 480, 495}, {"Pause", 495, 540, true}};

// ---- good files ------------------------------------------------------------

struct GoodWeek {
    // Part of the test's name, so letters, digits and underscores only.
    const char* name;
    // The file's content as it is handed to the decoder; nothing is read from disk.
    std::string bytes;
    // The whole plan, including members that the file does not mention and that must keep their
    // shipped values.
    SchoolPlan want;
};

// Shared by all good files; the rows differ only in bytes and expected plan.
class WeekDecodes : public ::testing::TestWithParam<GoodWeek> {};

// Decodes one file and demands success without a warning. That includes rows whose end times fit
// no lesson of the regular plan, as these are left to a later check.
TEST_P(WeekDecodes, ToThePlan)
{
    const SchoolDecode d = decodeSchool(GetParam().bytes);
    // Stops on a failed decode and shows its message; comparing the plan would only bury the
    // cause.
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_TRUE(d.warnings.empty());
    const SchoolPlan& want = GetParam().want;
    // Member by member first, so that a failure says which one.
    EXPECT_EQ(d.plan.periods, want.periods);
    // Compared in order, so this also proves that the early ends stay as the file lists them.
    EXPECT_EQ(d.plan.eveEnds, want.eveEnds);
    EXPECT_EQ(d.plan.plans, want.plans);
    EXPECT_EQ(d.plan.weekdays, want.weekdays);
    EXPECT_EQ(d.plan.specialDays, want.specialDays);
    // Catches what the lines above leave out, such as state, footer and free days.
    EXPECT_EQ(d.plan, want);
}

// The shipped plan with `change` applied.
template <class Change>
SchoolPlan shippedWith(Change change)
{
    // A default-constructed plan is the shipped one, so a row states only what its file changes
    // and the rest is checked against the defaults.
    SchoolPlan p;
    change(p);
    return p;
}

// Each row sets the file beside the changes it must cause. Members that begin with "_" are remarks
// and leave no trace in the plan, at the top level as well as inside the objects. Where a row
// gives "Sommerferien" as 10:30 and expects only new periods, the file has repeated the shipped
// early end, 630 minutes.
INSTANTIATE_TEST_SUITE_P(
    Decode, WeekDecodes,
    ::testing::Values(
        GoodWeek{"noneOfThemIsTodaysPlan", R"({"State": "HB", "Footer": ""})",
                 shippedWith([](SchoolPlan& p) {
                     // The file does not touch the week, so periods, early ends, plans and
                     // weekdays must all stay as shipped.
                     p.state = "HB";
                     p.footer = "";
                 })},
        GoodWeek{"summerEveEndIsTheSummersEveEnd",
                 R"({"Periods": )" + shortPlan + R"(, "SummerEveEnd": "8:45"})",
                 shippedWith([](SchoolPlan& p) {
                     p.periods = shortSlots;
                     // The old member ends up in the same list as "EveEnd", under the name of the
                     // summer holidays: "8:45" becomes 525.
                     p.eveEnds = {{"Sommerferien", 525}};
                 })},
        // Not sorted: the order of the file.
        GoodWeek{"eveEndReplacesTheDefaultInFileOrder",
                 R"({"EveEnd": {"Weihnachtsferien": "11:15", "_": "Schluss nach der 4. Stunde",
                                "Sommerferien": "9:25", "Osterferien": "11:15"}})",
                 shippedWith([](SchoolPlan& p) {
                     // The file's object replaces the shipped list as a whole and is not merged
                     // into it. 11:15 is 675 and 9:25 is 565; two holidays may share one time.
                     p.eveEnds = {
                         {"Weihnachtsferien", 675}, {"Sommerferien", 565}, {"Osterferien", 675}};
                 })},
        GoodWeek{"emptyEveEndEndsNoEveEarly", R"({"EveEnd": {}})",
                 shippedWith([](SchoolPlan& p) { p.eveEnds.clear(); })},
        // 10:30 ends no lesson of this plan; that is the day rules' to tell.
        GoodWeek{"eveEndLeavesTheLessonCheckToTheDayRules",
                 R"({"Periods": )" + shortPlan + R"(, "EveEnd": {"Sommerferien": "10:30"}})",
                 shippedWith([](SchoolPlan& p) { p.periods = shortSlots; })},
        GoodWeek{"plansInFileOrder",
                 R"({"Plans": {"Wandertag": )" + tripPlan + R"(, "_Kurz": "ab Mai",
                               "Kurz": )" +
                     shortPlan + "}}",
                 shippedWith([](SchoolPlan& p) {
                     // "Wandertag" stays in front although "Kurz" sorts before it. "_Kurz" holds a
                     // text instead of a list and must be passed over, not rejected.
                     p.plans = {{"Wandertag", tripSlots}, {"Kurz", shortSlots}};
                 })},
        // The shipped 10:30 ends no lesson of "Periods" here, but a Friday
        // of another plan may end then.
        GoodWeek{"withPlansTheShippedEveEndIsLeftToTheDayRules",
                 R"({"Periods": )" + shortPlan + R"(, "Plans": {}})",
                 shippedWith([](SchoolPlan& p) { p.periods = shortSlots; })},
        GoodWeek{"withPlansSummerEveEndIsLeftToTheDayRules",
                 R"({"Periods": )" + shortPlan + R"(, "SummerEveEnd": "10:50",
                     "Plans": {"Kurz": )" +
                     shortPlan + "}}",
                 shippedWith([](SchoolPlan& p) {
                     p.periods = shortSlots;
                     // 10:50 is 650 and ends neither lesson of the short plan, 525 or 570. It is
                     // accepted only because the file has "Plans"; without them the same kind of
                     // value is an error, as a row further down shows.
                     p.eveEnds = {{"Sommerferien", 650}};
                     p.plans = {{"Kurz", shortSlots}};
                 })},
        GoodWeek{"weekdays",
                 R"({"Plans": {"Kurz": )" + shortPlan + R"(, "Wandertag": )" + tripPlan +
                     R"(}, "Weekdays": {"Fr": "Kurz", "_": "Montags Sport", "Mo": "Wandertag",
                                        "Mi": "Kurz"}})",
                 shippedWith([](SchoolPlan& p) {
                     p.plans = {{"Kurz", shortSlots}, {"Wandertag", tripSlots}};
                     // Five places from Monday to Friday, filled by day and not by the file's
                     // order: "Fr" comes first in the file but fills the last place. An empty text
                     // stands for a day without an entry, and two days may use the same plan.
                     p.weekdays = {"Wandertag", "", "Kurz", "", "Kurz"};
                 })},
        GoodWeek{"specialDayOfOneDate",
                 R"({"SpecialDays": [{"Date": "2026-12-22", "Name": "Weihnachtsgottesdienst",
                                      "EndAfter": "11:20"}]})",
                 shippedWith([](SchoolPlan& p) {
                     // A single "Date" fills both start and end. The absent plan is nullopt, not
                     // an empty name, and 11:20 becomes 680. That time ends no lesson of the
                     // shipped plan, yet it is accepted here.
                     p.specialDays = {
                         {"Weihnachtsgottesdienst", "2026-12-22", "2026-12-22", std::nullopt, 680}};
                 })},
        // Kept in file order; ranges that only touch share no day.
        GoodWeek{"specialDaysInFileOrder", R"({"Plans": {"Kurz": )" + shortPlan + R"(},
                     "SpecialDays": [
                       {"Name": "Projektwoche", "Start": "2026-06-22", "End": "2026-06-26",
                        "Plan": "Kurz", "_": "ohne Mensa"},
                       {"Name": "Studienfahrt", "Start": "2026-06-15", "End": "2026-06-19"},
                       {"Name": "Sportfest", "Start": "2026-06-27", "End": "2026-06-27",
                        "Plan": "Kurz", "EndAfter": "9:00"}]})",
                 shippedWith([](SchoolPlan& p) {
                     p.plans = {{"Kurz", shortSlots}};
                     // The trip from 15 June stays second although it starts first. The project
                     // week ends on the 26th and the next entry starts on the 27th, which is no
                     // overlap because both ends of a range are included. That 27th is a Saturday,
                     // and the decoder takes it.
                     p.specialDays = {
                         {"Projektwoche", "2026-06-22", "2026-06-26", "Kurz", std::nullopt},
                         {"Studienfahrt", "2026-06-15", "2026-06-19", std::nullopt, std::nullopt},
                         {"Sportfest", "2026-06-27", "2026-06-27", "Kurz", 540}};
                 })},
        GoodWeek{"allTogether",
                 R"({"_": "Stand Mai", "State": "BY", "Periods": )" + shortPlan +
                     R"(, "EveEnd": {"Sommerferien": "8:45", "Pfingstferien": "9:30"},
                     "Plans": {"Wandertag": )" +
                     tripPlan + R"(},
                     "Weekdays": {"Di": "Wandertag"},
                     "FreeDays": [{"Name": "Brückentag", "Start": "2026-05-15",
                                   "End": "2026-05-15"}],
                     "SpecialDays": [{"Name": "Wandertag", "Date": "2026-09-30",
                                      "Plan": "Wandertag"}]})",
                 shippedWith([](SchoolPlan& p) {
                     // One file with every member at once, to show that they do not disturb each
                     // other.
                     p.state = "BY";
                     p.periods = shortSlots;
                     p.eveEnds = {{"Sommerferien", 525}, {"Pfingstferien", 570}};
                     p.plans = {{"Wandertag", tripSlots}};
                     // "Di" alone is set, so only the second place is filled.
                     p.weekdays = {"", "Wandertag", "", "", ""};
                     p.freeDays = {{"Brückentag", "2026-05-15", "2026-05-15"}};
                     // The special day and its plan have the same name. They are different things,
                     // and the equal name is no clash.
                     p.specialDays = {
                         {"Wandertag", "2026-09-30", "2026-09-30", "Wandertag", std::nullopt}};
                 })}),
    rowName<GoodWeek>);

// {"Plans": {…}} with n plans named "P1" … "Pn", and a comment among them.
std::string plansOf(int n)
{
    // Opens with a remark, so each plan can be added with a leading comma. The remark also shows
    // that the limit counts plans and not members: with 64 plans the object has 65 members.
    std::string s = R"({"Plans": {"_": "viele")";
    // Counts from 1, so the last plan's name tells how many there are.
    for (int i = 1; i <= n; ++i)
        s +=
            R"(, "P)" + std::to_string(i) + R"(": [{"Name": "S", "Start": "8:00", "End": "9:00"}])";
    return s + "}}";
}

// Tests both sides of the limit, since an off-by-one would pass with only one of them.
TEST(WeekDecode, AtMost64Plans)
{
    const SchoolDecode full = decodeSchool(plansOf(64));
    // Stops here on failure, as the checks below look into the plan.
    ASSERT_TRUE(full.ok()) << full.error;
    ASSERT_EQ(full.plan.plans.size(), 64u);
    // The last plan is the one with the highest number, so none was dropped or moved.
    EXPECT_EQ(full.plan.plans.back(), (NamedPlan{"P64", {{"S", 480, 540}}}));

    const SchoolDecode over = decodeSchool(plansOf(65));
    EXPECT_EQ(over.error, "Schuldatei, „Plans“: 65 Pläne; höchstens 64.");
    // A file beyond the limit is refused as a whole; the first 64 plans are not kept.
    EXPECT_EQ(over.plan, SchoolPlan{});
}

// n one-day entries on consecutive days from Saturday 1 January 2028 (a
// leap year: 29 February is among them).
std::string specialDaysOf(int n)
{
    // February has 29 days here, which fits 2028, the year the dates start in.
    static constexpr std::array<int, 12> lengths = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::string s = R"({"SpecialDays": [)";
    int year = 2028;
    int month = 1;
    int day = 1;
    // One date per entry and each date only once: a repeated day would bring up the error for
    // overlapping days instead of the one for the count.
    for (int i = 0; i < n; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "%04d-%02d-%02d", year, month, day);
        // The comma goes in front of every entry but the first.
        s += std::string(i ? ", " : "") + R"({"Name": "T", "Date": ")" + key + R"("})";
        // Only 2028 is treated as a leap year. That holds up to the end of 2031, well past the
        // 1001 days needed here. The index is month - 1 because the array starts at 0.
        const int length = month == 2 && year != 2028 ? 28 : lengths.at(month - 1);
        // Goes on to the next day and carries over into the month and the year: 31 December 2028
        // becomes 1 January 2029.
        if (++day > length) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    return s + "]}";
}

// Also shows that special days may fall on weekends, since the dates run on without a gap.
TEST(WeekDecode, AtMost1000SpecialDays)
{
    const SchoolDecode full = decodeSchool(specialDaysOf(1000));
    ASSERT_TRUE(full.ok()) << full.error;
    ASSERT_EQ(full.plan.specialDays.size(), 1000u);
    // January has 31 days and February 29, so the 60th entry, index 59, is the leap day.
    EXPECT_EQ(full.plan.specialDays[59].start, "2028-02-29");
    // 366 days of 2028, 365 of 2029, then 269 of 2030: 26 September.
    EXPECT_EQ(full.plan.specialDays.back().start, "2030-09-26");

    // One entry more turns the same sequence of valid dates into an error, so the count alone is
    // the cause.
    const SchoolDecode over = decodeSchool(specialDaysOf(1001));
    EXPECT_EQ(over.error, "Schuldatei, „SpecialDays“: 1001 Einträge; höchstens 1000.");
    EXPECT_EQ(over.plan, SchoolPlan{});
}

// The second argument replaces the plain "Schuldatei" at the start of a message, so that a reader
// with several files knows which one is meant. The faulty entry is the fourth; entries are counted
// from 1.
TEST(WeekDecode, MessageNamesTheFileTheMemberAndTheEntry)
{
    const SchoolDecode d = decodeSchool(
        R"({"SpecialDays": [{"Name": "A", "Date": "2026-09-01"}, {"Name": "B", "Date": "2026-09-02"},
                            {"Name": "C", "Date": "2026-09-03"},
                            {"Name": "Zeugnisse", "Date": "2027-01-29", "EndAfter": "11.20"}]})",
        "Schuldatei „school.json“");
    // The path goes from the file to the member, the entry and the field, and then quotes the
    // value as it was written.
    EXPECT_EQ(d.error,
              "Schuldatei „school.json“, „SpecialDays“, Eintrag 4, „EndAfter“: „11.20“ ist keine "
              "Uhrzeit der Form HH:MM.");
}

// ---- errors ----------------------------------------------------------------

struct BadWeek {
    // Unique within its own suite only; the prefix of the suite keeps equal names apart.
    const char* name;
    std::string bytes;
    // The full message, not a part of it: wording, quotation marks and place are all checked, so a
    // changed text has to be changed here too.
    std::string error;
};

// Four suites below use this one test, one for each member of the school file.
class WeekErrors : public ::testing::TestWithParam<BadWeek> {};

// Each file has one fault, apart from what the row needs to show which of two checks comes first.
TEST_P(WeekErrors, NamePlaceAndProblem)
{
    const SchoolDecode d = decodeSchool(GetParam().bytes);
    EXPECT_EQ(d.error, GetParam().error);
    EXPECT_EQ(d.plan, SchoolPlan{});  // never a partial plan
}

// {"Plans": {"Kurz": <list>}}
std::string kurz(const std::string& list)
{
    // Takes the periods without the list's brackets, so a row shows only the entries it is about.
    return R"({"Plans": {"Kurz": [)" + list + "]}}";
}

// {"Plans": {"Kurz": …, "Lang": …}, "Weekdays": {<members>}}
std::string weekdays(const std::string& members)
{
    // Offers two plans, "Kurz" and "Lang", so that a wrong plan name has candidates for a
    // suggestion and for the list of known names.
    return R"({"Plans": {"Kurz": )" + shortPlan + R"(, "Lang": )" + tripPlan +
           R"(}, "Weekdays": {)" + members + "}}";
}

// Takes up 22 June 2026. Rows that add a second entry use a later day, except the one that wants
// the same date twice.
const std::string firstDay = R"({"Name": "Projekttag", "Date": "2026-06-22"})";

// {"SpecialDays": [a good entry, {<members>}]}
std::string secondDay(const std::string& members)
{
    // The faulty entry comes second, so the expected "Eintrag 2" proves that the position is
    // counted and not fixed.
    return R"({"SpecialDays": [)" + firstDay + ", {" + members + "}]}";
}

// Start of every message about this member. With no source given to the decoder, the file is just
// called "Schuldatei".
const std::string plans = "Schuldatei, „Plans“";
const std::string week = "Schuldatei, „Weekdays“";
const std::string days = "Schuldatei, „SpecialDays“";
const std::string second = "Schuldatei, „SpecialDays“, Eintrag 2";
// Ends a message when no known day is close enough to suggest, and also when the weekend is meant.
const std::string weekdayList = "; bekannt sind „Mo“, „Di“, „Mi“, „Do“, „Fr“.";
const std::string gap =
    "; die Zeiten folgen lückenlos aufeinander, eine Lücke wird als Pause eingetragen.";
// Begins in the middle of a sentence because the rows put different words in front of it: "der
// Name" after an entry's number, a colon after the "Name" field.
const std::string noControl =
    "enthält ein Steuerzeichen (etwa einen Zeilenumbruch); der Name ist eine Zeile.";
// Closes each message about overlapping days, whatever the two entries look like.
const std::string oneDay = "; an einem Tag gilt höchstens ein besonderer Tag.";

// Where the name itself is at fault the message gives its position instead, and remarks are not
// counted: the empty name stands third in its object but is "Eintrag 2". "SummerEveEnd" next to
// "EveEnd" is refused even if both say the same, so there is never a question of which one wins. A
// time must lie within the day, so "24:00" fails.
INSTANTIATE_TEST_SUITE_P(
    EveEnd, WeekErrors,
    ::testing::Values(
        BadWeek{"bothSummerEveEndAndEveEnd",
                R"({"SummerEveEnd": "10:30", "EveEnd": {"Sommerferien": "10:30"}})",
                "Schuldatei: „SummerEveEnd“ und „EveEnd“ stehen beide in der Datei; bitte nur "
                "eines (ein „SummerEveEnd“ gehört als „Sommerferien“ in „EveEnd“)."},
        BadWeek{"notAnObject", R"({"EveEnd": "10:30"})",
                "Schuldatei, „EveEnd“: kein Objekt, sondern eine Zeichenkette."},
        BadWeek{"endNotText", R"({"EveEnd": {"Sommerferien": 630}})",
                "Schuldatei, „EveEnd“, „Sommerferien“: keine Zeichenkette, sondern eine Zahl."},
        BadWeek{"endNoTime", R"({"EveEnd": {"Sommerferien": "10:30", "Osterferien": "10.30"}})",
                "Schuldatei, „EveEnd“, „Osterferien“: „10.30“ ist keine Uhrzeit der Form "
                "HH:MM."},
        BadWeek{"endHour24", R"({"EveEnd": {"Sommerferien": "24:00"}})",
                "Schuldatei, „EveEnd“, „Sommerferien“: „24:00“ ist keine Uhrzeit der Form "
                "HH:MM."},
        BadWeek{"nameEmpty", R"({"EveEnd": {"_": "x", "Sommerferien": "10:30", "": "9:30"}})",
                "Schuldatei, „EveEnd“, Eintrag 2: der Name ist leer."},
        BadWeek{"nameWithNewline", R"({"EveEnd": {"Sommer\nferien": "10:30"}})",
                "Schuldatei, „EveEnd“, Eintrag 1: der Name " + noControl},
        BadWeek{"nameTooLong", R"({"EveEnd": {")" + std::string(201, 'x') + R"(": "10:30"}})",
                "Schuldatei, „EveEnd“, Eintrag 1: der Name ist länger als 200 Zeichen."},
        // Without other plans the summer's end is checked as it always was.
        BadWeek{"summerEveEndWithoutPlansStillEndsALesson",
                R"({"Periods": )" + shortPlan + R"(, "SummerEveEnd": "9:00"})",
                "Schuldatei, „SummerEveEnd“: 09:00 ist nicht das Ende einer Unterrichtsstunde."},
        BadWeek{"memberTypo", R"({"EveEnds": {}})",
                "Schuldatei: „EveEnds“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                "„EveEnd“?"}),
    rowName<BadWeek>);

// The periods of a named plan follow the same rules as the regular ones, and the messages put the
// plan's name in front. The gap row ends a lesson at 09:30 and starts the next at 09:35; the
// reader is told to enter a break there. "Periods" is refused as a name because it stands for the
// regular plan.
INSTANTIATE_TEST_SUITE_P(
    Plans, WeekErrors,
    ::testing::Values(
        BadWeek{"notAnObject", R"({"Plans": [[]]})", plans + ": kein Objekt, sondern eine Liste."},
        BadWeek{"planNotAList", R"({"Plans": {"Kurz": {}}})",
                plans + ", „Kurz“: keine Liste, sondern ein Objekt."},
        BadWeek{"planEmpty", R"({"Plans": {"Kurz": []}})", plans + ", „Kurz“: die Liste ist leer."},
        BadWeek{"gap", kurz(R"({"Name": "1. Stunde", "Start": "8:00", "End": "8:45"},
                        {"Name": "2. Stunde", "Start": "8:45", "End": "9:30"},
                        {"Name": "3. Stunde", "Start": "9:35", "End": "10:20"})"),
                plans + ", „Kurz“, Eintrag 3, „Start“: 09:35 lässt eine Lücke nach „2. Stunde“ " +
                    "(bis 09:30)" + gap},
        BadWeek{"badTime", kurz(R"({"Name": "1. Stunde", "Start": "8:00", "End": "8.45"})"),
                plans + ", „Kurz“, Eintrag 1, „End“: „8.45“ ist keine Uhrzeit der Form HH:MM."},
        BadWeek{"periodTypo", kurz(R"({"Name": "1. Stunde", "Begin": "8:00", "End": "8:45"})"),
                plans + ", „Kurz“, Eintrag 1: „Begin“ ist kein Eintrag der Schuldatei – gemeint "
                        "ist wohl „Start“?"},
        BadWeek{"onlyBreaks",
                kurz(R"({"Name": "Pause", "Start": "8:00", "End": "8:45", "Break": true})"),
                plans + ", „Kurz“: keine Unterrichtsstunde, nur Pausen."},
        BadWeek{"tooManyPeriods", kurz([] {
                    // The text ends with the first closing brace, which the loop relies on to find
                    // the end of this entry.
                    std::string list = R"({"Name": "S", "Start": "8:00", "End": "9:00"})";
                    // Appends the first entry again 24 times, which makes 25. Their times are all
                    // equal and so do not follow one another; that the count is reported shows
                    // that it is checked before the times.
                    for (int i = 1; i < 25; ++i) list += "," + list.substr(0, list.find('}') + 1);
                    return list;
                }()),
                plans + ", „Kurz“: 25 Einträge; höchstens 24."},
        BadWeek{"namedLikeTheRegularPlan", R"({"Plans": {"Periods": )" + shortPlan + "}}",
                plans + ", „Periods“: so heißt schon der reguläre Plan; bitte einen anderen "
                        "Namen wählen."},
        BadWeek{"nameEmpty", R"({"Plans": {"Kurz": )" + shortPlan + R"(, "": )" + shortPlan + "}}",
                plans + ", Plan 2: der Name ist leer."},
        BadWeek{"nameTooLong",
                R"({"Plans": {")" +
                    [] {
                        // Built in a loop because "ä" takes two bytes in UTF-8 and the string
                        // constructor can repeat only a single char. The name has 201 letters in
                        // 402 bytes.
                        std::string s;
                        for (int i = 0; i < 201; ++i) s += "ä";
                        return s;
                    }() +
                    R"(": )" + shortPlan + "}}",
                plans + ", Plan 1: der Name ist länger als 200 Zeichen."},
        BadWeek{"nameWithTab", R"({"Plans": {"Kurz\ttag": )" + shortPlan + "}}",
                plans + ", Plan 1: der Name " + noControl},
        BadWeek{"germanMemberName", R"({"Pläne": {}})",
                "Schuldatei: „Pläne“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                "„Plans“?"},
        BadWeek{"singular", R"({"Plan": {}})",
                "Schuldatei: „Plan“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                "„Plans“?"}),
    rowName<BadWeek>);

// A day can only be given by its short German form, and near misses get a suggestion. Weekend
// names are recognised before that: "So" is one letter away from "Mo" and "Do", and suggesting
// either would mislead. Plan names must match in upper and lower case, so "kurz" is an error with
// "Kurz" as the hint. If the file has no plans, the message says so instead of listing names.
INSTANTIATE_TEST_SUITE_P(
    Weekdays, WeekErrors,
    ::testing::Values(
        BadWeek{"notAnObject", R"({"Weekdays": ["Kurz"]})",
                week + ": kein Objekt, sondern eine Liste."},
        BadWeek{"germanDayName", weekdays(R"("Mo": "Kurz", "Montag": "Kurz")"),
                week + ": „Montag“ ist kein Eintrag der Schuldatei – gemeint ist wohl „Mo“?"},
        BadWeek{"germanDayNameLowerCase", weekdays(R"("donnerstag": "Kurz")"),
                week + ": „donnerstag“ ist kein Eintrag der Schuldatei – gemeint ist wohl „Do“?"},
        BadWeek{"oneLetterOff", weekdays(R"("Fri": "Kurz")"),
                week + ": „Fri“ ist kein Eintrag der Schuldatei – gemeint ist wohl „Fr“?"},
        BadWeek{"noNearDay", weekdays(R"("Wed": "Kurz")"),
                week + ": „Wed“ ist kein Eintrag der Schuldatei" + weekdayList},
        // One edit from "Mo" and "Do", but meant as the weekend.
        BadWeek{"sunday", weekdays(R"("Mo": "Kurz", "So": "Kurz")"),
                week + ": „So“ ist kein Schultag" + weekdayList},
        BadWeek{"saturday", weekdays(R"("Samstag": "Lang")"),
                week + ": „Samstag“ ist kein Schultag" + weekdayList},
        BadWeek{"notText", weekdays(R"("Mo": 1)"),
                week + ", „Mo“: keine Zeichenkette, sondern eine Zahl."},
        BadWeek{"planNearName", weekdays(R"("Mo": "Kurz", "Fr": "Lanng")"),
                week + ", „Fr“: „Lanng“ ist kein Plan aus „Plans“ – gemeint ist wohl „Lang“?"},
        BadWeek{"planCaseMatters", weekdays(R"("Di": "kurz")"),
                week + ", „Di“: „kurz“ ist kein Plan aus „Plans“ – gemeint ist wohl „Kurz“?"},
        BadWeek{"planFarOff", weekdays(R"("Mi": "Wandertag")"),
                week + ", „Mi“: „Wandertag“ ist kein Plan aus „Plans“; bekannt sind „Kurz“, "
                       "„Lang“."},
        BadWeek{"withoutPlans", R"({"Weekdays": {"Mo": "Kurz"}})",
                week + ", „Mo“: „Kurz“ ist kein Plan aus „Plans“; die Datei hat keine Pläne."},
        // The regular plan is what a weekday without an entry keeps.
        BadWeek{"regularPlanIsNoNamedPlan", R"({"Weekdays": {"Mo": "Periods"}})",
                week + ", „Mo“: „Periods“ ist kein Plan aus „Plans“; die Datei hat keine "
                       "Pläne."},
        BadWeek{"germanMemberName", R"({"Wochentage": {}})",
                "Schuldatei: „Wochentage“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                "„Weekdays“?"}),
    rowName<BadWeek>);

// An entry has either "Date" or both "Start" and "End"; a mixture is refused even when the dates
// agree. Dates are stricter than times: "2026-6-26" fails although "8:45" is fine. null counts as
// a wrong type, not as a missing member. For overlaps the earliest shared day decides: A and B
// share 1 September, C and D share 5 June, so the message is about entries 4 and 3. It shows a
// one-day entry as a single date and a range with both ends.
INSTANTIATE_TEST_SUITE_P(
    SpecialDays, WeekErrors,
    ::testing::Values(
        BadWeek{"notAList", R"({"SpecialDays": {"Name": "Projekttag"}})",
                days + ": keine Liste, sondern ein Objekt."},
        BadWeek{"entryNotAnObject", R"({"SpecialDays": [)" + firstDay + R"(, "2026-06-23"]})",
                second + ": kein Objekt, sondern eine Zeichenkette."},
        BadWeek{"nameMissing", secondDay(R"("Date": "2026-06-23")"), second + ": „Name“ fehlt."},
        BadWeek{"nameNotText", secondDay(R"("Name": ["Sportfest"], "Date": "2026-06-23")"),
                second + ", „Name“: keine Zeichenkette, sondern eine Liste."},
        BadWeek{"nameEmpty", secondDay(R"("Name": "", "Date": "2026-06-23")"),
                second + ", „Name“: der Name ist leer."},
        BadWeek{"nameTooLong",
                secondDay(R"("Name": ")" + std::string(201, 'x') + R"(", "Date": "2026-06-23")"),
                second + ", „Name“: länger als 200 Zeichen."},
        BadWeek{"nameWithNewline", secondDay(R"("Name": "Sport\nfest", "Date": "2026-06-23")"),
                second + ", „Name“: " + noControl},
        BadWeek{"noDate", secondDay(R"("Name": "Sportfest")"),
                second + ": „Date“ fehlt (oder „Start“ und „End“ für eine Zeitspanne)."},
        BadWeek{"dateWithStart",
                secondDay(R"("Name": "Sportfest", "Date": "2026-06-23", "Start": "2026-06-23")"),
                second + ": „Date“ steht zusammen mit „Start“; ein einzelner Tag steht unter "
                         "„Date“, eine Zeitspanne unter „Start“ und „End“."},
        BadWeek{"dateWithEnd",
                secondDay(R"("Name": "Sportfest", "End": "2026-06-24", "Date": "2026-06-23")"),
                second + ": „Date“ steht zusammen mit „End“; ein einzelner Tag steht unter "
                         "„Date“, eine Zeitspanne unter „Start“ und „End“."},
        BadWeek{"startWithoutEnd", secondDay(R"("Name": "Sportfest", "Start": "2026-06-23")"),
                second + ": „End“ fehlt."},
        BadWeek{"endWithoutStart", secondDay(R"("Name": "Sportfest", "End": "2026-06-23")"),
                second + ": „Start“ fehlt."},
        BadWeek{"dateNotText", secondDay(R"("Name": "Sportfest", "Date": 20260623)"),
                second + ", „Date“: keine Zeichenkette, sondern eine Zahl."},
        BadWeek{"dateNoRealDay", secondDay(R"("Name": "Sportfest", "Date": "2026-02-29")"),
                second + ", „Date“: „2026-02-29“ ist kein Datum der Form JJJJ-MM-TT."},
        BadWeek{"startGermanForm",
                secondDay(R"("Name": "Woche", "Start": "23.06.2026", "End": "2026-06-26")"),
                second + ", „Start“: „23.06.2026“ ist kein Datum der Form JJJJ-MM-TT."},
        BadWeek{"endWithoutLeadingZero",
                secondDay(R"("Name": "Woche", "Start": "2026-06-23", "End": "2026-6-26")"),
                second + ", „End“: „2026-6-26“ ist kein Datum der Form JJJJ-MM-TT."},
        BadWeek{"endBeforeStart",
                secondDay(R"("Name": "Woche", "Start": "2026-06-26", "End": "2026-06-23")"),
                second + ", „End“: 23.06.2026 liegt vor dem Beginn 26.06.2026."},
        BadWeek{"planUnknown",
                R"({"Plans": {"Kurz": )" + shortPlan + R"(}, "SpecialDays": [)" + firstDay +
                    R"(, {"Name": "Sportfest", "Date": "2026-06-23", "Plan": "Sport"}]})",
                second + ", „Plan“: „Sport“ ist kein Plan aus „Plans“; bekannt sind „Kurz“."},
        BadWeek{"planWithoutPlans",
                secondDay(R"("Name": "Sportfest", "Date": "2026-06-23", "Plan": "Kurz")"),
                second + ", „Plan“: „Kurz“ ist kein Plan aus „Plans“; die Datei hat keine Pläne."},
        BadWeek{"planNotText",
                secondDay(R"("Name": "Sportfest", "Date": "2026-06-23", "Plan": null)"),
                second + ", „Plan“: keine Zeichenkette, sondern null."},
        BadWeek{"endAfterNoTime",
                secondDay(R"("Name": "Sportfest", "Date": "2026-06-23", "EndAfter": "11.20")"),
                second + ", „EndAfter“: „11.20“ ist keine Uhrzeit der Form HH:MM."},
        BadWeek{"endAfterNotText",
                secondDay(R"("Name": "Sportfest", "Date": "2026-06-23", "EndAfter": 1120)"),
                second + ", „EndAfter“: keine Zeichenkette, sondern eine Zahl."},
        BadWeek{"memberGermanWord", secondDay(R"("Name": "Sportfest", "Datum": "2026-06-23")"),
                second + ": „Datum“ ist kein Eintrag der Schuldatei – gemeint ist wohl „Date“?"},
        BadWeek{"memberTypo",
                secondDay(R"("Name": "Sportfest", "Date": "2026-06-23", "EndAfer": "11:20")"),
                second + ": „EndAfer“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                         "„EndAfter“?"},
        BadWeek{"memberWithoutNearName",
                secondDay(R"("Name": "Sportfest", "Date": "2026-06-23", "Raum": "Halle")"),
                second + ": „Raum“ ist kein Eintrag der Schuldatei; bekannt sind „Name“, „Date“, "
                         "„Start“, „End“, „Plan“, „EndAfter“."},
        BadWeek{"sameDateTwice", secondDay(R"("Name": "Sportfest", "Date": "2026-06-22")"),
                second + ": „Sportfest“ (22.06.2026) überschneidet sich mit Eintrag 1, " +
                    "„Projekttag“ (22.06.2026)" + oneDay},
        BadWeek{"dateInsideAnEarlierRange",
                R"({"SpecialDays": [
                     {"Name": "Projektwoche", "Start": "2026-06-22", "End": "2026-06-26"},
                     {"Name": "Zeugnisse", "Date": "2026-07-01"},
                     {"Name": "Sportfest", "Date": "2026-06-24"}]})",
                days + ", Eintrag 3: „Sportfest“ (24.06.2026) überschneidet sich mit Eintrag 1, " +
                    "„Projektwoche“ (22.06.2026 – 26.06.2026)" + oneDay},
        // The later entry in the file is named first, whichever starts earlier.
        BadWeek{"rangeAroundAnEarlierDate",
                R"({"SpecialDays": [
                     {"Name": "Sportfest", "Date": "2026-06-24"},
                     {"Name": "Projektwoche", "Start": "2026-06-22", "End": "2026-06-26"}]})",
                days + ", Eintrag 2: „Projektwoche“ (22.06.2026 – 26.06.2026) überschneidet " +
                    "sich mit Eintrag 1, „Sportfest“ (24.06.2026)" + oneDay},
        BadWeek{"rangesShareTheirLastDay",
                R"({"SpecialDays": [
                     {"Name": "Studienfahrt", "Start": "2026-06-26", "End": "2026-06-30"},
                     {"Name": "Projektwoche", "Start": "2026-06-22", "End": "2026-06-26"}]})",
                days + ", Eintrag 2: „Projektwoche“ (22.06.2026 – 26.06.2026) überschneidet " +
                    "sich mit Eintrag 1, „Studienfahrt“ (26.06.2026 – 30.06.2026)" + oneDay},
        // The earliest shared date is reported, not the first pair in the file.
        BadWeek{"earliestSharedDate",
                R"({"SpecialDays": [
                     {"Name": "A", "Date": "2026-09-01"}, {"Name": "B", "Date": "2026-09-01"},
                     {"Name": "C", "Start": "2026-06-01", "End": "2026-06-05"},
                     {"Name": "D", "Date": "2026-06-05"}]})",
                days + ", Eintrag 4: „D“ (05.06.2026) überschneidet sich mit Eintrag 3, „C“ " +
                    "(01.06.2026 – 05.06.2026)" + oneDay},
        BadWeek{"germanMemberName", R"({"Sondertage": []})",
                "Schuldatei: „Sondertage“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                "„SpecialDays“?"}),
    rowName<BadWeek>);

}  // namespace
