// SPDX-License-Identifier: GPL-3.0-or-later
// klingelwerk-info as scripts and admins use it: the built program is run
// with arguments and standard input, and its output, error text and exit
// status are checked. ctest runs this twice, with TZ=UTC and with
// TZ=America/New_York; the program's answers must be the same.

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "closedport.h"
#include "configlookup.h"
#include "keptconfig.h"
#include "toolrun.h"

namespace {

using toolrun::Outcome;
using toolrun::run;
using toolrun::slurp;

// The configuration folders the tool searches and the folder of the kept
// configuration, pinned for the whole run to folders that do not exist;
// tests that need them set them up themselves. "Today", by which the
// coverage is judged, is pinned well inside the shipped coverage.
constexpr const char* kToday = "2026-06-15";
// Overwrites what is there (third argument 1), so it serves both as the first setting before the
// tests and as the way back after a test that changed these variables: the destructor of
// ConfigFolders and the test of a bad KLINGELWERK_TODAY call it again. A new variable that a test
// changes belongs here too, or its value leaks into the tests that follow.
void pinFolders()
{
    ::setenv("XDG_CONFIG_HOME", "/nonexistent-klingelwerk-test/home", 1);
    ::setenv("XDG_CONFIG_DIRS", "/nonexistent-klingelwerk-test/system", 1);
    ::setenv("XDG_STATE_HOME", "/nonexistent-klingelwerk-test/state", 1);
    ::setenv("KLINGELWERK_TODAY", kToday, 1);
}
// The value is of no interest; the initialiser is there for its side effect. It runs while the
// program's globals are set up, so the variables are in place before a test body runs the tool or
// reads the configuration inside this process.
const bool configPinned = [] {
    // These variables live in the test process itself. The tests count on the started tool seeing
    // the same values, and loadConfiguration, called directly in one Doctor test, reads them here
    // as well.
    pinFolders();
    return true;
}();

// Sets the XDG variables for one test to folders of its own, which every
// user may enter (as /etc/xdg), and puts them back after it.
class ConfigFolders {
public:
    // Builds one private tree with a user folder, two system folders and a state folder, and
    // points the lookup at it. The first system folder is named before the second in
    // XDG_CONFIG_DIRS, and that order is what the lookup test relies on. At most one object may be
    // alive at a time, since the variables belong to the whole process.
    ConfigFolders()
    {
        // mkdtemp writes the random letters over the six X in place, so the pattern has to be a
        // string of its own that can be changed. TempDir ends with a separator, so the name is
        // appended directly.
        std::string pattern = testing::TempDir() + "klingelwerk-xdg-XXXXXX";
        root = ::mkdtemp(pattern.data());
        // mkdtemp makes the folder with mode 0700. Left like that, the tree would be closed to
        // other users, which is the very thing the tool warns about, and rows that expect no
        // findings could not tell their own mistake from the fixture's.
        std::filesystem::permissions(root, std::filesystem::perms(0755));
        home = root / "home";
        system1 = root / "sys1";
        system2 = root / "sys2";
        state = root / "state";
        // Only the three configuration folders get their subfolder, because write and put place
        // files into it and do not create it.
        for (const auto& d : {home, system1, system2})
            std::filesystem::create_directories(d / "klingelwerk");
        // Stays empty here: the subfolder with the kept copies is expected to appear below it only
        // when a configuration is kept.
        std::filesystem::create_directories(state);
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (system1.string() + ":" + system2.string()).c_str(), 1);
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    // Points the variables away before the tree is deleted, so nothing refers to folders that are
    // gone. pinFolders also resets KLINGELWERK_TODAY, which is why a test that holds a
    // ConfigFolders may change the day without putting it back.
    ~ConfigFolders()
    {
        pinFolders();
        std::filesystem::remove_all(root);
    }
    // A copy would share the same root, and whichever object went first would delete the tree and
    // reset the variables under the other.
    ConfigFolders(const ConfigFolders&) = delete;
    ConfigFolders& operator=(const ConfigFolders&) = delete;
    // A file's name and its text.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    std::filesystem::path write(const std::filesystem::path& folder, const std::string& name,
                                const std::string& text)
    {
        const auto to = folder / "klingelwerk" / name;
        // The stream is a temporary, so the file is closed, and its text written out, at the end
        // of this statement and before the tool can read it. An existing file of that name is
        // replaced; the test of the kept copy uses this to turn a good school file into a broken
        // one.
        std::ofstream(to, std::ios::binary) << text;
        // Set explicitly so that the umask of whoever runs the tests cannot make the file
        // unreadable for others and so cause a warning. A test that wants a locked file must
        // change the mode after this call.
        std::filesystem::permissions(to, std::filesystem::perms(0644));
        return to;
    }
    // A file's name and where it is copied from.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    std::filesystem::path put(const std::filesystem::path& folder, const std::string& name,
                              const std::string& from)
    {
        const auto to = folder / "klingelwerk" / name;
        // Throws if the target is already there, so a name can be put into a folder once per
        // ConfigFolders. Use write to replace a file.
        std::filesystem::copy_file(from, to);
        return to;
    }

    // The first is the parent of the other four and the one that gets deleted. Tests pass home,
    // system1 or system2 as the folder argument of write and put.
    std::filesystem::path root, home, system1, system2, state;
};

// Expects one complete JSON value per line. The newline at the end adds no further entry, and
// empty output gives an empty list, so callers check the size before they index. A line that is
// not JSON, an empty one included, throws and fails the test.
std::vector<nlohmann::json> jsonLines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Only joins the path; the file need not exist, and some rows name a missing one on purpose.
std::string data(const std::string& file)
{
    return std::string(TOOLS_TEST_DATA) + "/" + file;
}

// Guards the premise of the whole run. If TZ were unset, or were a name the system has no zone
// data for, the second ctest run would silently repeat the first and prove nothing about
// independence from the local zone.
TEST(Environment, TimeZoneIsPinned)
{
    const char* tz = std::getenv("TZ");
    ASSERT_NE(tz, nullptr);
    // POSIX does not require localtime_r to look at TZ by itself, so the zone is loaded explicitly
    // first.
    tzset();
    const std::time_t noonUtc = 1782907200;  // 2026-07-01T12:00:00Z
    std::tm local{};
    localtime_r(&noonUtc, &local);
    if (std::string(tz) == "UTC") {
        EXPECT_EQ(local.tm_hour, 12);
    } else {
        ASSERT_STREQ(tz, "America/New_York");
        EXPECT_EQ(local.tm_hour, 8);  // EDT, UTC−4
    }
}

// One instant and the answers expected for it, in the order of the tool's JSON as far as the tests
// care. An empty optional means that the member is there with the value null, not that it is left
// out.
struct StateRow {
    const char* input;
    const char* time;
    const char* status;
    // Matches the place in the day's list counted from zero: "3. Stunde" is the fourth entry of
    // the shipped plan, and the plan test finds it at periods[3] as well.
    std::optional<int> index;
    // Whole seconds to the end of the running period: at 09:55:30 with the lesson ending at
    // 10:30:00 that is 34 min 30 s, or 2070.
    std::optional<int> remaining;
    // The elapsed part of the period, from 0 to 1. A lesson of 45 minutes has 2700 s, so 09:55:30
    // in a lesson begun at 09:45 gives 630 / 2700. It is 0 when no period runs.
    double progress;
    const char* label;
    const char* next;
    const char* calendar;
    const char* greeting;
};

// With the shipped calendar: summer holidays 2026 from Thu 2 July to Wed
// 12 August, so Wed 1 July is the day before them (teaching ends 10:30).
constexpr const char* kEve = "Vor den Sommerferien: Schluss nach der 3. Stunde.";
// Expected both before the holidays and during them. On the last school day before them the line
// in kEve takes its place.
constexpr const char* kSummer = "Sommerferien: 02.07.2026 – 12.08.2026";
// On that day the third lesson is the last one, so the text announces the end of teaching although
// the shipped plan goes on with a fourth lesson at 10:30.
constexpr const char* kLastLesson = "Danach: Unterrichtsschluss. Schönen Feierabend!";
// The order matters: the test of standard input refers to rows 0 and 3 by number. The first four
// rows are one and the same instant: 1782894599 is 12601 s, or 3 h 30 min 1 s, before the noon
// used in the time zone test, hence 08:29:59 UTC. The form without a zone is read as Berlin time
// whatever TZ says.
const StateRow kStateRows[] = {
    // 10:29:59 in Berlin on the day before the summer holidays, in every input form
    {"2026-07-01T08:29:59Z", "1029", "3. Stunde", 3, 1, 2699.0 / 2700, "Bis zum Ende der Stunde",
     kLastLesson, kEve, "Schönen Feierabend!"},
    {"2026-07-01T10:29:59", "1029", "3. Stunde", 3, 1, 2699.0 / 2700, "Bis zum Ende der Stunde",
     kLastLesson, kEve, "Schönen Feierabend!"},
    {"2026-07-01T04:29:59-04:00", "1029", "3. Stunde", 3, 1, 2699.0 / 2700,
     "Bis zum Ende der Stunde", kLastLesson, kEve, "Schönen Feierabend!"},
    {"@1782894599", "1029", "3. Stunde", 3, 1, 2699.0 / 2700, "Bis zum Ende der Stunde",
     kLastLesson, kEve, "Schönen Feierabend!"},
    // fractions of a second are dropped, never rounded up
    {"@1782894599.999999999", "1029", "3. Stunde", 3, 1, 2699.0 / 2700, "Bis zum Ende der Stunde",
     kLastLesson, kEve, "Schönen Feierabend!"},
    // 10:30:00 that day: teaching is over; next school day Thu 13 August
    {"2026-07-01T08:30:00Z", "1030", "Feierabend", std::nullopt, std::nullopt, 0,
     "Bis zum Ende der Stunde", "Nächster Unterricht: Do., 13.08. · 07:55 Uhr", kEve,
     "Schönen Feierabend!"},
    // an ordinary Tuesday, 09:55:30.5: 630 s into "3. Stunde"
    {"2026-06-30T09:55:30.5+02:00", "0955", "3. Stunde", 3, 2070, 630.0 / 2700,
     "Bis zum Ende der Stunde", "Danach: 4. Stunde · 10:30 Uhr", kSummer, "Schönen Feierabend!"},
    // Saturday 13 June; Monday 15 June is a school day
    {"2026-06-13T10:00:00+02:00", "1000", "Wochenende", std::nullopt, std::nullopt, 0,
     "Bis zum Ende der Stunde", "Nächster Unterricht: Mo., 15.06. · 07:55 Uhr", kSummer,
     "Schönes Wochenende!"},
    // in the summer holidays
    {"2026-07-15T12:00:00+02:00", "1200", "Sommerferien", std::nullopt, std::nullopt, 0,
     "Bis zum Ende der Stunde", "Nächster Unterricht: Do., 13.08. · 07:55 Uhr", kSummer,
     "Schöne Ferien!"},
};

// The school day's fields of a state: status, index, remaining, progress.
void expectStateDay(const nlohmann::json& j, const StateRow& row)
{
    EXPECT_EQ(j["status"], row.status);
    // Both branches are turned into a JSON value, so an empty optional demands an explicit null,
    // and a 0 in its place would fail.
    EXPECT_EQ(j["index"], row.index ? nlohmann::json(*row.index) : nlohmann::json(nullptr));
    EXPECT_EQ(j["remaining"],
              row.remaining ? nlohmann::json(*row.remaining) : nlohmann::json(nullptr));
    // Read as a double first, so that a progress of zero passes whether it is written as 0 or 0.0.
    EXPECT_EQ(j["progress"].get<double>(),
              row.progress);  // exact: it must read back as the same double
}

// The texts of a state: label, next, calendar, greeting.
void expectStateTexts(const nlohmann::json& j, const StateRow& row)
{
    EXPECT_EQ(j["label"], row.label);
    EXPECT_EQ(j["next"], row.next);
    EXPECT_EQ(j["calendar"], row.calendar);
    EXPECT_EQ(j["greeting"], row.greeting);
}

// Joins the two halves above and adds the members that tie a line to its input. It also serves
// lines that came from standard input, where the same answer is expected as for an argument.
void expectState(const nlohmann::json& j, const StateRow& row)
{
    SCOPED_TRACE(row.input);
    // Fatal, because looking up a member by name in a value that is not an object throws, which
    // would hide the real difference.
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j.size(), 10u);
    // The input is echoed exactly as it was typed, fraction and offset included, so a script can
    // match answers to questions.
    EXPECT_EQ(j["instant"], row.input);
    EXPECT_EQ(j["time"], row.time);
    expectStateDay(j, row);
    expectStateTexts(j, row);
}

TEST(State, JsonAgreesWithTheRulesForEveryInputForm)
{
    // All instants go into one call: this also shows that the answers come one per line and in the
    // order of the arguments.
    std::vector<std::string> args{"state", "--json"};
    for (const StateRow& row : kStateRows) args.emplace_back(row.input);
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = jsonLines(r.out);
    // Must be fatal, since the loop below uses the same index for both lists.
    ASSERT_EQ(lines.size(), std::size(kStateRows));
    for (std::size_t i = 0; i < lines.size(); ++i) expectState(lines[i], kStateRows[i]);
}

TEST(State, StandardInputReportsBadLinesAndGoesOn)
{
    // Five lines, each with its own trap: a Windows line ending, an empty line, a word, a local
    // time that the change to summer time skips (on 29 March 2026 Berlin goes from 02:00 straight
    // to 03:00), and a last line that just ends. Four answers remain.
    const Outcome r = run({"state", "--json", "-"},
                          "2026-07-01T08:29:59Z\r\n\ngestern\n2026-03-29T02:30:00\n@1782894599");
    // One bad line is enough for status 1, though the good lines are still answered. On the
    // command line a bad instant is treated differently: status 2 and no answer at all.
    EXPECT_EQ(r.status, 1);
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 4u);  // the empty line is skipped
    // Also proves that the carriage return is taken off, because the echoed instant has to equal
    // the row's text without it.
    expectState(lines[0], kStateRows[0]);
    EXPECT_EQ(lines[1]["instant"], "gestern");
    EXPECT_TRUE(lines[1]["error"].is_string());
    EXPECT_EQ(lines[2]["instant"], "2026-03-29T02:30:00");
    EXPECT_NE(lines[2]["error"].get<std::string>().find("gibt es nicht"), std::string::npos);
    expectState(lines[3], kStateRows[3]);  // last line without a newline
}

TEST(State, TextBlockIsGerman)
{
    const Outcome r = run({"state", "2026-07-01T08:29:59Z"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each piece ends with the newline, so extra text after the value would be noticed. The single
    // second that is left shows as 00:01.
    for (const char* line : {"Zeit: 10:29\n", "Status: 3. Stunde\n", "Verbleibend: 00:01\n",
                             "Weiter: Danach: Unterrichtsschluss. Schönen Feierabend!\n",
                             "Kalender: Vor den Sommerferien: Schluss nach der 3. Stunde.\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

TEST(State, WithoutInstantShowsNow)
{
    // The one call here whose answer follows the real clock, since the pinned day sets only the
    // date for judging the coverage. So just the shape is checked: one line, an instant in UTC and
    // some status.
    const Outcome r = run({"state", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["instant"].get<std::string>().back(), 'Z');
    EXPECT_TRUE(lines[0]["status"].is_string());
}

TEST(State, OtherCalendarFile)
{
    // Without summer holidays 1 July is an ordinary school day.
    const Outcome r =
        run({"state", "--json", "--calendar", data("no-summer.json"), "2026-07-01T08:29:59Z"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    // With the holidays gone, the early end goes too: the fourth lesson is announced again, and
    // the calendar line, having no further holidays to name, falls back to the end of the
    // coverage.
    EXPECT_EQ(lines[0]["next"], "Danach: 4. Stunde · 10:30 Uhr");
    EXPECT_EQ(lines[0]["calendar"], "Ferientermine bis 21.08.2030.");
}

TEST(State, BadInstantOnCommandLineIsAUsageError)
{
    // The first instant is good and the second is not; the order shows that the tool does not
    // answer the first before it has looked at the second.
    const Outcome r = run({"state", "--json", "2026-07-01T08:29:59Z", "2026-02-30T10:00:00Z"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");  // nothing is shown before every argument is known good
    EXPECT_NE(r.err.find("„2026-02-30T10:00:00Z“"), std::string::npos) << r.err;
}

TEST(State, UnreadableCalendarFails)
{
    const Outcome r = run({"state", "--calendar", data("broken.json"), "@0"});
    // Files that cannot be used give 1, wrong arguments give 2. Scripts can tell the two apart,
    // and the tables below keep to the same split.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
}

void expectOneUsageLine(const std::vector<std::string>& args)
{
    const Outcome r = run(args);
    // The check for an empty list is needed because back() on an empty vector is undefined, and
    // one of the cases has no arguments.
    SCOPED_TRACE(args.empty() ? std::string("(none)") : args.back());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Aufruf: klingelwerk-info", 0), 0u) << r.err;
    // The first newline has to be the last character, so the message is exactly one line. With an
    // empty text both sides would be the same huge number and agree; the check before this one is
    // what catches that.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST(Usage, BadArgumentsGiveOneUsageLine)
{
    // No subcommand, an unknown one, an unknown option, an option without its value, one file too
    // many, and an option that check-calendar does not have.
    const std::vector<std::vector<std::string>> cases{{},
                                                      {"frobnicate"},
                                                      {"state", "--bogus"},
                                                      {"state", "--calendar"},
                                                      {"check-calendar", "a.json", "b.json"},
                                                      {"check-calendar", "--lenient"}};
    for (const auto& args : cases) expectOneUsageLine(args);
}

TEST(Usage, HelpListsTheSubcommands)
{
    const Outcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* word :
         {"state", "check-calendar", "sync", "--json", "--calendar", "--strict", "Exit-Status"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

#if !KLINGELWERK_INFO_SYNC
// A build without synchronisation must still answer with a usage error that names the subcommand.
// The Doctor tests and the doctor half of the mistakes table are left out under the same
// condition.
TEST(Usage, SyncIsMissingFromThisBuild)
{
    const Outcome r = run({"sync"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("sync"), std::string::npos) << r.err;
}
#endif

struct CheckRow {
    const char* name;
    std::vector<std::string> args;
    int status;
};

TEST(CheckCalendar, ExitStatus)
{
    // The rows fix the three results: 0 for a usable calendar, 1 for a file that cannot be read or
    // decoded, 2 for warnings under --strict. The option is given before the file as well as after
    // it, since both orders have to work.
    const std::vector<CheckRow> rows{
        {"shipped calendar passes --strict", {"check-calendar", "--strict"}, 0},
        {"shipped calendar named explicitly",
         {"check-calendar", KLINGELWERK_SHIPPED_CALENDAR, "--strict"},
         0},
        {"warnings alone do not fail", {"check-calendar", data("overlap.json")}, 0},
        {"--strict turns warnings into 2", {"check-calendar", "--strict", data("overlap.json")}, 2},
        {"file that does not decode", {"check-calendar", data("broken.json")}, 1},
        {"file that does not exist", {"check-calendar", data("nonexistent.json")}, 1},
    };
    for (const CheckRow& row : rows) {
        const Outcome r = run(row.args);
        EXPECT_EQ(r.status, row.status) << row.name << "\n" << r.out << r.err;
    }
}

TEST(CheckCalendar, ListsPeriodsAndWarns)
{
    const Outcome r = run({"check-calendar", data("overlap.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The list of periods goes to standard output and the warning to standard error, so a script
    // can keep the list apart. A period of one day is still written with both dates, as the line
    // for 12.08.2026 shows.
    EXPECT_NE(r.out.find("Sommerferien: 02.07.2026 – 12.08.2026\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Brückentag: 12.08.2026 – 12.08.2026\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Warnung: Eintrag 3"), std::string::npos) << r.err;
}

TEST(CheckCalendar, ShowsTheDecodingError)
{
    const Outcome r = run({"check-calendar", data("broken.json")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
}

// A row of the checks' tables. The pieces are searched for, not compared in full, so a row names
// only the text it is about.
struct SchoolRow {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;  // a piece of standard output, or empty
    std::string err;  // a piece of standard error, or empty
};

// The status and the pieces of output and error text a row expects.
void expectRow(const Outcome& r, const SchoolRow& row)
{
    // An empty piece is found at position 0 of any text, so an empty field checks nothing; it does
    // not demand that the stream be empty. A test that needs silence has to ask for it separately.
    EXPECT_EQ(r.status, row.status) << row.name << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(row.out), std::string::npos) << row.name << "\n" << r.out;
    EXPECT_NE(r.err.find(row.err), std::string::npos) << row.name << "\n" << r.err;
}

TEST(CheckSchool, Table)
{
    const std::string bavaria = data("school-bavaria.json");
    // Several rows use the same Bavarian file and look at different lines of one report. Naming
    // the shipped calendar with --calendar makes it count as the school's own, so each entry
    // outside the coverage is listed; found without the option, the same calendar gives a single
    // line with the number of entries.
    const std::vector<SchoolRow> rows{
        {"no school file: the shipped plan",
         {"check-school", "--strict"},
         0,
         "Keine Schuldatei gefunden; es gilt der mitgelieferte Plan.",
         ""},
        {"warnings alone do not fail",
         {"check-school", bavaria},
         0,
         "  6. Mittagspause: 11:20 – 12:05 (Pause, Mensazeit)\n",
         "Warnung: „Periods“, Eintrag 8"},
        {"a name twice",
         {"check-school", bavaria},
         0,
         "Bundesland: BY\n",
         "Warnung: „Periods“, Eintrag 8: der Name „5. Stunde“ steht schon in Eintrag 7"},
        {"entries of a calendar of the school's own after the coverage, each named",
         {"check-school", bavaria, "--calendar", KLINGELWERK_SHIPPED_CALENDAR},
         0,
         "Abgedeckt: 01.01.2026 – 31.08.2027\n",
         "Warnung: Ferienkalender: Eintrag 14 („Herbstferien“), 16.10.2027 – 30.10.2027, liegt "
         "außerhalb der abgedeckten Zeit 01.01.2026 – 31.08.2027"},
        {"the shipped calendar against another coverage: one line",
         {"check-school", bavaria},
         0,
         "Abgedeckt: 01.01.2026 – 31.08.2027\n",
         "Warnung: Ferienkalender: der mitgelieferte passt nicht zur abgedeckten Zeit 01.01.2026 – "
         "31.08.2027 (21 Einträge außerhalb); bitte „Coverage“ an die mitgelieferten Ferien "
         "anpassen oder eine eigene calendar.json mit den Ferien der Schule anlegen.\n"},
        {"the proxy without its password",
         {"check-school", bavaria},
         0,
         "Proxy: http://***@proxy.example:3128\n",
         ""},
        {"--strict turns warnings into 2", {"check-school", "--strict", bavaria}, 2, "", ""},
        {"bad time with its place",
         {"check-school", data("school-bad-time.json")},
         1,
         "",
         "„Periods“, Eintrag 1, „End“: „8.45“ ist keine Uhrzeit der Form HH:MM."},
        {"syntax error with line and column",
         {"check-school", data("school-broken.json")},
         1,
         "",
         "Schuldatei „" + data("school-broken.json") +
             "“ ist kein gültiges JSON: Zeile 3, Spalte 1: unerwartetes „}“."},
        {"file that does not exist",
         {"check-school", data("nonexistent.json")},
         1,
         "",
         "Die Datei gibt es nicht."},
        {"a directory",
         {"check-school", std::string(TOOLS_TEST_DATA)},
         1,
         "",
         "ist keine normale Datei, sondern ein Verzeichnis."},
        {"two files", {"check-school", "a.json", "b.json"}, 2, "", "Aufruf: klingelwerk-info"},
    };
    for (const SchoolRow& row : rows) {
        const Outcome r = run(row.args);
        // Checked for each row and on both streams, not just for the row about the proxy, because
        // error texts and warnings could repeat a piece of the file as well.
        EXPECT_EQ(r.out.find("geheim"), std::string::npos) << row.name;
        EXPECT_EQ(r.err.find("geheim"), std::string::npos) << row.name;
        expectRow(r, row);
    }
}

TEST(State, OtherSchoolFile)
{
    // 06:00Z is 08:00 in Berlin: the Bavarian first lesson starts; the
    // shipped plan is in its second.
    const Outcome r =
        run({"state", "--json", "--school", data("school-bavaria.json"), "2026-06-10T06:00:00Z"});
    // The instant was chosen at the start of a lesson: the full 45 minutes, 2700 s, are left, and
    // the next lesson follows at 08:45 without a break.
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["status"], "1. Stunde");
    EXPECT_EQ(lines[0]["remaining"], 2700);
    EXPECT_EQ(lines[0]["next"], "Danach: 2. Stunde · 08:45 Uhr");

    const Outcome bad = run({"state", "--school", data("school-broken.json"), "@0"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("school-broken.json"), std::string::npos) << bad.err;
}

TEST(Lookup, UserOverSystemOverShipped)
{
    // Files are added from the weakest place to the strongest and none is removed, so each run has
    // to prefer the newest one while the weaker ones are still there. Adding them the other way
    // round would prove nothing.
    ConfigFolders folders;
    // Nothing configured: the shipped calendar.
    Outcome r = run({"check-calendar"});
    // The report names the file it used by its full path, and that is how this test sees which
    // place won.
    EXPECT_NE(r.out.find("Ferienkalender „" + std::string(KLINGELWERK_INFO_SHIPPED_DIR) +
                         "/calendar.json“"),
              std::string::npos)
        << r.out;
    // The later system folder, then the earlier one, then the user's.
    const auto second = folders.put(folders.system2, "calendar.json", data("clean.json"));
    r = run({"check-calendar"});
    EXPECT_NE(r.out.find("„" + second.string() + "“"), std::string::npos) << r.out;
    const auto first = folders.put(folders.system1, "calendar.json", data("clean.json"));
    r = run({"check-calendar"});
    EXPECT_NE(r.out.find("„" + first.string() + "“"), std::string::npos) << r.out;
    const auto user = folders.put(folders.home, "calendar.json", data("clean.json"));
    r = run({"check-calendar"});
    EXPECT_NE(r.out.find("„" + user.string() + "“"), std::string::npos) << r.out;

    // Each file on its own: the school file from the system folder, while
    // the calendar stays the user's.
    const auto school = folders.put(folders.system2, "school.json", data("school-bavaria.json"));
    r = run({"check-school"});
    // The school file comes from the second system folder while a user calendar exists: a file in
    // a stronger folder does not hide other files in weaker ones.
    EXPECT_NE(r.out.find("Schuldatei „" + school.string() + "“"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Ferienkalender: „" + user.string() + "“"), std::string::npos) << r.out;
    r = run({"state", "--json", "2026-06-10T06:00:00Z"});
    // Shows that state goes through the same lookup as the checks: at 08:00 in Berlin only the
    // Bavarian plan is in its first lesson.
    EXPECT_EQ(jsonLines(r.out).at(0)["status"], "1. Stunde") << r.out << r.err;

    // A broken file found first is an error, not skipped.
    folders.put(folders.home, "school.json", data("school-broken.json"));
    // The good file in the system folder is still there, so a lookup that fell through to it would
    // end with status 0.
    r = run({"state", "@0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find((folders.home / "klingelwerk" / "school.json").string()),
              std::string::npos)
        << r.err;
}

TEST(CheckCalendar, WarnsAboutEntriesOutsideTheCoverage)
{
    // The calendar is judged by the coverage of the shipped plan here, since neither a school file
    // nor --school is given. Warnings without --strict leave the status at 0.
    const Outcome r = run({"check-calendar", data("outside-coverage.json")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Warnung: Eintrag 6 („Herbstferien“), 14.10.2030 – 25.10.2030, liegt "
                         "außerhalb der abgedeckten Zeit 01.01.2026 – 21.08.2030; das Programm "
                         "nennt diese Tage „nicht abgedeckt“."),
              std::string::npos)
        << r.err;
}

TEST(Output, ControlCharactersFromFilesAreEscaped)
{
    const Outcome r = run({"state", "--calendar", data("escapes.json"), "2026-07-01T10:00:00Z"});
    ASSERT_EQ(r.status, 0) << r.err;
    // U+009B is a control character too, and some terminals take it for the start of a command
    // just like ESC followed by a bracket. The text output therefore has to spell out both, in two
    // different notations.
    EXPECT_NE(r.out.find("Status: \\x1B[31mRot\\u009B2J\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    const Outcome list = run({"check-calendar", data("escapes.json")});
    EXPECT_NE(list.out.find("\\x1B[31mRot\\u009B2J: 01.07.2026"), std::string::npos) << list.out;
    // JSON output escapes by itself and stays as it was.
    const Outcome json =
        run({"state", "--json", "--calendar", data("escapes.json"), "2026-07-01T10:00:00Z"});
    // jsonLines has already undone the JSON escapes, so the original characters are compared. The
    // literal is split because a hexadecimal escape takes every hex digit that follows: without
    // the break the 2 would be read as part of the escape.
    EXPECT_EQ(jsonLines(json.out).at(0)["status"],
              "\x1b[31mRot\xc2\x9b"
              "2J");
}

// Runs the tool with standard output on `fd` (already open); the exit status.
int runTo(int fd, const std::vector<std::string>& args)
{
    // The actions are carried out in the child, so this process keeps its own output. Standard
    // error goes to /dev/null, since only the exit status is of interest to the callers. The
    // caller still owns the descriptor and closes it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::optional<int> status = toolrun::spawnAndWait(actions, args);
    posix_spawn_file_actions_destroy(&actions);
    // Without a status the result is -1, which equals none of the exit statuses the tests expect.
    return status.value_or(-1);
}

TEST(Output, WriteErrorsGiveStatusOne)
{
    // On Linux this device can be opened for writing, but each write fails as if the disk were
    // full. That gives a write error without having to fill anything.
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(runTo(full, {"state", "@0"}), 1);
    EXPECT_EQ(runTo(full, {"check-calendar"}), 1);
    // Even the help has to notice that its text did not get out.
    EXPECT_EQ(runTo(full, {"--help"}), 1);
    ::close(full);

    // A pipe whose reading end is closed: EPIPE, not death by SIGPIPE.
    int fds[2];
    // The reading end is closed in this process before the tool starts, so the child cannot
    // inherit it and no reader is left. The default action of SIGPIPE would end the tool by a
    // signal, and it would have no exit status of its own.
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    EXPECT_EQ(runTo(fds[1], {"state", "@0", "@60"}), 1);
    ::close(fds[1]);
}

// The second list is as important as the first: each of its pieces must be absent from the output.
struct StateTextRow {
    const char* name;
    const char* instant;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
};

void expectStateText(const StateTextRow& row)
{
    const Outcome r = run({"state", row.instant});
    // A fatal assertion in a helper leaves only the helper. The calling loop has to ask
    // HasFatalFailure if it wants to stop as well.
    ASSERT_EQ(r.status, 0) << row.name << "\n" << r.err;
    for (const std::string& piece : row.shown)
        EXPECT_NE(r.out.find(piece), std::string::npos) << row.name << ": " << piece << "\n"
                                                        << r.out;
    for (const std::string& piece : row.hidden)
        EXPECT_EQ(r.out.find(piece), std::string::npos) << row.name << ": " << piece << "\n"
                                                        << r.out;
}

// The text block shows what the window shows: the countdown while one runs,
// the greeting instead of it otherwise.
TEST(State, TextLeavesOutWhatTheWindowDoesNotShow)
{
    // The first two rows are one second apart, on either side of the end of teaching, and swap the
    // countdown for the greeting. In the first, 2699 of 2700 seconds have passed, which is 0.99963
    // and is written as 99,96 % with a German comma.
    const std::vector<StateTextRow> rows{
        {"during a lesson",
         "2026-07-01T08:29:59Z",
         {"Index: 3 (", "Verbleibend: 00:01\n", "Fortschritt: 99,96 %\n",
          "Countdown: Bis zum Ende der Stunde\n", "Weiter: ", "Kalender: "},
         {"Gruß:"}},
        {"after the last lesson",
         "2026-07-01T08:30:00Z",
         {"Status: Feierabend\n", "Gruß: Schönen Feierabend!\n", "Kalender: "},
         {"Index:", "Verbleibend:", "Fortschritt:", "Countdown:"}},
        {"a free day",
         "2026-06-13T10:00:00+02:00",
         {"Status: Wochenende\n", "Gruß: Schönes Wochenende!\n",
          "Weiter: Nächster Unterricht: Mo., 15.06. · 07:55 Uhr\n"},
         {"Index:", "Verbleibend:", "Fortschritt:", "Countdown:"}},
    };
    for (const StateTextRow& row : rows) {
        expectStateText(row);
        if (HasFatalFailure()) return;
    }
}

// A school file and a calendar checked together before they are installed.
TEST(CheckPair, OptionsNameBothFiles)
{
    // The two files fit each other but neither fits the shipped counterpart: alone, the calendar
    // gets three warnings and the school file one. A clean result under --strict therefore shows
    // that both options were really taken into account.
    const std::string school = data("pair-school.json");
    const std::string calendar = data("pair-calendar.json");
    const std::vector<SchoolRow> rows{
        {"check-school with both options",
         {"check-school", "--strict", "--school", school, "--calendar", calendar},
         0,
         "Ferienkalender: „" + calendar + "“\nKeine Auffälligkeiten.\n",
         ""},
        {"check-school with both options written with =",
         {"check-school", "--strict", "--school=" + school, "--calendar=" + calendar},
         0,
         "Schuldatei „" + school + "“\n",
         ""},
        {"check-school with the school file as its argument",
         {"check-school", "--strict", school, "--calendar", calendar},
         0,
         "Keine Auffälligkeiten.\n",
         ""},
        {"check-calendar with both options",
         {"check-calendar", "--strict", "--calendar", calendar, "--school", school},
         0,
         "Ferienkalender „" + calendar + "“: 3 Zeiträume\n",
         ""},
        {"check-calendar with the calendar as its argument",
         {"check-calendar", "--strict", calendar, "--school=" + school},
         0,
         "Keine Auffälligkeiten.\n",
         ""},
        {"the calendar against the shipped plan's coverage to 2030",
         {"check-calendar", "--strict", calendar},
         2,
         "3 Warnungen (--strict: gelten als Fehler).\n",
         "Warnung: Sommer 2028: kein Eintrag mit dem Namen genau „Sommerferien“"},
        {"the school against the shipped calendar: one line",
         {"check-school", "--strict", "--school", school},
         2,
         "1 Warnung (--strict: gelten als Fehler).\n",
         "(24 Einträge außerhalb)"},
        {"--school twice",
         {"check-school", "--school", school, "--school", school},
         2,
         "",
         "--school nur einmal"},
        {"the school file as argument and option",
         {"check-school", school, "--school", school},
         2,
         "",
         "--school nur einmal"},
        {"--calendar without a file",
         {"check-calendar", "--calendar"},
         2,
         "",
         "nach --calendar fehlt die Datei"},
        {"--calendar= without a file",
         {"check-school", "--calendar="},
         2,
         "",
         "nach --calendar fehlt die Datei"},
    };
    for (const SchoolRow& row : rows) {
        const Outcome r = run(row.args);
        expectRow(r, row);
        // Status 2 has two meanings in this table: a usage error, or warnings under --strict. The
        // rows with warnings expect a piece of the report, so an empty piece marks the usage
        // errors, and only those have to begin with the usage line. Its common beginning fits both
        // check subcommands.
        if (row.status == 2 && row.out.empty()) {
            EXPECT_EQ(r.err.rfind("Aufruf: klingelwerk-info check-", 0), 0u) << row.name;
        }
    }
}

// A calendar named on the command line is the school's own: its dates must
// be real days, where the shipped one's are compared as text.
TEST(CheckPair, ANamedCalendarMustHoldRealDays)
{
    const Outcome r = run({"check-school", "--school", data("pair-school.json"), "--calendar",
                           data("bad-dates.json")});
    // A date that is no real day is an error of the file and not a warning, so it gives 1 without
    // --strict and no report is begun.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("ist kein Datum der Form JJJJ-MM-TT."), std::string::npos) << r.err;
}

std::string ownerOfThisProcess()
{
    // There need not be an entry for the user, for example in a container run with a bare number.
    // The fallback then has to be worded as the tool words it, because the result is searched for
    // inside the tool's warning.
    const passwd* me = ::getpwuid(::getuid());
    return me ? me->pw_name : "den Benutzer " + std::to_string(::getuid());
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text does not loop. The searched text must not be empty, since that would match at every
    // position.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// What doctor found about the files: the calendar's and the school file's
// errors and the warnings, in one list.
std::vector<std::string> doctorFindings(const nlohmann::json& out)
{
    std::vector<std::string> found;
    // The type is asked first because a file without an error has no text here; such a member adds
    // nothing to the list. The order of the findings plays no part for the caller.
    if (out["calendar"]["error"].is_string()) found.push_back(out["calendar"]["error"]);
    if (out["schoolError"].is_string()) found.push_back(out["schoolError"]);
    if (out["warnings"].is_array())
        for (const auto& w : out["warnings"]) found.push_back(w);
    return found;
}

// Doctor without the network: nothing listens at the time service's port, so
// it fails at once and only the files' part of the report is looked at.
std::vector<std::string> doctorOffline()
{
    // Static, so that the port is picked once and the object lives as long as the test program,
    // which covers each run of the tool that is given this address.
    static const ClosedPort nowhere;
    // --json has to stay the last argument: the tests that want the readable report take a copy
    // and drop the last element.
    return {"doctor", "--url", nowhere.url("wss"), "--json"};
}

// The file is closed either directly or by way of its folder. The tool words the two cases
// differently, so each needs a row.
enum class Lock { None, File, Folder };

// The defaults describe a school without files of its own on the pinned day, so a row names only
// what differs from that. Both files go into the user's folder.
struct MistakeRow {
    const char* name;
    const char* school = nullptr;    // the user's school.json; none: the shipped plan
    const char* calendar = nullptr;  // the user's calendar.json; none: the shipped one
    const char* today = kToday;
    Lock lock = Lock::None;  // school.json chmod 600, or its folder chmod 700
    // Under --strict a warning gives 2, so the status alone tells a mistake that stops the program
    // (1) from one it can live with. Doctor has no such field, because its status is 1 in all
    // these runs.
    int status = 0;          // of check-school --strict
    std::string out{};       // a piece of its standard output, or empty
    std::string err{};       // a piece of its standard error, or empty; {SCHOOL},
                             // {FOLDER} and {OWNER} stand for the file, its folder, its owner
    std::string doctor{};    // a piece of one of doctor's findings; empty: none
};

// The end shared by the warnings about a locked file and a locked folder. It starts with the colon
// because the first half of the sentence differs.
constexpr const char* kClassroom =
    ": an den Schulrechnern startet die Uhr dann mit der zuletzt gültigen Datei oder gar nicht.";

// The mistakes admins make, each through the lookup as the program reads it.
const MistakeRow kMistakes[] = {
    {.name = "a plain school file",
     .school = R"({"State": "NI"})",
     .out = "Keine Auffälligkeiten.\n"},
    {.name = "German dates in the calendar",
     .calendar = R"([{"Name": "Osterferien", "Start": "2026-03-23", "End": "2026-04-07"},
                     {"Name": "Sommerferien", "Start": "2026-07-02", "End": "2026-08-12"},
                     {"Name": "Herbstferien", "Start": "2026-10-12", "End": "2026-10-24"},
                     {"Name": "Sommerferien", "Start": "03.08.2026", "End": "12.08.2026"}])",
     .status = 1,
     .err = "calendar.json“, Eintrag 4: „Start“ „03.08.2026“ ist kein Datum der Form JJJJ-MM-TT.",
     .doctor = "Eintrag 4: „Start“ „03.08.2026“ ist kein Datum der Form JJJJ-MM-TT."},
    {.name = "a day that does not exist",
     .calendar = R"([{"Name": "Winterferien", "Start": "2026-02-30", "End": "2026-03-02"}])",
     .status = 1,
     .err = "Eintrag 1: „Start“ „2026-02-30“ ist kein Datum der Form JJJJ-MM-TT.",
     .doctor = "„2026-02-30“ ist kein Datum der Form JJJJ-MM-TT."},
    {.name = "a typo in a member's name",
     .school = R"({"State": "NI", "Perioden": []})",
     .status = 1,
     .err = "„Perioden“ ist kein Eintrag der Schuldatei – gemeint ist wohl „Periods“?",
     .doctor = "„Perioden“ ist kein Eintrag der Schuldatei – gemeint ist wohl „Periods“?"},
    {.name = "a comment member",
     .school = R"({"_Kommentar": "Stand 2026, Frau Schulz", "State": "NI"})",
     .out = "Keine Auffälligkeiten.\n"},
    {.name = "the state in small letters",
     .school = R"({"State": "by"})",
     .out = "Bundesland: BY\n"},
    {.name = "the state's name", .school = R"({"State": "Bayern"})", .out = "Bundesland: BY\n"},
    {.name = "an hour without its leading zero",
     .school = R"({"Periods": [{"Name": "1. Stunde", "Start": "8:00", "End": "08:45"},
                               {"Name": "2. Stunde", "Start": "08:45", "End": "09:30"}],
                   "SummerEveEnd": "08:45"})",
     .out = "  1. 1. Stunde: 08:00 – 08:45\n"},
    {.name = "a school file only its owner may read",
     .school = R"({"State": "NI"})",
     .lock = Lock::File,
     .status = 2,
     .err = std::string("Warnung: Schuldatei „{SCHOOL}“ ist nur für {OWNER} lesbar") + kClassroom,
     .doctor = std::string("Schuldatei „{SCHOOL}“ ist nur für {OWNER} lesbar") + kClassroom},
    {.name = "a folder only its owner may enter",
     .school = R"({"State": "NI"})",
     .lock = Lock::Folder,
     .status = 2,
     .err = std::string("Warnung: Schuldatei „{SCHOOL}“ liegt im Ordner „{FOLDER}“, der nur für "
                        "{OWNER} lesbar ist") +
            kClassroom,
     .doctor = "liegt im Ordner „{FOLDER}“, der nur für {OWNER} lesbar ist"},
    {.name = "the coverage ends in 5 days",
     .today = "2030-08-16",
     .status = 2,
     .err = "Warnung: Die abgedeckte Zeit endet am 21.08.2030, in 5 Tagen; bitte Ferientermine "
            "nachtragen und „Coverage“ verlängern.\n",
     .doctor = "Die abgedeckte Zeit endet am 21.08.2030, in 5 Tagen;"},
    {.name = "the coverage ends in 100 days",
     .today = "2030-05-13",
     .out = "Keine Auffälligkeiten.\n"},
    {.name = "the coverage ended yesterday",
     .today = "2030-08-22",
     .status = 2,
     .err = "Warnung: Die abgedeckte Zeit ist am 21.08.2030 zu Ende gegangen;",
     .doctor = "Der Ferienkalender deckt nur Tage bis 21.08.2030 ab; bitte Termine erneuern."},
};

// Empty, because the folders are made in the test body. As a parameterised test, each row is a
// test with a name of its own: it can be run alone, and one failing row does not stop the others.
class AdminMistakes : public testing::TestWithParam<MistakeRow> {};

// A row's texts with {SCHOOL}, {FOLDER} and {OWNER} filled in.
std::string filled(const std::string& text, const std::filesystem::path& school,
                   const std::filesystem::path& folder)
{
    // The warning gives the folder with its links resolved, so the expected text does the same;
    // the file's path is left as it was written. The folder has to exist at this moment, as
    // canonical throws otherwise. Rows without a school file pass an empty path, which does no
    // harm as long as their texts do not use {SCHOOL}.
    return replaced(replaced(replaced(text, "{SCHOOL}", school.string()), "{FOLDER}",
                             std::filesystem::canonical(folder).string()),
                    "{OWNER}", ownerOfThisProcess());
}

void expectCheckSchool(const MistakeRow& row, const std::filesystem::path& school,
                       const std::filesystem::path& folder)
{
    const Outcome r = run({"check-school", "--strict"});
    EXPECT_EQ(r.status, row.status) << r.out << r.err;
    EXPECT_NE(r.out.find(filled(row.out, school, folder)), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(filled(row.err, school, folder)), std::string::npos) << r.err;
    // An empty piece would match any error text, so for a row without mistakes the silence is
    // demanded here.
    if (row.status == 0) {
        EXPECT_EQ(r.err, "");
    }
}

#if KLINGELWERK_INFO_SYNC
void expectDoctor(const MistakeRow& row, const std::filesystem::path& school,
                  const std::filesystem::path& folder)
{
    const Outcome d = run(doctorOffline());
    EXPECT_EQ(d.status, 1) << d.out << d.err;  // the time service is never there
    // With these arguments a text that is not JSON gives a discarded value instead of an
    // exception. The next check then fails and prints both streams, which says more than a parse
    // error would.
    const nlohmann::json out = nlohmann::json::parse(d.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << d.out << d.err;
    const std::vector<std::string> found = doctorFindings(out);
    // For doctor an empty piece is a statement: a row without mistakes must produce no finding at
    // all, neither an error nor a warning.
    if (row.doctor.empty()) {
        EXPECT_TRUE(found.empty()) << out.dump();
    } else {
        const std::string piece = filled(row.doctor, school, folder);
        EXPECT_TRUE(
            std::any_of(found.begin(), found.end(),
                        [&](const std::string& f) { return f.find(piece) != std::string::npos; }))
            << piece << "\nin: " << out.dump();
    }
}
#endif

TEST_P(AdminMistakes, CheckSchoolAndDoctorSayWhatIsWrong)
{
    const MistakeRow& row = GetParam();
    // Has to outlive both checks: they start the tool on these folders, and the expected texts are
    // worked out from paths that must still exist.
    ConfigFolders folders;
    const std::filesystem::path folder = folders.home / "klingelwerk";
    std::filesystem::path school;
    if (row.school) school = folders.write(folders.home, "school.json", row.school);
    if (row.calendar) folders.write(folders.home, "calendar.json", row.calendar);
    // Only after the file has been written, because write sets the mode to 0644. The owner can
    // still read the file, so the tool loads it and warns rather than failing.
    if (row.lock == Lock::File) std::filesystem::permissions(school, std::filesystem::perms(0600));
    if (row.lock == Lock::Folder)
        std::filesystem::permissions(folder, std::filesystem::perms(0700));
    ::setenv("KLINGELWERK_TODAY", row.today, 1);

    expectCheckSchool(row, school, folder);
#if KLINGELWERK_INFO_SYNC
    expectDoctor(row, school, folder);
#endif
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must differ
// from each other. Two rows whose texts differ only in punctuation would end up with the same
// name.
INSTANTIATE_TEST_SUITE_P(Table, AdminMistakes, testing::ValuesIn(kMistakes), [](const auto& info) {
    std::string name;
    // The cast below is needed because isalnum is undefined for negative values, which a plain
    // char can have.
    for (const char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

#if KLINGELWERK_INFO_SYNC
// A broken school file with a good copy kept at the last start: doctor names
// the file, its error and the copy's day, and reports the kept plan's
// coverage, which is the one the clock runs on.
TEST(Doctor, NamesTheKeptCopyInForce)
{
    ConfigFolders folders;
    // The end of the coverage is deliberately not the shipped one, 2030-08-21. When doctor reports
    // 2031 later on, that can only come from the kept copy.
    folders.write(folders.home, "school.json",
                  R"({"State": "NI", "Coverage": {"Start": "2026-01-01", "End": "2031-08-31"}})");
    // Reads the configuration inside the test process, through the variables that the
    // ConfigFolders has just set. It has to happen while the file is still good.
    const Configuration good = loadConfiguration(KLINGELWERK_INFO_SHIPPED_DIR);
    ASSERT_TRUE(good.ok()) << good.error;
    // Takes the place of an earlier successful start. The day is passed in, and it has to come
    // back as keptOn in the JSON and as 12.09.2026 in the text.
    ASSERT_TRUE(keepConfiguration(good, "2026-09-12"));
    // Replaces the good file with one whose state does not exist. Done any earlier, there would
    // have been nothing valid to keep.
    const auto school = folders.write(folders.home, "school.json", R"({"State": "XY"})");

    const Outcome r = run(doctorOffline());
    EXPECT_EQ(r.status, 1);
    const nlohmann::json out = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << r.out << r.err;
    // Fatal because the checks below look at the first entry.
    ASSERT_EQ(out["fallbacks"].size(), 1u) << r.out;
    EXPECT_EQ(out["fallbacks"][0]["role"], "school");
    EXPECT_EQ(out["fallbacks"][0]["file"], school.string());
    EXPECT_EQ(out["fallbacks"][0]["keptOn"], "2026-09-12");
    EXPECT_NE(out["schoolError"].get<std::string>().find("„XY“"), std::string::npos) << r.out;
    EXPECT_EQ(out["calendar"]["coverageEnd"], "2031-08-31");
    EXPECT_EQ(out["timeService"]["checked"], true);  // the kept plan's proxy is known

    std::vector<std::string> text = doctorOffline();
    // Drops --json and leaves the rest of the call as it is, for the report that people read.
    text.pop_back();
    const Outcome t = run(text);
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.out.find("FEHLER Schuldatei: "), std::string::npos) << t.out;
    EXPECT_NE(
        t.out.find("       Es gilt die zuletzt gültige Fassung vom 12.09.2026, aufbewahrt in " +
                   (folders.state / "klingelwerk").string() + ".\n"),
        std::string::npos)
        << t.out;
}

// Without a kept copy a broken school file is reported as ever, the shipped
// coverage beside it.
TEST(Doctor, BrokenSchoolFileWithoutKeptCopy)
{
    ConfigFolders folders;
    folders.write(folders.home, "school.json", R"({"State": "XY"})");
    const Outcome r = run(doctorOffline());
    EXPECT_EQ(r.status, 1);
    const nlohmann::json out = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << r.out << r.err;
    EXPECT_TRUE(out["fallbacks"].empty());
    EXPECT_NE(out["schoolError"].get<std::string>().find("„XY“"), std::string::npos) << r.out;
    // The end of the shipped coverage, in contrast to the test above, where the kept plan supplied
    // its own.
    EXPECT_EQ(out["calendar"]["coverageEnd"], "2030-08-21");
    // The other side of the test above: there the kept plan made the check of the time service
    // possible, here there is no valid plan to take a proxy from.
    EXPECT_EQ(out["timeService"]["checked"], false);
}
#endif

// "State" alone: the checks, doctor and state take the state's shipped
// holidays, as the program does, and say which calendar that is.
struct CalendarNameRow {
    const char* name;
    std::string school;  // empty: none
    // If set, a copy of clean.json is put beside the school file, in the first system folder.
    bool ownCalendar;    // a calendar.json in the configuration folders
    std::vector<std::string> args;
    std::string out;  // a piece of standard output
    std::string err;  // a piece of standard error, or empty
};

TEST(StateCalendar, ChecksNameTheCalendarInUse)
{
    const std::string shipped = KLINGELWERK_INFO_SHIPPED_DIR;
    // The dates tell the calendars apart: the one for Lower Saxony reaches to 21.08.2030, the
    // Bavarian one to 09.09.2030. As soon as the school has a calendar of its own, the state's
    // data no longer sets the coverage; it goes back to 21.08.2030 even for Bavaria, and a warning
    // asks for an explicit one.
    const std::vector<CalendarNameRow> rows{
        {"check-school without configuration",
         "",
         false,
         {"check-school"},
         "Ferienkalender: mitgeliefert für Niedersachsen (NI), bis 21.08.2030\n",
         ""},
        {"check-school for Bavaria",
         R"({"State": "BY"})",
         false,
         {"check-school"},
         "Ferienkalender: mitgeliefert für Bayern (BY), bis 09.09.2030\n"
         "Keine Auffälligkeiten.\n",
         ""},
        {"check-school: the coverage follows Bavaria's data",
         R"({"State": "BY"})",
         false,
         {"check-school"},
         "Abgedeckt: 01.01.2026 – 09.09.2030\n",
         ""},
        {"check-school with a calendar of the school's own and no coverage",
         R"({"State": "BY"})",
         true,
         {"check-school"},
         "Abgedeckt: 01.01.2026 – 21.08.2030\n",
         "Warnung: Ferienkalender der Schule ohne „Coverage“: es gilt 01.01.2026 – 21.08.2030; "
         "bitte „Coverage“ passend zum Kalender setzen.\n"},
        {"check-calendar without a file",
         R"({"State": "BY"})",
         false,
         {"check-calendar"},
         "Ferienkalender „" + shipped +
             "/schulferien/BY.json“: 33 Zeiträume\n"
             "Ferienkalender in Gebrauch: mitgeliefert für Bayern (BY), bis 09.09.2030\n",
         ""},
        {"state takes Bavaria's summer",
         R"({"State": "BY"})",
         false,
         {"state", "2027-08-02T10:00:00+02:00"},
         "Sommerferien",
         ""},
    };
    for (const CalendarNameRow& row : rows) {
        // Made anew for each row and removed at the end of the loop's body, so a row never sees
        // the files of the one before.
        ConfigFolders folders;
        if (!row.school.empty()) folders.write(folders.system1, "school.json", row.school);
        if (row.ownCalendar) folders.put(folders.system1, "calendar.json", data("clean.json"));
        const Outcome r = run(row.args);
        // Without --strict even the row with a warning has to end with 0.
        EXPECT_EQ(r.status, 0) << row.name << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(row.out), std::string::npos) << row.name << "\n" << r.out;
        EXPECT_NE(r.err.find(row.err), std::string::npos) << row.name << "\n" << r.err;
    }
}

#if KLINGELWERK_INFO_SYNC
TEST(Doctor, NamesTheShippedCalendarOfTheState)
{
    ConfigFolders folders;
    folders.write(folders.system1, "school.json", R"({"State": "BY"})");
    const Outcome r = run(doctorOffline());
    const nlohmann::json out = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << r.out << r.err;
    EXPECT_EQ(out["calendar"]["path"],
              std::string(KLINGELWERK_INFO_SHIPPED_DIR) + "/schulferien/BY.json");
    // The same wording as in the checks' reports, so admins meet one name for the calendar
    // everywhere. The path is a member of its own in the JSON and follows in brackets in the text.
    EXPECT_EQ(out["calendar"]["shown"], "mitgeliefert für Bayern (BY), bis 09.09.2030");
    EXPECT_EQ(out["calendar"]["coverageEnd"], "2030-09-09");

    std::vector<std::string> text = doctorOffline();
    text.pop_back();
    const Outcome t = run(text);
    EXPECT_NE(t.out.find("Ferienkalender: mitgeliefert für Bayern (BY), bis 09.09.2030 (" +
                         std::string(KLINGELWERK_INFO_SHIPPED_DIR) +
                         "/schulferien/BY.json), deckt die Tage bis 09.09.2030 ab\n"),
              std::string::npos)
        << t.out;
}

TEST(Doctor, ListsTheSchoolsOwnFreeDays)
{
    ConfigFolders folders;
    folders.write(folders.system1, "school.json",
                  R"({"FreeDays": [{"Name": "Pädagogischer Tag", "Start": "2026-11-16",
                                    "End": "2026-11-16"}]})");
    const Outcome r = run(doctorOffline());
    const nlohmann::json out = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << r.out << r.err;
    // Both sides are parsed values, so spacing and the order of the members do not matter. The
    // dates keep the form of the file here, while the text report below writes them the German way
    // and numbers the entries.
    EXPECT_EQ(out["freeDays"], nlohmann::json::parse(R"([{"Name": "Pädagogischer Tag",
                                 "Start": "2026-11-16", "End": "2026-11-16"}])"));

    std::vector<std::string> text = doctorOffline();
    text.pop_back();
    const Outcome t = run(text);
    EXPECT_NE(t.out.find("       Eigene freie Tage der Schule:\n"
                         "         1. Pädagogischer Tag: 16.11.2026 – 16.11.2026\n"),
              std::string::npos)
        << t.out;
}
#endif

// ---- the bell's offset ------------------------------------------------------------

// A file's name and its text.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::string schoolFileWith(const std::string& name, const std::string& text)
{
    // The file lies outside the folders of the lookup, so it takes effect only when it is named
    // with --school. It is not deleted, but the next run overwrites it.
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The offset in seconds is added to the time before the school day is worked out. At 11:14:30 in
// Berlin an offset of 37 gives 11:15:07, so the break from 11:15 to 11:45 has 1800 - 7 = 1793 s
// left. At 11:15:10 an offset of -20 gives 11:14:50, and the fourth lesson still has 10 s.
struct BellRow {
    const char* name;
    std::vector<std::string> options;
    const char* instant;
    const char* time;  // the instant's, always
    const char* status;
    int remaining;
    // Expected in the output even if the option overrides it: the last row runs with 0 but still
    // reports 37. A value other than 0 also makes bellArgs pass the school file.
    int bellOffset;  // the school file's
};

// Tuesday 2026-03-10; 10:15Z is 11:15 in Berlin, the end of the 4th lesson.
const BellRow kBellRows[] = {
    {"early", {"--bell-offset", "37"}, "2026-03-10T10:14:30Z", "1114", "2. Pause", 1793, 0},
    {"earlyWithSign", {"--bell-offset=+37"}, "2026-03-10T10:14:30Z", "1114", "2. Pause", 1793, 0},
    {"late", {"--bell-offset", "-20"}, "2026-03-10T10:15:10Z", "1115", "4. Stunde", 10, 0},
    {"schoolFilesOffset", {}, "2026-03-10T10:14:30Z", "1114", "2. Pause", 1793, 37},
    {"optionOverTheSchoolFile",
     {"--bell-offset", "0"},
     "2026-03-10T10:14:30Z",
     "1114",
     "4. Stunde",
     30,
     37},
};

// A row's call, with the school file `ahead` where the row's school has an offset.
std::vector<std::string> bellArgs(const BellRow& row, const std::string& ahead)
{
    std::vector<std::string> args{"state", "--json"};
    // Left out for an offset of 0, so those rows run on the shipped plan and the option is the
    // only source of an offset.
    if (row.bellOffset != 0) args.insert(args.end(), {"--school", ahead});
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.emplace_back(row.instant);
    return args;
}

void expectBellLine(const nlohmann::json& line, const BellRow& row)
{
    EXPECT_EQ(line["instant"], row.instant);
    // The clock time must stay that of the instant. A tool that moved the instant itself by the
    // offset would show 1115 in the first row.
    EXPECT_EQ(line["time"], row.time);
    EXPECT_EQ(line["status"], row.status);
    EXPECT_EQ(line["remaining"], row.remaining);
    EXPECT_EQ(line["bellOffset"], row.bellOffset);
}

void expectBellRow(const BellRow& row, const std::string& ahead)
{
    SCOPED_TRACE(row.name);
    const Outcome r = run(bellArgs(row, ahead));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    expectBellLine(lines[0], row);
}

TEST(State, BellOffsetMovesTheSchoolDayNotTheTime)
{
    const std::string ahead = schoolFileWith("bell-ahead.json", R"({"BellOffset": 37})");
    for (const BellRow& row : kBellRows) {
        expectBellRow(row, ahead);
        // expectBellRow can end early by a fatal assertion, which would not stop this loop by
        // itself.
        if (HasFatalFailure()) return;
    }
}

TEST(State, BadBellOffsetIsAUsageError)
{
    // Too large in either direction, a fraction, a word, an empty value, no value and a repeated
    // option. The sign matters for the second case: -601 has to be taken as the option's value and
    // refused for its size, not mistaken for another option.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"state", "--bell-offset", "601", "@0"},
             {"state", "--bell-offset", "-601", "@0"},
             {"state", "--bell-offset", "1.5", "@0"},
             {"state", "--bell-offset=vor", "@0"},
             {"state", "--bell-offset="},
             {"state", "--bell-offset"},
             {"state", "--bell-offset", "1", "--bell-offset", "2", "@0"}}) {
        const Outcome r = run(args);
        SCOPED_TRACE(args.back());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("Aufruf: klingelwerk-info state", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("--bell-offset"), std::string::npos) << r.err;
    }
}

#if KLINGELWERK_INFO_SYNC
TEST(Doctor, ReportsTheSchoolFilesBellOffset)
{
    ConfigFolders folders;
    // A negative value means that the bell is late. The JSON keeps the signed number, while the
    // text drops the sign and says it in words: 20 s behind.
    folders.write(folders.system1, "school.json", R"({"BellOffset": -20})");
    const Outcome r = run(doctorOffline());
    const nlohmann::json out = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << r.out << r.err;
    EXPECT_EQ(out["bellOffset"], -20);

    std::vector<std::string> text = doctorOffline();
    text.pop_back();
    const Outcome t = run(text);
    EXPECT_NE(t.out.find("       Klingel: geht 20 s nach (BellOffset der Schuldatei)\n"),
              std::string::npos)
        << t.out;
}
#endif

TEST(Today, ABadDayIsAUsageError)
{
    ::setenv("KLINGELWERK_TODAY", "15.06.2026", 1);
    const Outcome r = run({"check-school"});
    // Done before the checks, so the bad day is gone whatever they find. There is no ConfigFolders
    // here whose destructor would do it, and each later call would otherwise end with the same
    // error.
    pinFolders();
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("KLINGELWERK_TODAY „15.06.2026“ ist kein Datum der Form JJJJ-MM-TT."),
              std::string::npos)
        << r.err;
}

// ---- plan: the plan of one day ------------------------------------------------

struct PlanRow {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> out;  // pieces of standard output
};

TEST(Plan, ShippedRulesInText)
{
    // Periods after an early end stay in the list and are marked, so the numbering runs to 14 on
    // both kinds of day. 4 July is a Saturday inside the holidays, and the holidays are the reason
    // given, not the weekend. The row without a date gets its Monday from the pinned day.
    const std::vector<PlanRow> rows{
        {"a school day",
         {"plan", "2026-06-30"},
         {"Tag: Dienstag, 30.06.2026\nPlan: regulärer Plan\n  1. 1. Stunde: 07:55 – 08:40\n",
          "  6. 2. Pause: 11:15 – 11:45 (Pause, Mensazeit)\n",
          " 14. 10. Stunde: 15:50 – 16:35\nSchluss um 16:35 nach der 10. Stunde\n"}},
        {"the last day before the summer holidays",
         {"plan", "2026-07-01"},
         {"  4. 3. Stunde: 09:45 – 10:30\n  5. 4. Stunde: 10:30 – 11:15 (entfällt)\n",
          "  6. 2. Pause: 11:15 – 11:45 (Pause, Mensazeit, entfällt)\n",
          " 14. 10. Stunde: 15:50 – 16:35 (entfällt)\n"
          "Schluss um 10:30 nach der 3. Stunde: letzter Schultag vor den Sommerferien\n"}},
        {"in the holidays",
         {"plan", "2026-07-04"},
         {"Tag: Samstag, 04.07.2026\nFrei: Sommerferien\n"}},
        {"a public holiday",
         {"plan", "2026-05-14"},
         {"Tag: Donnerstag, 14.05.2026\nFrei: Christi Himmelfahrt\n"}},
        {"without a date: today", {"plan"}, {"Tag: Montag, 15.06.2026\nPlan: regulärer Plan\n"}},
        {"another calendar: no eve",
         {"plan", "--calendar", data("no-summer.json"), "2026-07-01"},
         {"Schluss um 16:35 nach der 10. Stunde\n"}},
        {"another school file",
         {"plan", "2026-06-10", "--school=" + data("school-bavaria.json")},
         {"  1. 1. Stunde: 08:00 – 08:45\n"}},
    };
    for (const PlanRow& row : rows) {
        const Outcome r = run(row.args);
        EXPECT_EQ(r.status, 0) << row.name << "\n" << r.err;
        // A plan for a day in order must not write anything to standard error, not even a hint.
        EXPECT_EQ(r.err, "") << row.name;
        for (const std::string& piece : row.out)
            EXPECT_NE(r.out.find(piece), std::string::npos) << row.name << "\n" << r.out;
    }
}

TEST(Plan, JsonOfACutDayAndAFreeDay)
{
    const Outcome r = run({"plan", "--json", "2026-07-01"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json& j = lines[0];
    EXPECT_EQ(j["date"], "2026-07-01");
    EXPECT_EQ(j["free"], false);
    EXPECT_EQ(j["plan"], "Periods");
    EXPECT_EQ(j["end"], "10:30");
    EXPECT_EQ(j["eveOf"], "Sommerferien");
    EXPECT_TRUE(j["specialDay"].is_null());
    // Fatal because two entries are picked by index below. The count includes the periods that do
    // not take place.
    ASSERT_EQ(j["periods"].size(), 14u);
    EXPECT_EQ(j["periods"][3], nlohmann::json::parse(R"({"name": "3. Stunde", "start": "09:45",
        "end": "10:30", "pause": false, "canteen": false, "cut": false})"));
    // The entry right after the last lesson that is held: the cut starts exactly where that lesson
    // ends, at 10:30.
    EXPECT_EQ(j["periods"][4]["cut"], true);

    const Outcome free = run({"plan", "2026-07-04", "--json"});
    ASSERT_EQ(free.status, 0) << free.err;
    // Compared as raw text, unlike the rest of this test: a free day has to keep all members, with
    // null or an empty list, in this order, on one line. The newline is a separate literal because
    // a raw string would keep the backslash as it is.
    EXPECT_EQ(free.out, R"({"date":"2026-07-04","free":true,"reason":"Sommerferien","plan":null,)"
                        R"("periods":[],"end":null,"eveOf":null,"specialDay":null})"
                        "\n");
}

void expectPlanUsageRow(const SchoolRow& row)
{
    const Outcome r = run(row.args);
    EXPECT_EQ(r.status, row.status) << row.name << "\n" << r.err;
    // Unlike expectRow this demands that nothing was printed, for unreadable files as well as for
    // wrong arguments.
    EXPECT_EQ(r.out, "") << row.name;
    EXPECT_NE(r.err.find(row.err), std::string::npos) << row.name << "\n" << r.err;
    if (row.status == 2) {
        // Compares two yes-or-no answers: the message begins with the usage line exactly when the
        // row's piece begins with the dash that introduces the reason. A date that is no real day
        // gives 2 as well, but with a message of its own and no usage line.
        EXPECT_EQ(r.err.rfind("Aufruf: klingelwerk-info plan", 0) == 0, row.err.starts_with("–"))
            << row.name << "\n"
            << r.err;
    }
}

TEST(Plan, UsageErrors)
{
    // In the row with the repeated calendar neither file has to exist: the complaint is about the
    // arguments and comes before a file is opened. The two rows with status 1 have correct
    // arguments and fail on the file.
    const std::vector<SchoolRow> rows{
        {"no real day",
         {"plan", "2026-02-30"},
         2,
         "",
         "klingelwerk-info: Ungültiges Datum „2026-02-30“: Kein Tag der Form JJJJ-MM-TT.\n"},
        {"a German date", {"plan", "22.12.2026"}, 2, "", "Ungültiges Datum „22.12.2026“"},
        {"an instant", {"plan", "2026-12-22T08:00:00Z"}, 2, "", "Kein Tag der Form JJJJ-MM-TT."},
        {"two dates", {"plan", "2026-12-21", "2026-12-22"}, 2, "", "– nur ein Datum\n"},
        {"unknown option", {"plan", "--strict"}, 2, "", "– unbekannte Option „--strict“\n"},
        {"school without its file",
         {"plan", "--school"},
         2,
         "",
         "– nach --school fehlt die Datei\n"},
        {"calendar twice",
         {"plan", "--calendar", "a.json", "--calendar=b.json"},
         2,
         "",
         "– --calendar nur einmal\n"},
        {"an unreadable calendar",
         {"plan", "--calendar", data("broken.json"), "2026-12-22"},
         1,
         "",
         "broken.json"},
        {"a school file that does not exist",
         {"plan", "--school", data("nonexistent.json"), "2026-12-22"},
         1,
         "",
         "Die Datei gibt es nicht."},
    };
    for (const SchoolRow& row : rows) expectPlanUsageRow(row);
}

// Leaves standard error unchecked, in contrast to the loop over the shipped rules.
void expectPlanRow(const PlanRow& row)
{
    const Outcome r = run(row.args);
    EXPECT_EQ(r.status, 0) << row.name << "\n" << r.err;
    for (const std::string& piece : row.out)
        EXPECT_NE(r.out.find(piece), std::string::npos) << row.name << "\n" << r.out;
}

// The admin page's example of a week with a short Friday, early ends before
// two holidays and three special days, found through the lookup as the
// window reads it.
TEST(Plan, TheWeekOfTheAdminPage)
{
    ConfigFolders folders;
    // One file serves all the rows. 29 January 2027 is the most involved: the weekday supplies the
    // short Friday plan and the special day its end at 10:30. In the project week the special day
    // replaces the plan itself, and on 6 March 2027 it turns a Saturday into a school day, while
    // the Saturday after it stays free.
    folders.put(folders.system1, "school.json", data("school-week.json"));
    const std::vector<PlanRow> rows{
        {"before the Christmas holidays",
         {"plan", "2026-12-22"},
         {"  6. 4. Stunde: 10:35 – 11:20\n  7. Mittagspause: 11:20 – 12:00 (Pause, Mensazeit, "
          "entfällt)\n",
          "Schluss um 11:20 nach der 4. Stunde: letzter Schultag vor den Weihnachtsferien\n"}},
        {"the short Friday",
         {"plan", "2026-12-18"},
         {"Plan: „Kurzer Freitag“\n", "  9. 6. Stunde: 12:20 – 13:05\nSchluss um 13:05"}},
        {"the Zeugnistag on a Friday",
         {"plan", "2027-01-29"},
         {"Plan: „Kurzer Freitag“\nSondertag: „Zeugnistag“\n",
          "Schluss um 10:30 nach der 3. Stunde: Sondertag „Zeugnistag“\n"}},
        {"the project week",
         {"plan", "2027-06-16"},
         {"Plan: „Projekt“\nSondertag: „Projektwoche“\n  1. Projektzeit 1: 08:00 – 09:30\n"}},
        {"a Saturday school day",
         {"plan", "2027-03-06"},
         {"Tag: Samstag, 06.03.2027\nPlan: regulärer Plan\nSondertag: „Tag der offenen Tür“\n"}},
        {"a Saturday", {"plan", "2027-03-13"}, {"Frei: Wochenende\n"}},
    };
    for (const PlanRow& row : rows) expectPlanRow(row);

    // The example is meant to be copied, so it must not draw a single warning, which --strict
    // would turn into 2. The special days are expected in the order given here, which is not
    // sorted by date.
    const Outcome check = run({"check-school", "--strict"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    for (const char* piece :
         {"Plan „Kurzer Freitag“:\n  1. 1. Stunde: 07:50 – 08:35\n",
          "Plan „Projekt“:\n  1. Projektzeit 1: 08:00 – 09:30\n",
          "Wochentage: Mo: regulärer Plan, Di: regulärer Plan, Mi: regulärer Plan, Do: regulärer "
          "Plan, Fr: „Kurzer Freitag“\n",
          "Vor den Sommerferien: Schluss nach der 3. Stunde (10:30 Uhr)\n"
          "Vor den Weihnachtsferien: Schluss nach der 4. Stunde (11:20 Uhr)\n",
          "Sondertage:\n  1. Zeugnistag: 29.01.2027, Schluss um 10:30 Uhr\n"
          "  2. Projektwoche: 14.06.2027 – 18.06.2027, Plan „Projekt“\n"
          "  3. Tag der offenen Tür: 06.03.2027\n",
          "Keine Auffälligkeiten.\n"})
        EXPECT_NE(check.out.find(piece), std::string::npos) << piece << "\nin:\n" << check.out;
}

// An end time that is no lesson's end on some day is an error of the file:
// the window could not run that day.
TEST(CheckSchool, AnEndTimeThatIsNoLessonsEndIsAnError)
{
    ConfigFolders folders;
    // Without periods of its own the file uses the shipped plan, in which 10:00 falls inside the
    // third lesson, 09:45 to 10:30. The form of the time is correct, so the mistake shows only
    // when it is held against the plan of that day.
    folders.write(folders.home, "school.json",
                  R"({"SpecialDays": [{"Date": "2026-12-15", "Name": "Zeugnistag",
                                      "EndAfter": "10:00"}]})");
    const Outcome r = run({"check-school"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("Fehler: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("15.12.2026"), std::string::npos) << r.err;
    // The file as such can be decoded, so a report is printed and closes with the count. That
    // differs from files that fail to load, where standard output stays empty.
    EXPECT_TRUE(r.out.ends_with("1 Fehler.\n")) << r.out;
}

}  // namespace
