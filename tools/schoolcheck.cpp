// SPDX-License-Identifier: GPL-3.0-or-later
#include "schoolcheck.h"

#include <cstdio>

#include "calendarcheck.h"
#include "schoolclock.h"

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
    if (plan.proxy) out += "Proxy: " + proxyForDisplay(*plan.proxy) + "\n";  // no password shown
    return out;
}

std::vector<std::string> schoolWarnings(const SchoolPlan& plan,
                                        const std::vector<Holiday>& holidays)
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
    for (const CalendarWarning& w : calendarWarnings(holidays, plan))
        if (w.kind == CalendarWarning::Kind::SummerCount ||
            w.kind == CalendarWarning::Kind::OutsideCoverage)
            out.push_back("Ferienkalender: " + w.text);
    return out;
}
