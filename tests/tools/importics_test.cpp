// SPDX-License-Identifier: GPL-3.0-or-later
// klingelwerk-info import-ics end to end: the hand-written files in ics/ are
// imported by the built program, and its standard output, warnings and exit
// status are compared with what was worked out by hand for each file. The
// reduction of summaries to their kind is checked on its own as well.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "icsimport.h"
#include "toolrun.h"

namespace {

using toolrun::Outcome;
using toolrun::run;
using toolrun::slurp;

std::string fixture(const std::string& name)
{
    return std::string(ICS_TEST_DATA) + "/" + name;
}

// The check-calendar run below must find no school file or kept
// configuration of this machine, and judge the coverage by a fixed day.
const bool configPinned = [] {
    ::setenv("XDG_CONFIG_HOME", "/nonexistent-klingelwerk-test/home", 1);
    ::setenv("XDG_CONFIG_DIRS", "/nonexistent-klingelwerk-test/system", 1);
    ::setenv("XDG_STATE_HOME", "/nonexistent-klingelwerk-test/state", 1);
    ::setenv("KLINGELWERK_TODAY", "2026-06-15", 1);
    return true;
}();

struct ImportCase {
    const char* name;
    const char* file;  // in ics/
    std::vector<std::string> options;
    const char* out;
    std::vector<std::string> warnings;  // substrings of standard error, each once
    int status;
};

const std::string kAllDay =
    "[\n"
    "  {\"Name\": \"Osterferien\", \"Start\": \"2026-03-23\", \"End\": \"2026-04-07\"},\n"
    "  {\"Name\": \"Tag nach Himmelfahrt\", \"Start\": \"2026-05-15\", \"End\": \"2026-05-15\"},\n"
    "  {\"Name\": \"Sommerferien\", \"Start\": \"2026-07-02\", \"End\": \"2026-08-12\"},\n"
    "  {\"Name\": \"Brückentag\", \"Start\": \"2026-10-02\", \"End\": \"2026-10-02\"}\n"
    "]\n";
const char* const kTimed = "Termin „Konferenz“ (Zeile 15): mit Uhrzeit, kein ganztägiger Termin";

class ImportIcs : public testing::TestWithParam<ImportCase> {};

TEST_P(ImportIcs, PrintsTheCalendarAndWarns)
{
    const ImportCase& c = GetParam();
    std::vector<std::string> args{"import-ics", fixture(c.file)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    std::size_t lines = 0;
    for (char ch : r.err) lines += ch == '\n';
    EXPECT_EQ(lines, c.warnings.size()) << r.err;
    for (const std::string& w : c.warnings) EXPECT_NE(r.err.find(w), std::string::npos) << r.err;
}

// Worked out by hand from the files: DTEND is the day after the last, a
// DURATION of P2W2D from 23 March covers 16 days, DTEND equal to DTSTART is
// read as that one day.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportIcs,
    testing::Values(
        ImportCase{
            "AllDayEventsSortedTimedOneSkipped", "allday.ics", {}, kAllDay.c_str(), {kTimed}, 0},
        ImportCase{
            "StrictMakesTheWarningCount", "allday.ics", {"--strict"}, kAllDay.c_str(), {kTimed}, 2},
        ImportCase{"RangeKeepsWhatTouchesIt",
                   "allday.ics",
                   {"--from", "2026-04-07", "--to=2026-07-02"},
                   "[\n"
                   "  {\"Name\": \"Osterferien\", \"Start\": \"2026-03-23\", \"End\": "
                   "\"2026-04-07\"},\n"
                   "  {\"Name\": \"Tag nach Himmelfahrt\", \"Start\": \"2026-05-15\", \"End\": "
                   "\"2026-05-15\"},\n"
                   "  {\"Name\": \"Sommerferien\", \"Start\": \"2026-07-02\", \"End\": "
                   "\"2026-08-12\"}\n"
                   "]\n",
                   {kTimed, "Termin „Brückentag“ (Zeile 27): außerhalb des Zeitraums"},
                   0},
        ImportCase{
            "FreeDaysForTheSchoolFile",
            "allday.ics",
            {"--free-days", "--from", "2026-10-01"},
            "\"FreeDays\": [\n"
            "  {\"Name\": \"Brückentag\", \"Start\": \"2026-10-02\", \"End\": "
            "\"2026-10-02\"}\n"
            "]\n",
            {kTimed, "„Osterferien“ (Zeile 21): außerhalb",
             "„Tag nach Himmelfahrt“ (Zeile 10): außerhalb", "„Sommerferien“ (Zeile 4): außerhalb"},
            0},
        // Without an end, the rule from 2025 runs 2026 to 2030; COUNT=2 and
        // UNTIL end by themselves, and EXDATE takes 2027 out.
        ImportCase{"YearlyRulesWithoutRange",
                   "yearly.ics",
                   {},
                   "[\n"
                   "  {\"Name\": \"Pädagogischer Tag\", \"Start\": \"2026-09-04\", \"End\": "
                   "\"2026-09-04\"},\n"
                   "  {\"Name\": \"Tag der Deutschen Einheit\", \"Start\": \"2026-10-03\", "
                   "\"End\": \"2026-10-03\"},\n"
                   "  {\"Name\": \"Weihnachtsferien\", \"Start\": \"2026-12-23\", \"End\": "
                   "\"2027-01-01\"},\n"
                   "  {\"Name\": \"Tag der Deutschen Einheit\", \"Start\": \"2027-10-03\", "
                   "\"End\": \"2027-10-03\"},\n"
                   "  {\"Name\": \"Weihnachtsferien\", \"Start\": \"2027-12-23\", \"End\": "
                   "\"2028-01-01\"},\n"
                   "  {\"Name\": \"Pädagogischer Tag\", \"Start\": \"2028-09-04\", \"End\": "
                   "\"2028-09-04\"},\n"
                   "  {\"Name\": \"Tag der Deutschen Einheit\", \"Start\": \"2028-10-03\", "
                   "\"End\": \"2028-10-03\"},\n"
                   "  {\"Name\": \"Tag der Deutschen Einheit\", \"Start\": \"2029-10-03\", "
                   "\"End\": \"2029-10-03\"},\n"
                   "  {\"Name\": \"Tag der Deutschen Einheit\", \"Start\": \"2030-10-03\", "
                   "\"End\": \"2030-10-03\"}\n"
                   "]\n",
                   {},
                   0},
        // The Christmas holidays of 2026 reach into the range and stay.
        ImportCase{"YearlyRulesWithinRange",
                   "yearly.ics",
                   {"--from", "2027-01-01", "--to", "2028-12-31"},
                   "[\n"
                   "  {\"Name\": \"Weihnachtsferien\", \"Start\": \"2026-12-23\", \"End\": "
                   "\"2027-01-01\"},\n"
                   "  {\"Name\": \"Tag der Deutschen Einheit\", \"Start\": \"2027-10-03\", "
                   "\"End\": \"2027-10-03\"},\n"
                   "  {\"Name\": \"Weihnachtsferien\", \"Start\": \"2027-12-23\", \"End\": "
                   "\"2028-01-01\"},\n"
                   "  {\"Name\": \"Pädagogischer Tag\", \"Start\": \"2028-09-04\", \"End\": "
                   "\"2028-09-04\"},\n"
                   "  {\"Name\": \"Tag der Deutschen Einheit\", \"Start\": \"2028-10-03\", "
                   "\"End\": \"2028-10-03\"}\n"
                   "]\n",
                   {},
                   0},
        ImportCase{"EndedRulesOutsideTheRangeWarn",
                   "yearly.ics",
                   {"--from", "2029-01-01", "--to", "2029-12-31"},
                   "[\n"
                   "  {\"Name\": \"Tag der Deutschen Einheit\", \"Start\": \"2029-10-03\", "
                   "\"End\": \"2029-10-03\"}\n"
                   "]\n",
                   {"Termin „Weihnachtsferien“ (Zeile 11): keine Wiederholung im Zeitraum",
                    "Termin „Pädagogischer Tag“ (Zeile 18): keine Wiederholung im Zeitraum"},
                   0},
        // Folded SUMMARY (space and tab) and DTSTART, a TZID on a date.
        ImportCase{"FoldedLinesAndZoneOnADate",
                   "folded.ics",
                   {},
                   "[\n"
                   "  {\"Name\": \"Herbstferien\", \"Start\": \"2026-10-12\", \"End\": "
                   "\"2026-10-24\"},\n"
                   "  {\"Name\": \"Pädagogischer Tag\", \"Start\": \"2026-11-16\", \"End\": "
                   "\"2026-11-16\"}\n"
                   "]\n",
                   {},
                   0},
        ImportCase{"SummariesReducedToTheirKindLongOnesCut",
                   "names.ics",
                   {},
                   "[\n"
                   "  {\"Name\": \"Herbstferien\", \"Start\": \"2026-10-12\", \"End\": "
                   "\"2026-10-23\"},\n"
                   "  {\"Name\": \"Weihnachtsferien\", \"Start\": \"2026-12-23\", \"End\": "
                   "\"2027-01-08\"},\n"
                   "  {\"Name\": \"Osterferien\", \"Start\": \"2027-03-22\", \"End\": "
                   "\"2027-04-02\"},\n"
                   "  {\"Name\": \"Sommerferienbeginn\", \"Start\": \"2027-06-01\", \"End\": "
                   "\"2027-06-01\"},\n"
                   "  {\"Name\": \"Osterferien – zweiter Teil\", \"Start\": \"2027-06-02\", "
                   "\"End\": \"2027-06-02\"},\n"
                   "  {\"Name\": \"ProjekttageProjekttageProjekttageProjekttageProjekttage"
                   "ProjekttageProjekttageProjekttageProjekttageProjekttageProjekttage"
                   "ProjekttageProjekttageProjekttageProjekttageProjekttageProjekttage"
                   "ProjekttagePr\", \"Start\": \"2027-06-03\", \"End\": \"2027-06-03\"},\n"
                   "  {\"Name\": \"Sommerferien\", \"Start\": \"2027-07-08\", \"End\": "
                   "\"2027-08-18\"}\n"
                   "]\n",
                   {"(Zeile 38): Name länger als 200 Zeichen, gekürzt."},
                   0},
        ImportCase{"EmptyCalendar", "empty.ics", {"--strict"}, "[]\n", {}, 0},
        ImportCase{"EmptyFreeDays", "empty.ics", {"--free-days"}, "\"FreeDays\": []\n", {}, 0},
        ImportCase{"OtherComponentsAndBrokenEventsWarn",
                   "other.ics",
                   {"--strict"},
                   "[\n"
                   "  {\"Name\": \"Sportfest\", \"Start\": \"2026-06-05\", \"End\": "
                   "\"2026-06-05\"}\n"
                   "]\n",
                   {"Abschnitt VTODO (Zeile 4): kein Termin (VEVENT); übersprungen.",
                    "Termin „Elternabend“ (Zeile 9): kein Datum (DTSTART fehlt); übersprungen.",
                    "Termin „Wandertag“ (Zeile 13): libical: Wert nicht lesbar (DTEND); "
                    "übersprungen."},
                   2},
        ImportCase{"BrokenStructure",
                   "broken.ics",
                   {},
                   "",
                   {"broken.ics“: Zeile 6: END:VCALENDAR, aber BEGIN:VEVENT aus Zeile 3 ist "
                    "nicht beendet (END:VEVENT fehlt)."},
                   1},
        ImportCase{"NotICalendar",
                   "not-ics.ics",
                   {},
                   "",
                   {"not-ics.ics“ ist keine iCalendar-Datei (BEGIN:VCALENDAR fehlt)."},
                   1},
        ImportCase{"MissingFile", "nonexistent.ics", {}, "", {"Die Datei gibt es nicht."}, 1},
        ImportCase{"Folder", ".", {}, "", {"ist keine normale Datei"}, 1},
        ImportCase{"BadDateIsAWrongCall",
                   "allday.ics",
                   {"--from", "01.08.2026"},
                   "",
                   {"--from „01.08.2026“ ist kein Datum der Form JJJJ-MM-TT"},
                   2},
        ImportCase{"RangeBackwardsIsAWrongCall",
                   "allday.ics",
                   {"--from", "2027-01-01", "--to", "2026-12-31"},
                   "",
                   {"--to 2026-12-31 liegt vor --from 2027-01-01"},
                   2},
        ImportCase{"UnknownOptionIsAWrongCall",
                   "allday.ics",
                   {"--json"},
                   "",
                   {"unbekannte Option „--json“"},
                   2},
        ImportCase{
            "TwoFilesAreAWrongCall", "allday.ics", {"empty.ics"}, "", {"nur eine Datei"}, 2}),
    [](const testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

TEST(ImportIcsCall, WithoutFileIsAWrongCall)
{
    const Outcome r = run({"import-ics"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("die Datei fehlt"), std::string::npos) << r.err;
}

// More than the safe reader's limit never reaches libical.
TEST(ImportIcsCall, FileOverTheLimitIsRefused)
{
    const std::string path = testing::TempDir() + "klingelwerk-ics-big.ics";
    {
        std::ofstream big(path, std::ios::binary);
        big << "BEGIN:VCALENDAR\r\n";
        big << std::string((1 << 20) + 1, 'X');
    }
    const Outcome r = run({"import-ics", path});
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("ist größer als"), std::string::npos) << r.err;
}

// What the import writes is a calendar the strict check accepts as it is.
TEST(ImportIcsCall, OutputPassesTheStrictCalendarCheck)
{
    const Outcome imported = run({"import-ics", fixture("ferien.ics"), "--strict"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const std::string path = testing::TempDir() + "klingelwerk-ics-calendar.json";
    std::ofstream(path, std::ios::binary) << imported.out;
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    const Outcome checked = run({"check-calendar", "--strict", path});
    std::remove(path.c_str());
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_NE(checked.out.find(": 10 Zeiträume"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("10. Sommerferien: 02.07.2030 – 12.08.2030"), std::string::npos)
        << checked.out;
}

struct KindCase {
    const char* name;
    const char* summary;
    const char* kind;
};

class HolidayKind : public testing::TestWithParam<KindCase> {};

TEST_P(HolidayKind, ReducesOnlyYearsAndStates)
{
    EXPECT_EQ(holidayKind(GetParam().summary), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Summaries, HolidayKind,
    testing::Values(
        KindCase{"KindAlone", "Sommerferien", "Sommerferien"},
        KindCase{"YearAndState", "Sommerferien 2027 Bayern", "Sommerferien"},
        KindCase{"StateAndYear", "Herbstferien Niedersachsen 2026", "Herbstferien"},
        KindCase{"StateCode", "Osterferien BY", "Osterferien"},
        KindCase{"SchoolYear", "Weihnachtsferien 2026/27", "Weihnachtsferien"},
        KindCase{"StateWithHyphenInParentheses", "Winterferien (Sachsen-Anhalt)", "Winterferien"},
        KindCase{"Umlaut", "Frühjahrsferien Thüringen", "Frühjahrsferien"},
        KindCase{"IsoCode", "Faschingsferien DE-BY 2028", "Faschingsferien"},
        KindCase{"OtherWordsStay", "Osterferien – zweiter Teil", "Osterferien – zweiter Teil"},
        KindCase{"LongerWordStays", "Sommerferienbeginn", "Sommerferienbeginn"},
        KindCase{"LowerCaseCodeStays", "Pfingstferien by", "Pfingstferien by"},
        KindCase{"ShortNumberAloneStays", "Halbjahresferien 27", "Halbjahresferien 27"},
        KindCase{"UnknownKindStays", "Ferien 2027 Bayern", "Ferien 2027 Bayern"}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

}  // namespace
