// SPDX-License-Identifier: GPL-3.0-or-later
#include "configlookup.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>

#include "calendarfile.h"
#include "keptconfig.h"
#include "safefile.h"
#include "schoolclock.h"
#include "schoolfile.h"

namespace {

std::string environment(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

std::optional<std::filesystem::path> userConfigFolder()
{
    std::filesystem::path base;
    if (const std::string home = environment("XDG_CONFIG_HOME"); !home.empty())
        base = home;
    else if (const std::string user = environment("HOME"); !user.empty())
        base = std::filesystem::path(user) / ".config";
    if (!base.is_absolute()) return std::nullopt;
    return base / "klingelwerk";
}

std::vector<std::filesystem::path> configFolders()
{
    std::vector<std::filesystem::path> folders;
    const auto add = [&](const std::filesystem::path& base) {
        if (base.is_absolute()) folders.push_back(base / "klingelwerk");
    };
    if (const auto user = userConfigFolder()) folders.push_back(*user);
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

std::filesystem::path findCalendarFile(const std::filesystem::path& dataFolder,
                                       const std::string& state)
{
    if (auto found = findConfigFile("calendar.json")) return *found;
    return shippedCalendarFile(dataFolder, state);
}

namespace {

// The states with a calendar of their own in schulferien/; the file name is
// taken from this list, never from the school file's text.
constexpr std::array<std::string_view, 15> stateFolderCodes = {
    "BW", "BY", "BE", "BB", "HB", "HH", "HE", "MV", "NW", "RP", "SL", "SN", "ST", "SH", "TH"};

std::optional<std::string_view> stateFolderCode(const std::string& state)
{
    for (const std::string_view code : stateFolderCodes)
        if (code == state) return code;
    return std::nullopt;
}

// The last day of the last "Sommerferien", yyyy-MM-dd; empty without one.
std::string lastSummerEnd(const std::vector<Holiday>& holidays)
{
    std::string end;
    for (const Holiday& h : holidays)
        if (h.name == "Sommerferien" && h.end > end) end = h.end;
    return end;
}

}  // namespace

std::filesystem::path shippedCalendarFile(const std::filesystem::path& dataFolder,
                                          const std::string& state)
{
    if (const auto code = stateFolderCode(state)) {
        std::filesystem::path file = dataFolder / "schulferien" / (std::string(*code) + ".json");
        // A data folder of the older layout, with the one calendar alone,
        // keeps serving every school as it always did.
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0) return file;
    }
    return dataFolder / "calendar.json";
}

bool isShippedCalendarFile(const std::filesystem::path& dataFolder,
                           const std::filesystem::path& file)
{
    if (file == dataFolder / "calendar.json") return true;
    for (const std::string_view code : stateFolderCodes)
        if (file == dataFolder / "schulferien" / (std::string(code) + ".json")) return true;
    return false;
}

void followShippedCoverage(SchoolPlan& plan, const std::vector<Holiday>& shippedHolidays)
{
    if (plan.coverageConfigured) return;
    const std::string end = lastSummerEnd(shippedHolidays);
    // A shipped file always ends with its summer; should one not, the
    // default coverage is the safer claim than none.
    if (isDayKey(end) && end > plan.coverageStart) plan.coverageEnd = end;
}

std::string calendarInUse(const std::filesystem::path& dataFolder,
                          const std::filesystem::path& file, const std::vector<Holiday>& holidays)
{
    std::string state;
    if (file == dataFolder / "calendar.json") state = "NI";
    for (const std::string_view code : stateFolderCodes)
        if (file == dataFolder / "schulferien" / (std::string(code) + ".json")) state = code;
    if (state.empty()) return file.string();
    std::string text = "mitgeliefert für " + stateName(state) + " (" + state + ")";
    if (const std::string end = lastSummerEnd(holidays); !end.empty())
        text += ", bis " + dotted(end);
    return text;
}

std::optional<std::string> unsetCoverageWarning(const SchoolPlan& plan, bool calendarShipped)
{
    if (calendarShipped || plan.coverageConfigured) return std::nullopt;
    return "Ferienkalender der Schule ohne „Coverage“: es gilt " + dotted(plan.coverageStart) +
           " – " + dotted(plan.coverageEnd) + "; bitte „Coverage“ passend zum Kalender setzen.";
}

namespace {

// One file's outcome, so that the program can replace either alone.
struct SchoolPart {
    SchoolPlan plan;
    std::vector<std::string> warnings;
    std::string bytes;
    std::string error;
};

SchoolPart loadSchool(const std::filesystem::path& file)
{
    SchoolPart part;
    const std::string label = "Schuldatei „" + file.string() + "“";
    FileBytes read = readConfigFile(file, label);
    if (!read.ok()) {
        part.error = std::move(read.error);
        return part;
    }
    SchoolDecode s = decodeSchool(read.bytes, label);
    if (!s.ok()) {
        part.error = std::move(s.error);
        return part;
    }
    part.plan = std::move(s.plan);
    part.warnings = std::move(s.warnings);
    part.bytes = std::move(read.bytes);
    return part;
}

struct CalendarPart {
    std::vector<Holiday> holidays;
    std::string bytes;
    std::string error;
};

CalendarDates datesOf(bool shipped)
{
    return shipped ? CalendarDates::AsText : CalendarDates::Strict;
}

CalendarPart loadCalendar(const std::filesystem::path& file, bool shipped)
{
    CalendarPart part;
    FileBytes read = readConfigFile(file, "Ferienkalender");
    CalendarDecode d;
    if (read.ok()) {
        d = decodeCalendar(read.bytes, datesOf(shipped));
    } else {
        d.missing = read.missing;
        d.error = read.missing ? "Ferienkalender fehlt im App-Paket." : std::move(read.error);
    }
    if (!d.ok()) {
        // The shipped calendar's messages stay as they always were; an
        // admin's file is named.
        part.error = std::move(d.error);
        if (!shipped) {
            const std::string named = "Ferienkalender „" + file.string() + "“";
            if (d.missing)
                part.error = named + " fehlt.";
            else if (part.error.starts_with("Ferienkalender"))
                part.error = named + part.error.substr(std::string_view("Ferienkalender").size());
        }
        return part;
    }
    part.holidays = std::move(d.holidays);
    part.bytes = std::move(read.bytes);
    return part;
}

bool isShippedSchool(const std::filesystem::path& file, const std::filesystem::path& dataFolder)
{
    return file == dataFolder / "school.json";
}

// An early end that is no lesson's end in the day's plan: the school file
// and the calendar together decide it, and the window would have to guess
// which lesson is the last.
std::optional<std::string> endTimeError(const std::filesystem::path& schoolFile,
                                        const SchoolPlan& plan,
                                        const std::vector<Holiday>& holidays)
{
    if (schoolFile.empty()) return std::nullopt;
    const std::vector<std::string> problems = SchoolClock(holidays, plan).endTimeProblems();
    if (problems.empty()) return std::nullopt;
    return "Schuldatei „" + schoolFile.string() + "“: " + problems.front();
}

// loadConfigurationInForce after loadConfiguration failed: both files on
// their own, either replaced by the kept copy's, or both.
class InForce {
public:
    InForce(const std::filesystem::path& dataFolder, Configuration failed)
        : dataFolder_(dataFolder), c_(std::move(failed))
    {
    }

    Configuration load() &&
    {
        c_.error.clear();
        c_.errorInConfigFolders = false;
        // The school comes first, since its state picks the shipped calendar.
        schoolError_ = schoolOnItsOwn();
        // The shipped files have no older copy to go back to: whatever they
        // held came with the package, and a broken package is no admin's
        // rollout.
        if (schoolError_ && isShippedSchool(c_.schoolFile, dataFolder_)) return standing();
        if (schoolError_ && !keptSchool()) return standing();
        if (!calendarInForce()) return standing();
        if (schoolError_)
            c_.fallbacks.push_back(
                {ConfigFallback::Role::School, c_.schoolFile, *schoolError_, kept_->keptOn});
        if (calendarError_)
            c_.fallbacks.push_back(
                {ConfigFallback::Role::Calendar, c_.calendarFile, *calendarError_, kept_->keptOn});
        return std::move(c_);
    }

private:
    // The school file, its plan, warnings and bytes taken when it decodes;
    // what is wrong with it, or nothing.
    std::optional<std::string> schoolOnItsOwn()
    {
        if (c_.schoolFile.empty()) return std::nullopt;
        SchoolPart s = loadSchool(c_.schoolFile);
        if (!s.error.empty()) return std::move(s.error);
        c_.plan = std::move(s.plan);
        c_.warnings = std::move(s.warnings);
        c_.schoolBytes = std::move(s.bytes);
        // A school file whose end times miss its plans on the days of its
        // calendar is as broken as one that does not decode.
        const std::filesystem::path file = findCalendarFile(dataFolder_, c_.plan.state);
        const bool shipped = isShippedCalendarFile(dataFolder_, file);
        CalendarPart d = loadCalendar(file, shipped);
        if (!d.error.empty()) return std::nullopt;
        SchoolPlan checked = c_.plan;
        if (shipped) followShippedCoverage(checked, d.holidays);
        return endTimeError(c_.schoolFile, checked, d.holidays);
    }

    // The kept copy's school (or none) in place of the broken file; false
    // when there is no copy to take.
    bool keptSchool()
    {
        if (!keptCopy()) return false;
        c_.warnings.clear();
        c_.plan = SchoolPlan{};
        c_.schoolBytes.clear();
        if (!kept_->school) return true;
        SchoolDecode s = decodeSchool(*kept_->school);
        if (!s.ok()) return false;  // read back once already; only a race gets here
        c_.plan = std::move(s.plan);
        c_.warnings = std::move(s.warnings);
        c_.schoolBytes = *kept_->school;
        return true;
    }

    // The calendar for the plan's state, or the kept copy's in place of a
    // broken one of the configuration folders; false when neither holds.
    bool calendarInForce()
    {
        c_.calendarFile = findCalendarFile(dataFolder_, c_.plan.state);
        c_.calendarShipped = isShippedCalendarFile(dataFolder_, c_.calendarFile);
        CalendarPart d = loadCalendar(c_.calendarFile, c_.calendarShipped);
        bool holidaysShipped = c_.calendarShipped;
        if (d.error.empty()) {
            c_.holidays = std::move(d.holidays);
            c_.calendarBytes = std::move(d.bytes);
        } else {
            calendarError_ = std::move(d.error);
            if (c_.calendarShipped || !keptCopy()) return false;
            CalendarDecode k = decodeCalendar(kept_->calendar, datesOf(kept_->calendarShipped));
            if (!k.ok()) return false;
            c_.holidays = std::move(k.holidays);
            c_.calendarBytes = kept_->calendar;
            holidaysShipped = kept_->calendarShipped;
        }
        if (holidaysShipped) followShippedCoverage(c_.plan, c_.holidays);
        return true;
    }

    // Read once, when first needed.
    const std::optional<KeptConfiguration>& keptCopy()
    {
        if (!keptRead_) kept_ = readKeptConfiguration();
        keptRead_ = true;
        return kept_;
    }

    // The error as loadConfiguration gives it: the school file's first.
    Configuration standing() const
    {
        Configuration failed;
        failed.schoolFile = c_.schoolFile;
        if (schoolError_) {
            failed.error = *schoolError_;
            failed.errorInConfigFolders = !isShippedSchool(c_.schoolFile, dataFolder_);
        } else {
            failed.calendarFile = c_.calendarFile;
            failed.calendarShipped = c_.calendarShipped;
            failed.error = *calendarError_;
            failed.errorInConfigFolders = !c_.calendarShipped;
        }
        return failed;
    }

    const std::filesystem::path& dataFolder_;
    Configuration c_;
    std::optional<std::string> schoolError_;
    std::optional<std::string> calendarError_;
    std::optional<KeptConfiguration> kept_;
    bool keptRead_ = false;
};

}  // namespace

Configuration loadConfiguration(const std::filesystem::path& dataFolder,
                                const std::optional<std::filesystem::path>& school,
                                const std::optional<std::filesystem::path>& calendar)
{
    Configuration c;
    c.schoolFile = school ? *school : findSchoolFile(dataFolder);
    if (!c.schoolFile.empty()) {
        SchoolPart s = loadSchool(c.schoolFile);
        if (!s.error.empty()) {
            c.error = std::move(s.error);
            c.errorInConfigFolders = !isShippedSchool(c.schoolFile, dataFolder);
            return c;
        }
        c.plan = std::move(s.plan);
        c.warnings = std::move(s.warnings);
        c.schoolBytes = std::move(s.bytes);
    }

    c.calendarFile = calendar ? *calendar : findCalendarFile(dataFolder, c.plan.state);
    c.calendarShipped = isShippedCalendarFile(dataFolder, c.calendarFile);
    CalendarPart d = loadCalendar(c.calendarFile, c.calendarShipped);
    if (!d.error.empty()) {
        c.error = std::move(d.error);
        c.errorInConfigFolders = !c.calendarShipped;
        return c;
    }
    c.holidays = std::move(d.holidays);
    c.calendarBytes = std::move(d.bytes);
    if (c.calendarShipped) followShippedCoverage(c.plan, c.holidays);
    if (auto problem = endTimeError(c.schoolFile, c.plan, c.holidays)) {
        c.error = std::move(*problem);
        c.errorInConfigFolders = !isShippedSchool(c.schoolFile, dataFolder);
    }
    return c;
}

Configuration loadConfigurationInForce(const std::filesystem::path& dataFolder)
{
    Configuration c = loadConfiguration(dataFolder);
    if (c.ok()) return c;
    return InForce(dataFolder, std::move(c)).load();
}
