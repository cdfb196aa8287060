// SPDX-License-Identifier: GPL-3.0-or-later
// The public holidays of the 16 federal states, as their holiday laws have
// them from 2026 on: BW Feiertagsgesetz (FTG), BY Feiertagsgesetz (FTG), BE
// Gesetz über die Sonn- und Feiertage, BB Feiertagsgesetz (FTG), HB Gesetz
// über die Sonn- und Feiertage, HH Feiertagsgesetz, HE Hessisches
// Feiertagsgesetz (HFeiertagsG), MV Feiertagsgesetz M-V (FTG M-V), NI
// Niedersächsisches Gesetz über die Feiertage (NFeiertagsG), NW
// Feiertagsgesetz NW, RP Landesgesetz über den Schutz der Sonn- und Feiertage
// (LFtG), SL Gesetz über die Sonn- und Feiertage (SFG), SN Gesetz über Sonn-
// und Feiertage im Freistaat Sachsen (SächsSFG), ST Gesetz über die Sonn- und
// Feiertage (FeiertG LSA), SH Gesetz über Sonn- und Feiertage (SFTG), TH
// Thüringer Feier- und Gedenktagsgesetz (ThürFGtG).
// Only holidays of the whole state count: those of single towns or parishes
// (Augsburger Friedensfest, Fronleichnam in parts of SN and TH) are left out,
// and so are Easter Sunday and Whit Sunday, which always fall on a Sunday.
// Mariä Himmelfahrt counts for the whole of BY, as a school closes that day.
#include <array>

#include "civil.h"

namespace civil {
namespace {

constexpr std::string_view allStates = "*";

enum class Kind {
    fixed,          // `month`, `day`
    easter,         // `day` days after Easter Sunday (negative: before)
    weekdayBefore,  // the last `weekday` (ICU, 1 = Sunday) before `month`, `day`
};

struct Rule {
    const char* name;
    Kind kind;
    int month;
    int day;
    std::string_view states;  // two-letter codes, or "*" for all
    int weekday = 0;
};

constexpr int wednesday = 4;

// Fixed dates first; see publicHoliday.
constexpr std::array<Rule, 17> rules = {{
    {"Neujahr", Kind::fixed, 1, 1, allStates},
    {"Heilige Drei Könige", Kind::fixed, 1, 6, "BW BY ST"},
    {"Internationaler Frauentag", Kind::fixed, 3, 8, "BE MV"},
    {"Tag der Arbeit", Kind::fixed, 5, 1, allStates},
    {"Mariä Himmelfahrt", Kind::fixed, 8, 15, "BY SL"},
    {"Weltkindertag", Kind::fixed, 9, 20, "TH"},
    {"Tag der Deutschen Einheit", Kind::fixed, 10, 3, allStates},
    {"Reformationstag", Kind::fixed, 10, 31, "BB HB HH MV NI SN ST SH TH"},
    {"Allerheiligen", Kind::fixed, 11, 1, "BW BY NW RP SL"},
    {"1. Weihnachtstag", Kind::fixed, 12, 25, allStates},
    {"2. Weihnachtstag", Kind::fixed, 12, 26, allStates},
    {"Karfreitag", Kind::easter, 0, -2, allStates},
    {"Ostermontag", Kind::easter, 0, 1, allStates},
    {"Christi Himmelfahrt", Kind::easter, 0, 39, allStates},
    {"Pfingstmontag", Kind::easter, 0, 50, allStates},
    {"Fronleichnam", Kind::easter, 0, 60, "BW BY HE NW RP SL"},
    {"Buß- und Bettag", Kind::weekdayBefore, 11, 23, "SN", wednesday},
}};

bool holds(const Rule& r, std::string_view state)
{
    if (r.states == allStates) return true;
    if (state.size() != 2) return false;
    for (std::size_t i = 0; i + 2 <= r.states.size(); i += 3)
        if (r.states.substr(i, 2) == state) return true;
    return false;
}

}  // namespace

const char* publicHoliday(Date date, std::int64_t days, std::string_view state)
{
    std::int64_t easterDays = 0;
    bool easterKnown = false;
    for (const Rule& r : rules) {
        if (!holds(r, state)) continue;
        switch (r.kind) {
            case Kind::fixed:
                if (r.month == date.month && r.day == date.day) return r.name;
                break;
            case Kind::weekdayBefore:
                // The seven days before `day` hold each weekday once; rules of
                // this kind keep `day` above 7, so these days share its month.
                if (date.month == r.month && date.day >= r.day - 7 && date.day < r.day &&
                    weekday(days) == r.weekday)
                    return r.name;
                break;
            case Kind::easter:
                // Easter is never before 22 March nor Corpus Christi after 24
                // June, so other months cannot hold an Easter-dependent holiday.
                if (date.month < 3 || date.month > 6) break;
                if (!easterKnown) {
                    easterDays = daysFromDate(easter(date.year));
                    easterKnown = true;
                }
                if (days - easterDays == r.day) return r.name;
                break;
        }
    }
    return nullptr;
}

// Whether `state` is one of the 16 two-letter codes.
bool knownState(std::string_view state)
{
    static constexpr std::string_view codes = "BW BY BE BB HB HH HE MV NI NW RP SL SN ST SH TH";
    if (state.size() != 2) return false;
    for (std::size_t i = 0; i + 2 <= codes.size(); i += 3)
        if (codes.substr(i, 2) == state) return true;
    return false;
}

}  // namespace civil
