// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendarcheck.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "quoted.h"
#include "textescape.h"

namespace {

std::string entryRef(std::size_t i, const Holiday& h)
{
    return "Eintrag " + std::to_string(i + 1) + " (" + inQuotes(h.Name) + ")";
}

std::string span(const Holiday& h)
{
    return dotted(h.Start) + " – " + dotted(h.End);
}

// "Sommerferien" once letter case and every kind of space (also no-break and
// zero-width ones) are disregarded.
bool looksLikeSommerferien(const std::string& name)
{
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(name);
    icu::UnicodeString squeezed;
    for (int32_t i = 0; i < u.length();) {
        const UChar32 ch = u.char32At(i);
        i += U16_LENGTH(ch);
        if (u_isUWhiteSpace(ch) || ch == 0x200B || ch == 0x2060 || ch == 0xFEFF) continue;
        squeezed.append(ch);
    }
    squeezed.foldCase();
    return squeezed == icu::UnicodeString(u"sommerferien");
}

}  // namespace

std::vector<CalendarWarning> calendarWarnings(const std::vector<Holiday>& holidays,
                                              const SchoolPlan& plan)
{
    using Kind = CalendarWarning::Kind;
    std::vector<CalendarWarning> out;
    std::vector<bool> valid(holidays.size());
    std::optional<std::size_t> previous;  // last entry with good dates

    for (std::size_t i = 0; i < holidays.size(); ++i) {
        const Holiday& h = holidays[i];
        bool good = true;
        for (const auto& [what, date] :
             {std::pair{"Beginn", &h.Start}, std::pair{"Ende", &h.End}}) {
            if (isDayKey(*date)) continue;
            good = false;
            out.push_back({Kind::BadDate, i,
                           entryRef(i, h) + ": " + what + " " + inQuotes(*date) +
                               " ist kein gültiges Datum der Form JJJJ-MM-TT; es wird als Text "
                               "verglichen und trifft falsche oder keine Tage."});
        }
        if (good) {
            valid[i] = true;
            if (h.End < h.Start)
                out.push_back({Kind::EndBeforeStart, i,
                               entryRef(i, h) + ": Ende " + dotted(h.End) +
                                   " liegt vor dem Beginn " + dotted(h.Start) +
                                   "; der Eintrag gilt für keinen Tag."});
            if (previous && h.Start < holidays[*previous].Start)
                out.push_back({Kind::OutOfOrder, i,
                               entryRef(i, h) + " beginnt am " + dotted(h.Start) + ", vor " +
                                   entryRef(*previous, holidays[*previous]) + " (" +
                                   dotted(holidays[*previous].Start) +
                                   "); nicht nach Datum geordnet, der Kalenderhinweis nennt dann "
                                   "womöglich nicht die nächsten Ferien."});
            previous = i;
        }
        if (h.Name != "Sommerferien" && looksLikeSommerferien(h.Name))
            out.push_back({Kind::SummerName, i,
                           entryRef(i, h) +
                               " heißt nicht genau „Sommerferien“ (Groß- und "
                               "Kleinschreibung, Leerzeichen); der Tag davor wird nicht "
                               "verkürzt."});
    }

    // Overlaps in one sweep over the entries ordered by start: an entry
    // overlaps when it starts on or before the latest end seen so far.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < holidays.size(); ++i)
        if (valid[i] && holidays[i].Start <= holidays[i].End) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return holidays[a].Start < holidays[b].Start;
    });
    std::vector<std::pair<std::size_t, std::size_t>> overlaps;  // (earlier, later) in file order
    std::optional<std::size_t> reach;                           // entry with the latest end so far
    for (std::size_t i : order) {
        if (reach && holidays[i].Start <= holidays[*reach].End)
            overlaps.emplace_back(std::min(i, *reach), std::max(i, *reach));
        if (!reach || holidays[i].End > holidays[*reach].End) reach = i;
    }
    std::sort(overlaps.begin(), overlaps.end(), [](const auto& a, const auto& b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    for (const auto& [earlier, later] : overlaps)
        out.push_back({Kind::Overlap, later,
                       entryRef(later, holidays[later]) + ", " + span(holidays[later]) +
                           ", überschneidet sich mit " + entryRef(earlier, holidays[earlier]) +
                           ", " + span(holidays[earlier]) +
                           "; an gemeinsamen Tagen gilt der frühere Eintrag."});

    for (std::size_t i = 0; i < holidays.size(); ++i) {
        const Holiday& h = holidays[i];
        if (!valid[i] || h.Start > h.End) continue;
        if (h.End < plan.coverageStart || h.Start > plan.coverageEnd)
            out.push_back({Kind::OutsideCoverage, i,
                           entryRef(i, h) + ", " + span(h) +
                               ", liegt außerhalb der abgedeckten Zeit " +
                               dotted(plan.coverageStart) + " – " + dotted(plan.coverageEnd) +
                               "; das Programm nennt diese Tage „nicht abgedeckt“."});
    }

    const int firstYear = std::stoi(plan.coverageStart.substr(0, 4));
    const int lastYear = std::stoi(plan.coverageEnd.substr(0, 4));
    for (int year = firstYear; year <= lastYear; ++year) {
        const std::string prefix = std::to_string(year) + "-";
        const std::string august = prefix + "08-01";
        if (august < plan.coverageStart || august > plan.coverageEnd) continue;
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < holidays.size(); ++i)
            if (valid[i] && holidays[i].Name == "Sommerferien" &&
                holidays[i].Start.starts_with(prefix))
                found.push_back(i);
        if (found.size() == 1) continue;
        std::string text = "Sommer " + std::to_string(year) + ": ";
        if (found.empty()) {
            text +=
                "kein Eintrag mit dem Namen genau „Sommerferien“; der Tag vor den Sommerferien "
                "wird "
                "nicht verkürzt.";
        } else {
            text += std::to_string(found.size()) + " Einträge mit dem Namen „Sommerferien“ (";
            for (std::size_t k = 0; k < found.size(); ++k)
                text += (k ? ", " : "") + std::to_string(found[k] + 1);
            text += "); erwartet genau einen.";
        }
        out.push_back({Kind::SummerCount, std::nullopt, text});
    }
    return out;
}

std::string periodList(const std::vector<Holiday>& holidays)
{
    std::string out;
    for (std::size_t i = 0; i < holidays.size(); ++i) {
        char num[32];
        std::snprintf(num, sizeof num, "%3zu. ", i + 1);
        out += num + escapeControls(holidays[i].Name) + ": " + escapeControls(span(holidays[i])) +
               "\n";
    }
    return out;
}
