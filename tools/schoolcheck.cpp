// SPDX-License-Identifier: GPL-3.0-or-later
#include "schoolcheck.h"

#include <pwd.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "calendarcheck.h"
#include "schoolclock.h"

namespace {

std::string inQuotes(std::string_view s)
{
    return "„" + std::string(s) + "“";
}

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
    return "„FreeDays“, Eintrag " + std::to_string(i + 1) + " (" + inQuotes(h.Name) + ", " +
           dotted(h.Start) + " – " + dotted(h.End) + ")";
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
            return isDayKey(h.Start) && isDayKey(h.End) && h.Start <= h.End && h.Start <= f.End &&
                   f.Start <= h.End;
        });
        if (shared != holidays.end()) {
            const std::string entry = inQuotes(shared->Name) + " (" + dotted(shared->Start) +
                                      " – " + dotted(shared->End) + ")";
            if (shared->Start <= f.Start && f.End <= shared->End)
                out.push_back(freeDayRef(i, f) + " liegt in " + entry + "; " +
                              (f.Start == f.End ? "der Tag ist" : "die Tage sind") +
                              " ohnehin frei.");
            else
                out.push_back(freeDayRef(i, f) + " überschneidet sich mit " + entry +
                              "; an den gemeinsamen Tagen gilt " + inQuotes(shared->Name) + ".");
        }
        if (f.End < plan.coverageStart || f.Start > plan.coverageEnd)
            out.push_back(freeDayRef(i, f) + " liegt außerhalb der abgedeckten Zeit " +
                          dotted(plan.coverageStart) + " – " + dotted(plan.coverageEnd) +
                          "; dort zeigt die Uhr „Ferienkalender nicht abgedeckt – bitte Termine "
                          "prüfen.“");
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

}  // namespace

std::string planSummary(const SchoolPlan& plan)
{
    std::string out = "Bundesland: " + plan.state + "\n";
    for (std::size_t i = 0; i < plan.periods.size(); ++i) {
        const Slot& s = plan.periods[i];
        char num[32];
        std::snprintf(num, sizeof num, "%3zu. ", i + 1);
        out += num + s.name + ": " + s.range() +
               (s.canteen ? " (Pause, Mensazeit)"
                : s.pause ? " (Pause)"
                          : "") +
               "\n";
    }
    out += "Vor den Sommerferien: Schluss nach der " + plan.summerEveLesson().name + " (" +
           SchoolClock::hm(plan.summerEveEnd) + " Uhr)\n";
    out += "Abgedeckt: " + dotted(plan.coverageStart) + " – " + dotted(plan.coverageEnd) + "\n";
    if (!plan.freeDays.empty()) out += "Eigene freie Tage:\n" + periodList(plan.freeDays);
    if (plan.proxy) out += "Proxy: " + proxyForDisplay(*plan.proxy) + "\n";  // no password shown
    return out;
}

std::vector<std::string> schoolWarnings(const SchoolPlan& plan,
                                        const std::vector<Holiday>& holidays, bool calendarShipped)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < plan.periods.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (plan.periods[i].name == plan.periods[j].name) {
                out.push_back("„Periods“, Eintrag " + std::to_string(i + 1) + ": der Name „" +
                              plan.periods[i].name + "“ steht schon in Eintrag " +
                              std::to_string(j + 1) + "; die Anzeige verwechselt sie.");
                break;
            }
    int lastLessonEnd = 0;
    for (const Slot& s : plan.periods)
        if (!s.pause) lastLessonEnd = s.end;
    if (plan.summerEveEnd >= lastLessonEnd)
        out.push_back("„SummerEveEnd“ " + SchoolClock::hm(plan.summerEveEnd) +
                      " ist das Ende der letzten Stunde; der Tag vor den Sommerferien wird "
                      "nicht verkürzt.");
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
    if (outside + summers > 0) {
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
    freeDayWarnings(plan, holidays, out);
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
