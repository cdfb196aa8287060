// SPDX-License-Identifier: GPL-3.0-or-later
// klingelwerk-info as scripts and admins use it: the built program is run
// with arguments and standard input, and its output, error text and exit
// status are checked. ctest runs this twice, with TZ=UTC and with
// TZ=America/New_York; the program's answers must be the same.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

// What one finished run of the tool left behind. The status starts at -1, a value no exit status
// can have on POSIX (0 to 255), so a run that never started or died by a signal cannot satisfy a
// check for 0, 1 or 2.
struct Outcome {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Reads a whole file as raw bytes. A file that cannot be opened gives an empty string, just like
// an empty file.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the tool with `args`, feeding `input` on standard input. Streams go
// through files so that neither side can block the other.
Outcome run(const std::vector<std::string>& args, const std::string& input = "")
{
    // The counter separates the runs within one process and the process id separates test
    // processes that share a temporary folder, so no two runs read each other's streams.
    static int counter = 0;
    const std::string base = testing::TempDir() + "klingelwerk-info-test-" +
                             std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const std::string inPath = base + ".in";
    const std::string outPath = base + ".out";
    const std::string errPath = base + ".err";
    // The stream is a temporary that is destroyed at the end of this statement. That flushes and
    // closes the file, so the child finds the complete input when it opens it.
    std::ofstream(inPath, std::ios::binary) << input;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The program path comes first because argv[0] is the program itself; the arguments under test
    // start at argv[1].
    std::vector<std::string> all{KLINGELWERK_INFO_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers go straight into the strings of `all`, which therefore must not be changed or
    // destroyed until posix_spawn has returned. The extra slot is for the null pointer that ends
    // argv.
    argv.reserve(all.size() + 1);
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    Outcome result;
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno. Passing environ hands the
    // child the current environment, which is how TZ and the XDG variables set by this process
    // reach the tool.
    const int spawned =
        posix_spawn(&pid, KLINGELWERK_INFO_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << KLINGELWERK_INFO_EXE;
        // The status is still -1 here, so the caller's own check fails as well.
        return result;
    }
    int wstatus = 0;
    // A signal can interrupt the wait with EINTR, so it is repeated until the child has been
    // collected and wstatus is filled in.
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    // The exit status is meaningful only after a normal exit; after death by a signal the -1
    // stays.
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    // The child has ended by now, so both files are complete. They have to be read before the loop
    // below deletes them.
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    for (const std::string& p : {inPath, outPath, errPath}) std::remove(p.c_str());
    return result;
}

// The configuration folders the tool searches, pinned for the whole run to
// folders that do not exist; tests that need them set them up themselves.
const bool configPinned = [] {
    ::setenv("XDG_CONFIG_HOME", "/nonexistent-klingelwerk-test/home", 1);
    ::setenv("XDG_CONFIG_DIRS", "/nonexistent-klingelwerk-test/system", 1);
    // The value itself carries no information. Initialising a namespace-scope variable is what
    // makes the lambda run before the test bodies, so that a configuration on the developer's
    // machine cannot change the answers.
    return true;
}();

// Sets the two XDG variables for one test and puts them back after it.
class ConfigFolders {
public:
    // Builds an empty tree with one user folder and two system folders, each with a klingelwerk
    // subfolder, and points the XDG variables at it. system1 is listed before system2, so it has
    // the higher precedence of the two.
    ConfigFolders()
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string that
        // ends in them.
        std::string pattern = testing::TempDir() + "klingelwerk-xdg-XXXXXX";
        root = ::mkdtemp(pattern.data());
        home = root / "home";
        system1 = root / "sys1";
        system2 = root / "sys2";
        for (const auto& d : {home, system1, system2})
            std::filesystem::create_directories(d / "klingelwerk");
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (system1.string() + ":" + system2.string()).c_str(), 1);
    }
    // Goes back to the fixed folders that configPinned chose, not to values saved by the
    // constructor. The paths in both places must stay the same, and two objects must not overlap
    // in time.
    ~ConfigFolders()
    {
        ::setenv("XDG_CONFIG_HOME", "/nonexistent-klingelwerk-test/home", 1);
        ::setenv("XDG_CONFIG_DIRS", "/nonexistent-klingelwerk-test/system", 1);
        std::filesystem::remove_all(root);
    }
    // Copies the test file `from` into the klingelwerk subfolder of `folder` under the name the
    // tool looks for. It returns the full path, which the tests then expect in the tool's output.
    // copy_file throws if the target exists already, so a name can be put into a folder only once.
    std::filesystem::path put(const std::filesystem::path& folder, const std::string& name,
                              const std::string& from)
    {
        const auto to = folder / "klingelwerk" / name;
        std::filesystem::copy_file(from, to);
        return to;
    }

    // root owns the whole tree and is what the destructor deletes; the other three are the folders
    // beneath it that callers pass to put().
    std::filesystem::path root, home, system1, system2;
};

// Splits the output into lines and parses each as a JSON document of its own. A line that is empty
// or not JSON makes parse throw, which fails the calling test. The newline at the end of the
// output adds no extra element.
std::vector<nlohmann::json> jsonLines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::string data(const std::string& file)
{
    return std::string(TOOLS_TEST_DATA) + "/" + file;
}

// Guards the premise of the two ctest runs: the variable must be set and the C library must really
// apply it. If the New York zone data were missing and the library fell back to UTC, the hour
// would be 12 instead of 8.
TEST(Environment, TimeZoneIsPinned)
{
    const char* tz = std::getenv("TZ");
    ASSERT_NE(tz, nullptr);
    // localtime_r, unlike localtime, is not required to read TZ by itself.
    tzset();
    const std::time_t noonUtc = 1782907200;  // 2026-07-01T12:00:00Z
    std::tm local{};
    localtime_r(&noonUtc, &local);
    if (std::string(tz) == "UTC") {
        EXPECT_EQ(local.tm_hour, 12);
    } else {
        // Any other zone fails here, so a new TZ value in the ctest setup needs its own branch
        // with its expected hour.
        ASSERT_STREQ(tz, "America/New_York");
        EXPECT_EQ(local.tm_hour, 8);  // EDT, UTC−4
    }
}

// One instant and the complete JSON answer expected for it. `input` must also come back unchanged
// as "instant". `time` is the Berlin wall clock as HHMM, `remaining` counts seconds, and
// `progress` is the elapsed share of the lesson. An empty optional stands for a JSON null.
struct StateRow {
    const char* input;
    const char* time;
    const char* status;
    std::optional<int> index;
    std::optional<int> remaining;
    double progress;
    const char* label;
    const char* next;
    const char* calendar;
    const char* greeting;
};

// With the shipped calendar: summer holidays 2026 from Thu 2 July to Wed
// 12 August, so Wed 1 July is the day before them (teaching ends 10:30).
constexpr const char* kEve = "Vor den Sommerferien: Schluss nach der 3. Stunde.";
constexpr const char* kSummer = "Sommerferien: 02.07.2026 – 12.08.2026";
constexpr const char* kLastLesson = "Danach: Unterrichtsschluss. Schönen Feierabend!";
// The third lesson runs from 09:45 to 10:30, which is 2700 s. At 10:29:59, 2699 s have passed and
// 1 is left; at 09:55:30 it is 630 and 2070. The order matters: rows 0 and 3 are also used by
// index in the standard input test.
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

// Compares one JSON answer with its row, field by field.
void expectState(const nlohmann::json& j, const StateRow& row)
{
    SCOPED_TRACE(row.input);
    // An ASSERT leaves only this function, not the test that called it. It keeps the lookups by
    // key below from running on something that is not an object.
    ASSERT_TRUE(j.is_object());
    // Ten is the number of keys checked below, so a key added to the tool's output fails here
    // until it gets a check of its own.
    EXPECT_EQ(j.size(), 10u);
    EXPECT_EQ(j["instant"], row.input);
    EXPECT_EQ(j["time"], row.time);
    EXPECT_EQ(j["status"], row.status);
    // The key has to be present with an explicit null when there is no current lesson; 0 would not
    // match.
    EXPECT_EQ(j["index"], row.index ? nlohmann::json(*row.index) : nlohmann::json(nullptr));
    EXPECT_EQ(j["remaining"],
              row.remaining ? nlohmann::json(*row.remaining) : nlohmann::json(nullptr));
    // get<double>() also accepts a number written without a fraction, so a plain 0 in the output
    // matches the rows with no progress.
    EXPECT_EQ(j["progress"].get<double>(),
              row.progress);  // exact: it must read back as the same double
    EXPECT_EQ(j["label"], row.label);
    EXPECT_EQ(j["next"], row.next);
    EXPECT_EQ(j["calendar"], row.calendar);
    EXPECT_EQ(j["greeting"], row.greeting);
}

// Passes all instants in a single run, so this also checks that the answers come out one per line
// in the order of the arguments.
TEST(State, JsonAgreesWithTheRulesForEveryInputForm)
{
    std::vector<std::string> args{"state", "--json"};
    for (const StateRow& row : kStateRows) args.emplace_back(row.input);
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = jsonLines(r.out);
    // Stops here on a wrong count, because the loop below uses the same index for the output and
    // for the table.
    ASSERT_EQ(lines.size(), std::size(kStateRows));
    for (std::size_t i = 0; i < lines.size(); ++i) expectState(lines[i], kStateRows[i]);
}

TEST(State, StandardInputReportsBadLinesAndGoesOn)
{
    // Five input lines give four answers: a valid instant with a CRLF ending, an empty line, a
    // word, a local time that does not exist, and a valid instant. One bad line is enough for
    // status 1, although the lines after it are still answered.
    const Outcome r = run({"state", "--json", "-"},
                          "2026-07-01T08:29:59Z\r\n\ngestern\n2026-03-29T02:30:00\n@1782894599");
    EXPECT_EQ(r.status, 1);
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 4u);  // the empty line is skipped
    // This row expects "instant" without a carriage return, so the \r of the CRLF must have been
    // removed.
    expectState(lines[0], kStateRows[0]);
    EXPECT_EQ(lines[1]["instant"], "gestern");
    EXPECT_TRUE(lines[1]["error"].is_string());
    EXPECT_EQ(lines[2]["instant"], "2026-03-29T02:30:00");
    // Berlin clocks jump from 02:00 to 03:00 on 29 March 2026, so 02:30 is well formed but never
    // occurs. The text must say so.
    EXPECT_NE(lines[2]["error"].get<std::string>().find("gibt es nicht"), std::string::npos);
    expectState(lines[3], kStateRows[3]);  // last line without a newline
}

TEST(State, TextBlockIsGerman)
{
    const Outcome r = run({"state", "2026-07-01T08:29:59Z"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each piece includes its newline, so nothing may follow the value on that line. The order of
    // the lines is not checked. The one remaining second appears as 00:01.
    for (const char* line : {"Zeit: 10:29\n", "Status: 3. Stunde\n", "Verbleibend: 00:01\n",
                             "Weiter: Danach: Unterrichtsschluss. Schönen Feierabend!\n",
                             "Kalender: Vor den Sommerferien: Schluss nach der 3. Stunde.\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
}

TEST(State, WithoutInstantShowsNow)
{
    const Outcome r = run({"state", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    // The current time is not known to the test, so only the form is checked: without an argument
    // the tool names the instant itself, in UTC with a trailing Z.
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
    // The same instant is row 0 of kStateRows, where the shipped calendar ends teaching after this
    // lesson. A fourth lesson here shows that the given file replaced that calendar.
    EXPECT_EQ(lines[0]["next"], "Danach: 4. Stunde · 10:30 Uhr");
    EXPECT_EQ(lines[0]["calendar"], "Ferientermine bis 21.08.2030.");
}

TEST(State, BadInstantOnCommandLineIsAUsageError)
{
    // The first instant is valid and the second names 30 February. A bad argument gives 2, whereas
    // a bad line on standard input gives 1.
    const Outcome r = run({"state", "--json", "2026-07-01T08:29:59Z", "2026-02-30T10:00:00Z"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");  // nothing is shown before every argument is known good
    EXPECT_NE(r.err.find("„2026-02-30T10:00:00Z“"), std::string::npos) << r.err;
}

TEST(State, UnreadableCalendarFails)
{
    // "@0" is a valid instant, so the failure can only come from the calendar. That is status 1,
    // not the 2 of a usage error.
    const Outcome r = run({"state", "--calendar", data("broken.json"), "@0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
}

TEST(Usage, BadArgumentsGiveOneUsageLine)
{
    // The first case is an empty argument list. The others are an unknown subcommand, an unknown
    // option, an option without its value, one file too many, and an option that check-calendar
    // does not have.
    const std::vector<std::vector<std::string>> cases{{},
                                                      {"frobnicate"},
                                                      {"state", "--bogus"},
                                                      {"state", "--calendar"},
                                                      {"check-calendar", "a.json", "b.json"},
                                                      {"check-calendar", "--lenient"}};
    for (const auto& args : cases) {
        const Outcome r = run(args);
        // The last argument labels the case; back() must not be called on the empty list.
        SCOPED_TRACE(args.empty() ? std::string("(none)") : args.back());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // rfind with start position 0 can match only at the very beginning, so this means "starts
        // with".
        EXPECT_EQ(r.err.rfind("Aufruf: klingelwerk-info", 0), 0u) << r.err;
        // The first newline must be the last character, which makes the text exactly one line.
        // Empty text would pass here, since both sides become npos, but the check above rejects
        // it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

TEST(Usage, HelpListsTheSubcommands)
{
    const Outcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    // "sync" is expected here whether or not the subcommand is built in, because this test lies
    // outside the #if below.
    for (const char* word :
         {"state", "check-calendar", "sync", "--json", "--calendar", "--strict", "Exit-Status"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

#if !KLINGELWERK_INFO_SYNC
TEST(Usage, SyncIsMissingFromThisBuild)
{
    const Outcome r = run({"sync"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("sync"), std::string::npos) << r.err;
}
#endif

// One call of the tool and its expected exit status; `name` only labels a failure.
struct CheckRow {
    const char* name;
    std::vector<std::string> args;
    int status;
};

TEST(CheckCalendar, ExitStatus)
{
    // Warnings are reported with status 0 unless --strict is given, which makes them 2. A calendar
    // that cannot be read or decoded gives 1. The second row also shows that the option may follow
    // the file name.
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
    EXPECT_NE(r.out.find("Sommerferien: 02.07.2026 – 12.08.2026\n"), std::string::npos) << r.out;
    // A single day is listed with the same date twice. 12 August is also the last day of the
    // summer holidays above, and that shared day is the overlap behind the warning. The list goes
    // to standard output and the warning to standard error.
    EXPECT_NE(r.out.find("Brückentag: 12.08.2026 – 12.08.2026\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Warnung: Eintrag 3"), std::string::npos) << r.err;
}

TEST(CheckCalendar, ShowsTheDecodingError)
{
    const Outcome r = run({"check-calendar", data("broken.json")});
    EXPECT_EQ(r.status, 1);
    // No part of the list may appear when decoding fails; the message on standard error has to
    // name the file.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
}

// One call of check-school. Only one piece of each stream is compared, so several rows can run the
// same file and each look at a different message.
struct SchoolRow {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;  // a piece of standard output, or empty
    std::string err;  // a piece of standard error, or empty
};

TEST(CheckSchool, Table)
{
    const std::string bavaria = data("school-bavaria.json");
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
         "Warnung: Schuldatei „" + bavaria + "“: unbekannter Eintrag „Farbe“ wird nicht beachtet."},
        {"a name twice",
         {"check-school", bavaria},
         0,
         "Bundesland: BY\n",
         "Warnung: „Periods“, Eintrag 8: der Name „5. Stunde“ steht schon in Eintrag 7"},
        {"calendar entries after the coverage",
         {"check-school", bavaria},
         0,
         "Abgedeckt: 01.01.2026 – 31.08.2027\n",
         "Warnung: Ferienkalender: Eintrag 14 („Herbstferien“), 16.10.2027 – 30.10.2027, liegt "
         "außerhalb der abgedeckten Zeit 01.01.2026 – 31.08.2027"},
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
         "„Periods“, Eintrag 1, „End“: „8:45“ ist keine Uhrzeit der Form HH:MM."},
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
        // Checked on both streams and for every row, because a file's content could slip out
        // through an error message as well as through the normal listing. The proxy row expects
        // *** in the place of the password.
        EXPECT_EQ(r.out.find("geheim"), std::string::npos) << row.name;
        EXPECT_EQ(r.err.find("geheim"), std::string::npos) << row.name;
        EXPECT_EQ(r.status, row.status) << row.name << "\n" << r.out << r.err;
        // find locates an empty piece at position 0 of any text, so a row without a piece makes no
        // demand on that stream.
        EXPECT_NE(r.out.find(row.out), std::string::npos) << row.name << "\n" << r.out;
        EXPECT_NE(r.err.find(row.err), std::string::npos) << row.name << "\n" << r.err;
    }
}

TEST(State, OtherSchoolFile)
{
    // 06:00Z is 08:00 in Berlin: the Bavarian first lesson starts; the
    // shipped plan is in its second.
    const Outcome r =
        run({"state", "--json", "--school", data("school-bavaria.json"), "2026-06-10T06:00:00Z"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["status"], "1. Stunde");
    // 2700 s are the full 45 minutes up to 08:45: the exact second at which a lesson starts
    // already belongs to it.
    EXPECT_EQ(lines[0]["remaining"], 2700);
    EXPECT_EQ(lines[0]["next"], "Danach: 2. Stunde · 08:45 Uhr");

    // A school file that cannot be parsed stops `state` in the same way as a broken calendar does:
    // status 1, no output, and the file named in the message.
    const Outcome bad = run({"state", "--school", data("school-broken.json"), "@0"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("school-broken.json"), std::string::npos) << bad.err;
}

TEST(Lookup, UserOverSystemOverShipped)
{
    // Must live until the end of the test, since every run below inherits the variables it set.
    // Files are added from the lowest precedence to the highest, so each new one has to displace
    // the one found before.
    ConfigFolders folders;
    // Nothing configured: the shipped calendar.
    Outcome r = run({"check-calendar"});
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
    EXPECT_NE(r.out.find("Schuldatei „" + school.string() + "“"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Ferienkalender: „" + user.string() + "“"), std::string::npos) << r.out;
    r = run({"state", "--json", "2026-06-10T06:00:00Z"});
    // With the shipped plan this instant falls into the second lesson, so the answer proves that
    // `state` found the school file in the system folder by itself.
    EXPECT_EQ(jsonLines(r.out).at(0)["status"], "1. Stunde") << r.out << r.err;

    // A broken file found first is an error, not skipped.
    folders.put(folders.home, "school.json", data("school-broken.json"));
    // An intact school.json still lies in system2. Falling back to it would give status 0 and hide
    // the user's mistake.
    r = run({"state", "@0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find((folders.home / "klingelwerk" / "school.json").string()),
              std::string::npos)
        << r.err;
}

TEST(CheckCalendar, WarnsAboutEntriesOutsideTheCoverage)
{
    const Outcome r = run({"check-calendar", data("outside-coverage.json")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The entry starts on 14.10.2030, after the coverage ends on 21.08.2030. Without --strict such
    // a warning leaves the status at 0.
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
    EXPECT_NE(r.out.find("Status: \\x1B[31mRot\\u009B2J\n"), std::string::npos) << r.out;
    // Not a single raw escape byte may be left anywhere in the output, not just in the status
    // line.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    const Outcome list = run({"check-calendar", data("escapes.json")});
    EXPECT_NE(list.out.find("\\x1B[31mRot\\u009B2J: 01.07.2026"), std::string::npos) << list.out;
    // JSON output escapes by itself and stays as it was.
    const Outcome json =
        run({"state", "--json", "--calendar", data("escapes.json"), "2026-07-01T10:00:00Z"});
    // Parsing undoes the JSON escapes, so the original characters must come back; C2 9B is U+009B
    // in UTF-8. The literal is split because a hex escape takes in every hex digit that follows,
    // and "\x9b2" would be read as one number.
    EXPECT_EQ(jsonLines(json.out).at(0)["status"],
              "\x1b[31mRot\xc2\x9b"
              "2J");
}

// Runs the tool with standard output on `fd` (already open); the exit status.
int runTo(int fd, const std::vector<std::string>& args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 runs in the child, so the descriptor stays open in this process and the caller has to
    // close it.
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all{KLINGELWERK_INFO_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, KLINGELWERK_INFO_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // No failure is recorded here, but -1 never equals the status a caller expects. The same value
    // is returned when the tool dies by a signal.
    if (spawned != 0) return -1;
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

TEST(Output, WriteErrorsGiveStatusOne)
{
    // Linux lets /dev/full be opened for writing, but each write fails with ENOSPC. Short output
    // may sit in a buffer until the end, so the tool has to notice errors when flushing too.
    const int full = ::open("/dev/full", O_WRONLY);
    // Skipping leaves the whole test, including the pipe part below.
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(runTo(full, {"state", "@0"}), 1);
    EXPECT_EQ(runTo(full, {"check-calendar"}), 1);
    EXPECT_EQ(runTo(full, {"--help"}), 1);
    ::close(full);

    // A pipe whose reading end is closed: EPIPE, not death by SIGPIPE.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // The reading end was closed before the start on purpose: a child that inherited it would
    // itself keep the pipe readable, and the write would succeed. Death by SIGPIPE would show up
    // as -1 instead of 1.
    EXPECT_EQ(runTo(fds[1], {"state", "@0", "@60"}), 1);
    ::close(fds[1]);
}

}  // namespace
