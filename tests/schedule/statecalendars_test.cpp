// SPDX-License-Identifier: GPL-3.0-or-later
// The school holidays shipped for every state: the files as they came, and
// a school file with "State" alone that gets its state's holidays and the
// coverage they reach.

#include <unistd.h>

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
#include "schoolclock.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, which the size comparison needs. A file that
// can't be opened reads as an empty string.
std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// loaded right after. An existing file is replaced, which lets a loop write the same name again
// for each row.
void write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The sizes of the data set's files, taken when they were added: a copy
// that changed by a byte shows here.
struct ShippedFile {
    const char* state;
    std::uintmax_t size;
};
const std::vector<ShippedFile> shippedFiles = {
    {"BB", 2518}, {"BE", 2671}, {"BW", 1977}, {"BY", 2435}, {"HB", 2775}, {"HE", 1386},
    {"HH", 2293}, {"MV", 2999}, {"NI", 2775}, {"NW", 1605}, {"RP", 1386}, {"SH", 1786},
    {"SL", 1839}, {"SN", 2365}, {"ST", 2351}, {"TH", 2146},
};

TEST(StateCalendars, BuildTreeHoldsTheFilesAsTheyCame)
{
    // The resources folder is the source tree's copy, the data folder the one the build made from
    // it.
    const fs::path source = fs::path(KLINGELWERK_TEST_RESOURCES) / "schulferien";
    const fs::path built = fs::path(KLINGELWERK_TEST_DATA_DIR) / "schulferien";
    for (const ShippedFile& f : shippedFiles) {
        const std::string name = std::string(f.state) + ".json";
        const std::string bytes = read(source / name);
        // The size is checked before the two copies are compared, since two missing files would
        // both read as empty and count as equal.
        EXPECT_EQ(bytes.size(), f.size) << f.state;
        EXPECT_EQ(read(built / name), bytes) << f.state;
    }
    // Lower Saxony's file is the calendar the package has always had.
    EXPECT_EQ(read(source / "NI.json"),
              read(fs::path(KLINGELWERK_TEST_RESOURCES) / "calendar.json"));
    EXPECT_TRUE(fs::exists(built / "LIESMICH.md"));
}

// A private configuration for each test; the data folder is the build tree's.
class StateTest : public ::testing::Test {
protected:
    // Points the environment at a fresh folder. The old values are saved before the first one is
    // overwritten, so TearDown can put them back.
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer; the
        // string holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "state-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* name : {"HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
            const char* v = std::getenv(name);
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // An unset variable is kept as nullopt, apart from one set to an empty string.
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        // The first pair fixes the list's element type; the bare braces after it depend on that.
        for (const auto& [name, sub] : {std::pair{"HOME", "home"},
                                        {"XDG_STATE_HOME", "state"},
                                        {"XDG_CONFIG_HOME", "config"},
                                        {"XDG_CONFIG_DIRS", "xdg"}})
            ::setenv(name, (root / sub).c_str(), 1);
    }
    // Restores the environment first. A variable that was unset before is removed again, not left
    // empty.
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        // With an error code remove_all does not throw, so leftovers that can't be deleted don't
        // fail the test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Files go below the XDG_CONFIG_DIRS folder, the place for system-wide configuration; the
    // user's own XDG_CONFIG_HOME stays empty.
    void configure(const char* name, const std::string& bytes) const
    {
        write(root / "xdg" / "klingelwerk" / name, bytes);
    }
    // Only the data folder is passed in. The files from configure are found through the
    // environment, so call it after them.
    static Configuration load() { return loadConfiguration(KLINGELWERK_TEST_DATA_DIR); }

    fs::path root;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

struct SummerRow {
    const char* state;
    int month, day;          // a weekday of its summer holidays 2027
    // Not always the calendar day before: Bavaria's row has Friday 30 July and Monday 2 August,
    // with the weekend left out.
    int lastMonth, lastDay;  // the school day just before them
};

TEST_F(StateTest, StateAloneGivesItsSummerHolidays)
{
    const std::vector<SummerRow> rows = {
        {"BW", 7, 29, 7, 28}, {"BY", 8, 2, 7, 30},  {"BE", 7, 1, 6, 30},  {"BB", 7, 1, 6, 30},
        {"HB", 7, 8, 7, 7},   {"HH", 7, 1, 6, 30},  {"HE", 6, 28, 6, 25}, {"MV", 7, 5, 7, 2},
        {"NI", 7, 8, 7, 7},   {"NW", 7, 19, 7, 16}, {"RP", 6, 28, 6, 25}, {"SL", 6, 28, 6, 25},
        {"SN", 7, 12, 7, 9},  {"ST", 7, 12, 7, 9},  {"SH", 7, 5, 7, 2},   {"TH", 7, 12, 7, 9},
    };
    for (const SummerRow& row : rows) {
        // Overwrites the previous state's file, so each round loads a configuration that names one
        // state and nothing else.
        configure("school.json", std::string(R"({"State": ")") + row.state + R"("})");
        const Configuration c = load();
        ASSERT_TRUE(c.ok()) << row.state << ": " << c.error;
        EXPECT_TRUE(c.calendarShipped) << row.state;
        const SchoolClock clock(c.holidays, c.plan);
        EXPECT_EQ(clock.whyFree(berlinAt(2027, row.month, row.day)), "Sommerferien") << row.state;
        // The day before must not be free for any reason, which pins the start of the holidays and
        // not just their name.
        EXPECT_EQ(clock.whyFree(berlinAt(2027, row.lastMonth, row.lastDay)), std::nullopt)
            << row.state;
    }
}

struct CoverageRow {
    const char* name;
    std::string school;                   // empty: no school file
    // Without a value no calendar.json is written, and the shipped one has to be used.
    std::optional<std::string> calendar;  // a calendar of the school's own
    std::string start, end;
    bool shipped;
};

// A row's configuration as loaded: its coverage, whose calendar, and the
// warning about an unset coverage.
void expectCoverage(const Configuration& c, const CoverageRow& row)
{
    // A failed ASSERT leaves only this function, not the test that called it; the caller has to
    // check for it.
    ASSERT_TRUE(c.ok()) << row.name << ": " << c.error;
    EXPECT_EQ(c.plan.coverageStart, row.start) << row.name;
    EXPECT_EQ(c.plan.coverageEnd, row.end) << row.name;
    EXPECT_EQ(c.calendarShipped, row.shipped) << row.name;
    // The warning is due only when both hold: the calendar is the school's own and its file sets
    // no coverage. Of the rows below, just the last one meets both.
    EXPECT_EQ(unsetCoverageWarning(c.plan, c.calendarShipped).has_value(),
              !row.shipped && !c.plan.coverageConfigured)
        << row.name;
}

TEST_F(StateTest, CoverageFollowsTheShippedDataUnlessSet)
{
    // Its last holiday ends in September 2026, yet the row that uses it expects coverage until
    // 2030-08-21: the end is not taken from a school's own calendar.
    const std::string own =
        R"([{"Name": "Sommerferien", "Start": "2026-08-03", "End": "2026-09-14"}])";
    const std::vector<CoverageRow> rows = {
        {"no configuration: as always", "", std::nullopt, "2026-01-01", "2030-08-21", true},
        {"Lower Saxony's data", R"({"State": "NI"})", std::nullopt, "2026-01-01", "2030-08-21",
         true},
        {"Bavaria's data: to its last summer", R"({"State": "BY"})", std::nullopt, "2026-01-01",
         "2030-09-09", true},
        {"North Rhine-Westphalia ends earlier", R"({"State": "NW"})", std::nullopt, "2026-01-01",
         "2030-08-06", true},
        {"the school file's coverage stands",
         R"({"State": "BY", "Coverage": {"Start": "2026-02-01", "End": "2027-08-31"}})",
         std::nullopt, "2026-02-01", "2027-08-31", true},
        {"a calendar of its own: the default", R"({"State": "BY"})", own, "2026-01-01",
         "2030-08-21", false},
    };
    for (const CoverageRow& row : rows) {
        std::error_code ec;
        // Clears the row before, or its calendar.json would still be found by a row that wants the
        // shipped data.
        fs::remove_all(root / "xdg", ec);
        if (!row.school.empty()) configure("school.json", row.school);
        if (row.calendar) configure("calendar.json", *row.calendar);
        expectCoverage(load(), row);
        // Stops after a fatal failure inside expectCoverage, which would otherwise go on with the
        // next row.
        if (HasFatalFailure()) return;
    }
}

TEST_F(StateTest, AConfiguredCalendarStillWins)
{
    configure("school.json", R"({"State": "BY"})");
    // The one entry is put on 30 July 2027, a school day in Bavaria's shipped data, so finding it
    // free can only come from this file.
    configure("calendar.json",
              R"([{"Name": "Pfingstferien", "Start": "2027-07-30", "End": "2027-07-30"}])");
    const Configuration c = load();
    ASSERT_TRUE(c.ok()) << c.error;
    EXPECT_EQ(c.calendarFile, root / "xdg" / "klingelwerk" / "calendar.json");
    const SchoolClock clock(c.holidays, c.plan);
    EXPECT_EQ(clock.whyFree(berlinAt(2027, 7, 30)), "Pfingstferien");
    EXPECT_EQ(clock.whyFree(berlinAt(2027, 8, 2)), std::nullopt);  // Bavaria's summer is not read
    // The dates in the message are the default coverage, 2026-01-01 to 2030-08-21, in German
    // notation.
    EXPECT_EQ(unsetCoverageWarning(c.plan, c.calendarShipped),
              "Ferienkalender der Schule ohne „Coverage“: es gilt 01.01.2026 – 21.08.2030; bitte "
              "„Coverage“ passend zum Kalender setzen.");
}

TEST(StateCalendarLookup, OnlyTheSixteenCodesPickAFile)
{
    const fs::path data = KLINGELWERK_TEST_DATA_DIR;
    struct Row {
        const char* name;
        std::string state;
        fs::path file;
    };
    // A state that is not exactly one of the codes, even one with path separators in it, gives
    // calendar.json and never becomes part of a file name.
    const std::vector<Row> rows = {
        {"a state's own file", "BY", data / "schulferien" / "BY.json"},
        {"Lower Saxony: the calendar of old", "NI", data / "calendar.json"},
        {"no code", "../../etc/passwd", data / "calendar.json"},
        {"lower case is no code here", "by", data / "calendar.json"},
        {"empty", "", data / "calendar.json"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(shippedCalendarFile(data, row.state), row.file) << row.name;
        // The reverse question must agree: whatever path the lookup returns counts as shipped.
        EXPECT_TRUE(isShippedCalendarFile(data, row.file)) << row.name;
    }
    // Lying in the right folder with a name of the right form is not enough; XY is no state's
    // code.
    EXPECT_FALSE(isShippedCalendarFile(data, data / "schulferien" / "XY.json"));
    // A data folder of the older layout keeps its one calendar for every state.
    EXPECT_EQ(shippedCalendarFile("/nonexistent", "BY"), fs::path("/nonexistent/calendar.json"));
}

TEST(StateCalendarLookup, NamesTheCalendarInUse)
{
    const fs::path data = KLINGELWERK_TEST_DATA_DIR;
    // The later end comes first on purpose: the text below must show 09.09.2030, the latest end,
    // and not 02.11.2029 from the last entry.
    const std::vector<Holiday> bavaria = {
        {"Sommerferien", "2030-08-05", "2030-09-09"},
        {"Herbstferien", "2029-10-29", "2029-11-02"},
    };
    EXPECT_EQ(calendarInUse(data, data / "schulferien" / "BY.json", bavaria),
              "mitgeliefert für Bayern (BY), bis 09.09.2030");
    EXPECT_EQ(
        calendarInUse(data, data / "calendar.json", {{"Sommerferien", "2030-07-04", "2030-08-21"}}),
        "mitgeliefert für Niedersachsen (NI), bis 21.08.2030");
    // The same holidays from a path outside the data folder give the bare path, with no state and
    // no end date.
    EXPECT_EQ(calendarInUse(data, "/etc/xdg/klingelwerk/calendar.json", bavaria),
              "/etc/xdg/klingelwerk/calendar.json");
}

}  // namespace
