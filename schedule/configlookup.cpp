// SPDX-License-Identifier: GPL-3.0-or-later
#include "configlookup.h"

#include <sys/stat.h>

#include <cstdlib>

#include "calendarfile.h"
#include "schoolfile.h"

namespace {

std::string environment(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

std::vector<std::filesystem::path> configFolders()
{
    std::vector<std::filesystem::path> folders;
    const auto add = [&](const std::filesystem::path& base) {
        if (base.is_absolute()) folders.push_back(base / "klingelwerk");
    };
    const std::string home = environment("XDG_CONFIG_HOME");
    if (!home.empty()) {
        add(home);
    } else if (const std::string user = environment("HOME"); !user.empty()) {
        add(std::filesystem::path(user) / ".config");
    }
    std::string dirs = environment("XDG_CONFIG_DIRS");
    if (dirs.empty()) dirs = "/etc/xdg";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        std::size_t to = dirs.find(':', from);
        if (to == std::string::npos) to = dirs.size();
        if (to > from) add(dirs.substr(from, to - from));
        from = to + 1;
    }
    return folders;
}

std::optional<std::filesystem::path> findConfigFile(std::string_view name)
{
    for (const std::filesystem::path& folder : configFolders()) {
        const std::filesystem::path file = folder / name;
        struct stat st {};
        // lstat: a dangling symlink is found too, and then reported.
        if (::lstat(file.c_str(), &st) == 0) return file;
    }
    return std::nullopt;
}

std::filesystem::path findSchoolFile(const std::filesystem::path& dataFolder)
{
    if (auto found = findConfigFile("school.json")) return *found;
    std::filesystem::path shipped = dataFolder / "school.json";
    struct stat st {};
    if (::lstat(shipped.c_str(), &st) == 0) return shipped;
    return {};
}

std::filesystem::path findCalendarFile(const std::filesystem::path& dataFolder)
{
    if (auto found = findConfigFile("calendar.json")) return *found;
    return dataFolder / "calendar.json";
}

Configuration loadConfiguration(const std::filesystem::path& dataFolder,
                                const std::optional<std::filesystem::path>& school,
                                const std::optional<std::filesystem::path>& calendar)
{
    Configuration c;
    c.schoolFile = school ? *school : findSchoolFile(dataFolder);
    if (!c.schoolFile.empty()) {
        SchoolDecode s = loadSchoolFile(c.schoolFile);
        if (!s.ok()) {
            c.error = s.error;
            return c;
        }
        c.plan = std::move(s.plan);
        c.warnings = std::move(s.warnings);
    }

    c.calendarFile = calendar ? *calendar : findCalendarFile(dataFolder);
    c.calendarShipped = c.calendarFile == dataFolder / "calendar.json";
    CalendarDecode d = loadCalendarFile(c.calendarFile);
    if (!d.ok()) {
        // The shipped calendar's messages stay as they always were; an
        // admin's file is named.
        c.error = d.error;
        if (!c.calendarShipped) {
            const std::string named = "Ferienkalender „" + c.calendarFile.string() + "“";
            if (d.missing)
                c.error = named + " fehlt.";
            else if (c.error.starts_with("Ferienkalender"))
                c.error = named + c.error.substr(std::string_view("Ferienkalender").size());
        }
        return c;
    }
    c.holidays = std::move(d.holidays);
    return c;
}

Configuration loadConfigurationInForce(const std::filesystem::path& dataFolder)
{
    return loadConfiguration(dataFolder);
}
