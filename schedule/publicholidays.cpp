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

struct Rule {
    const char* name;
    int month;                // fixed date; 0 for a date reckoned from Easter
    int day;                  // day of the month, or days after Easter Sunday
    std::string_view states;  // two-letter codes, or "*" for all
};

// Fixed dates first; see publicHoliday.
constexpr std::array<Rule, 17> rules = {{
    {"Neujahr", 1, 1, allStates},
    {"Heilige Drei Könige", 1, 6, "BW BY ST"},
    {"Internationaler Frauentag", 3, 8, "BE MV"},
    {"Tag der Arbeit", 5, 1, allStates},
    {"Mariä Himmelfahrt", 8, 15, "BY SL"},
    {"Weltkindertag", 9, 20, "TH"},
    {"Tag der Deutschen Einheit", 10, 3, allStates},
    {"Reformationstag", 10, 31, "BB HB HH MV NI SN ST SH TH"},
    {"Allerheiligen", 11, 1, "BW BY NW RP SL"},
    {"1. Weihnachtstag", 12, 25, allStates},
    {"2. Weihnachtstag", 12, 26, allStates},
    {"Karfreitag", 0, -2, allStates},
    {"Ostermontag", 0, 1, allStates},
    {"Christi Himmelfahrt", 0, 39, allStates},
    {"Pfingstmontag", 0, 50, allStates},
    {"Fronleichnam", 0, 60, "BW BY HE NW RP SL"},
    // The Wednesday before 23 November: found by the weekday below.
    {"Buß- und Bettag", 11, 0, "SN"},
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
        if (r.month != 0 && r.day != 0) {
            if (r.month == date.month && r.day == date.day) return r.name;
        } else if (r.month == 11) {
            // 16 … 22 November, on a Wednesday (ICU weekday 4).
            if (date.month == 11 && date.day >= 16 && date.day <= 22 && weekday(days) == 4)
                return r.name;
        } else {
            // Easter is never before 22 March nor Corpus Christi after 24
            // June, so other months cannot hold an Easter-dependent holiday.
            if (date.month < 3 || date.month > 6) continue;
            if (!easterKnown) {
                easterDays = daysFromDate(easter(date.year));
                easterKnown = true;
            }
            if (days - easterDays == r.day) return r.name;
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
