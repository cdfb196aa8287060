// SPDX-License-Identifier: GPL-3.0-or-later
// A second school in another state, set up only by its school file: its plan,
// breaks, canteen, summer-eve end, coverage and Bavarian holidays, against
// values worked out by hand. Also the school file's errors and the public
// holidays of every state.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "civil.h"
#include "schoolclock.h"
#include "schoolfile.h"
#include "testutil.h"

namespace {

const char* const bavarianSchool = R"({
  "State": "BY",
  "Periods": [
    {"Name": "1. Stunde", "Start": "08:00", "End": "08:45"},
    {"Name": "2. Stunde", "Start": "08:45", "End": "09:30"},
    {"Name": "Pause", "Start": "09:30", "End": "09:50", "Break": true},
    {"Name": "3. Stunde", "Start": "09:50", "End": "10:35"},
    {"Name": "4. Stunde", "Start": "10:35", "End": "11:20"},
    {"Name": "Mittagspause", "Start": "11:20", "End": "12:05", "Break": true, "Canteen": true},
    {"Name": "5. Stunde", "Start": "12:05", "End": "12:50"},
    {"Name": "6. Stunde", "Start": "12:50", "End": "13:35"}
  ],
  "SummerEveEnd": "10:35",
  "Coverage": {"Start": "2026-01-01", "End": "2027-08-31"},
  "WebURL": "https://gymnasium.example/uhr",
  "MinistryHost": "www.km.bayern.de",
  "Mail": "it@gymnasium.example",
  "Proxy": "http://uhr:geheim@proxy.example:3128"
})";

// Summer holidays from Saturday 1 August, so Friday 31 July is the eve.
const std::vector<Holiday> bavarianCalendar = {
    {"Pfingstferien", "2026-05-26", "2026-06-05"},
    {"Sommerferien", "2026-08-01", "2026-09-14"},
};

SchoolClock bavarianClock()
{
    const SchoolDecode d = decodeSchool(bavarianSchool);
    EXPECT_TRUE(d.ok()) << d.error;
    return SchoolClock(bavarianCalendar, d.plan);
}

TEST(SchoolFile, DecodesEveryMember)
{
    const SchoolDecode d = decodeSchool(bavarianSchool);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_TRUE(d.warnings.empty());
    const SchoolPlan& p = d.plan;
    EXPECT_EQ(p.state, "BY");
    ASSERT_EQ(p.periods.size(), 8u);
    EXPECT_EQ(p.periods[5], (Slot{"Mittagspause", 680, 725, true, true}));
    EXPECT_EQ(p.dayStart(), 480);
    EXPECT_EQ(p.dayEnd(), 815);
    EXPECT_EQ(p.eveEnds, (std::vector<EveEnd>{{"Sommerferien", 635}}));
    EXPECT_EQ(p.periods[3], (Slot{"3. Stunde", 590, 635}));
    EXPECT_EQ(p.coverageEnd, "2027-08-31");
    EXPECT_EQ(p.webUrl, "https://gymnasium.example/uhr");
    EXPECT_EQ(p.ministryHost, "www.km.bayern.de");
    EXPECT_EQ(p.mail, "it@gymnasium.example");
    EXPECT_EQ(p.proxy, "http://uhr:geheim@proxy.example:3128");
    EXPECT_EQ(proxyForDisplay(*p.proxy), "http://***@proxy.example:3128");
}

TEST(SchoolFile, EmptyObjectIsTheShippedPlan)
{
    const SchoolDecode d = decodeSchool("{}");
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.plan, SchoolPlan{});
    const std::vector<Slot> shipped(SchoolClock::slots().begin(), SchoolClock::slots().end());
    ASSERT_EQ(d.plan.periods.size(), shipped.size());
    for (std::size_t i = 0; i < shipped.size(); ++i) {
        EXPECT_EQ(d.plan.periods[i].name, shipped[i].name);
        EXPECT_EQ(d.plan.periods[i].canteen, shipped[i].start == 675) << i;
    }
}

struct PlanCase {
    const char* name;
    Instant at;
    ClockState want;
};

void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name;
}

class SecondSchool : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SecondSchool, Evaluates)
{
    EXPECT_EQ(bavarianClock().evaluate(GetParam().at), GetParam().want);
}

const std::string lesson = "Bis zum Ende der Stunde";
const std::string pause = "Bis zum Ende der Pause";
const std::string evening = "Schönen Feierabend!";
const std::string notice = "Sommerferien: 01.08.2026 – 14.09.2026";
const std::string eve = "Vor den Sommerferien: Schluss nach der 3. Stunde.";
const std::string end = "Danach: Unterrichtsschluss. Schönen Feierabend!";

INSTANTIATE_TEST_SUITE_P(
    Bavaria, SecondSchool,
    ::testing::Values(PlanCase{"beforeFirstPeriod",
                               berlinAt(2026, 6, 10, 7, 59, 59),
                               {.time = "0759",
                                .status = "Guten Morgen",
                                .remaining = 1,
                                .label = "Die 1. Stunde beginnt in",
                                .next = "Start um 08:00 Uhr. Guten Morgen!",
                                .calendar = notice,
                                .greeting = evening}},
                      PlanCase{"firstSecondOfFirstPeriod",
                               berlinAt(2026, 6, 10, 8, 0, 0),
                               {.time = "0800",
                                .status = "1. Stunde",
                                .index = 0,
                                .remaining = 2700,
                                .progress = 0,
                                .label = lesson,
                                .next = "Danach: 2. Stunde · 08:45 Uhr",
                                .calendar = notice,
                                .greeting = evening}},
                      PlanCase{"lastSecondOfFirstPeriod",
                               berlinAt(2026, 6, 10, 8, 44, 59),
                               {.time = "0844",
                                .status = "1. Stunde",
                                .index = 0,
                                .remaining = 1,
                                .progress = 2699.0 / 2700.0,
                                .label = lesson,
                                .next = "Danach: 2. Stunde · 08:45 Uhr",
                                .calendar = notice,
                                .greeting = evening}},
                      PlanCase{"beforeTheCanteen",
                               berlinAt(2026, 6, 10, 10, 35, 0),
                               {.time = "1035",
                                .status = "4. Stunde",
                                .index = 4,
                                .remaining = 2700,
                                .label = lesson,
                                .next = "Danach: Mittagspause · Mensazeit · 11:20 Uhr",
                                .calendar = notice,
                                .greeting = evening}},
                      PlanCase{"canteenBreak",
                               berlinAt(2026, 6, 10, 11, 42, 30),
                               {.time = "1142",
                                .status = "Mittagspause",
                                .index = 5,
                                .remaining = 1350,
                                .progress = 0.5,
                                .label = pause,
                                .next = "Danach: 5. Stunde · 12:05 Uhr",
                                .calendar = notice,
                                .greeting = evening}},
                      PlanCase{"lastSecondOfTheDay",
                               berlinAt(2026, 6, 10, 13, 34, 59),
                               {.time = "1334",
                                .status = "6. Stunde",
                                .index = 7,
                                .remaining = 1,
                                .progress = 2699.0 / 2700.0,
                                .label = lesson,
                                .next = end,
                                .calendar = notice,
                                .greeting = evening}},
                      // Thursday 4 June 2026 is Corpus Christi in Bavaria, but inside the
                      // Whitsun holidays; Wednesday 10 June: next day Thursday 11 June.
                      PlanCase{"afterLastPeriod",
                               berlinAt(2026, 6, 10, 13, 35, 0),
                               {.time = "1335",
                                .status = "Feierabend",
                                .label = lesson,
                                .next = "Nächster Unterricht: Morgen · 08:00 Uhr",
                                .calendar = notice,
                                .greeting = evening}},
                      // Tuesday 8 December 2026 is no holiday; but 6 January 2027 is.
                      PlanCase{"beforeEpiphany",
                               berlinAt(2027, 1, 5, 14, 0, 0),
                               {.time = "1400",
                                .status = "Feierabend",
                                .label = lesson,
                                .next = "Nächster Unterricht: Do., 07.01. · 08:00 Uhr",
                                .calendar = "Ferientermine bis 31.08.2027.",
                                .greeting = evening}},
                      PlanCase{"allSaintsOnSunday",
                               berlinAt(2026, 11, 1, 9, 0, 0),
                               {.time = "0900",
                                .status = "Allerheiligen",
                                .label = lesson,
                                .next = "Nächster Unterricht: Morgen · 08:00 Uhr",
                                .calendar = "Ferientermine bis 31.08.2027.",
                                .greeting = "Genieße deinen freien Tag!"}},
                      PlanCase{"summerEveLastLesson",
                               berlinAt(2026, 7, 31, 9, 50, 0),
                               {.time = "0950",
                                .status = "3. Stunde",
                                .index = 3,
                                .remaining = 2700,
                                .label = lesson,
                                .next = end,
                                .calendar = eve,
                                .greeting = evening}},
                      PlanCase{"summerEveAfterTheCut",
                               berlinAt(2026, 7, 31, 10, 35, 0),
                               {.time = "1035",
                                .status = "Feierabend",
                                .label = lesson,
                                .next = "Nächster Unterricht: Di., 15.09. · 08:00 Uhr",
                                .calendar = eve,
                                .greeting = evening}},
                      PlanCase{"lastCoveredDay",
                               berlinAt(2027, 8, 31, 14, 0, 0),
                               {.time = "1400",
                                .status = "Feierabend",
                                .label = lesson,
                                .next = "Nächsten Schultag bitte im Kalender prüfen.",
                                .calendar = "Ferientermine bis 31.08.2027.",
                                .greeting = evening}},
                      PlanCase{
                          "firstDayNotCovered",
                          berlinAt(2027, 9, 1, 14, 0, 0),
                          {.time = "1400",
                           .status = "Feierabend",
                           .label = lesson,
                           .next = "Nächsten Schultag bitte im Kalender prüfen.",
                           .calendar = "Ferienkalender nicht abgedeckt – bitte Termine prüfen.",
                           .greeting = evening}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the school file's errors ---------------------------------------------------

struct BadSchool {
    const char* name;
    std::string bytes;
    std::string error;
};

void PrintTo(const BadSchool& c, std::ostream* os)
{
    *os << c.name;
}

class SchoolErrors : public ::testing::TestWithParam<BadSchool> {};

TEST_P(SchoolErrors, NamePlaceAndProblem)
{
    const SchoolDecode d = decodeSchool(GetParam().bytes);
    EXPECT_EQ(d.error, GetParam().error);
    EXPECT_EQ(d.plan, SchoolPlan{});  // never a partial plan
}

std::string periods(const std::string& list, const std::string& more = "")
{
    return R"({"Periods": [)" + list + "]" + more + "}";
}

const std::string one = R"({"Name": "1. Stunde", "Start": "08:00", "End": "08:45"})";

// {"member": "value"} with the value's quotes and backslashes escaped.
std::string objectWith(const char* member, const std::string& value)
{
    std::string escaped;
    for (char c : value) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return std::string("{\"") + member + "\": \"" + escaped + "\"}";
}

INSTANTIATE_TEST_SUITE_P(
    Decode, SchoolErrors,
    ::testing::Values(
        BadSchool{"syntax", "{\n  \"State\": \"BY\",\n}",
                  "Schuldatei ist kein gültiges JSON: Zeile 3, Spalte 1: unerwartetes „}“."},
        BadSchool{"notAnObject", "[]",
                  "Schuldatei muss ein JSON-Objekt sein, ist aber eine Liste."},
        BadSchool{"unknownState", R"({"State": "XY"})",
                  "Schuldatei, „State“: „XY“ ist kein Bundesland; erlaubt sind BW, BY, BE, BB, "
                  "HB, HH, HE, MV, NI, NW, RP, SL, SN, ST, SH, TH."},
        BadSchool{"stateNotText", R"({"State": 9})",
                  "Schuldatei, „State“: keine Zeichenkette, sondern eine Zahl."},
        BadSchool{"badEnd",
                  periods(one + R"(, {"Name": "2. Stunde", "Start": "08:45", "End": "25:00"})",
                          R"(, "SummerEveEnd": "08:45")"),
                  "Schuldatei, „Periods“, Eintrag 2, „End“: „25:00“ ist keine Uhrzeit der Form "
                  "HH:MM."},
        BadSchool{"gap",
                  periods(one + R"(, {"Name": "2. Stunde", "Start": "08:50", "End": "09:35"})",
                          R"(, "SummerEveEnd": "08:45")"),
                  "Schuldatei, „Periods“, Eintrag 2, „Start“: 08:50 lässt eine Lücke nach "
                  "„1. Stunde“ (bis 08:45); die Zeiten folgen lückenlos aufeinander, eine Lücke "
                  "wird als Pause eingetragen."},
        BadSchool{"overlap",
                  periods(one + R"(, {"Name": "2. Stunde", "Start": "08:40", "End": "09:35"})"),
                  "Schuldatei, „Periods“, Eintrag 2, „Start“: 08:40 überschneidet sich mit "
                  "„1. Stunde“ (bis 08:45); die Zeiten folgen lückenlos aufeinander, eine Lücke "
                  "wird als Pause eingetragen."},
        BadSchool{"endNotAfterStart",
                  periods(R"({"Name": "1. Stunde", "Start": "08:00", "End": "08:00"})"),
                  "Schuldatei, „Periods“, Eintrag 1, „End“: 08:00 liegt nicht nach dem Beginn "
                  "08:00."},
        BadSchool{"onlyBreaks",
                  periods(R"({"Name": "Pause", "Start": "08:00", "End": "08:20", "Break": true})"),
                  "Schuldatei, „Periods“: keine Unterrichtsstunde, nur Pausen."},
        BadSchool{
            "canteenOnALesson",
            periods(R"({"Name": "1. Stunde", "Start": "08:00", "End": "08:45", "Canteen": true})"),
            "Schuldatei, „Periods“, Eintrag 1, „Canteen“: die Mensazeit gilt nur für Pausen "
            "(„Break“: true)."},
        BadSchool{"breakNotBool",
                  periods(R"({"Name": "P", "Start": "08:00", "End": "08:45", "Break": "ja"})"),
                  "Schuldatei, „Periods“, Eintrag 1, „Break“: kein Wahrheitswert (true oder "
                  "false), sondern eine Zeichenkette."},
        BadSchool{"nameMissing", periods(R"({"Start": "08:00", "End": "08:45"})"),
                  "Schuldatei, „Periods“, Eintrag 1: „Name“ fehlt."},
        BadSchool{"nameTooLong",
                  periods(R"({"Name": ")" + std::string(201, 'x') +
                          R"(", "Start": "08:00", "End": "08:45"})"),
                  "Schuldatei, „Periods“, Eintrag 1, „Name“: länger als 200 Zeichen."},
        BadSchool{"tooManyPeriods",
                  [] {
                      std::string list;
                      for (int i = 0; i < 25; ++i)
                          list += std::string(i ? "," : "") + R"({"Name": "S", "Start": ")" +
                                  SchoolClock::hoursMinutes(480 + 10 * i) + R"(", "End": ")" +
                                  SchoolClock::hoursMinutes(490 + 10 * i) + R"("})";
                      return periods(list);
                  }(),
                  "Schuldatei, „Periods“: 25 Einträge; höchstens 24."},
        BadSchool{"emptyPlan", periods(""), "Schuldatei, „Periods“: die Liste ist leer."},
        BadSchool{"shippedEveEndNotInPlan", periods(one),
                  "Schuldatei: „SummerEveEnd“ fehlt; ohne es gilt 10:30, und das ist nicht das "
                  "Ende einer Unterrichtsstunde."},
        BadSchool{"eveEndNotALessonEnd", R"({"SummerEveEnd": "10:50"})",
                  "Schuldatei, „SummerEveEnd“: 10:50 ist nicht das Ende einer "
                  "Unterrichtsstunde."},
        BadSchool{"eveEndAtABreakEnd", R"({"SummerEveEnd": "09:45"})",
                  "Schuldatei, „SummerEveEnd“: 09:45 ist nicht das Ende einer "
                  "Unterrichtsstunde."},
        BadSchool{"coverageBadDate", R"({"Coverage": {"End": "2030-02-30"}})",
                  "Schuldatei, „Coverage“, „End“: „2030-02-30“ ist kein Datum der Form "
                  "JJJJ-MM-TT."},
        BadSchool{"coverageReversed", R"({"Coverage": {"Start": "2031-01-01"}})",
                  "Schuldatei, „Coverage“: Ende 21.08.2030 liegt vor dem Beginn 01.01.2031."},
        BadSchool{"webUrlNotHttps", R"({"WebURL": "http://schule.example"})",
                  "Schuldatei, „WebURL“: „http://schule.example“ ist keine https-Adresse."},
        BadSchool{"ministryHostWithPath", R"({"MinistryHost": "www.km.bayern.de/ferien"})",
                  "Schuldatei, „MinistryHost“: „www.km.bayern.de/ferien“ ist kein Rechnername "
                  "(z. B. www.km.bayern.de)."},
        BadSchool{"mailWithoutAt", R"({"Mail": "it.schule.example"})",
                  "Schuldatei, „Mail“: „it.schule.example“ ist keine Mail-Adresse."},
        BadSchool{"proxyHidesCredentials", R"({"Proxy": "ftp://uhr:geheim@proxy.example"})",
                  "Schuldatei, „Proxy“: keine Proxy-Adresse der Form http://rechner:port oder "
                  "socks5://rechner:port – das Schema ist weder http noch socks5."},
        BadSchool{"memberTwice", R"({"State": "BY", "State": "NI"})",
                  "Schuldatei ist fehlerhaft: „State“ steht doppelt in einem Objekt."},
        BadSchool{"tooDeep", R"({"X": )" + std::string(70, '[') + std::string(70, ']') + "}",
                  "Schuldatei ist zu tief verschachtelt (mehr als 64 Ebenen)."},
        BadSchool{"tooManyValues",
                  R"({"X": [)" +
                      [] {
                          std::string s = "0";
                          for (int i = 0; i < 33000; ++i) s += ",0";
                          return s;
                      }() +
                      "]}",
                  "Schuldatei ist mehr als 32768 Werte."},
        // A typo in a member name would leave the shipped value in force unseen.
        BadSchool{"unknownNearName", R"({"Perioden": []})",
                  "Schuldatei: „Perioden“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                  "„Periods“?"},
        BadSchool{"unknownOnlyByCase", R"({"state": "BY"})",
                  "Schuldatei: „state“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                  "„State“?"},
        BadSchool{"unknownOneLetterOff", R"({"Stat": "BY"})",
                  "Schuldatei: „Stat“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                  "„State“?"},
        BadSchool{"unknownGermanWord", R"({"Fußzeile": "x"})",
                  "Schuldatei: „Fußzeile“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                  "„Footer“?"},
        BadSchool{"unknownWithoutNearName", R"({"Farbe": "rot"})",
                  "Schuldatei: „Farbe“ ist kein Eintrag der Schuldatei; bekannt sind „State“, "
                  "„Periods“, „SummerEveEnd“, „Coverage“, „WebURL“, „MinistryHost“, „Mail“, "
                  "„Proxy“, „Footer“, „FreeDays“, „EveEnd“, „Plans“, „Weekdays“, „SpecialDays“."},
        BadSchool{"unknownShortNameNeedsOneEdit", R"({"Ml": "x"})",
                  "Schuldatei: „Ml“ ist kein Eintrag der Schuldatei; bekannt sind „State“, "
                  "„Periods“, „SummerEveEnd“, „Coverage“, „WebURL“, „MinistryHost“, „Mail“, "
                  "„Proxy“, „Footer“, „FreeDays“, „EveEnd“, „Plans“, „Weekdays“, „SpecialDays“."},
        BadSchool{"unknownLongNameCut", "{\"" + std::string(60, 'x') + "\": 1}",
                  "Schuldatei: „" + std::string(40, 'x') +
                      "…“ ist kein Eintrag der Schuldatei; bekannt sind „State“, „Periods“, "
                      "„SummerEveEnd“, „Coverage“, „WebURL“, „MinistryHost“, „Mail“, „Proxy“, "
                      "„Footer“, „FreeDays“, „EveEnd“, „Plans“, „Weekdays“, „SpecialDays“."},
        BadSchool{"unknownBeforeOtherProblems", R"({"State": "XY", "Stat": "BY"})",
                  "Schuldatei: „Stat“ ist kein Eintrag der Schuldatei – gemeint ist wohl "
                  "„State“?"},
        BadSchool{"unknownInAPeriod",
                  periods(one + R"(, {"Name": "2. Stunde", "Start": "08:45", "End": "09:30"},
                                 {"Name": "3. Stunde", "Begin": "09:30", "End": "10:15"})"),
                  "Schuldatei, „Periods“, Eintrag 3: „Begin“ ist kein Eintrag der Schuldatei – "
                  "gemeint ist wohl „Start“?"},
        BadSchool{"pauseMeansBreak",
                  periods(R"({"Name": "1. Stunde", "Start": "08:00", "End": "08:45",
                             "Pause": true})",
                          R"(, "SummerEveEnd": "08:45")"),
                  "Schuldatei, „Periods“, Eintrag 1: „Pause“ ist kein Eintrag der Schuldatei – "
                  "gemeint ist wohl „Break“?"},
        BadSchool{"periodTypo",
                  periods(R"({"Name": "P", "Start": "08:00", "End": "08:45", "Brake": true})"),
                  "Schuldatei, „Periods“, Eintrag 1: „Brake“ ist kein Eintrag der Schuldatei – "
                  "gemeint ist wohl „Break“?"},
        BadSchool{"periodWithoutNearName",
                  periods(R"({"Name": "P", "Start": "08:00", "End": "08:45", "Raum": "A1"})"),
                  "Schuldatei, „Periods“, Eintrag 1: „Raum“ ist kein Eintrag der Schuldatei; "
                  "bekannt sind „Name“, „Start“, „End“, „Break“, „Canteen“."},
        BadSchool{"coverageNearName", R"({"Coverage": {"Ende": "2027-08-31"}})",
                  "Schuldatei, „Coverage“: „Ende“ ist kein Eintrag der Schuldatei – gemeint ist "
                  "wohl „End“?"},
        BadSchool{"coverageWithoutNearName", R"({"Coverage": {"Schuljahr": "2026"}})",
                  "Schuldatei, „Coverage“: „Schuljahr“ ist kein Eintrag der Schuldatei; bekannt "
                  "sind „Start“, „End“."},
        BadSchool{"stateUnknownName", R"({"State": "Bayer"})",
                  "Schuldatei, „State“: „Bayer“ ist kein Bundesland; erlaubt sind BW, BY, BE, "
                  "BB, HB, HH, HE, MV, NI, NW, RP, SL, SN, ST, SH, TH."},
        BadSchool{"timeOneDigitMinute", periods(R"({"Name": "P", "Start": "8:0", "End": "08:45"})"),
                  "Schuldatei, „Periods“, Eintrag 1, „Start“: „8:0“ ist keine Uhrzeit der Form "
                  "HH:MM."},
        BadSchool{"timeThreeDigitHour",
                  periods(R"({"Name": "P", "Start": "008:00", "End": "08:45"})"),
                  "Schuldatei, „Periods“, Eintrag 1, „Start“: „008:00“ ist keine Uhrzeit der "
                  "Form HH:MM."},
        BadSchool{"timeMinute60", R"({"SummerEveEnd": "9:60"})",
                  "Schuldatei, „SummerEveEnd“: „9:60“ ist keine Uhrzeit der Form HH:MM."},
        BadSchool{"timeShortGap", periods(R"({"Name": "1", "Start": "8:00", "End": "8:45"},
                             {"Name": "2", "Start": "8:50", "End": "9:35"})"),
                  "Schuldatei, „Periods“, Eintrag 2, „Start“: 08:50 lässt eine Lücke nach „1“ "
                  "(bis 08:45); die Zeiten folgen lückenlos aufeinander, eine Lücke wird als "
                  "Pause eingetragen."},
        BadSchool{"footerTooLong",
                  R"({"Footer": ")" +
                      [] {
                          std::string s;
                          for (int i = 0; i < 201; ++i) s += "ä";
                          return s;
                      }() +
                      R"("})",
                  "Schuldatei, „Footer“: länger als 200 Zeichen."},
        BadSchool{"footerNewline", R"({"Footer": "Zeile 1\nZeile 2"})",
                  "Schuldatei, „Footer“: enthält ein Steuerzeichen (etwa einen Zeilenumbruch); "
                  "die Fußzeile ist eine Zeile."},
        BadSchool{"footerC1Control", R"({"Footer": "a\u0085b"})",
                  "Schuldatei, „Footer“: enthält ein Steuerzeichen (etwa einen Zeilenumbruch); "
                  "die Fußzeile ist eine Zeile."},
        BadSchool{"footerNotText", R"({"Footer": false})",
                  "Schuldatei, „Footer“: keine Zeichenkette, sondern ein Wahrheitswert."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SchoolFile, CommentsAtEveryLevel)
{
    const SchoolDecode d = decodeSchool(
        R"({"_": "Schulzeiten ab August", "_Stand": {"von": "Frau Meyer"}, "State": "BY",
            "Periods": [{"_Raum": "A1", "Name": "1. Stunde", "Start": "08:00", "End": "08:45"}],
            "SummerEveEnd": "08:45", "Coverage": {"_Quelle": "KM", "End": "2027-08-31"}})");
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_TRUE(d.warnings.empty());
    EXPECT_EQ(d.plan.state, "BY");
    EXPECT_EQ(d.plan.periods, (std::vector<Slot>{{"1. Stunde", 480, 525}}));
    EXPECT_EQ(d.plan.coverageEnd, "2027-08-31");
}

struct StateForm {
    const char* name;
    const char* given;
    const char* code;
};

void PrintTo(const StateForm& c, std::ostream* os)
{
    *os << c.name;
}

class StateForms : public ::testing::TestWithParam<StateForm> {};

TEST_P(StateForms, MeanOneState)
{
    const SchoolDecode d = decodeSchool(std::string(R"({"State": ")") + GetParam().given + R"("})");
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.plan.state, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    School, StateForms,
    ::testing::Values(StateForm{"code", "BY", "BY"}, StateForm{"lowerCode", "by", "BY"},
                      StateForm{"mixedCode", "nW", "NW"}, StateForm{"name", "Bayern", "BY"},
                      StateForm{"lowerName", "bayern", "BY"},
                      StateForm{"upperName", "NIEDERSACHSEN", "NI"},
                      StateForm{"hyphenatedName", "Nordrhein-Westfalen", "NW"},
                      StateForm{"lowerHyphenatedName", "nordrhein-westfalen", "NW"},
                      StateForm{"umlautUpper", "THÜRINGEN", "TH"},
                      StateForm{"umlautLower", "baden-württemberg", "BW"},
                      StateForm{"nameLikeAnother", "Sachsen-Anhalt", "ST"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SchoolFile, TimesWithOneHourDigit)
{
    const SchoolDecode d = decodeSchool(
        R"({"Periods": [{"Name": "1. Stunde", "Start": "8:00", "End": "8:45"},
                        {"Name": "2. Stunde", "Start": "08:45", "End": "9:30"},
                        {"Name": "3. Stunde", "Start": "9:30", "End": "10:15"}],
            "SummerEveEnd": "9:30"})");
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.plan.periods,
              (std::vector<Slot>{
                  {"1. Stunde", 480, 525}, {"2. Stunde", 525, 570}, {"3. Stunde", 570, 615}}));
    EXPECT_EQ(d.plan.eveEnds, (std::vector<EveEnd>{{"Sommerferien", 570}}));
    // Midnight in both forms, up to the last minute of the day.
    for (const char* midnight : {"0:00", "00:00"}) {
        const SchoolDecode e =
            decodeSchool(std::string(R"({"Periods": [{"Name": "S", "Start": ")") + midnight +
                         R"(", "End": "23:59"}], "SummerEveEnd": "23:59"})");
        ASSERT_TRUE(e.ok()) << midnight << ": " << e.error;
        EXPECT_EQ(e.plan.periods.front(), (Slot{"S", 0, 1439}));
    }
}

struct FooterCase {
    const char* name;
    std::string given;
};

void PrintTo(const FooterCase& c, std::ostream* os)
{
    *os << c.name;
}

class FooterForms : public ::testing::TestWithParam<FooterCase> {};

TEST_P(FooterForms, Kept)
{
    const SchoolDecode d = decodeSchool(objectWith("Footer", GetParam().given));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.plan.footer, GetParam().given);
}

INSTANTIATE_TEST_SUITE_P(School, FooterForms,
                         ::testing::Values(FooterCase{"text",
                                                      "Gymnasium am Markt · Raum 104 – „Uhr 2“"},
                                           FooterCase{"emptyHidesTheLine", ""},
                                           FooterCase{"exactly200Characters",
                                                      [] {
                                                          std::string s;
                                                          for (int i = 0; i < 200; ++i) s += "ß";
                                                          return s;
                                                      }()}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the bell's offset -------------------------------------------------------------

struct BellOffsetCase {
    const char* name;
    const char* bytes;
    int offset;         // when the file is good
    std::string error;  // empty: good
};

// The message for a "BellOffset" of `value` beyond ten minutes either way.
std::string offsetOutOfRange(const std::string& value)
{
    return "Schuldatei, „BellOffset“: " + value +
           " liegt nicht zwischen –600 und 600 Sekunden (höchstens 10 Minuten).";
}

void PrintTo(const BellOffsetCase& c, std::ostream* os)
{
    *os << c.name;
}

class BellOffsetForms : public ::testing::TestWithParam<BellOffsetCase> {};

TEST_P(BellOffsetForms, DecodeOrSayWhy)
{
    const SchoolDecode d = decodeSchool(GetParam().bytes);
    EXPECT_EQ(d.error, GetParam().error);
    EXPECT_EQ(d.plan.bellOffset, GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(
    School, BellOffsetForms,
    ::testing::Values(
        BellOffsetCase{"absentIsZero", "{}", 0, ""},
        BellOffsetCase{"ringsEarly", R"({"BellOffset": 37})", 37, ""},
        BellOffsetCase{"ringsLate", R"({"BellOffset": -20})", -20, ""},
        BellOffsetCase{"upperLimit", R"({"BellOffset": 600})", 600, ""},
        BellOffsetCase{"lowerLimit", R"({"BellOffset": -600})", -600, ""},
        BellOffsetCase{"aboveLimit", R"({"BellOffset": 601})", 0, offsetOutOfRange("601")},
        BellOffsetCase{"belowLimit", R"({"BellOffset": -601})", 0, offsetOutOfRange("-601")},
        BellOffsetCase{"huge", R"({"BellOffset": 18446744073709551615})", 0,
                       offsetOutOfRange("18446744073709551615")},
        BellOffsetCase{"fraction", R"({"BellOffset": 1.5})", 0,
                       "Schuldatei, „BellOffset“: keine ganze Zahl von Sekunden, sondern eine "
                       "Zahl mit Nachkommastellen."},
        BellOffsetCase{"text", R"({"BellOffset": "37"})", 0,
                       "Schuldatei, „BellOffset“: keine ganze Zahl von Sekunden, sondern eine "
                       "Zeichenkette."},
        BellOffsetCase{"typoIsNamed", R"({"BellOfset": 37})", 0,
                       "Schuldatei: „BellOfset“ ist kein Eintrag der Schuldatei – gemeint ist "
                       "wohl „BellOffset“?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SchoolFile, FooterAbsentIsTheShippedLine)
{
    EXPECT_EQ(decodeSchool("{}").plan.footer,
              "Entstanden 2026 an einer Schule in Niedersachsen, für Klassenraum und Beamer.");
}

// A wrong proxy value must not put its password onto the projector.
struct ProxyCase {
    const char* name;
    std::string value;
    std::string problem;
    std::vector<std::string> secrets;  // none of these may appear in the message
};

void PrintTo(const ProxyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProxyMessages : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyMessages, SayWhatIsWrongAndQuoteNothing)
{
    const ProxyCase& c = GetParam();
    const SchoolDecode d = decodeSchool(objectWith("Proxy", c.value));
    EXPECT_EQ(d.error,
              "Schuldatei, „Proxy“: keine Proxy-Adresse der Form http://rechner:port oder "
              "socks5://rechner:port – " +
                  c.problem + ".");
    for (const std::string& secret : c.secrets)
        EXPECT_EQ(d.error.find(secret), std::string::npos) << secret;
    EXPECT_FALSE(d.plan.proxy);
}

const std::vector<std::string> teacher = {"lehrer", "geh", "eimB", "heim"};

INSTANTIATE_TEST_SUITE_P(
    School, ProxyMessages,
    ::testing::Values(
        ProxyCase{"slashInPassword", "http://lehrer:geh/eimB@proxy.schule:3128",
                  "Benutzername oder Passwort enthalten „/“, „?“ oder „#“; diese Zeichen bitte "
                  "als %2F, %3F und %23 schreiben",
                  teacher},
        ProxyCase{"hashInPassword", "http://lehrer:geh#eimB@proxy.schule:3128",
                  "Benutzername oder Passwort enthalten „/“, „?“ oder „#“; diese Zeichen bitte "
                  "als %2F, %3F und %23 schreiben",
                  teacher},
        ProxyCase{"atInPasswordPortTooBig", "http://lehrer:geh@eimB@proxy.schule:99999",
                  "die Portnummer ist größer als 65535", teacher},
        ProxyCase{"colonInPasswordNoScheme", "lehrer:geh:eimB@proxy.schule:3128",
                  "vor dem Rechner fehlt „http://“ oder „socks5://“", teacher},
        ProxyCase{"unknownScheme", "https://lehrer:geh/eimB@proxy.schule:3128",
                  "das Schema ist weder http noch socks5", teacher},
        ProxyCase{"upperCaseScheme", "HTTP://lehrer:geheim@proxy.schule:3128",
                  "das Schema ist weder http noch socks5", teacher},
        ProxyCase{"noHost", "http://lehrer:geh@eimB@", "der Rechnername fehlt", teacher},
        ProxyCase{"noHostBeforePort", "socks5://lehrer:geheim@:1080", "der Rechnername fehlt",
                  teacher},
        ProxyCase{"badHost", "http://lehrer:geheim@proxy_schule:3128",
                  "der Rechnername ist ungültig (erlaubt sind Buchstaben, Ziffern, „.“ und „-“)",
                  teacher},
        // Without '@' the password stands where the port belongs.
        ProxyCase{"passwordAsPort", "http://lehrer:geheim", "die Portnummer ist keine Zahl",
                  teacher},
        ProxyCase{"portEmpty", "http://lehrer:ge:heim@proxy.schule:",
                  "nach dem „:“ fehlt die Portnummer", teacher},
        ProxyCase{"portTooLong", "http://lehrer:geheim@proxy.schule:003128",
                  "die Portnummer ist größer als 65535", teacher},
        ProxyCase{"path", "http://lehrer:geheim@proxy.schule:3128/proxy.pac",
                  "nach dem Rechner folgt ein Pfad; erlaubt ist höchstens ein „/“ am Ende",
                  teacher},
        ProxyCase{"space", "http://lehrer:geh eimB@proxy.schule:3128",
                  "die Adresse enthält Leer- oder Steuerzeichen", teacher}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SchoolFile, ProxyForms)
{
    for (const char* good :
         {"http://proxy.example:3128", "socks5://10.0.0.1:1080",
          "http://user:p%40ss@proxy.example:8080/", "http://proxy",
          "http://user:p@ss:w@proxy.example:8080", "socks5://a:b%2Fc@proxy.example:0"}) {
        const SchoolDecode d = decodeSchool(std::string(R"({"Proxy": ")") + good + "\"}");
        EXPECT_TRUE(d.ok()) << good << ": " << d.error;
    }
    for (const char* bad : {"proxy.example:3128", "https://proxy.example", "http://",
                            "http://proxy.example:99999", "http://pro xy", "http://a/b"}) {
        EXPECT_FALSE(decodeSchool(std::string(R"({"Proxy": ")") + bad + "\"}").ok()) << bad;
    }
}

// ---- public holidays of every state ---------------------------------------------------

// The dates that differ between states, in 2026: Epiphany (Tue 6 Jan),
// Women's Day (Sun 8 Mar), Corpus Christi (Easter 5 Apr + 60 = Thu 4 Jun),
// Assumption (Sat 15 Aug), Children's Day (Sun 20 Sep), Reformation Day (Sat 31
// Oct), All Saints (Sun 1 Nov), Day of Repentance (Wed 18 Nov, the Wednesday
// before 23 Nov).
struct StateCase {
    const char* state;
    std::vector<const char*> holidays;  // on the eight dates, nullptr where none
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.state;
}

const civil::Date stateDates[8] = {{2026, 1, 6},  {2026, 3, 8},   {2026, 6, 4},  {2026, 8, 15},
                                   {2026, 9, 20}, {2026, 10, 31}, {2026, 11, 1}, {2026, 11, 18}};

constexpr const char* k3 = "Heilige Drei Könige";
constexpr const char* fr = "Internationaler Frauentag";
constexpr const char* fl = "Fronleichnam";
constexpr const char* mh = "Mariä Himmelfahrt";
constexpr const char* wk = "Weltkindertag";
constexpr const char* rf = "Reformationstag";
constexpr const char* ah = "Allerheiligen";
constexpr const char* bb = "Buß- und Bettag";

class StateHolidays : public ::testing::TestWithParam<StateCase> {};

TEST_P(StateHolidays, OnTheDatesThatDiffer)
{
    for (std::size_t i = 0; i < 8; ++i) {
        const civil::Date d = stateDates[i];
        const char* got = civil::publicHoliday(d, civil::daysFromDate(d), GetParam().state);
        const char* want = GetParam().holidays[i];
        EXPECT_EQ(got ? std::string(got) : "–", want ? std::string(want) : "–")
            << d.year << "-" << d.month << "-" << d.day;
    }
}

TEST_P(StateHolidays, ThroughTheClock)
{
    SchoolPlan plan;
    plan.state = GetParam().state;
    const SchoolClock clock({}, plan);
    // Nationwide holidays everywhere; Whit Monday 2026 is 25 May.
    EXPECT_EQ(clock.publicHoliday(berlinAt(2026, 5, 25)), "Pfingstmontag");
    EXPECT_EQ(clock.publicHoliday(berlinAt(2026, 10, 3)), "Tag der Deutschen Einheit");
    // Corpus Christi 2027: Easter 28 March + 60 = Thursday 27 May.
    const bool corpusChristi = GetParam().holidays[2] != nullptr;
    EXPECT_EQ(clock.whyFree(berlinAt(2027, 5, 27)),
              corpusChristi ? std::optional<std::string>(fl) : std::nullopt);
    // Day of Repentance 2027: Wednesday 17 November.
    const bool repentance = GetParam().holidays[7] != nullptr;
    EXPECT_EQ(clock.whyFree(berlinAt(2027, 11, 17)),
              repentance ? std::optional<std::string>(bb) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    AllStates, StateHolidays,
    ::testing::Values(
        StateCase{"BW", {k3, nullptr, fl, nullptr, nullptr, nullptr, ah, nullptr}},
        StateCase{"BY", {k3, nullptr, fl, mh, nullptr, nullptr, ah, nullptr}},
        StateCase{"BE", {nullptr, fr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
        StateCase{"BB", {nullptr, nullptr, nullptr, nullptr, nullptr, rf, nullptr, nullptr}},
        StateCase{"HB", {nullptr, nullptr, nullptr, nullptr, nullptr, rf, nullptr, nullptr}},
        StateCase{"HH", {nullptr, nullptr, nullptr, nullptr, nullptr, rf, nullptr, nullptr}},
        StateCase{"HE", {nullptr, nullptr, fl, nullptr, nullptr, nullptr, nullptr, nullptr}},
        StateCase{"MV", {nullptr, fr, nullptr, nullptr, nullptr, rf, nullptr, nullptr}},
        StateCase{"NI", {nullptr, nullptr, nullptr, nullptr, nullptr, rf, nullptr, nullptr}},
        StateCase{"NW", {nullptr, nullptr, fl, nullptr, nullptr, nullptr, ah, nullptr}},
        StateCase{"RP", {nullptr, nullptr, fl, nullptr, nullptr, nullptr, ah, nullptr}},
        StateCase{"SL", {nullptr, nullptr, fl, mh, nullptr, nullptr, ah, nullptr}},
        StateCase{"SN", {nullptr, nullptr, nullptr, nullptr, nullptr, rf, nullptr, bb}},
        StateCase{"ST", {k3, nullptr, nullptr, nullptr, nullptr, rf, nullptr, nullptr}},
        StateCase{"SH", {nullptr, nullptr, nullptr, nullptr, nullptr, rf, nullptr, nullptr}},
        StateCase{"TH", {nullptr, nullptr, nullptr, nullptr, wk, rf, nullptr, nullptr}}),
    [](const auto& info) { return std::string(info.param.state); });

TEST(StateHolidays, RepentanceDayIsTheWednesdayBeforeThe23rd)
{
    // 23 November 2033 is a Wednesday itself: the day is the 16th.
    for (const auto& [date, want] : {std::pair{civil::Date{2033, 11, 16}, true},
                                     {civil::Date{2033, 11, 23}, false},
                                     {civil::Date{2030, 11, 20}, true},
                                     {civil::Date{2030, 11, 21}, false}}) {
        const char* got = civil::publicHoliday(date, civil::daysFromDate(date), "SN");
        EXPECT_EQ(got != nullptr, want) << date.year << "-" << date.day;
    }
}

}  // namespace
