// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <klingelwerk/buildconfig.h>

#include "holiday.h"
#include "slot.h"

// A bell plan of its own name ("Plans"), for some weekdays or special days.
struct NamedPlan {
    std::string name;
    std::vector<Slot> periods;  // under the same rules as SchoolPlan::periods

    bool operator==(const NamedPlan&) const = default;
};

// Teaching ends early on the last school day before every calendar entry of
// this exact name ("EveEnd"; "SummerEveEnd": X is {"Sommerferien", X}).
struct EveEnd {
    std::string entry;  // a calendar entry's name, matched exactly
    int end = 0;        // minutes; the end of a lesson of that day's plan

    bool operator==(const EveEnd&) const = default;
};

// A day or a stretch of days with rules of its own ("SpecialDays").
struct SpecialDay {
    std::string name;   // the notice on those days
    std::string start;  // day keys, inclusive; one day: start == end
    std::string end;
    std::optional<std::string> plan;  // a name of SchoolPlan::plans; absent: the weekday's plan
    std::optional<int> endAfter;      // minutes: teaching ends then (wins over an eve's end)

    bool operator==(const SpecialDay&) const = default;
};

// What a school sets about itself (school.json): its federal state, bell
// plan, its week and special days, the early ends before holidays, the days its
// calendar covers and its links. A default-constructed plan is the shipped
// one, so a school without a school file behaves as always. Each derived fact
// of the school day has its one home here.
struct SchoolPlan {
    std::string state = "NI";  // federal state, two-letter code
    std::vector<Slot> periods = shippedPeriods();
    // Early ends before calendar entries, in file order; by default only
    // before the summer holidays, after the 3rd lesson.
    std::vector<EveEnd> eveEnds = {{"Sommerferien", 630}};
    std::vector<NamedPlan> plans;              // "Plans", in file order
    std::array<std::string, 5> weekdays{};     // Mo … Fr: a name of `plans`; empty: `periods`
    std::vector<SpecialDay> specialDays;       // "SpecialDays", in file order
    std::string coverageStart = "2026-01-01";  // day keys, inclusive
    std::string coverageEnd = "2030-08-21";
    // Whether the school file set "Coverage"; without it the coverage may
    // follow the shipped holidays of the school's state.
    bool coverageConfigured = false;
    // The school's own free days ("FreeDays"), in the calendar file's form;
    // added to whichever calendar is used.
    std::vector<Holiday> freeDays;
    // The build's settings are the defaults.
    std::string webUrl = buildconfig::webUrl;  // https address; empty: the installed info page
    std::string ministryHost = buildconfig::ministryHost;  // host of the holiday-dates page
    std::string mail = buildconfig::mail;                  // empty: no mail link
    // "http://…" or "socks5://…", maybe with credentials; never shown as is.
    std::optional<std::string> proxy;
    // Seconds by which the building's bell is ahead of the official time
    // ("BellOffset", -600 … 600; 37: it rings 37 s early). The school day is
    // evaluated at now + this; the clock itself stays on the official time.
    int bellOffset = 0;
    // The footer's second line in the full layout.
    std::string footer =
        "Entstanden 2026 an einer Schule in Niedersachsen, für Klassenraum und Beamer.";

    // Minutes of the first period's start and the last period's end.
    int dayStart() const { return periods.front().start; }
    int dayEnd() const { return periods.back().end; }
    // Whether the period at `index` is a break marked "Mensazeit".
    bool canteen(std::size_t index) const { return periods.at(index).canteen; }

    bool operator==(const SchoolPlan&) const = default;

    // The 14 periods of the shipped plan, the long break marked canteen.
    static std::vector<Slot> shippedPeriods();
};

// "Niedersachsen" for "NI", … ; the code itself when unknown.
std::string stateName(const std::string& code);

// The proxy with any user name and password replaced by "***", for messages.
std::string proxyForDisplay(const std::string& proxy);
