// SPDX-License-Identifier: GPL-3.0-or-later
#include "planrender.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "holiday.h"
#include "instanttext.h"
#include "quoted.h"
#include "textescape.h"

namespace {

// Whether the end of the day comes from its special day: a special day's
// EndAfter wins over an eve's end, and DayPlan names both when both apply.
bool endFromSpecialDay(const DayPlan& day, const std::string& key, const SchoolPlan& plan)
{
    // Past this check both optionals hold a value, so the dereferences below and the caller's use
    // of `*day.specialDay` are valid.
    if (!day.specialDay || !day.end) return false;
    // With no eve in play, the special day is the one remaining source of the end.
    if (!day.eveOf) return true;
    // Both may apply here, so the plan's entry decides: same name, a span covering `key`, and an
    // EndAfter equal to the day's end. Keys are yyyy-MM-dd, so comparing them as strings orders
    // them by date.
    return std::any_of(plan.specialDays.begin(), plan.specialDays.end(), [&](const SpecialDay& s) {
        return s.name == *day.specialDay && s.start <= key && key <= s.end && s.endAfter &&
               *s.endAfter == *day.end;
    });
}

}  // namespace

std::string planLabel(std::string_view planName)
{
    return planName == "Periods" ? "regulärer Plan" : inQuotes(planName);
}

std::string beforeEntry(std::string_view entry)
{
    return entry.ends_with("ferien") ? "den " + std::string(entry) : inQuotes(entry);
}

const Slot* lessonEndingAt(const std::vector<Slot>& periods, int end)
{
    // The match is exact, and a break ending at `end` is passed over. The result points into
    // `periods`, so it is valid only while that vector lives unchanged.
    const auto found = std::find_if(periods.begin(), periods.end(),
                                    [&](const Slot& s) { return !s.pause && s.end == end; });
    return found == periods.end() ? nullptr : &*found;
}

std::string periodLines(const std::vector<Slot>& periods, std::optional<int> end)
{
    std::string out;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const Slot& s = periods[i];
        std::vector<std::string> marks;
        // A canteen slot is marked as a break even when its `pause` flag is unset.
        if (s.pause || s.canteen) marks.emplace_back("Pause");
        if (s.canteen) marks.emplace_back("Mensazeit");
        // A slot starting exactly at `end` is already cut; one that began earlier stays unmarked
        // even if it runs past `end`.
        if (end && s.start >= *end) marks.emplace_back("entfällt");
        std::string shown;
        // The first mark opens the bracket and later ones follow a comma, so two marks give "
        // (Pause, Mensazeit)" and none leaves `shown` empty.
        for (const std::string& m : marks) shown += (shown.empty() ? " (" : ", ") + m;
        if (!shown.empty()) shown += ")";
        char num[32];
        std::snprintf(num, sizeof num, "%3zu. ", i + 1);
        out += num + s.name + ": " + s.range() + shown + "\n";
    }
    return out;
}

ParsedDay parseDay(std::string_view key)
{
    if (!isDayKey(key)) return {std::nullopt, "Kein Tag der Form JJJJ-MM-TT."};
    // Noon is on every Berlin day and far from any change of the clocks.
    ParsedInstant parsed = parseInstant(std::string(key) + "T12:00:00");
    // A key of the right form can still fail to parse; the parser's own message is then passed on.
    if (!parsed.ok()) return {std::nullopt, parsed.error};
    return {parsed.instant, ""};
}

std::string dayPlanText(Instant noon, const DayPlan& day, const SchoolClock& clock)
{
    std::string out = "Tag: " + clock.format(noon, "EEEE, dd.MM.yyyy") + "\n";
    if (day.off) return out + "Frei: " + escapeControls(*day.off) + "\n";
    out += "Plan: " + escapeControls(planLabel(day.planName)) + "\n";
    if (day.specialDay) out += "Sondertag: " + escapeControls(inQuotes(*day.specialDay)) + "\n";
    out += escapeControls(periodLines(day.periods, day.end), true);

    int end = 0;
    const Slot* last = nullptr;
    if (day.end) {
        end = *day.end;
        // This stays null when no lesson ends at `end`; the closing line then gives the time
        // without a lesson.
        last = lessonEndingAt(day.periods, end);
    } else {
        // Without an early end, the last non-break slot in list order sets the end.
        for (const Slot& s : day.periods)
            if (!s.pause) last = &s;
        if (last) end = last->end;
    }
    if (!last && !day.end) return out;
    std::string line = "Schluss um " + SchoolClock::hoursMinutes(end);
    if (last) line += " nach der " + last->name;
    // The special day is asked first, so it is named as the reason even when the day is also an
    // eve.
    if (endFromSpecialDay(day, clock.dayKey(noon), clock.plan()))
        line += ": Sondertag " + inQuotes(*day.specialDay);
    else if (day.end && day.eveOf)
        line += ": letzter Schultag vor " + beforeEntry(*day.eveOf);
    return out + escapeControls(line) + "\n";
}

std::string dayPlanJson(std::string_view key, const DayPlan& day)
{
    using Json = nlohmann::ordered_json;
    const auto optional = [](const std::optional<std::string>& v) {
        return v ? Json(*v) : Json(nullptr);
    };
    // The ordered variant keeps insertion order, so the order of these assignments is the order of
    // the keys in the output.
    Json j;
    j["date"] = std::string(key);
    j["free"] = day.off.has_value();
    j["reason"] = optional(day.off);
    j["plan"] = day.off ? Json(nullptr) : Json(day.planName);
    // Starting from an empty array makes a free day give [] here, not null.
    Json periods = Json::array();
    if (!day.off)
        for (const Slot& s : day.periods)
            periods.push_back({{"name", s.name},
                               {"start", SchoolClock::hoursMinutes(s.start)},
                               {"end", SchoolClock::hoursMinutes(s.end)},
                               {"pause", s.pause},
                               {"canteen", s.canteen},
                               {"cut", day.end && s.start >= *day.end}});
    j["periods"] = std::move(periods);
    // Unlike dayPlanText, this does not fall back to the last lesson's end: a day without an early
    // end gives null.
    j["end"] = !day.off && day.end ? Json(SchoolClock::hoursMinutes(*day.end)) : Json(nullptr);
    j["eveOf"] = day.off ? Json(nullptr) : optional(day.eveOf);
    j["specialDay"] = day.off ? Json(nullptr) : optional(day.specialDay);
    // The indent of -1 keeps everything on one line, and `replace` substitutes invalid UTF-8 in
    // names where the default handler would throw.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}
