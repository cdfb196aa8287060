// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "holiday.h"
#include "schoolplan.h"

// Where an admin's configuration lives (XDG Base Directory): the folders
// klingelwerk/ in $XDG_CONFIG_HOME (default ~/.config), then in each folder of
// $XDG_CONFIG_DIRS (default /etc/xdg), in this order. Relative entries are
// ignored, as the XDG rules say.
std::vector<std::filesystem::path> configFolders();
// The user's own one of them ($XDG_CONFIG_HOME/klingelwerk, else
// ~/.config/klingelwerk); absent when neither variable is an absolute path.
std::optional<std::filesystem::path> userConfigFolder();

// The first `name` (e.g. "school.json", "logo.png") in configFolders() that
// exists in any form (a FIFO there is found and then refused by the reader,
// never skipped); absent when none has it.
std::optional<std::filesystem::path> findConfigFile(std::string_view name);

// The school file the lookup finds (configuration folders, then
// `dataFolder`); empty when there is none and the shipped plan holds.
std::filesystem::path findSchoolFile(const std::filesystem::path& dataFolder);
// The calendar the lookup finds: a calendar.json of the configuration
// folders, else the one shipped for `state` (shippedCalendarFile).
std::filesystem::path findCalendarFile(const std::filesystem::path& dataFolder,
                                       const std::string& state = SchoolPlan{}.state);

// The school holidays shipped for `state` (one of the 16 codes):
// schulferien/<code>.json in `dataFolder`; Lower Saxony's are calendar.json,
// the file the package has always had. Any other value, or a data folder
// without the state's file, gives calendar.json too: no text from a file
// ever picks a path.
std::filesystem::path shippedCalendarFile(const std::filesystem::path& dataFolder,
                                          const std::string& state);
// Whether `file` is one of the calendars shipped in `dataFolder`.
bool isShippedCalendarFile(const std::filesystem::path& dataFolder,
                           const std::filesystem::path& file);

// Without "Coverage" in the school file, a shipped calendar sets how far the
// school's days are known: up to the end of its last "Sommerferien". The plan
// is left alone otherwise.
void followShippedCoverage(SchoolPlan& plan, const std::vector<Holiday>& shippedHolidays);
// What the checks say about the calendar in use: "mitgeliefert für Bayern
// (BY), bis 09.09.2030" for a shipped one, else the file's path.
std::string calendarInUse(const std::filesystem::path& dataFolder,
                          const std::filesystem::path& file, const std::vector<Holiday>& holidays);
// The warning for a school's own calendar whose coverage the school file
// does not set; absent otherwise.
std::optional<std::string> unsetCoverageWarning(const SchoolPlan& plan, bool calendarShipped);

// A file from the configuration folders that did not load and was replaced
// by the copy kept at the last good start.
struct ConfigFallback {
    enum class Role { School, Calendar };
    Role role;
    std::filesystem::path file;  // the broken file
    std::string error;           // why it did not load (German, names the file)
    std::string keptOn;          // yyyy-MM-dd of the start that kept the copy
};

// What the program and klingelwerk-info read, and from where.
struct Configuration {
    std::filesystem::path schoolFile;    // empty: no school file, the shipped plan
    std::filesystem::path calendarFile;  // the calendar read
    bool calendarShipped = true;         // calendarFile is one of those in the data folder
    SchoolPlan plan;
    std::vector<Holiday> holidays;
    std::vector<std::string> warnings;  // of the school file (unknown members)
    std::string error;                  // empty on success; names the file
    bool errorInConfigFolders = false;  // the error is of a file an admin put there
    // The bytes that decoded, as the last good configuration keeps them.
    std::string schoolBytes;  // empty without a school file
    std::string calendarBytes;
    // Files replaced by their kept copies (loadConfigurationInForce only).
    std::vector<ConfigFallback> fallbacks;

    bool ok() const { return error.empty(); }
    // The last day the calendar is known to cover, yyyy-MM-dd.
    const std::string& coverageEnd() const { return plan.coverageEnd; }
};

// Looks up and reads both files. `dataFolder` holds the shipped calendars;
// `school` and `calendar`, when given, are read instead of the lookup's. The
// calendar is looked up for the school's state (findCalendarFile), and a
// shipped one sets the coverage the school file leaves open
// (followShippedCoverage).
Configuration loadConfiguration(const std::filesystem::path& dataFolder,
                                const std::optional<std::filesystem::path>& school = {},
                                const std::optional<std::filesystem::path>& calendar = {});

// What the program runs on: loadConfiguration, except that a file from the
// configuration folders that fails is replaced by the copy kept at the last
// good start (keptconfig.h), when there is a good one; `fallbacks` then says
// so and `error` stays empty. Without a kept copy the error stands.
Configuration loadConfigurationInForce(const std::filesystem::path& dataFolder);
