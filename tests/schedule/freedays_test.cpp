// SPDX-License-Identifier: GPL-3.0-or-later
// The school's own free days ("FreeDays"): how the school file decodes them
// and how they join the shipped calendar of Lower Saxony. Expected values are
// worked out by hand from resources/calendar.json.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference.h"
#include "schoolclock.h"
#include "schoolfile.h"
#include "testutil.h"

namespace {

// Turns a row's name into the suffix of its generated test, for both row types below. GoogleTest
// wants these names to be unique within an instantiation and made of letters and digits, so row
// names must not hold spaces, umlauts or punctuation.
template <class P>
std::string rowName(const ::testing::TestParamInfo<P>& info)
{
    return info.param.name;
}

// {"FreeDays": [entries]}
std::string freeDays(const std::string& entries)
{
    // The entries go in verbatim, so the caller supplies the braces and the commas between them.
    // With an empty string the result is an empty list.
    return R"({"FreeDays": [)" + entries + "]}";
}

// A complete, valid entry. Tests put it in front of a faulty one, so that the decoder has to get
// past entry 1 and the message has to count to entry 2.
const std::string day =
    R"({"Name": "Pädagogischer Tag", "Start": "2026-11-18", "End": "2026-11-18"})";

// ---- decoding --------------------------------------------------------------

TEST(FreeDaysFile, DecodesInFileOrderAndSkipsComments)
{
    // November is listed before May on purpose: a decoder that sorted by date would fail the
    // comparison below. The second entry also carries a "_" member, which must neither count as an
    // unknown name nor leave a trace in the plan.
    const SchoolDecode d = decodeSchool(freeDays(day + R"(,
        {"_": "nach dem Abitur", "Name": "Bewegliche Ferientage",
         "Start": "2026-05-14", "End": "2026-05-15"})"));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.plan.freeDays, (std::vector<Holiday>{
                                   {"Pädagogischer Tag", "2026-11-18", "2026-11-18"},
                                   {"Bewegliche Ferientage", "2026-05-14", "2026-05-15"},
                               }));
    // Nothing else of the plan moves.
    SchoolPlan shipped;
    // Only the decoded free days are copied into a default plan. The comparison therefore fails if
    // decoding this list changes another member that takes part in SchoolPlan's equality.
    shipped.freeDays = d.plan.freeDays;
    EXPECT_EQ(d.plan, shipped);
}

TEST(FreeDaysFile, AnEmptyListIsNoFreeDay)
{
    // An empty list is valid input, not an error, and gives the same plan as the default one.
    const SchoolDecode d = decodeSchool(R"({"FreeDays": []})");
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.plan, SchoolPlan{});
}

// 200 characters are the longest name, in characters, not bytes.
TEST(FreeDaysFile, NameOfTwoHundredCharacters)
{
    std::string name;
    // "ä" takes two bytes in UTF-8, so the name is 200 characters but 400 bytes long. A limit
    // counted in bytes would refuse it. The other side of the limit is the row nameTooLong, with
    // 201 characters.
    for (int i = 0; i < 200; ++i) name += "ä";
    const SchoolDecode d = decodeSchool(
        freeDays(R"({"Name": ")" + name + R"(", "Start": "2026-11-18", "End": "2026-11-18"})"));
    ASSERT_TRUE(d.ok()) << d.error;
    // This has to be an ASSERT, because the next line indexes the first element and must not run
    // on an empty list.
    ASSERT_EQ(d.plan.freeDays.size(), 1u);
    EXPECT_EQ(d.plan.freeDays[0].name, name);
}

// n one-day entries, one per day from 1 January 2028 (a leap year).
std::string daysOf2028(int n)
{
    // A default clock serves here only for its date arithmetic and keys. Each day is counted from
    // 1 January itself: i = 0 gives 2028-01-01, i = 365 gives 2028-12-31, and i = 366 would
    // already be 2029-01-01.
    const SchoolClock clock;
    std::string list;
    for (int i = 0; i < n; ++i) {
        const std::string key = clock.dayKey(clock.addDays(berlinAt(2028, 1, 1), i));
        // The comma is written in front of an entry, from the second one on, since JSON allows
        // none after the last.
        list += i ? R"(, {"Name": "Frei", "Start": ")" : R"({"Name": "Frei", "Start": ")";
        list += key;
        list += R"(", "End": ")";
        list += key;
        list += R"("})";
    }
    return freeDays(list);
}

TEST(FreeDaysFile, AtMostAYearOfEntries)
{
    // 366 one-day entries fill the leap year exactly and are the largest list accepted. The size
    // and the last key together show that nothing was cut off at the end.
    const SchoolDecode full = decodeSchool(daysOf2028(366));
    ASSERT_TRUE(full.ok()) << full.error;
    ASSERT_EQ(full.plan.freeDays.size(), 366u);
    EXPECT_EQ(full.plan.freeDays.back().start, "2028-12-31");

    // The 367th entry, 2029-01-01, is well formed in itself, so only the number of entries can
    // cause the refusal. The plan must then be the default one, not the first 366 entries.
    const SchoolDecode over = decodeSchool(daysOf2028(367));
    EXPECT_EQ(over.error, "Schuldatei, „FreeDays“: 367 Einträge; höchstens 366.");
    EXPECT_EQ(over.plan, SchoolPlan{});
}

TEST(FreeDaysFile, MessageNamesTheFile)
{
    // The second argument takes the place of the plain "Schuldatei" with which the messages begin
    // when it is left out. "End" is a valid date, so "Start" is the only fault in the entry, and
    // the message must point to it by list, entry number and member.
    const SchoolDecode d = decodeSchool(
        freeDays(day + R"(, {"Name": "Studientag", "Start": "03.08.2026", "End": "2026-08-03"})"),
        "Schuldatei „school.json“");
    EXPECT_EQ(d.error,
              "Schuldatei „school.json“, „FreeDays“, Eintrag 2, „Start“: „03.08.2026“ ist kein "
              "Datum der Form JJJJ-MM-TT.");
}

// One faulty input: the complete text handed to the decoder and the complete message expected
// back. The message is compared as a whole, so a changed wording or punctuation mark in the
// decoder has to be changed here as well.
struct BadFreeDays {
    const char* name;
    std::string bytes;
    std::string error;
};

class FreeDaysErrors : public ::testing::TestWithParam<BadFreeDays> {};

TEST_P(FreeDaysErrors, NamePlaceAndProblem)
{
    const SchoolDecode d = decodeSchool(GetParam().bytes);
    EXPECT_EQ(d.error, GetParam().error);
    EXPECT_EQ(d.plan, SchoolPlan{});  // never a partial plan
}

// Takes the members without their braces and makes them entry 2, behind the valid day. Rows whose
// fault lies in the list or in a top-level name build their text themselves.
std::string entry(const std::string& members)
{
    return freeDays(day + ", {" + members + "}");
}

// The common beginning of messages about the second entry. Rows add a colon when the entry as a
// whole is at fault, or a comma, the quoted member and a colon when one member is. It matches
// entry(), which puts the faulty entry second.
const std::string where = "Schuldatei, „FreeDays“, Eintrag 2";

// Most rows have a single fault, so that one message is possible. memberTypo has two: with "Begin"
// written, "Start" is missing too, and the unknown name must be the one reported. In
// nameWithNewline the raw string keeps the backslash, so the JSON holds an escape that becomes a
// line break only on decoding. endNoRealDay has the right form but names 30 February. In
// endBeforeStart both dates are valid by themselves, and the message shows them in German form.
INSTANTIATE_TEST_SUITE_P(
    Decode, FreeDaysErrors,
    ::testing::Values(
        BadFreeDays{"notAList", R"({"FreeDays": {"Name": "Frei"}})",
                    "Schuldatei, „FreeDays“: keine Liste, sondern ein Objekt."},
        BadFreeDays{"entryNotAnObject", freeDays(day + R"(, "2026-11-19")"),
                    where + ": kein Objekt, sondern eine Zeichenkette."},
        BadFreeDays{"nameMissing", entry(R"("Start": "2026-11-19", "End": "2026-11-19")"),
                    where + ": „Name“ fehlt."},
        BadFreeDays{"endMissing", entry(R"("Name": "Frei", "Start": "2026-11-19")"),
                    where + ": „End“ fehlt."},
        BadFreeDays{"nameNotText",
                    entry(R"("Name": true, "Start": "2026-11-19", "End": "2026-11-19")"),
                    where + ", „Name“: keine Zeichenkette, sondern ein Wahrheitswert."},
        BadFreeDays{"startNotText",
                    entry(R"("Name": "Frei", "Start": 20261119, "End": "2026-11-19")"),
                    where + ", „Start“: keine Zeichenkette, sondern eine Zahl."},
        BadFreeDays{"nameEmpty", entry(R"("Name": "", "Start": "2026-11-19", "End": "2026-11-19")"),
                    where + ", „Name“: der Name ist leer."},
        BadFreeDays{"nameTooLong",
                    entry(R"("Name": ")" + std::string(201, 'x') +
                          R"(", "Start": "2026-11-19", "End": "2026-11-19")"),
                    where + ", „Name“: länger als 200 Zeichen."},
        BadFreeDays{
            "nameWithNewline",
            entry(R"("Name": "Pädagogischer\nTag", "Start": "2026-11-19", "End": "2026-11-19")"),
            where + ", „Name“: enthält ein Steuerzeichen (etwa einen Zeilenumbruch); der Name "
                    "ist eine Zeile."},
        BadFreeDays{"startGermanForm",
                    entry(R"("Name": "Frei", "Start": "03.08.2026", "End": "2026-08-03")"),
                    where + ", „Start“: „03.08.2026“ ist kein Datum der Form JJJJ-MM-TT."},
        BadFreeDays{"endNoRealDay",
                    entry(R"("Name": "Frei", "Start": "2026-02-27", "End": "2026-02-30")"),
                    where + ", „End“: „2026-02-30“ ist kein Datum der Form JJJJ-MM-TT."},
        BadFreeDays{"startWithoutLeadingZero",
                    entry(R"("Name": "Frei", "Start": "2026-8-3", "End": "2026-08-03")"),
                    where + ", „Start“: „2026-8-3“ ist kein Datum der Form JJJJ-MM-TT."},
        BadFreeDays{"endBeforeStart",
                    entry(R"("Name": "Frei", "Start": "2026-11-19", "End": "2026-11-18")"),
                    where + ", „End“: 18.11.2026 liegt vor dem Beginn 19.11.2026."},
        BadFreeDays{
            "memberTypo", entry(R"("Name": "Frei", "Begin": "2026-11-19", "End": "2026-11-19")"),
            where + ": „Begin“ ist kein Eintrag der Schuldatei – gemeint ist wohl „Start“?"},
        BadFreeDays{
            "memberWithoutNearName",
            entry(R"("Name": "Frei", "Start": "2026-11-19", "End": "2026-11-19", "Raum": "A1")"),
            where + ": „Raum“ ist kein Eintrag der Schuldatei; bekannt sind „Name“, „Start“, "
                    "„End“."},
        BadFreeDays{"germanMemberName", R"({"FreieTage": []})",
                    "Schuldatei: „FreieTage“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                    "„FreeDays“?"},
        BadFreeDays{"memberNameTypo", R"({"FreeDay": []})",
                    "Schuldatei: „FreeDay“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                    "„FreeDays“?"}),
    rowName<BadFreeDays>);

// ---- the rules -------------------------------------------------------------

const Holiday pedagogicalDay{"Pädagogischer Tag", "2026-11-18", "2026-11-18"};  // a Wednesday
// Free Friday before a weekend: from Thursday evening the next lesson is on Monday, 23 November,
// so the search has to pass three days in a row.
const Holiday bridgeDay{"Brückentag", "2026-11-20", "2026-11-20"};              // a Friday
// Covered by a calendar entry as well, which makes it the case for which of the two names is
// shown.
const Holiday studyDay{"Studientag", "2026-10-14", "2026-10-14"};  // inside the Herbstferien
// A stretch of two days: on the Monday, the next start must skip the Tuesday too and land on
// Wednesday, 17 June.
const Holiday movableDays{"Bewegliche Ferientage", "2026-06-15", "2026-06-16"};  // Mon, Tue
// Named like the summer holidays, the day after an ordinary Tuesday.
const Holiday notTheSummer{"Sommerferien", "2026-06-24", "2026-06-24"};

// Hands over the calendar and the free days separately instead of as one list. The rules below
// depend on this: the free days close the school, while the notice and the summer's eve look at
// the calendar alone.
SchoolClock clockWithFreeDays()
{
    SchoolPlan plan;
    // The list is not in order of date, November standing before June, so the cases also cover a
    // plan that is not sorted.
    plan.freeDays = {pedagogicalDay, bridgeDay, studyDay, movableDays, notTheSummer};
    return SchoolClock(shippedCalendar(), plan);
}

// The day is the finished text, either "Morgen" or a short weekday with its date. The time is
// fixed, as each row that uses this expects school to start again at 07:55.
std::string nextAt(const char* day)
{
    return std::string("Nächster Unterricht: ") + day + " · 07:55 Uhr";
}

const std::string lesson = "Bis zum Ende der Stunde";
const std::string evening = "Schönen Feierabend!";
const std::string freeDay = "Genieße deinen freien Tag!";
// The notice expected in the November rows. It names the next calendar entry even where a free day
// is nearer: on 17 November the 18th comes first, yet the notice stays with the Weihnachtsferien.
const std::string christmas = "Weihnachtsferien: 23.12.2026 – 09.01.2027";
const std::string summer = "Sommerferien: 02.07.2026 – 12.08.2026";

// An instant and the whole state expected for it. Rows outside a lesson leave out progress, which
// then keeps ClockState's default.
struct FreeDayCase {
    const char* name;
    Instant at;
    ClockState want;
};

// The instantiation below runs as "Rules/FreeDayRules", while the plain TESTs further down belong
// to the suite "FreeDayRules". The prefix keeps them apart, which matters because GoogleTest
// demands a single fixture class per suite.
class FreeDayRules : public ::testing::TestWithParam<FreeDayCase> {};

TEST_P(FreeDayRules, Evaluate)
{
    EXPECT_EQ(clockWithFreeDays().evaluate(GetParam().at), GetParam().want);
}

// The lesson rows can be checked by hand. At 10:45 the 4. Stunde, which ends at 11:15, has 30
// minutes left, and 15 of its 45 are over. On 23 June that also proves the day is not shortened,
// since an eve closes after the 3. Stunde. At 09:00 the 2. Stunde has 25 minutes left until 09:25,
// so 20 of 45 are over. The index counts breaks too: the 2. Stunde is 1, the 1. Pause comes after
// it, and the 4. Stunde is 4.
INSTANTIATE_TEST_SUITE_P(
    Rules, FreeDayRules,
    ::testing::Values(FreeDayCase{"wednesdayIsFree",
                                  berlinAt(2026, 11, 18, 10, 0),
                                  {.time = "1000",
                                   .status = "Pädagogischer Tag",
                                   .index = std::nullopt,
                                   .remaining = std::nullopt,
                                   .label = lesson,
                                   .next = nextAt("Morgen"),
                                   .calendar = christmas,
                                   .greeting = freeDay}},
                      // The evening before skips the free day.
                      FreeDayCase{"eveningBeforeSkipsIt",
                                  berlinAt(2026, 11, 17, 17, 0),
                                  {.time = "1700",
                                   .status = "Feierabend",
                                   .index = std::nullopt,
                                   .remaining = std::nullopt,
                                   .label = lesson,
                                   .next = nextAt("Do., 19.11."),
                                   .calendar = christmas,
                                   .greeting = evening}},
                      FreeDayCase{"thursdayBeforeFreeFridaySkipsTheWeekend",
                                  berlinAt(2026, 11, 19, 17, 0),
                                  {.time = "1700",
                                   .status = "Feierabend",
                                   .index = std::nullopt,
                                   .remaining = std::nullopt,
                                   .label = lesson,
                                   .next = nextAt("Mo., 23.11."),
                                   .calendar = christmas,
                                   .greeting = evening}},
                      FreeDayCase{"freeFridayBeforeTheWeekend",
                                  berlinAt(2026, 11, 20, 7, 0),
                                  {.time = "0700",
                                   .status = "Brückentag",
                                   .index = std::nullopt,
                                   .remaining = std::nullopt,
                                   .label = lesson,
                                   .next = nextAt("Mo., 23.11."),
                                   .calendar = christmas,
                                   .greeting = freeDay}},
                      // The calendar's entry comes first, in the headline and the notice.
                      FreeDayCase{"insideTheHerbstferienTheEntryWins",
                                  berlinAt(2026, 10, 14, 10, 0),
                                  {.time = "1000",
                                   .status = "Herbstferien",
                                   .index = std::nullopt,
                                   .remaining = std::nullopt,
                                   .label = lesson,
                                   .next = nextAt("Mo., 26.10."),
                                   .calendar = "Herbstferien: 12.10.2026 – 24.10.2026",
                                   .greeting = "Schöne Ferien!"}},
                      FreeDayCase{"movableDaysGreetLikeHolidays",
                                  berlinAt(2026, 6, 15, 9, 0),
                                  {.time = "0900",
                                   .status = "Bewegliche Ferientage",
                                   .index = std::nullopt,
                                   .remaining = std::nullopt,
                                   .label = lesson,
                                   .next = nextAt("Mi., 17.06."),
                                   .calendar = summer,
                                   .greeting = "Schöne Ferien!"}},
                      // A free day called "Sommerferien" shortens no day before it, and
                      // the notice still names the calendar's summer.
                      FreeDayCase{"summerNamedFreeDayIsNoEve",
                                  berlinAt(2026, 6, 23, 10, 45),
                                  {.time = "1045",
                                   .status = "4. Stunde",
                                   .index = 4,
                                   .remaining = 30 * 60,
                                   .progress = 15.0 / 45.0,
                                   .label = lesson,
                                   .next = "Danach: 2. Pause · Mensazeit · 11:15 Uhr",
                                   .calendar = summer,
                                   .greeting = evening}},
                      FreeDayCase{"summerNamedFreeDay",
                                  berlinAt(2026, 6, 24, 10, 0),
                                  {.time = "1000",
                                   .status = "Sommerferien",
                                   .index = std::nullopt,
                                   .remaining = std::nullopt,
                                   .label = lesson,
                                   .next = nextAt("Morgen"),
                                   .calendar = summer,
                                   .greeting = "Schöne Ferien!"}},
                      // The real eve still is one.
                      FreeDayCase{"calendarEveUnchanged",
                                  berlinAt(2026, 7, 1, 9, 0),
                                  {.time = "0900",
                                   .status = "2. Stunde",
                                   .index = 1,
                                   .remaining = 25 * 60,
                                   .progress = 20.0 / 45.0,
                                   .label = lesson,
                                   .next = "Danach: 1. Pause · 09:25 Uhr",
                                   .calendar = "Vor den Sommerferien: Schluss nach der 3. Stunde.",
                                   .greeting = evening}}),
    rowName<FreeDayCase>);

TEST(FreeDayRules, ViewsSeeTheFreeDayAsAnEntry)
{
    // Asks the single queries instead of evaluate(): a free day comes back as an ordinary Holiday
    // with its own bounds, and where it overlaps the calendar, the calendar's entry is returned.
    // The 19th, between two free days, must give no entry.
    const SchoolClock clock = clockWithFreeDays();
    EXPECT_EQ(clock.holiday(berlinAt(2026, 11, 18)), pedagogicalDay);
    EXPECT_EQ(clock.whyFree(berlinAt(2026, 11, 18)), "Pädagogischer Tag");
    EXPECT_EQ(clock.holiday(berlinAt(2026, 10, 14)),
              (Holiday{"Herbstferien", "2026-10-12", "2026-10-24"}));
    EXPECT_EQ(clock.holiday(berlinAt(2026, 11, 19)), std::nullopt);
    EXPECT_FALSE(clock.summerEve(berlinAt(2026, 6, 23)));
    // The calendar itself stays as read.
    EXPECT_EQ(clock.holidays(), shippedCalendar());
}

// Between the free days every instant evaluates as on the shipped plan.
TEST(FreeDayRules, OtherDaysAsWithout)
{
    // The instants are chosen so that no free day lies between them and what the state announces.
    // The evening of 17 November would not do: with the free days the next start is the 19th,
    // without them the 18th.
    const SchoolClock with = clockWithFreeDays();
    const SchoolClock without(shippedCalendar());
    for (const Instant at : {berlinAt(2026, 11, 16, 8, 30), berlinAt(2026, 11, 23, 12, 0),
                             berlinAt(2026, 12, 24, 12, 0), berlinAt(2026, 6, 17, 7, 0)})
        EXPECT_EQ(with.evaluate(at), without.evaluate(at));
}

// One day against the literal rule: `merged` is the calendar with the free
// days appended, the notice and summerEve() follow the calendar alone.
void expectLikeMerged(const SchoolClock& clock, const std::vector<Holiday>& merged, Instant day)
{
    SCOPED_TRACE(reference::dayKey(day));
    // The reference's state for the merged list may carry a notice that names a free day, so the
    // notice is replaced by the one from the calendar alone. Days that the reference counts as the
    // last before the summer are left out, and keep the notice of the merged evaluation.
    ClockState want = reference::evaluate(merged, day);
    const bool eve = reference::summerEve(shippedCalendar(), day);
    if (!reference::lastDayBeforeSummer(merged, day))
        want.calendar = reference::calendarNotice(shippedCalendar(), day);
    // A failing ASSERT leaves only this helper, not the test that called it. The caller's loop has
    // to check HasFatalFailure() to stop at the first differing day.
    ASSERT_EQ(clock.evaluate(day), want);
    ASSERT_EQ(clock.holiday(day), reference::holiday(merged, day));
    ASSERT_EQ(clock.whyFree(day), reference::whyFree(merged, day));
    ASSERT_EQ(clock.nextStart(day), reference::nextStart(merged, day));
    ASSERT_EQ(clock.calendarNotice(day), reference::calendarNotice(shippedCalendar(), day));
    ASSERT_EQ(clock.summerEve(day), eve);
}

// The free days' search against the literal rule: the calendar with the free
// days appended, in the notice and summerEve() the calendar alone. Free
// days that overlap each other and the calendar, a backwards pair of days
// that the decoder would refuse, a stretch across a weekend.
TEST(FreeDayRules, AnswerLikeTheCalendarWithTheFreeDaysAppended)
{
    // The plan is filled directly, without the decoder, which is how the backwards pair gets in.
    // The Projektwoche is listed twice and has the Sportfest inside it, the long weekend runs from
    // Friday to Monday, and the last entry shares 23 December with the first day of the
    // Weihnachtsferien.
    SchoolPlan plan;
    plan.freeDays = {
        {"Projektwoche", "2026-06-22", "2026-06-26"},
        {"Sportfest", "2026-06-24", "2026-06-24"},
        {"Vor den Ferien", "2026-06-29", "2026-07-03"},  // into the Sommerferien
        {"Rückwärts", "2026-09-10", "2026-09-08"},
        {"Studientag", "2026-10-14", "2026-10-14"},  // inside the Herbstferien
        {"Langes Wochenende", "2026-11-13", "2026-11-16"},
        {"Projektwoche", "2026-06-22", "2026-06-26"},
        {"Vor Weihnachten", "2026-12-21", "2026-12-23"},
    };
    const SchoolClock clock(shippedCalendar(), plan);
    // The order matters: the free days go behind the calendar's entries, so that the linear pass,
    // which takes the first match, prefers the calendar on days that both cover.
    std::vector<Holiday> merged = shippedCalendar();
    merged.insert(merged.end(), plan.freeDays.begin(), plan.freeDays.end());
    // Runs from 1 June 2026 to 14 January 2027, past both ends of each free day and of the
    // Weihnachtsferien. The step is a calendar day, not 24 hours: the clocks change on 25 October,
    // and a fixed step would move the Berlin time from 10:00 to 09:00.
    for (Instant day = berlinAt(2026, 6, 1, 10, 0); day < berlinAt(2027, 1, 15, 10, 0);
         day = reference::addDays(day, 1)) {
        expectLikeMerged(clock, merged, day);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
