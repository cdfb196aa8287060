// SPDX-License-Identifier: GPL-3.0-or-later
#include "schoolcheck.h"

#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "calendarcheck.h"
#include "planrender.h"
#include "quoted.h"
#include "schoolclock.h"

namespace {

std::string counted(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The owner's name, for "nur für root lesbar"; the number when the system
// has no name for it.
std::string ownerName(uid_t uid)
{
    passwd entry{};
    passwd* found = nullptr;
    char buf[1024];
    if (::getpwuid_r(uid, &entry, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
    return "den Benutzer " + std::to_string(uid);
}

std::string freeDayRef(std::size_t i, const Holiday& h)
{
    return "„FreeDays“, Eintrag " + std::to_string(i + 1) + " (" + inQuotes(h.name) + ", " +
           dotted(h.start) + " – " + dotted(h.end) + ")";
}

// A free day inside a calendar entry changes nothing, which the admin most
// likely did not mean (a day of last year's calendar, a wrong month); one
// beyond the coverage never shows. The calendar's first overlapping entry
// is the one that wins there.
void freeDayWarnings(const SchoolPlan& plan, const std::vector<Holiday>& holidays,
                     std::vector<std::string>& out)
{
    for (std::size_t i = 0; i < plan.freeDays.size(); ++i) {
        const Holiday& f = plan.freeDays[i];
        const auto shared = std::find_if(holidays.begin(), holidays.end(), [&](const Holiday& h) {
            return isDayKey(h.start) && isDayKey(h.end) && h.start <= h.end && h.start <= f.end &&
                   f.start <= h.end;
        });
        if (shared != holidays.end()) {
            const std::string entry = inQuotes(shared->name) + " (" + dotted(shared->start) +
                                      " – " + dotted(shared->end) + ")";
            if (shared->start <= f.start && f.end <= shared->end)
                out.push_back(freeDayRef(i, f) + " liegt in " + entry + "; " +
                              (f.start == f.end ? "der Tag ist" : "die Tage sind") +
                              " ohnehin frei.");
            else
                out.push_back(freeDayRef(i, f) + " überschneidet sich mit " + entry +
                              "; an den gemeinsamen Tagen gilt " + inQuotes(shared->name) + ".");
        }
        if (f.end < plan.coverageStart || f.start > plan.coverageEnd)
            out.push_back(freeDayRef(i, f) + " liegt außerhalb der abgedeckten Zeit " +
                          dotted(plan.coverageStart) + " – " + dotted(plan.coverageEnd) +
                          "; dort zeigt die Uhr „Ferienkalender nicht abgedeckt – bitte Termine "
                          "prüfen.“");
    }
}

constexpr const char* kWeekdays[] = {"Mo", "Di", "Mi", "Do", "Fr"};

std::string daySpan(const SpecialDay& d)
{
    return d.start == d.end ? dotted(d.start) : dotted(d.start) + " – " + dotted(d.end);
}

bool overlaps(const Holiday& h, const SpecialDay& d)
{
    return isDayKey(h.start) && isDayKey(h.end) && h.start <= h.end && h.start <= d.end &&
           d.start <= h.end;
}

// An early end before a name no calendar entry has never takes effect. The
// summer's own is left to the calendar's check of its summers, which says
// more.
void eveEntryWarnings(const SchoolPlan& plan, const std::vector<Holiday>& holidays,
                      std::vector<std::string>& out)
{
    for (const EveEnd& e : plan.eveEnds) {
        if (e.entry == "Sommerferien") continue;
        if (std::any_of(holidays.begin(), holidays.end(),
                        [&](const Holiday& h) { return h.name == e.entry; }))
            continue;
        out.push_back("„EveEnd“ " + inQuotes(e.entry) +
                      ": kein Eintrag des Ferienkalenders heißt so; dieser Schluss gilt an "
                      "keinem Tag.");
    }
}

// A special day beyond the coverage never shows.
std::optional<std::string> outsideCoverage(const std::string& ref, const SpecialDay& d,
                                           const SchoolPlan& plan)
{
    if (d.end >= plan.coverageStart && d.start <= plan.coverageEnd) return std::nullopt;
    return ref + " liegt außerhalb der abgedeckten Zeit " + dotted(plan.coverageStart) + " – " +
           dotted(plan.coverageEnd) +
           "; dort zeigt die Uhr „Ferienkalender nicht abgedeckt – bitte Termine prüfen.“";
}

// The first calendar entry, else the first free day of the school's own,
// that shares days with the special day.
std::optional<std::string> inFreeTime(const std::string& ref, const SpecialDay& d,
                                      const SchoolPlan& plan, const std::vector<Holiday>& holidays)
{
    const auto judge = [&](const Holiday& h, std::string_view from) {
        std::string text = ref;
        const bool inside = h.start <= d.start && d.end <= h.end;
        text += inside ? " liegt in " : " überschneidet sich mit ";
        text += inQuotes(h.name) + " (" + dotted(h.start) + " – " + dotted(h.end) + ")";
        text += from;
        text +=
            inside ? "; dort ändert er nichts." : "; an den gemeinsamen Tagen ändert er nichts.";
        return text;
    };
    for (const Holiday& h : holidays)
        if (overlaps(h, d)) return judge(h, "");
    for (const Holiday& h : plan.freeDays)
        if (overlaps(h, d)) return judge(h, " aus „FreeDays“");
    return std::nullopt;
}

// The first public holiday of the special day's stretch, walked day by day;
// one longer than a year is cut there, as no school plans a special time
// that long.
std::optional<std::string> onPublicHoliday(const std::string& ref, const SpecialDay& d,
                                           const SchoolClock& clock)
{
    ParsedDay first = parseDay(d.start);
    if (!first.noon) return std::nullopt;
    Instant day = *first.noon;
    for (int n = 0; n < 366 && clock.dayKey(day) <= d.end; ++n, day = clock.addDays(day, 1)) {
        const auto holiday = clock.publicHoliday(day);
        if (!holiday) continue;
        return d.start == d.end ? ref + " fällt auf den Feiertag " + inQuotes(*holiday) +
                                      "; dort ändert er nichts."
                                : ref + " enthält den Feiertag " + inQuotes(*holiday) + " (" +
                                      dotted(clock.dayKey(day)) + "); an dem Tag ändert er nichts.";
    }
    return std::nullopt;
}

// A special day only changes school days: on a public holiday, in the
// holidays or on a free day of the school's own it changes nothing, which
// the admin most likely did not mean; beyond the coverage it never shows.
// One warning per special day at the most.
void specialDayWarnings(const SchoolPlan& plan, const std::vector<Holiday>& holidays,
                        std::vector<std::string>& out)
{
    if (plan.specialDays.empty()) return;
    const SchoolClock clock(holidays, plan);
    for (std::size_t i = 0; i < plan.specialDays.size(); ++i) {
        const SpecialDay& d = plan.specialDays[i];
        const std::string ref = "„SpecialDays“, Eintrag " + std::to_string(i + 1) + " (" +
                                inQuotes(d.name) + ", " + daySpan(d) + ")";
        std::optional<std::string> w = outsideCoverage(ref, d, plan);
        if (!w) w = inFreeTime(ref, d, plan, holidays);
        if (!w) w = onPublicHoliday(ref, d, clock);
        if (w) out.push_back(std::move(*w));
    }
}

std::optional<std::chrono::sys_days> dayOf(std::string_view key)
{
    if (!isDayKey(key)) return std::nullopt;
    const auto number = [&](std::size_t from, std::size_t count) {
        return std::stoi(std::string(key.substr(from, count)));
    };
    return std::chrono::sys_days(std::chrono::year(number(0, 4)) /
                                 std::chrono::month(static_cast<unsigned>(number(5, 2))) /
                                 std::chrono::day(static_cast<unsigned>(number(8, 2))));
}

// "Wochentage: Mo: …, Di: …" when the school has plans of its own or names
// a weekday's plan; else nothing.
std::string weekdayLine(const SchoolPlan& plan)
{
    if (plan.plans.empty() && std::all_of(plan.weekdays.begin(), plan.weekdays.end(),
                                          [](const std::string& w) { return w.empty(); }))
        return {};
    std::string week;
    for (std::size_t i = 0; i < plan.weekdays.size(); ++i)
        week += std::string(i == 0 ? "" : ", ") + kWeekdays[i] + ": " +
                planLabel(plan.weekdays[i].empty() ? "Periods" : plan.weekdays[i]);
    return "Wochentage: " + week + "\n";
}

std::string eveEndLines(const SchoolPlan& plan)
{
    std::string out;
    for (const EveEnd& e : plan.eveEnds) {
        out += "Vor " + beforeEntry(e.entry) + ": Schluss ";
        // The regular plan names the lesson; a day of another plan ends at
        // the same time, which endTimeProblems() holds to a lesson's end.
        if (const Slot* lesson = lessonEndingAt(plan.periods, e.end))
            out += "nach der " + lesson->name + " (" + SchoolClock::hoursMinutes(e.end) + " Uhr)\n";
        else
            out += "um " + SchoolClock::hoursMinutes(e.end) + " Uhr\n";
    }
    return out;
}

std::string specialDayLines(const std::vector<SpecialDay>& days)
{
    if (days.empty()) return {};
    std::string out = "Sondertage:\n";
    for (std::size_t i = 0; i < days.size(); ++i) {
        const SpecialDay& d = days[i];
        char num[32];
        std::snprintf(num, sizeof num, "%3zu. ", i + 1);
        out += num + d.name + ": " + daySpan(d);
        if (d.plan) out += ", Plan " + planLabel(*d.plan);
        if (d.endAfter) out += ", Schluss um " + SchoolClock::hoursMinutes(*d.endAfter) + " Uhr";
        out += "\n";
    }
    return out;
}

// A period name used twice: the display mixes them up.
void duplicateNameWarnings(const SchoolPlan& plan, std::vector<std::string>& out)
{
    for (std::size_t i = 0; i < plan.periods.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (plan.periods[i].name == plan.periods[j].name) {
                out.push_back("„Periods“, Eintrag " + std::to_string(i + 1) + ": der Name „" +
                              plan.periods[i].name + "“ steht schon in Eintrag " +
                              std::to_string(j + 1) + "; die Anzeige verwechselt sie.");
                break;
            }
}

// An early end at or after the last lesson's end shortens nothing.
void eveEndLengthWarnings(const SchoolPlan& plan, std::vector<std::string>& out)
{
    int lastLessonEnd = 0;
    for (const Slot& s : plan.periods)
        if (!s.pause) lastLessonEnd = s.end;
    for (const EveEnd& e : plan.eveEnds) {
        if (e.end < lastLessonEnd) continue;
        // "SummerEveEnd" is the member most schools write for the summer.
        const std::string member =
            e.entry == "Sommerferien" ? "„SummerEveEnd“" : "„EveEnd“ " + inQuotes(e.entry);
        out.push_back(member + " " + SchoolClock::hoursMinutes(e.end) +
                      " ist das Ende der letzten Stunde; der Tag vor " + beforeEntry(e.entry) +
                      " wird nicht verkürzt.");
    }
}

// The calendar against the coverage: per entry and summer for a calendar of
// the school's own, one line for the shipped one.
void calendarFitWarnings(const SchoolPlan& plan, const std::vector<Holiday>& holidays,
                         bool calendarShipped, std::vector<std::string>& out)
{
    std::size_t outside = 0;
    std::size_t summers = 0;
    for (const CalendarWarning& w : calendarWarnings(holidays, plan)) {
        const bool fit = w.kind == CalendarWarning::Kind::OutsideCoverage;
        if (!fit && w.kind != CalendarWarning::Kind::SummerCount) continue;
        if (!calendarShipped)
            out.push_back("Ferienkalender: " + w.text);
        else
            ++(fit ? outside : summers);
    }
    if (outside + summers == 0) return;
    std::string parts;
    if (outside > 0) parts = counted(outside, "Eintrag", "Einträge") + " außerhalb";
    if (summers > 0)
        parts += (parts.empty() ? "" : ", ") + counted(summers, "Sommer", "Sommer") +
                 " ohne genau einen Eintrag „Sommerferien“";
    out.push_back("Ferienkalender: der mitgelieferte passt nicht zur abgedeckten Zeit " +
                  dotted(plan.coverageStart) + " – " + dotted(plan.coverageEnd) + " (" + parts +
                  "); bitte „Coverage“ an die mitgelieferten Ferien anpassen oder eine eigene "
                  "calendar.json mit den Ferien der Schule anlegen.");
}

}  // namespace

std::string planSummary(const SchoolPlan& plan)
{
    std::string out = "Bundesland: " + plan.state + "\n";
    out += periodLines(plan.periods);
    for (const NamedPlan& p : plan.plans)
        out += "Plan " + inQuotes(p.name) + ":\n" + periodLines(p.periods);
    out += weekdayLine(plan);
    out += eveEndLines(plan);
    out += specialDayLines(plan.specialDays);
    out += "Abgedeckt: " + dotted(plan.coverageStart) + " – " + dotted(plan.coverageEnd) + "\n";
    if (!plan.freeDays.empty()) out += "Eigene freie Tage:\n" + periodList(plan.freeDays);
    if (plan.proxy) out += "Proxy: " + proxyForDisplay(*plan.proxy) + "\n";  // no password shown
    return out;
}

std::vector<std::string> schoolWarnings(const SchoolPlan& plan,
                                        const std::vector<Holiday>& holidays, bool calendarShipped)
{
    std::vector<std::string> out;
    duplicateNameWarnings(plan, out);
    eveEndLengthWarnings(plan, out);
    calendarFitWarnings(plan, holidays, calendarShipped, out);
    freeDayWarnings(plan, holidays, out);
    eveEntryWarnings(plan, holidays, out);
    specialDayWarnings(plan, holidays, out);
    return out;
}

std::optional<std::string> readabilityWarning(const std::filesystem::path& file, FileRole role)
{
    const std::string what = role == FileRole::School ? "Schuldatei " : "Ferienkalender ";
    const std::string consequence =
        ": an den Schulrechnern startet die Uhr dann mit der zuletzt gültigen Datei oder gar "
        "nicht.";
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(file, ec);
    if (!ec) {
        // From the root down: the first folder a teacher cannot pass is the one to open.
        std::filesystem::path folder;
        for (const std::filesystem::path& piece : real.parent_path()) {
            folder /= piece;
            struct stat dir {};
            if (::stat(folder.c_str(), &dir) != 0 || (dir.st_mode & S_IXOTH)) continue;
            std::string text = what + inQuotes(file.string());
            text += " liegt im Ordner " + inQuotes(folder.string());
            text += ", der nur für " + ownerName(dir.st_uid) + " lesbar ist" + consequence;
            return text;
        }
    }
    if (st.st_mode & S_IROTH) return std::nullopt;
    std::string text = what + inQuotes(file.string());
    text += " ist nur für " + ownerName(st.st_uid) + " lesbar" + consequence;
    return text;
}

std::optional<std::string> coverageWarning(const SchoolPlan& plan, std::string_view today)
{
    const auto end = dayOf(plan.coverageEnd);
    const auto now = dayOf(today);
    if (!end || !now) return std::nullopt;
    const long days = (*end - *now).count();
    if (days > coverageWarningDays) return std::nullopt;
    const std::string please = "bitte Ferientermine nachtragen und „Coverage“ verlängern.";
    const std::string date = dotted(plan.coverageEnd);
    if (days < 0)
        return "Die abgedeckte Zeit ist am " + date +
               " zu Ende gegangen; seither zeigt die Uhr „Ferienkalender nicht abgedeckt – bitte "
               "Termine prüfen.“ Bitte Ferientermine nachtragen und „Coverage“ verlängern.";
    if (days == 0) return "Die abgedeckte Zeit endet heute, am " + date + "; " + please;
    return "Die abgedeckte Zeit endet am " + date + ", in " +
           counted(static_cast<std::size_t>(days), "Tag", "Tagen") + "; " + please;
}
