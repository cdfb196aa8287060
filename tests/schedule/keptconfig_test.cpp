// SPDX-License-Identifier: GPL-3.0-or-later
// The kept copy of the last good configuration, and the start that falls
// back on it when an admin's file breaks.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "configlookup.h"
#include "keptconfig.h"

namespace fs = std::filesystem;

namespace {

const std::string goodSchool =
    R"({"State": "BY", "Periods": [{"Name": "Block 1", "Start": "08:00", "End": "09:30"}],
        "SummerEveEnd": "09:30"})";
const std::string otherSchool =
    R"({"State": "HH", "Periods": [{"Name": "Block A", "Start": "08:15", "End": "09:45"}],
        "SummerEveEnd": "09:45"})";
const std::string brokenSchool = R"({"State": "XY"})";
const std::string goodCalendar =
    R"([{"Name": "Sommerferien", "Start": "2026-08-03", "End": "2026-09-14"}])";
const std::string otherCalendar =
    R"([{"Name": "Herbstferien", "Start": "2026-10-12", "End": "2026-10-24"}])";
const std::string shippedCalendar =
    R"([{"Name": "Osterferien", "Start": "2026-03-30", "End": "2026-04-10"}])";
const std::string brokenCalendar = "[";

void write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A private home, configuration and state for each test: nothing of this
// machine's, and nothing of another test's (they run in parallel).
class KeptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kept-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        data = root / "data";
        for (const char* name : {"HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
            const char* v = std::getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        set("HOME", root / "home");
        set("XDG_STATE_HOME", root / "state");
        set("XDG_CONFIG_HOME", root / "config");
        set("XDG_CONFIG_DIRS", root / "xdg");
        write(data / "calendar.json", shippedCalendar);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static void set(const char* name, const fs::path& value) { ::setenv(name, value.c_str(), 1); }

    fs::path configured(const char* name) const { return root / "xdg" / "klingelwerk" / name; }
    fs::path kept() const { return root / "state" / "klingelwerk"; }

    // A good start's configuration, kept on `day`.
    Configuration keepGood(const std::string& day = "2026-09-12")
    {
        Configuration c = loadConfiguration(data);
        EXPECT_TRUE(c.ok()) << c.error;
        std::string error;
        EXPECT_TRUE(keepConfiguration(c, day, &error)) << error;
        return c;
    }

    // name → inode of every file in the kept folder: a rename gives a new one.
    std::vector<std::pair<std::string, ino_t>> files() const
    {
        std::vector<std::pair<std::string, ino_t>> out;
        for (const auto& e : fs::directory_iterator(kept())) {
            struct stat st {};
            ::lstat(e.path().c_str(), &st);
            out.emplace_back(e.path().filename().string(), st.st_ino);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path keptFile(const std::string& prefix) const
    {
        for (const auto& e : fs::directory_iterator(kept()))
            if (e.path().filename().string().starts_with(prefix)) return e.path();
        return {};
    }

    fs::path root;
    fs::path data;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

struct FolderCase {
    const char* name;
    std::optional<std::string> state;  // XDG_STATE_HOME; absent: unset
    std::optional<std::string> home;   // HOME; absent: unset
    std::string folder;                // expected; empty: none
};

TEST_F(KeptTest, FolderFollowsXdgStateHome)
{
    const std::vector<FolderCase> cases = {
        {"absolute state home", "/srv/state", "/home/lehrer", "/srv/state/klingelwerk"},
        {"state home unset", std::nullopt, "/home/lehrer", "/home/lehrer/.local/state/klingelwerk"},
        {"state home empty", "", "/home/lehrer", "/home/lehrer/.local/state/klingelwerk"},
        {"relative state home ignored", "state", "/home/lehrer",
         "/home/lehrer/.local/state/klingelwerk"},
        {"relative state home, no home", "state", std::nullopt, ""},
        {"relative home", std::nullopt, "home/lehrer", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.state)
            ::setenv("XDG_STATE_HOME", c.state->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
        if (c.home)
            ::setenv("HOME", c.home->c_str(), 1);
        else
            ::unsetenv("HOME");
        EXPECT_EQ(keptConfigurationFolder(), fs::path(c.folder));
    }
    // Without a folder nothing is kept, and it says so.
    ::setenv("XDG_STATE_HOME", "state", 1);
    ::unsetenv("HOME");
    std::string error;
    EXPECT_FALSE(keepConfiguration(loadConfiguration(data), "2026-09-12", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(readKeptConfiguration());
}

struct KeepCase {
    const char* name;
    std::optional<std::string> school;    // in the configuration folder; absent: none
    std::optional<std::string> calendar;  // likewise; absent: the shipped one
};

// The kept copy of a case's files, as read back.
void expectReadsBack(const KeepCase& c)
{
    const std::optional<KeptConfiguration> k = readKeptConfiguration();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->keptOn, "2026-09-12");
    EXPECT_EQ(k->school, c.school);
    EXPECT_EQ(k->calendar, c.calendar.value_or(shippedCalendar));
    EXPECT_EQ(k->calendarShipped, !c.calendar);
}

TEST_F(KeptTest, KeptCopyReadsBackAsItLoaded)
{
    const std::vector<KeepCase> cases = {
        {"shipped files only", std::nullopt, std::nullopt},
        {"school file, shipped calendar", goodSchool, std::nullopt},
        {"calendar only", std::nullopt, goodCalendar},
        {"both configured", goodSchool, goodCalendar},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "xdg");
        fs::remove_all(kept());
        if (c.school) write(configured("school.json"), *c.school);
        if (c.calendar) write(configured("calendar.json"), *c.calendar);
        keepGood("2026-09-12");
        expectReadsBack(c);
        if (HasFatalFailure()) return;
    }
    // Only the user may enter the folder; XDG asks that of the state folder.
    struct stat st {};
    ASSERT_EQ(::stat(kept().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

using Inodes = std::vector<std::pair<std::string, ino_t>>;

// After a keep on a new day: the same files, only the record of the date new.
void expectOnlyTheDateRewritten(const Inodes& now, const Inodes& first)
{
    ASSERT_EQ(now.size(), 3u);
    for (std::size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].first, first[i].first);
        EXPECT_EQ(now[i].second != first[i].second, now[i].first == "kept.json") << now[i].first;
    }
}

// After a keep with a new calendar: its copy `calendarCopy` replaced the old
// one, the school file's copy stayed.
void expectCalendarReplaced(const Inodes& now, const std::pair<std::string, ino_t>& schoolCopy,
                            const fs::path& calendarCopy)
{
    EXPECT_EQ(now.size(), 3u);
    EXPECT_NE(std::find(now.begin(), now.end(), schoolCopy), now.end());
    EXPECT_EQ(read(calendarCopy), otherCalendar);
    EXPECT_EQ(readKeptConfiguration()->calendar, otherCalendar);
}

TEST_F(KeptTest, RewritesOnlyWhatChanged)
{
    write(configured("school.json"), goodSchool);
    write(configured("calendar.json"), goodCalendar);
    keepGood("2026-09-12");
    const auto first = files();
    ASSERT_EQ(first.size(), 3u);  // manifest, school, calendar

    // The same start again: not a file touched.
    keepGood("2026-09-12");
    EXPECT_EQ(files(), first);

    // A new day: only the record of the date.
    keepGood("2026-09-13");
    auto now = files();
    expectOnlyTheDateRewritten(now, first);
    if (HasFatalFailure()) return;

    // A new calendar replaces the old copy, which goes; the school file's stays.
    const auto schoolCopy = *std::find_if(
        now.begin(), now.end(), [](const auto& f) { return f.first.starts_with("school-"); });
    write(configured("calendar.json"), otherCalendar);
    keepGood("2026-09-13");
    now = files();
    expectCalendarReplaced(now, schoolCopy, keptFile("calendar-"));

    // No school file any more: its copy goes too.
    fs::remove(configured("school.json"));
    keepGood("2026-09-13");
    EXPECT_EQ(files().size(), 2u);
    EXPECT_FALSE(readKeptConfiguration()->school);
}

TEST_F(KeptTest, ReplacingLeavesNoPartAndIgnoresLeftovers)
{
    write(configured("school.json"), goodSchool);
    keepGood("2026-09-12");
    // What an interrupted write leaves: a temporary file beside the manifest
    // and a cut-off copy of a new school file the manifest never named.
    write(kept() / ".kept.json.Ab12Cd", R"({"keptOn": "2026-09-)");
    write(kept() / "school-0123456789abcdef.json", R"({"State": )");
    std::optional<KeptConfiguration> k = readKeptConfiguration();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->school, goodSchool);

    // The next good start replaces the set whole and clears the leftovers.
    write(configured("school.json"), otherSchool);
    keepGood("2026-09-13");
    k = readKeptConfiguration();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->school, otherSchool);
    EXPECT_EQ(k->keptOn, "2026-09-13");
    EXPECT_FALSE(fs::exists(kept() / ".kept.json.Ab12Cd"));
    EXPECT_FALSE(fs::exists(kept() / "school-0123456789abcdef.json"));
    EXPECT_EQ(files().size(), 3u);
}

struct DamageCase {
    const char* name;
    void (*damage)(const fs::path& folder, const fs::path& school, const fs::path& calendar);
};

// With the school file broken, the start stands on the admin's error.
void expectErrorStands(const fs::path& data)
{
    const Configuration in = loadConfigurationInForce(data);
    EXPECT_EQ(in.error, loadConfiguration(data).error);
    EXPECT_FALSE(in.ok());
    EXPECT_TRUE(in.fallbacks.empty());
}

TEST_F(KeptTest, BrokenOrPartialKeptCopyIsIgnored)
{
    const std::vector<DamageCase> cases = {
        {"no manifest",
         [](const fs::path& f, const fs::path&, const fs::path&) { fs::remove(f / "kept.json"); }},
        {"manifest cut off",
         [](const fs::path& f, const fs::path&, const fs::path&) {
             const std::string m = read(f / "kept.json");
             write(f / "kept.json", m.substr(0, m.size() / 2));
         }},
        {"manifest not an object",
         [](const fs::path& f, const fs::path&, const fs::path&) { write(f / "kept.json", "[]"); }},
        {"school copy gone",
         [](const fs::path&, const fs::path& s, const fs::path&) { fs::remove(s); }},
        {"calendar copy gone",
         [](const fs::path&, const fs::path&, const fs::path& c) { fs::remove(c); }},
        {"school copy cut off", [](const fs::path&, const fs::path& s,
                                   const fs::path&) { write(s, goodSchool.substr(0, 20)); }},
        {"calendar copy replaced by another good one",
         [](const fs::path&, const fs::path&, const fs::path& c) { write(c, otherCalendar); }},
        {"calendar copy a directory",
         [](const fs::path&, const fs::path&, const fs::path& c) {
             fs::remove(c);
             fs::create_directory(c);
         }},
        {"date no day",
         // The table's signature: the kept folder, the school, the calendar.
         // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
         [](const fs::path& f, const fs::path& s, const fs::path& c) {
             write(f / "kept.json", R"({"keptOn": "12.09.2026", "school": ")" +
                                        s.filename().string() + R"(", "calendar": ")" +
                                        c.filename().string() + R"(", "calendarShipped": false})");
         }},
        {"manifest names a file elsewhere",
         [](const fs::path& f, const fs::path&, const fs::path& c) {
             write(f / "kept.json", R"({"keptOn": "2026-09-12", "school": "../school.json",
                 "calendar": ")" + c.filename().string() +
                                        R"(", "calendarShipped": false})");
             write(f.parent_path() / "school.json", goodSchool);
         }},
        {"calendarShipped missing",
         // The table's signature: the kept folder, the school, the calendar.
         // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
         [](const fs::path& f, const fs::path& s, const fs::path& c) {
             write(f / "kept.json", R"({"keptOn": "2026-09-12", "school": ")" +
                                        s.filename().string() + R"(", "calendar": ")" +
                                        c.filename().string() + R"("})");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(kept());
        write(configured("school.json"), goodSchool);
        write(configured("calendar.json"), goodCalendar);
        keepGood();
        ASSERT_TRUE(readKeptConfiguration());
        c.damage(kept(), keptFile("school-"), keptFile("calendar-"));
        EXPECT_FALSE(readKeptConfiguration());

        // And the start then stands on the admin's error.
        write(configured("school.json"), brokenSchool);
        expectErrorStands(data);
    }
}

TEST_F(KeptTest, KeptCopyThatDoesNotDecodeIsIgnored)
{
    // A copy is only ever written from bytes that loaded; one that does not
    // decode (written by hand, or by a newer version) is no fallback.
    Configuration c = loadConfiguration(data);
    c.calendarBytes = brokenCalendar;
    ASSERT_TRUE(keepConfiguration(c, "2026-09-12"));
    EXPECT_FALSE(readKeptConfiguration());
    c = loadConfiguration(data);
    c.schoolFile = configured("school.json");
    c.schoolBytes = brokenSchool;
    ASSERT_TRUE(keepConfiguration(c, "2026-09-12"));
    EXPECT_FALSE(readKeptConfiguration());
}

struct InForceCase {
    const char* name;
    // The good start that kept a copy; absent: none kept.
    std::optional<std::string> keptSchool = {};  // "": no school file then
    std::optional<std::string> keptCalendar = {};
    bool kept = true;
    // The files now.
    std::optional<std::string> school = {};
    std::optional<std::string> calendar = {};
    bool shippedCalendarGone = false;
    // Expected.
    std::string state = {};         // of the plan in force, when it starts
    std::string firstHoliday = {};  // the calendar in force
    std::vector<ConfigFallback::Role> fallbacks = {};
    bool fails = false;  // the error stands
};

// A case whose error stands: as the plain load gives it, no fallback.
void expectStandingError(const Configuration& in, const Configuration& plain, const InForceCase& c)
{
    EXPECT_EQ(in.error, plain.error);
    EXPECT_EQ(in.errorInConfigFolders, plain.errorInConfigFolders);
    EXPECT_EQ(in.errorInConfigFolders, !c.shippedCalendarGone || c.school == brokenSchool);
    EXPECT_TRUE(in.fallbacks.empty());
}

// The error a fallback names is the one the plain load gives for that file.
void expectPlainError(const ConfigFallback& f, bool school, const Configuration& plain)
{
    if (school || !plain.error.starts_with("Schuldatei")) {
        EXPECT_EQ(f.error, plain.error);
    } else {
        EXPECT_TRUE(f.error.starts_with("Ferienkalender „" + f.file.string() + "“")) << f.error;
    }
}

// A fallback of the role expected, for its file in the configuration
// folder `folder`.
void expectFallback(const ConfigFallback& f, ConfigFallback::Role role, const fs::path& folder,
                    const Configuration& plain)
{
    EXPECT_EQ(f.role, role);
    EXPECT_EQ(f.keptOn, "2026-09-12");
    const bool school = f.role == ConfigFallback::Role::School;
    EXPECT_EQ(f.file, folder / (school ? "school.json" : "calendar.json"));
    expectPlainError(f, school, plain);
}

// Without a fallback the configuration in force is the plain one.
void expectAsPlain(const Configuration& in, const Configuration& plain)
{
    EXPECT_EQ(in.plan.state, plain.plan.state);
    EXPECT_EQ(in.holidays, plain.holidays);
}

// A case that starts: the plan and calendar expected, and its fallbacks.
void expectInForce(const Configuration& in, const Configuration& plain, const InForceCase& c,
                   const fs::path& folder)
{
    ASSERT_TRUE(in.ok()) << in.error;
    EXPECT_EQ(in.plan.state, c.state);
    ASSERT_FALSE(in.holidays.empty());
    EXPECT_EQ(in.holidays.front().name, c.firstHoliday);
    ASSERT_EQ(in.fallbacks.size(), c.fallbacks.size());
    for (std::size_t i = 0; i < c.fallbacks.size(); ++i)
        expectFallback(in.fallbacks[i], c.fallbacks[i], folder, plain);
    if (c.fallbacks.empty()) expectAsPlain(in, plain);
}

TEST_F(KeptTest, InForceReplacesOnlyTheBrokenAdminFile)
{
    using Role = ConfigFallback::Role;
    const std::vector<InForceCase> cases = {
        {.name = "broken school file",
         .keptSchool = goodSchool,
         .keptCalendar = goodCalendar,
         .school = brokenSchool,
         .calendar = otherCalendar,
         .state = "BY",
         .firstHoliday = "Herbstferien",
         .fallbacks = {Role::School}},
        {.name = "broken calendar",
         .keptSchool = goodSchool,
         .keptCalendar = goodCalendar,
         .school = otherSchool,
         .calendar = brokenCalendar,
         .state = "HH",
         .firstHoliday = "Sommerferien",
         .fallbacks = {Role::Calendar}},
        {.name = "both broken",
         .keptSchool = goodSchool,
         .keptCalendar = goodCalendar,
         .school = brokenSchool,
         .calendar = brokenCalendar,
         .state = "BY",
         .firstHoliday = "Sommerferien",
         .fallbacks = {Role::School, Role::Calendar}},
        {.name = "none kept",
         .kept = false,
         .school = brokenSchool,
         .calendar = goodCalendar,
         .fails = true},
        {.name = "kept without a school file",
         .keptSchool = "",
         .keptCalendar = goodCalendar,
         .school = brokenSchool,
         .calendar = goodCalendar,
         .state = SchoolPlan{}.state,
         .firstHoliday = "Sommerferien",
         .fallbacks = {Role::School}},
        {.name = "configured calendar broken, the shipped one kept",
         .keptSchool = "",
         .keptCalendar = std::nullopt,
         .calendar = brokenCalendar,
         .state = SchoolPlan{}.state,
         .firstHoliday = "Osterferien",
         .fallbacks = {Role::Calendar}},
        {.name = "shipped calendar gone: no fallback for the package",
         .keptSchool = goodSchool,
         .keptCalendar = std::nullopt,
         .school = goodSchool,
         .shippedCalendarGone = true,
         .fails = true},
        {.name = "broken school file and shipped calendar gone",
         .keptSchool = goodSchool,
         .keptCalendar = std::nullopt,
         .school = brokenSchool,
         .shippedCalendarGone = true,
         .fails = true},
        {.name = "nothing broken",
         .keptSchool = goodSchool,
         .keptCalendar = goodCalendar,
         .school = otherSchool,
         .calendar = otherCalendar,
         .state = "HH",
         .firstHoliday = "Herbstferien"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(kept());
        fs::remove_all(root / "xdg");
        write(data / "calendar.json", shippedCalendar);
        if (c.kept) {
            if (c.keptSchool && !c.keptSchool->empty())
                write(configured("school.json"), *c.keptSchool);
            if (c.keptCalendar) write(configured("calendar.json"), *c.keptCalendar);
            keepGood("2026-09-12");
            fs::remove_all(root / "xdg");
        }
        if (c.school) write(configured("school.json"), *c.school);
        if (c.calendar) write(configured("calendar.json"), *c.calendar);
        if (c.shippedCalendarGone) fs::remove(data / "calendar.json");

        const Configuration plain = loadConfiguration(data);
        const Configuration in = loadConfigurationInForce(data);
        if (c.fails) {
            expectStandingError(in, plain, c);
            continue;
        }
        expectInForce(in, plain, c, configured("school.json").parent_path());
        if (HasFatalFailure()) return;
    }
}

TEST_F(KeptTest, ConfiguredCalendarMustHoldRealDays)
{
    // The shipped calendar's dates are text as always; an admin's must be days.
    const std::string notADay =
        R"([{"Name": "Sommerferien", "Start": "2026-02-30", "End": "2026-09-14"}])";
    write(data / "calendar.json", notADay);
    EXPECT_TRUE(loadConfiguration(data).ok());
    write(configured("calendar.json"), notADay);
    const Configuration c = loadConfiguration(data);
    EXPECT_FALSE(c.ok());
    EXPECT_TRUE(c.errorInConfigFolders);
    EXPECT_TRUE(
        c.error.starts_with("Ferienkalender „" + configured("calendar.json").string() + "“"))
        << c.error;
}

struct LineCase {
    const char* name;
    ConfigFallback::Role role;
    std::string keptOn;
    std::string line;
};

TEST(FallbackLine, SaysWhichFileAndSince)
{
    using Role = ConfigFallback::Role;
    const std::vector<LineCase> cases = {
        {"school file", Role::School, "2026-09-12",
         "Schuldatei fehlerhaft – es gilt die letzte gültige vom 12.09.2026. Bitte die "
         "IT-Betreuung informieren."},
        {"calendar", Role::Calendar, "2026-09-12",
         "Ferienkalender fehlerhaft – es gilt der letzte gültige vom 12.09.2026. Bitte die "
         "IT-Betreuung informieren."},
        {"first of the year", Role::School, "2027-01-01",
         "Schuldatei fehlerhaft – es gilt die letzte gültige vom 01.01.2027. Bitte die "
         "IT-Betreuung informieren."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fallbackLine({c.role, "/x/school.json", "Fehler", c.keptOn}), c.line) << c.name;
}

}  // namespace
