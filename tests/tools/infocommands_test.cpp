// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of klingelwerk-info: reading instants, the JSON line and the
// calendar warnings. Runs with TZ far from Berlin (see CMakeLists.txt): a
// Berlin local time must not depend on the computer's zone.

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "calendarfile.h"
#include "infocommands.h"
#include "planrender.h"

namespace {

using Kind = CalendarWarning::Kind;

// Unix time in nanoseconds, so that rows can state fractions exactly.
long long nanosOf(const Instant& i)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(i.time_since_epoch()).count();
}
constexpr long long s(long long seconds)
{
    return seconds * 1'000'000'000;
}

TEST(Environment, TimeZoneIsPinnedFarFromBerlin)
{
    const char* tz = std::getenv("TZ");
    ASSERT_NE(tz, nullptr);
    ASSERT_STREQ(tz, "Pacific/Kiritimati");
    tzset();
    const std::time_t noonUtc = 1782907200;  // 2026-07-01T12:00:00Z
    std::tm local{};
    localtime_r(&noonUtc, &local);
    EXPECT_EQ(local.tm_hour, 2);  // UTC+14: already 2 July
    EXPECT_EQ(local.tm_mday, 2);
}

struct InstantRow {
    const char* name;
    const char* input;
    std::optional<long long> nanos;  // expected instant; absent: refused
    const char* errorPart = "";      // for refused rows: part of the message
};

// 1782894599 is 2026-07-01T08:29:59Z, 10:29:59 summer time in Berlin (UTC+2).
// Berlin changes clocks at 01:00 UTC: 2026-03-29 from 02:00 to 03:00 local,
// 2026-10-25 from 03:00 back to 02:00 local.
const InstantRow kInstantRows[] = {
    {.name = "Utc", .input = "2026-07-01T08:29:59Z", .nanos = s(1782894599)},
    {.name = "UtcLowerCase", .input = "2026-07-01t08:29:59z", .nanos = s(1782894599)},
    {.name = "SpaceSeparator", .input = "2026-07-01 08:29:59Z", .nanos = s(1782894599)},
    {.name = "NoSeconds", .input = "2026-07-01T08:29Z", .nanos = s(1782894540)},
    {.name = "OffsetColon", .input = "2026-07-01T10:29:59+02:00", .nanos = s(1782894599)},
    {.name = "OffsetBasic", .input = "2026-07-01T10:29:59+0200", .nanos = s(1782894599)},
    {.name = "OffsetHoursOnly", .input = "2026-07-01T10:29:59+02", .nanos = s(1782894599)},
    {.name = "OffsetWest", .input = "2026-07-01T03:29:59-05:00", .nanos = s(1782894599)},
    {.name = "OffsetWithMinutes", .input = "2026-07-01T14:14:59+05:45", .nanos = s(1782894599)},
    {.name = "FractionQuarter",
     .input = "2026-07-01T08:29:59.25Z",
     .nanos = s(1782894599) + 250'000'000},
    {.name = "FractionComma",
     .input = "2026-07-01T08:29:59,5Z",
     .nanos = s(1782894599) + 500'000'000},
    {.name = "FractionNanos",
     .input = "2026-07-01T08:29:59.123456789Z",
     .nanos = s(1782894599) + 123'456'789},
    {.name = "FractionWithOffset",
     .input = "2026-07-01T10:29:59.5+02:00",
     .nanos = s(1782894599) + 500'000'000},
    {.name = "UnixWhole", .input = "@1782894599", .nanos = s(1782894599)},
    {.name = "UnixFraction", .input = "@1782894599.25", .nanos = s(1782894599) + 250'000'000},
    {.name = "UnixPlus", .input = "@+5", .nanos = s(5)},
    {.name = "UnixEpoch", .input = "@0", .nanos = 0},
    {.name = "UnixNegativeFraction", .input = "@-1.25", .nanos = -1'250'000'000},
    {.name = "BerlinSummer", .input = "2026-07-01T10:29:59", .nanos = s(1782894599)},
    {.name = "BerlinSummerFraction",
     .input = "2026-07-01T10:29:59.25",
     .nanos = s(1782894599) + 250'000'000},
    {.name = "BerlinWinter", .input = "2026-01-15T12:00:00", .nanos = s(1768474800)},
    {.name = "BerlinBeforeGap", .input = "2026-03-29T01:59:59", .nanos = s(1774745999)},
    {.name = "BerlinAfterGap", .input = "2026-03-29T03:00:00", .nanos = s(1774746000)},
    {.name = "BerlinBeforeDoubledHour", .input = "2026-10-25T01:59:59", .nanos = s(1792886399)},
    {.name = "BerlinAfterDoubledHour", .input = "2026-10-25T03:00:00", .nanos = s(1792893600)},
    {.name = "BerlinInGap",
     .input = "2026-03-29T02:30:00",
     .nanos = std::nullopt,
     .errorPart = "gibt es nicht"},
    {.name = "BerlinGapStart",
     .input = "2026-03-29T02:00:00",
     .nanos = std::nullopt,
     .errorPart = "gibt es nicht"},
    {.name = "BerlinDoubled",
     .input = "2026-10-25T02:30:00",
     .nanos = std::nullopt,
     .errorPart = "zweimal"},
    {.name = "BerlinDoubledStart",
     .input = "2026-10-25T02:00:00",
     .nanos = std::nullopt,
     .errorPart = "zweimal"},
    {.name = "Empty", .input = "", .nanos = std::nullopt, .errorPart = "Leere Eingabe"},
    {.name = "Garbage",
     .input = "morgen früh",
     .nanos = std::nullopt,
     .errorPart = "Kein Zeitpunkt"},
    {.name = "DateOnly",
     .input = "2026-07-01",
     .nanos = std::nullopt,
     .errorPart = "Uhrzeit fehlt"},
    {.name = "UnpaddedDate",
     .input = "2026-7-2T10:00:00Z",
     .nanos = std::nullopt,
     .errorPart = "Kein Zeitpunkt"},
    {.name = "LeadingSpace",
     .input = " 2026-07-01T08:29:59Z",
     .nanos = std::nullopt,
     .errorPart = "Kein Zeitpunkt"},
    {.name = "TrailingJunk",
     .input = "2026-07-01T08:29:59Zx",
     .nanos = std::nullopt,
     .errorPart = "Kein Zeitpunkt"},
    {.name = "OffsetJunk",
     .input = "2026-07-01T08:29:59+02:00x",
     .nanos = std::nullopt,
     .errorPart = "Kein Zeitpunkt"},
    {.name = "OffsetTooLarge",
     .input = "2026-07-01T08:29:59+25:00",
     .nanos = std::nullopt,
     .errorPart = "Zeitzone"},
    {.name = "MonthThirteen",
     .input = "2026-13-01T00:00:00Z",
     .nanos = std::nullopt,
     .errorPart = "Monat 13"},
    {.name = "February30",
     .input = "2026-02-30T10:00:00Z",
     .nanos = std::nullopt,
     .errorPart = "30.02.2026"},
    {.name = "Hour24",
     .input = "2026-07-01T24:00:00Z",
     .nanos = std::nullopt,
     .errorPart = "Stunde 24"},
    {.name = "LeapSecond",
     .input = "2026-06-30T23:59:60Z",
     .nanos = std::nullopt,
     .errorPart = "Sekunde 60"},
    {.name = "FractionTooLong",
     .input = "2026-07-01T08:29:59.1234567891Z",
     .nanos = std::nullopt,
     .errorPart = "9 Nachkommastellen"},
    {.name = "FractionEmpty",
     .input = "2026-07-01T08:29:59.Z",
     .nanos = std::nullopt,
     .errorPart = "Ziffern"},
    {.name = "FractionOfMinute",
     .input = "2026-07-01T10:29.5",
     .nanos = std::nullopt,
     .errorPart = "Kein Zeitpunkt"},
    {.name = "BeyondClockRange",
     .input = "2300-01-01T00:00:00Z",
     .nanos = std::nullopt,
     .errorPart = "Bereich"},
    {.name = "UnixBare", .input = "@", .nanos = std::nullopt, .errorPart = "fehlen die Sekunden"},
    {.name = "UnixLetters",
     .input = "@abc",
     .nanos = std::nullopt,
     .errorPart = "fehlen die Sekunden"},
    {.name = "UnixTwoPoints",
     .input = "@1.2.3",
     .nanos = std::nullopt,
     .errorPart = "Kein Zeitpunkt"},
    {.name = "UnixHuge",
     .input = "@99999999999999999999",
     .nanos = std::nullopt,
     .errorPart = "Bereich"},
};

class ParseInstant : public testing::TestWithParam<InstantRow> {};

void expectRead(const ParsedInstant& parsed, long long nanos)
{
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    EXPECT_EQ(nanosOf(*parsed.instant), nanos);
    EXPECT_TRUE(parsed.error.empty());
}

void expectRefused(const ParsedInstant& parsed, const char* errorPart)
{
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error.find(errorPart), std::string::npos) << parsed.error;
}

TEST_P(ParseInstant, ReadsOrRefuses)
{
    const InstantRow& row = GetParam();
    const ParsedInstant parsed = parseInstant(row.input);
    if (row.nanos)
        expectRead(parsed, *row.nanos);
    else
        expectRefused(parsed, row.errorPart);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseInstant, testing::ValuesIn(kInstantRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormatInstantUtc, ReadsBackExactly)
{
    for (const char* text : {"2026-07-01T08:29:59Z", "2026-07-01T08:29:59.25Z",
                             "1969-12-31T23:59:58.75Z", "2026-07-01T08:29:59.000000001Z"}) {
        const ParsedInstant parsed = parseInstant(text);
        ASSERT_TRUE(parsed.ok()) << text;
        EXPECT_EQ(formatInstantUtc(*parsed.instant), text);
    }
}

TEST(StateJson, NamesAllFieldsAndKeepsProgressExact)
{
    ClockState state{.time = "0955",
                     .status = "3. Stunde",
                     .index = 3,
                     .remaining = 2070,
                     .progress = 630.0 / 2700.0,
                     .label = "Bis zum Ende der Stunde",
                     .next = "Danach: 4. Stunde · 10:30 Uhr",
                     .calendar = "Sommerferien: 02.07.2026 – 12.08.2026",
                     .greeting = "Schönen Feierabend!"};
    const auto j = nlohmann::json::parse(stateJson("2026-06-30T09:55:30+02:00", state));
    EXPECT_EQ(j.size(), 10u);
    EXPECT_EQ(j["instant"], "2026-06-30T09:55:30+02:00");
    EXPECT_EQ(j["index"], 3);
    EXPECT_EQ(j["progress"].get<double>(), 630.0 / 2700.0);
    EXPECT_EQ(j["next"], "Danach: 4. Stunde · 10:30 Uhr");

    state.index.reset();
    state.remaining.reset();
    state.progress = 2699.0 / 2700.0;
    const auto absent = nlohmann::json::parse(stateJson("x", state));
    EXPECT_TRUE(absent["index"].is_null());
    EXPECT_TRUE(absent["remaining"].is_null());
    EXPECT_EQ(absent["progress"].get<double>(), 2699.0 / 2700.0);
}

TEST(StateJson, SurvivesInputThatIsNotUtf8)
{
    const auto j = nlohmann::json::parse(errorJson("\xff\xfe@1", "Kein Zeitpunkt"));
    EXPECT_EQ(j["error"], "Kein Zeitpunkt");
    EXPECT_TRUE(j["instant"].is_string());
}

TEST(Dotted, ReversesThePiecesBetweenHyphens)
{
    EXPECT_EQ(dotted("2026-07-02"), "02.07.2026");
    EXPECT_EQ(dotted("2026-7-2"), "2.7.2026");
    EXPECT_EQ(dotted("2026--07-02-"), "02.07.2026");
    EXPECT_EQ(dotted(""), "");
}

struct Expected {
    Kind kind;
    std::optional<std::size_t> entry;  // 0-based

    bool operator==(const Expected&) const = default;
};

void PrintTo(const Expected& e, std::ostream* os)
{
    *os << "{kind " << static_cast<int>(e.kind) << ", entry "
        << (e.entry ? std::to_string(*e.entry) : std::string("-")) << "}";
}

struct CalendarRow {
    const char* name;
    const char* file;  // in tests/tools/data
    std::vector<Expected> warnings;
};

// Every fixture holds the summers 2026 to 2030 unless the row is about them;
// the comments say what each one changes.
const CalendarRow kCalendarRows[] = {
    {"Clean", "clean.json", {}},
    // entry 2: 2026-02-30; entry 3: End 2026-5-27
    {"BadDates", "bad-dates.json", {{Kind::BadDate, 1}, {Kind::BadDate, 2}}},
    // entry 3: Herbstferien ending twelve days before they start
    {"EndBeforeStart", "end-before-start.json", {{Kind::EndBeforeStart, 2}}},
    // Herbstferien first, then Osterferien of the same year
    {"OutOfOrder", "out-of-order.json", {{Kind::OutOfOrder, 1}}},
    // a day on the last day of the summer holidays; the day after them is fine
    {"Overlap", "overlap.json", {{Kind::Overlap, 2}}},
    {"SummerMissing", "summer-missing.json", {{Kind::SummerCount, std::nullopt}}},
    {"SummerTwice", "summer-twice.json", {{Kind::SummerCount, std::nullopt}}},
    // 2028 "sommerferien", 2029 "Sommer<no-break space>Ferien ", 2030 "Sommerferien 2030"
    {"SummerName",
     "summer-name.json",
     {{Kind::SummerName, 3},
      {Kind::SummerName, 4},
      {Kind::SummerCount, std::nullopt},
      {Kind::SummerCount, std::nullopt},
      {Kind::SummerCount, std::nullopt}}},
};

class CalendarWarnings : public testing::TestWithParam<CalendarRow> {};

TEST_P(CalendarWarnings, FindsWhatComparesWrongly)
{
    const CalendarRow& row = GetParam();
    const CalendarDecode decoded = loadCalendarFile(std::string(TOOLS_TEST_DATA) + "/" + row.file);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    std::vector<Expected> got;
    for (const CalendarWarning& w : calendarWarnings(decoded.holidays)) {
        got.push_back({w.kind, w.entry});
        EXPECT_FALSE(w.text.empty());
        if (w.entry) {
            EXPECT_NE(w.text.find("Eintrag " + std::to_string(*w.entry + 1)), std::string::npos)
                << w.text;
        }
    }
    EXPECT_EQ(got, row.warnings);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CalendarWarnings, testing::ValuesIn(kCalendarRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarWarnings, SummerCountNamesTheYear)
{
    const CalendarDecode decoded =
        loadCalendarFile(std::string(TOOLS_TEST_DATA) + "/summer-missing.json");
    ASSERT_TRUE(decoded.ok());
    const auto warnings = calendarWarnings(decoded.holidays);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find("2028"), std::string::npos) << warnings[0].text;
}

TEST(CalendarWarnings, ShippedCalendarIsClean)
{
    const CalendarDecode decoded = loadCalendarFile(KLINGELWERK_SHIPPED_CALENDAR);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(calendarWarnings(decoded.holidays), std::vector<CalendarWarning>{});
}

struct CoverageRow {
    const char* name;
    const char* end;    // Coverage.end
    const char* today;  // yyyy-MM-dd in Berlin
    const char* text;   // the warning; nullptr: none
};

// Days counted by hand from the calendar.
const CoverageRow kCoverageRows[] = {
    {"FarAhead", "2030-08-21", "2026-06-15", nullptr},
    {"NinetyOneDays", "2030-08-21", "2030-05-22", nullptr},
    {"NinetyDays", "2030-08-21", "2030-05-23",
     "Die abgedeckte Zeit endet am 21.08.2030, in 90 Tagen; bitte Ferientermine nachtragen und "
     "„Coverage“ verlängern."},
    {"AcrossNewYear", "2027-01-10", "2026-12-19",
     "Die abgedeckte Zeit endet am 10.01.2027, in 22 Tagen; bitte Ferientermine nachtragen und "
     "„Coverage“ verlängern."},
    {"Tomorrow", "2030-08-21", "2030-08-20",
     "Die abgedeckte Zeit endet am 21.08.2030, in 1 Tag; bitte Ferientermine nachtragen und "
     "„Coverage“ verlängern."},
    {"Today", "2030-08-21", "2030-08-21",
     "Die abgedeckte Zeit endet heute, am 21.08.2030; bitte Ferientermine nachtragen und "
     "„Coverage“ verlängern."},
    {"Ended", "2030-08-21", "2030-08-22",
     "Die abgedeckte Zeit ist am 21.08.2030 zu Ende gegangen; seither zeigt die Uhr "
     "„Ferienkalender nicht abgedeckt – bitte Termine prüfen.“ Bitte Ferientermine nachtragen "
     "und „Coverage“ verlängern."},
};

class CoverageWarning : public testing::TestWithParam<CoverageRow> {};

TEST_P(CoverageWarning, WarnsFromNinetyDaysBeforeTheEnd)
{
    SchoolPlan plan;
    plan.coverageEnd = GetParam().end;
    const std::optional<std::string> warning = coverageWarning(plan, GetParam().today);
    if (GetParam().text)
        EXPECT_EQ(warning, std::optional<std::string>(GetParam().text));
    else
        EXPECT_EQ(warning, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Table, CoverageWarning, testing::ValuesIn(kCoverageRows),
                         [](const auto& info) { return info.param.name; });

// ---- the school's own free days in check-school ----------------------------

TEST(PlanSummary, ListsTheFreeDaysAfterTheCoverage)
{
    SchoolPlan plan;
    plan.proxy = "http://uhr:geheim@proxy.example:3128";
    const std::string without = planSummary(plan);
    EXPECT_EQ(without.find("Eigene freie Tage"), std::string::npos);
    plan.freeDays = {{"Pädagogischer Tag", "2026-11-16", "2026-11-16"},
                     {"Bewegliche Ferientage", "2026-05-14", "2026-05-15"}};
    const std::string coverage = "Abgedeckt: 01.01.2026 – 21.08.2030\n";
    std::string want = without;
    want.insert(want.find(coverage) + coverage.size(),
                "Eigene freie Tage:\n"
                "  1. Pädagogischer Tag: 16.11.2026 – 16.11.2026\n"
                "  2. Bewegliche Ferientage: 14.05.2026 – 15.05.2026\n");
    EXPECT_EQ(planSummary(plan), want);
    EXPECT_TRUE(want.ends_with("15.05.2026\nProxy: http://***@proxy.example:3128\n"));
}

struct FreeDayWarningRow {
    const char* name;
    std::vector<Holiday> freeDays;
    bool calendarShipped;
    std::vector<std::string> warnings;
};

// A coverage without a 1 August, so that the two entries need no summer.
const std::vector<Holiday> kAutumnCalendar = {
    {"Herbstferien", "2026-10-12", "2026-10-24"},
    {"Weihnachtsferien", "2026-12-23", "2027-01-09"},
};
const Holiday kPedagogicalDay{"Pädagogischer Tag", "2026-11-16", "2026-11-16"};
const std::string kNotCovered =
    "; dort zeigt die Uhr „Ferienkalender nicht abgedeckt – bitte Termine prüfen.“";

const FreeDayWarningRow kFreeDayWarningRows[] = {
    {"Clean", {kPedagogicalDay}, false, {}},
    {"OneDayInsideAnEntry",
     {kPedagogicalDay, {"Studientag", "2026-10-14", "2026-10-14"}},
     false,
     {"„FreeDays“, Eintrag 2 („Studientag“, 14.10.2026 – 14.10.2026) liegt in „Herbstferien“ "
      "(12.10.2026 – 24.10.2026); der Tag ist ohnehin frei."}},
    {"DaysInsideAnEntry",
     {{"Projekttage", "2026-10-19", "2026-10-20"}},
     false,
     {"„FreeDays“, Eintrag 1 („Projekttage“, 19.10.2026 – 20.10.2026) liegt in „Herbstferien“ "
      "(12.10.2026 – 24.10.2026); die Tage sind ohnehin frei."}},
    {"LastDayOnTheFirstOfAnEntry",
     {{"Brückentage", "2026-12-21", "2026-12-23"}},
     false,
     {"„FreeDays“, Eintrag 1 („Brückentage“, 21.12.2026 – 23.12.2026) überschneidet sich mit "
      "„Weihnachtsferien“ (23.12.2026 – 09.01.2027); an den gemeinsamen Tagen gilt "
      "„Weihnachtsferien“."}},
    {"DayAfterAnEntry", {{"Studientag", "2026-10-25", "2026-10-25"}}, false, {}},
    {"AfterTheCoverage",
     {{"Tag nach dem Abitur", "2027-08-01", "2027-08-01"}},
     false,
     {"„FreeDays“, Eintrag 1 („Tag nach dem Abitur“, 01.08.2027 – 01.08.2027) liegt außerhalb "
      "der abgedeckten Zeit 13.08.2026 – 31.07.2027" +
      kNotCovered}},
    {"OnTheLastCoveredDay", {{"Studientag", "2027-07-31", "2027-07-31"}}, false, {}},
    {"BeforeTheCoverage",
     {{"Studientag", "2026-08-12", "2026-08-12"}},
     false,
     {"„FreeDays“, Eintrag 1 („Studientag“, 12.08.2026 – 12.08.2026) liegt außerhalb der "
      "abgedeckten Zeit 13.08.2026 – 31.07.2027" +
      kNotCovered}},
    // The free days are the school's own whichever calendar is used.
    {"ShippedCalendarToo",
     {{"Studientag", "2026-10-14", "2026-10-14"}},
     true,
     {"„FreeDays“, Eintrag 1 („Studientag“, 14.10.2026 – 14.10.2026) liegt in „Herbstferien“ "
      "(12.10.2026 – 24.10.2026); der Tag ist ohnehin frei."}},
};

class FreeDayWarnings : public testing::TestWithParam<FreeDayWarningRow> {};

TEST_P(FreeDayWarnings, AgainstTheCalendarAndTheCoverage)
{
    SchoolPlan plan;
    plan.coverageStart = "2026-08-13";
    plan.coverageEnd = "2027-07-31";
    plan.freeDays = GetParam().freeDays;
    EXPECT_EQ(schoolWarnings(plan, kAutumnCalendar, GetParam().calendarShipped),
              GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(Table, FreeDayWarnings, testing::ValuesIn(kFreeDayWarningRows),
                         [](const auto& info) { return info.param.name; });

// ---- the plan of a day -------------------------------------------------------

// A short day of four periods, so that every row can spell its lines.
const std::vector<Slot> kShortDay = {
    {"1. Stunde", 480, 525},
    {"2. Stunde", 525, 570},
    {"Frühstück", 570, 590, true, true},
    {"3. Stunde", 590, 635},
};
const std::string kShortLines =
    "  1. 1. Stunde: 08:00 – 08:45\n"
    "  2. 2. Stunde: 08:45 – 09:30\n";

// The rules' answers are written by hand here, so that the rendering is
// tested apart from them.
SchoolClock shortDayClock()
{
    SchoolPlan plan;
    plan.periods = kShortDay;
    plan.specialDays = {{"Zeugnistag", "2027-01-29", "2027-01-29", std::nullopt, 525},
                        {"Zeugnisausgabe", "2026-12-22", "2026-12-22", std::nullopt, 525},
                        {"Projekttag", "2026-12-22", "2026-12-22", "Projekt", std::nullopt}};
    return SchoolClock(kAutumnCalendar, plan);
}

// A school day of the short plan as the rules would hand it over.
DayPlan schoolDay(std::string planName = "Periods", std::optional<int> end = std::nullopt,
                  std::optional<std::string> eveOf = std::nullopt,
                  std::optional<std::string> specialDay = std::nullopt)
{
    DayPlan d;
    d.planName = std::move(planName);
    d.periods = kShortDay;
    d.end = end;
    d.eveOf = std::move(eveOf);
    d.specialDay = std::move(specialDay);
    return d;
}

DayPlan freeDay(std::string why)
{
    DayPlan d;
    d.off = std::move(why);
    return d;
}

struct DayPlanRow {
    const char* name;
    const char* date;
    DayPlan day;
    std::string text;
};

const DayPlanRow kDayPlanRows[] = {
    {"RegularDay", "2026-12-15", schoolDay(),
     "Tag: Dienstag, 15.12.2026\nPlan: regulärer Plan\n" + kShortLines +
         "  3. Frühstück: 09:30 – 09:50 (Pause, Mensazeit)\n"
         "  4. 3. Stunde: 09:50 – 10:35\n"
         "Schluss um 10:35 nach der 3. Stunde\n"},
    {"CutBeforeTheChristmasHolidays", "2026-12-22", schoolDay("Periods", 570, "Weihnachtsferien"),
     "Tag: Dienstag, 22.12.2026\nPlan: regulärer Plan\n" + kShortLines +
         "  3. Frühstück: 09:30 – 09:50 (Pause, Mensazeit, entfällt)\n"
         "  4. 3. Stunde: 09:50 – 10:35 (entfällt)\n"
         "Schluss um 09:30 nach der 2. Stunde: letzter Schultag vor den Weihnachtsferien\n"},
    {"CutBeforeAnEntryNotCalledFerien", "2026-12-22", schoolDay("Periods", 525, "Brückentag"),
     "Tag: Dienstag, 22.12.2026\nPlan: regulärer Plan\n"
     "  1. 1. Stunde: 08:00 – 08:45\n"
     "  2. 2. Stunde: 08:45 – 09:30 (entfällt)\n"
     "  3. Frühstück: 09:30 – 09:50 (Pause, Mensazeit, entfällt)\n"
     "  4. 3. Stunde: 09:50 – 10:35 (entfällt)\n"
     "Schluss um 08:45 nach der 1. Stunde: letzter Schultag vor „Brückentag“\n"},
    {"SpecialDayWithItsEnd", "2027-01-29",
     schoolDay("Kurzer Freitag", 525, std::nullopt, "Zeugnistag"),
     "Tag: Freitag, 29.01.2027\nPlan: „Kurzer Freitag“\nSondertag: „Zeugnistag“\n"
     "  1. 1. Stunde: 08:00 – 08:45\n"
     "  2. 2. Stunde: 08:45 – 09:30 (entfällt)\n"
     "  3. Frühstück: 09:30 – 09:50 (Pause, Mensazeit, entfällt)\n"
     "  4. 3. Stunde: 09:50 – 10:35 (entfällt)\n"
     "Schluss um 08:45 nach der 1. Stunde: Sondertag „Zeugnistag“\n"},
    // EndAfter wins over the eve's end, and the line says so.
    {"SpecialDayOnAnEve", "2026-12-22",
     schoolDay("Periods", 525, "Weihnachtsferien", "Zeugnisausgabe"),
     "Tag: Dienstag, 22.12.2026\nPlan: regulärer Plan\nSondertag: „Zeugnisausgabe“\n"
     "  1. 1. Stunde: 08:00 – 08:45\n"
     "  2. 2. Stunde: 08:45 – 09:30 (entfällt)\n"
     "  3. Frühstück: 09:30 – 09:50 (Pause, Mensazeit, entfällt)\n"
     "  4. 3. Stunde: 09:50 – 10:35 (entfällt)\n"
     "Schluss um 08:45 nach der 1. Stunde: Sondertag „Zeugnisausgabe“\n"},
    // A special day with only a plan of its own ends with the eve.
    {"SpecialPlanOnAnEve", "2026-12-22",
     schoolDay("Projekt", 570, "Weihnachtsferien", "Projekttag"),
     "Tag: Dienstag, 22.12.2026\nPlan: „Projekt“\nSondertag: „Projekttag“\n" + kShortLines +
         "  3. Frühstück: 09:30 – 09:50 (Pause, Mensazeit, entfällt)\n"
         "  4. 3. Stunde: 09:50 – 10:35 (entfällt)\n"
         "Schluss um 09:30 nach der 2. Stunde: letzter Schultag vor den Weihnachtsferien\n"},
    {"FreeDay", "2026-12-23", freeDay("Weihnachtsferien"),
     "Tag: Mittwoch, 23.12.2026\nFrei: Weihnachtsferien\n"},
};

class DayPlanText : public testing::TestWithParam<DayPlanRow> {};

TEST_P(DayPlanText, SaysThePlanTheEndAndWhy)
{
    const DayPlanRow& row = GetParam();
    const ParsedDay day = parseDay(row.date);
    ASSERT_TRUE(day.noon) << day.error;
    EXPECT_EQ(dayPlanText(*day.noon, row.day, shortDayClock()), row.text);
}

INSTANTIATE_TEST_SUITE_P(Table, DayPlanText, testing::ValuesIn(kDayPlanRows),
                         [](const auto& info) { return info.param.name; });

TEST(DayPlanJson, CutDayNamesEveryPeriod)
{
    const DayPlan day = schoolDay("Periods", 570, "Weihnachtsferien");
    const auto j = nlohmann::json::parse(dayPlanJson("2026-12-22", day));
    EXPECT_EQ(j.size(), 8u);
    EXPECT_EQ(j["date"], "2026-12-22");
    EXPECT_EQ(j["free"], false);
    EXPECT_TRUE(j["reason"].is_null());
    EXPECT_EQ(j["plan"], "Periods");
    EXPECT_EQ(j["end"], "09:30");
    EXPECT_EQ(j["eveOf"], "Weihnachtsferien");
    EXPECT_TRUE(j["specialDay"].is_null());
    ASSERT_EQ(j["periods"].size(), 4u);
    EXPECT_EQ(j["periods"][1], nlohmann::json::parse(R"({"name": "2. Stunde", "start": "08:45",
        "end": "09:30", "pause": false, "canteen": false, "cut": false})"));
    EXPECT_EQ(j["periods"][2], nlohmann::json::parse(R"({"name": "Frühstück", "start": "09:30",
        "end": "09:50", "pause": true, "canteen": true, "cut": true})"));
    EXPECT_EQ(j["periods"][3]["cut"], true);
}

TEST(DayPlanJson, RegularAndSpecialAndFreeDays)
{
    const auto regular = nlohmann::json::parse(dayPlanJson("2026-12-15", schoolDay()));
    EXPECT_TRUE(regular["end"].is_null());
    EXPECT_EQ(regular["periods"][3]["cut"], false);

    const auto special = nlohmann::json::parse(
        dayPlanJson("2027-01-29", schoolDay("Kurzer Freitag", 525, std::nullopt, "Zeugnistag")));
    EXPECT_EQ(special["plan"], "Kurzer Freitag");
    EXPECT_EQ(special["specialDay"], "Zeugnistag");
    EXPECT_EQ(special["end"], "08:45");
    EXPECT_TRUE(special["eveOf"].is_null());

    EXPECT_EQ(dayPlanJson("2026-12-26", freeDay("Weihnachtsferien")),
              R"({"date":"2026-12-26","free":true,"reason":"Weihnachtsferien","plan":null,)"
              R"("periods":[],"end":null,"eveOf":null,"specialDay":null})");
}

TEST(ParseDay, RefusesWhatIsNoDay)
{
    EXPECT_TRUE(parseDay("2026-12-22").noon);
    EXPECT_TRUE(parseDay("2028-02-29").noon);
    for (const char* bad : {"2026-02-30", "22.12.2026", "2026-12-22T08:00:00Z", "", "morgen"}) {
        const ParsedDay day = parseDay(bad);
        EXPECT_FALSE(day.noon) << bad;
        EXPECT_EQ(day.error, "Kein Tag der Form JJJJ-MM-TT.") << bad;
    }
}

// The rules as they are before special days: a school day, the summer's eve,
// a weekend (the window's own answers, through dayPlan).
TEST(DayPlanText, FromTheRulesOfTheShippedPlan)
{
    const SchoolClock clock({{"Sommerferien", "2026-07-02", "2026-08-12"}});
    const auto text = [&](const char* date) {
        const ParsedDay day = parseDay(date);
        return dayPlanText(*day.noon, clock.dayPlan(*day.noon), clock);
    };
    EXPECT_TRUE(text("2026-06-30")
                    .ends_with(" 14. 10. Stunde: 15:50 – 16:35\n"
                               "Schluss um 16:35 nach der 10. Stunde\n"));
    const std::string eve = text("2026-07-01");
    EXPECT_NE(eve.find("  4. 3. Stunde: 09:45 – 10:30\n  5. 4. Stunde: 10:30 – 11:15 (entfällt)\n"),
              std::string::npos)
        << eve;
    EXPECT_TRUE(eve.ends_with(
        "Schluss um 10:30 nach der 3. Stunde: letzter Schultag vor den Sommerferien\n"))
        << eve;
    EXPECT_EQ(text("2026-06-27"), "Tag: Samstag, 27.06.2026\nFrei: Wochenende\n");
}

// ---- check-school: plans, weekdays, early ends, special days ----------------

TEST(PlanSummary, ShippedPlanHasOneEarlyEnd)
{
    const std::string summary = planSummary(SchoolPlan{});
    EXPECT_NE(summary.find(" 14. 10. Stunde: 15:50 – 16:35\n"
                           "Vor den Sommerferien: Schluss nach der 3. Stunde (10:30 Uhr)\n"
                           "Abgedeckt: 01.01.2026 – 21.08.2030\n"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("Wochentage"), std::string::npos);
    EXPECT_EQ(summary.find("Sondertage"), std::string::npos);
}

TEST(PlanSummary, ListsPlansWeekdaysEarlyEndsAndSpecialDays)
{
    SchoolPlan plan;
    plan.plans = {{"Kurzer Freitag", kShortDay}, {"Projekt", {{"Projektzeit", 480, 720}}}};
    plan.weekdays[4] = "Kurzer Freitag";
    plan.eveEnds = {{"Sommerferien", 630}, {"Weihnachtsferien", 675}, {"Brückentag", 700}};
    plan.specialDays = {
        {"Zeugnistag", "2027-01-29", "2027-01-29", std::nullopt, 630},
        {"Projektwoche", "2027-06-14", "2027-06-18", "Projekt", std::nullopt},
        {"Tag der offenen Tür", "2027-03-06", "2027-03-06", std::nullopt, std::nullopt}};
    const std::string summary = planSummary(plan);
    const std::string want =
        " 14. 10. Stunde: 15:50 – 16:35\n"
        "Plan „Kurzer Freitag“:\n" +
        kShortLines +
        "  3. Frühstück: 09:30 – 09:50 (Pause, Mensazeit)\n"
        "  4. 3. Stunde: 09:50 – 10:35\n"
        "Plan „Projekt“:\n"
        "  1. Projektzeit: 08:00 – 12:00\n"
        "Wochentage: Mo: regulärer Plan, Di: regulärer Plan, Mi: regulärer Plan, Do: regulärer "
        "Plan, Fr: „Kurzer Freitag“\n"
        "Vor den Sommerferien: Schluss nach der 3. Stunde (10:30 Uhr)\n"
        "Vor den Weihnachtsferien: Schluss nach der 4. Stunde (11:15 Uhr)\n"
        "Vor „Brückentag“: Schluss um 11:40 Uhr\n"
        "Sondertage:\n"
        "  1. Zeugnistag: 29.01.2027, Schluss um 10:30 Uhr\n"
        "  2. Projektwoche: 14.06.2027 – 18.06.2027, Plan „Projekt“\n"
        "  3. Tag der offenen Tür: 06.03.2027\n"
        "Abgedeckt: 01.01.2026 – 21.08.2030\n";
    EXPECT_NE(summary.find(want), std::string::npos) << summary;
}

struct WeekWarningRow {
    const char* name;
    std::vector<SpecialDay> specialDays;
    std::vector<EveEnd> eveEnds;
    std::vector<std::string> warnings;
};

SpecialDay oneDay(const char* name, const char* date)
{
    return {name, date, date, std::nullopt, std::nullopt};
}

const WeekWarningRow kWeekWarningRows[] = {
    {"SchoolDay", {oneDay("Zeugnistag", "2027-01-29")}, {}, {}},
    {"Saturday", {oneDay("Tag der offenen Tür", "2027-03-06")}, {}, {}},
    {"InTheHolidays",
     {oneDay("Wandertag", "2026-10-14")},
     {},
     {"„SpecialDays“, Eintrag 1 („Wandertag“, 14.10.2026) liegt in „Herbstferien“ (12.10.2026 – "
      "24.10.2026); dort ändert er nichts."}},
    {"IntoTheHolidays",
     {{"Projekttage", "2026-12-21", "2026-12-23", std::nullopt, std::nullopt}},
     {},
     {"„SpecialDays“, Eintrag 1 („Projekttage“, 21.12.2026 – 23.12.2026) überschneidet sich mit "
      "„Weihnachtsferien“ (23.12.2026 – 09.01.2027); an den gemeinsamen Tagen ändert er "
      "nichts."}},
    {"OnAFreeDayOfTheSchool",
     {oneDay("Sportfest", "2026-11-16")},
     {},
     {"„SpecialDays“, Eintrag 1 („Sportfest“, 16.11.2026) liegt in „Pädagogischer Tag“ "
      "(16.11.2026 – 16.11.2026) aus „FreeDays“; dort ändert er nichts."}},
    {"OnAPublicHoliday",
     {oneDay("Sportfest", "2027-05-06")},
     {},
     {"„SpecialDays“, Eintrag 1 („Sportfest“, 06.05.2027) fällt auf den Feiertag „Christi "
      "Himmelfahrt“; dort ändert er nichts."}},
    {"WeekWithAPublicHoliday",
     {{"Projektwoche", "2027-05-03", "2027-05-07", std::nullopt, std::nullopt}},
     {},
     {"„SpecialDays“, Eintrag 1 („Projektwoche“, 03.05.2027 – 07.05.2027) enthält den Feiertag "
      "„Christi Himmelfahrt“ (06.05.2027); an dem Tag ändert er nichts."}},
    {"OutsideTheCoverage",
     {oneDay("Sportfest", "2027-08-02")},
     {},
     {"„SpecialDays“, Eintrag 1 („Sportfest“, 02.08.2027) liegt außerhalb der abgedeckten Zeit "
      "13.08.2026 – 31.07.2027" +
      kNotCovered}},
    {"EveEndOfAnEntry", {}, {{"Weihnachtsferien", 630}}, {}},
    {"EveEndOfNoEntry",
     {},
     {{"Osterferien", 630}},
     {"„EveEnd“ „Osterferien“: kein Eintrag des Ferienkalenders heißt so; dieser Schluss gilt an "
      "keinem Tag."}},
    {"EveEndAtTheLastLesson",
     {},
     {{"Weihnachtsferien", 995}},
     {"„EveEnd“ „Weihnachtsferien“ 16:35 ist das Ende der letzten Stunde; der Tag vor den "
      "Weihnachtsferien wird nicht verkürzt."}},
    {"SummerEveEndAtTheLastLesson",
     {},
     {{"Sommerferien", 995}},
     {"„SummerEveEnd“ 16:35 ist das Ende der letzten Stunde; der Tag vor den Sommerferien wird "
      "nicht verkürzt."}},
};

class WeekWarnings : public testing::TestWithParam<WeekWarningRow> {};

TEST_P(WeekWarnings, SpecialDaysThatChangeNothingAndEarlyEndsThatNeverCome)
{
    SchoolPlan plan;
    plan.coverageStart = "2026-08-13";
    plan.coverageEnd = "2027-07-31";
    plan.freeDays = {kPedagogicalDay};
    plan.specialDays = GetParam().specialDays;
    if (!GetParam().eveEnds.empty()) plan.eveEnds = GetParam().eveEnds;
    EXPECT_EQ(schoolWarnings(plan, kAutumnCalendar), GetParam().warnings);
}

INSTANTIATE_TEST_SUITE_P(Table, WeekWarnings, testing::ValuesIn(kWeekWarningRows),
                         [](const auto& info) { return info.param.name; });

}  // namespace
