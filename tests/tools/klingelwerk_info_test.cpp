// SPDX-License-Identifier: GPL-3.0-or-later
// klingelwerk-info as scripts and admins use it: the built program is run
// with arguments and standard input, and its output, error text and exit
// status are checked. ctest runs this twice, with TZ=UTC and with
// TZ=America/New_York; the program's answers must be the same.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

struct Outcome {
    int status = -1;  // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the tool with `args`, feeding `input` on standard input. Streams go
// through files so that neither side can block the other.
Outcome run(const std::vector<std::string>& args, const std::string& input = "")
{
    static int counter = 0;
    const std::string base = testing::TempDir() + "klingelwerk-info-test-" +
                             std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const std::string inPath = base + ".in";
    const std::string outPath = base + ".out";
    const std::string errPath = base + ".err";
    std::ofstream(inPath, std::ios::binary) << input;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> all{KLINGELWERK_INFO_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    Outcome result;
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, KLINGELWERK_INFO_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << KLINGELWERK_INFO_EXE;
        return result;
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    for (const std::string& p : {inPath, outPath, errPath}) std::remove(p.c_str());
    return result;
}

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

TEST(Environment, TimeZoneIsPinned)
{
    const char* tz = std::getenv("TZ");
    ASSERT_NE(tz, nullptr);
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

void expectState(const nlohmann::json& j, const StateRow& row)
{
    SCOPED_TRACE(row.input);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j.size(), 10u);
    EXPECT_EQ(j["instant"], row.input);
    EXPECT_EQ(j["time"], row.time);
    EXPECT_EQ(j["status"], row.status);
    EXPECT_EQ(j["index"], row.index ? nlohmann::json(*row.index) : nlohmann::json(nullptr));
    EXPECT_EQ(j["remaining"],
              row.remaining ? nlohmann::json(*row.remaining) : nlohmann::json(nullptr));
    EXPECT_EQ(j["progress"].get<double>(),
              row.progress);  // exact: it must read back as the same double
    EXPECT_EQ(j["label"], row.label);
    EXPECT_EQ(j["next"], row.next);
    EXPECT_EQ(j["calendar"], row.calendar);
    EXPECT_EQ(j["greeting"], row.greeting);
}

TEST(State, JsonAgreesWithTheRulesForEveryInputForm)
{
    std::vector<std::string> args{"state", "--json"};
    for (const StateRow& row : kStateRows) args.emplace_back(row.input);
    const Outcome r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), std::size(kStateRows));
    for (std::size_t i = 0; i < lines.size(); ++i) expectState(lines[i], kStateRows[i]);
}

TEST(State, StandardInputReportsBadLinesAndGoesOn)
{
    const Outcome r = run({"state", "--json", "-"},
                          "2026-07-01T08:29:59Z\r\n\ngestern\n2026-03-29T02:30:00\n@1782894599");
    EXPECT_EQ(r.status, 1);
    const auto lines = jsonLines(r.out);
    ASSERT_EQ(lines.size(), 4u);  // the empty line is skipped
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
    EXPECT_EQ(lines[0]["next"], "Danach: 4. Stunde · 10:30 Uhr");
    EXPECT_EQ(lines[0]["calendar"], "Ferientermine bis 21.08.2030.");
}

TEST(State, BadInstantOnCommandLineIsAUsageError)
{
    const Outcome r = run({"state", "--json", "2026-07-01T08:29:59Z", "2026-02-30T10:00:00Z"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");  // nothing is shown before every argument is known good
    EXPECT_NE(r.err.find("„2026-02-30T10:00:00Z“"), std::string::npos) << r.err;
}

TEST(State, UnreadableCalendarFails)
{
    const Outcome r = run({"state", "--calendar", data("broken.json"), "@0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
}

TEST(Usage, BadArgumentsGiveOneUsageLine)
{
    const std::vector<std::vector<std::string>> cases{{},
                                                      {"frobnicate"},
                                                      {"state", "--bogus"},
                                                      {"state", "--calendar"},
                                                      {"check-calendar", "a.json", "b.json"},
                                                      {"check-calendar", "--lenient"}};
    for (const auto& args : cases) {
        const Outcome r = run(args);
        SCOPED_TRACE(args.empty() ? std::string("(none)") : args.back());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("Aufruf: klingelwerk-info", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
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

}  // namespace
