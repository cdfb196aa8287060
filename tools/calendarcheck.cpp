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

// Finds entries in a decoded holiday calendar that would compare wrongly or mislead, and words
// each finding as a German one-line warning. calendarWarnings first works out one flag per entry
// for good dates, then walks the entries in file order, and last runs the checks over the whole
// list, handing them the same flags. Dates stay yyyy-MM-dd text throughout, so string comparison
// is date order, but only for entries flagged good. Positions are 0-based in the data and counted
// from 1 in the text. periodList stands apart and only lists the entries.
std::string entryRef(std::size_t i, const Holiday& h)
{
    return "Eintrag " + std::to_string(i + 1) + " (" + inQuotes(h.name) + ")";
}

std::string span(const Holiday& h)
{
    return dotted(h.start) + " – " + dotted(h.end);
}

// "Sommerferien" once letter case and every kind of space (also no-break and
// zero-width ones) are disregarded.
bool looksLikeSommerferien(const std::string& name)
{
    // Works on code points rather than UTF-8 bytes, so that a no-break space, two bytes long, is
    // tested as one character.
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(name);
    icu::UnicodeString squeezed;
    for (int32_t i = 0; i < u.length();) {
        const UChar32 ch = u.char32At(i);
        // One or two UTF-16 units, so the next round never starts in the middle of a surrogate
        // pair.
        i += U16_LENGTH(ch);
        // The three characters named here do not have Unicode's White_Space property, so
        // u_isUWhiteSpace alone would leave them in the name.
        if (u_isUWhiteSpace(ch) || ch == 0x200B || ch == 0x2060 || ch == 0xFEFF) continue;
        squeezed.append(ch);
    }
    // "SOMMER Ferien" is "SOMMERFerien" by now and folds to "sommerferien", a match. "Sommerferien
    // 2026" keeps its digits and is no match.
    squeezed.foldCase();
    return squeezed == icu::UnicodeString(u"sommerferien");
}

using Kind = CalendarWarning::Kind;

void append(std::vector<CalendarWarning>& out, std::optional<CalendarWarning> w)
{
    // An absent warning adds nothing, so the result of a check can be passed in without testing it
    // first.
    if (w) out.push_back(std::move(*w));
}

void append(std::vector<CalendarWarning>& out, std::vector<CalendarWarning> more)
{
    for (CalendarWarning& w : more) out.push_back(std::move(w));
}

// Per entry: whether both its dates are real days; the others take part in
// no comparison.
std::vector<bool> goodDates(const std::vector<Holiday>& holidays)
{
    // Same length and index as the holidays, so good[i] always speaks of holidays[i].
    std::vector<bool> good(holidays.size());
    for (std::size_t i = 0; i < holidays.size(); ++i)
        good[i] = isDayKey(holidays[i].start) && isDayKey(holidays[i].end);
    return good;
}

// Start, then End, when it is no real date.
std::vector<CalendarWarning> badDates(std::size_t i, const Holiday& h)
{
    std::vector<CalendarWarning> out;
    // The pairs hold pointers, so the dates are not copied. An entry with both dates bad gets two
    // warnings with the same position.
    for (const auto& [what, date] : {std::pair{"Beginn", &h.start}, std::pair{"Ende", &h.end}}) {
        if (isDayKey(*date)) continue;
        out.push_back({Kind::BadDate, i,
                       entryRef(i, h) + ": " + what + " " + inQuotes(*date) +
                           " ist kein gültiges Datum der Form JJJJ-MM-TT; es wird als Text "
                           "verglichen und trifft falsche oder keine Tage."});
    }
    return out;
}

std::optional<CalendarWarning> endBeforeStart(std::size_t i, const Holiday& h)
{
    // Equal dates make a one-day entry and pass. Comparing as text needs real dates, which is why
    // calendarWarnings calls this for good entries only.
    if (h.start <= h.end) return std::nullopt;
    return CalendarWarning{Kind::EndBeforeStart, i,
                           entryRef(i, h) + ": Ende " + dotted(h.end) + " liegt vor dem Beginn " +
                               dotted(h.start) + "; der Eintrag gilt für keinen Tag."};
}

// Entry i against `previous`, the last entry above it with good dates.
std::optional<CalendarWarning> outOfOrder(const std::vector<Holiday>& holidays, std::size_t i,
                                          std::optional<std::size_t> previous)
{
    const Holiday& h = holidays[i];
    // Entries starting on the same day count as ordered; the first good entry has nothing above it
    // to compare with.
    if (!previous || h.start >= holidays[*previous].start) return std::nullopt;
    return CalendarWarning{Kind::OutOfOrder, i,
                           entryRef(i, h) + " beginnt am " + dotted(h.start) + ", vor " +
                               entryRef(*previous, holidays[*previous]) + " (" +
                               dotted(holidays[*previous].start) +
                               "); nicht nach Datum geordnet, der Kalenderhinweis nennt dann "
                               "womöglich nicht die nächsten Ferien."};
}

std::optional<CalendarWarning> summerName(std::size_t i, const Holiday& h)
{
    // The exact name has to leave first, because the loose comparison below accepts it too.
    if (h.name == "Sommerferien" || !looksLikeSommerferien(h.name)) return std::nullopt;
    return CalendarWarning{Kind::SummerName, i,
                           entryRef(i, h) +
                               " heißt nicht genau „Sommerferien“ (Groß- und "
                               "Kleinschreibung, Leerzeichen); der Tag davor wird nicht "
                               "verkürzt."};
}

// Overlaps in one sweep over the entries ordered by start: an entry
// overlaps when it starts on or before the latest end seen so far. Each
// pair once, at its later entry in file order.
std::vector<CalendarWarning> overlaps(const std::vector<Holiday>& holidays,
                                      const std::vector<bool>& good)
{
    // Indexes are sorted instead of the entries, so file positions survive for the messages.
    // Reversed entries cover no day and cannot overlap, so they stay out.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < holidays.size(); ++i)
        if (good[i] && holidays[i].start <= holidays[i].end) order.push_back(i);
    // Stable, so that entries with the same start are swept in file order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return holidays[a].start < holidays[b].start;
    });
    std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (earlier, later) in file order
    std::optional<std::size_t> reach;                        // entry with the latest end so far
    // Example: entry 1 runs 1 to 20 July, entry 2 from 5 to 10 July, entry 3 from 15 to 25 July.
    // Entry 2 pairs with 1 but ends sooner, so `reach` stays at 1; entry 3 therefore still pairs
    // with 1, though entry 2 is over by then. After that `reach` moves to 3. An entry adds at most
    // one pair, the one with `reach`.
    for (std::size_t i : order) {
        // Both end dates belong to their entries, so a single shared day is already an overlap.
        if (reach && holidays[i].start <= holidays[*reach].end)
            pairs.emplace_back(std::min(i, *reach), std::max(i, *reach));
        // Only a strictly later end takes over; on a tie the entry swept first stays.
        if (!reach || holidays[i].end > holidays[*reach].end) reach = i;
    }
    // The sweep found the pairs by start date; this puts them back in file order, by the later
    // entry and then by the earlier one.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    std::vector<CalendarWarning> out;
    out.reserve(pairs.size());
    for (const auto& [earlier, later] : pairs)
        out.push_back({Kind::Overlap, later,
                       entryRef(later, holidays[later]) + ", " + span(holidays[later]) +
                           ", überschneidet sich mit " + entryRef(earlier, holidays[earlier]) +
                           ", " + span(holidays[earlier]) +
                           "; an gemeinsamen Tagen gilt der frühere Eintrag."});
    return out;
}

std::vector<CalendarWarning> outsideCoverage(const std::vector<Holiday>& holidays,
                                             const std::vector<bool>& good, const SchoolPlan& plan)
{
    std::vector<CalendarWarning> out;
    for (std::size_t i = 0; i < holidays.size(); ++i) {
        const Holiday& h = holidays[i];
        // A reversed entry already has its EndBeforeStart warning and covers no day that could lie
        // outside.
        if (!good[i] || h.start > h.end) continue;
        // Only an entry wholly before or wholly after the window is reported; one that reaches
        // into it by a single day is not.
        if (h.end < plan.coverageStart || h.start > plan.coverageEnd)
            out.push_back({Kind::OutsideCoverage, i,
                           entryRef(i, h) + ", " + span(h) +
                               ", liegt außerhalb der abgedeckten Zeit " +
                               dotted(plan.coverageStart) + " – " + dotted(plan.coverageEnd) +
                               "; das Programm nennt diese Tage „nicht abgedeckt“."});
    }
    return out;
}

// The summer of `year` without exactly one entry "Sommerferien" starting in it.
std::optional<CalendarWarning> summerCount(const std::vector<Holiday>& holidays,
                                           const std::vector<bool>& good, int year)
{
    // Good dates begin with the four-digit year, so "2026-" picks exactly the entries starting in
    // 2026.
    const std::string prefix = std::to_string(year) + "-";
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < holidays.size(); ++i)
        if (good[i] && holidays[i].name == "Sommerferien" && holidays[i].start.starts_with(prefix))
            found.push_back(i);
    // None and several are both reported, with different texts.
    if (found.size() == 1) return std::nullopt;
    std::string text = "Sommer " + std::to_string(year) + ": ";
    if (found.empty()) {
        text +=
            "kein Eintrag mit dem Namen genau „Sommerferien“; der Tag vor den Sommerferien "
            "wird "
            "nicht verkürzt.";
    } else {
        text += std::to_string(found.size()) + " Einträge mit dem Namen „Sommerferien“ (";
        // The positions are 0-based, the printed numbers count from 1: positions 0 and 4 give "1,
        // 5".
        for (std::size_t k = 0; k < found.size(); ++k)
            text += (k ? ", " : "") + std::to_string(found[k] + 1);
        text += "); erwartet genau einen.";
    }
    // Carries no entry position, because the warning is about a year and not about one entry.
    return CalendarWarning{Kind::SummerCount, std::nullopt, text};
}

// Each summer of the coverage: one counts when its 1 August lies in it.
std::vector<CalendarWarning> summerCounts(const std::vector<Holiday>& holidays,
                                          const std::vector<bool>& good, const SchoolPlan& plan)
{
    std::vector<CalendarWarning> out;
    // Both coverage dates must begin with a four-digit year, since std::stoi throws on text
    // without a leading number.
    const int firstYear = std::stoi(plan.coverageStart.substr(0, 4));
    const int lastYear = std::stoi(plan.coverageEnd.substr(0, 4));
    for (int year = firstYear; year <= lastYear; ++year) {
        const std::string august = std::to_string(year) + "-08-01";
        // With a window of 2026-01-01 to 2030-08-21, 2030-08-01 still lies inside, so 2030 is
        // checked. Were the end 2030-07-31, that summer would be skipped.
        if (august < plan.coverageStart || august > plan.coverageEnd) continue;
        append(out, summerCount(holidays, good, year));
    }
    return out;
}

}  // namespace

std::vector<CalendarWarning> calendarWarnings(const std::vector<Holiday>& holidays,
                                              const SchoolPlan& plan)
{
    std::vector<CalendarWarning> out;
    // Needed before the loop and by all three checks after it.
    const std::vector<bool> good = goodDates(holidays);
    // Entry by entry first, in file order.
    std::optional<std::size_t> previous;  // last entry with good dates
    for (std::size_t i = 0; i < holidays.size(); ++i) {
        append(out, badDates(i, holidays[i]));
        // The date comparisons would mean nothing on text that is no date; the name check below
        // needs no dates and runs for bad entries too.
        if (good[i]) {
            append(out, endBeforeStart(i, holidays[i]));
            append(out, outOfOrder(holidays, i, previous));
            // Moves on even when entry i was itself out of order. With starts in July, March and
            // May only the March entry is reported, as May is then compared with March.
            previous = i;
        }
        append(out, summerName(i, holidays[i]));
    }
    // These checks look across entries, so their warnings follow the ones made entry by entry and
    // are not merged into file order.
    append(out, overlaps(holidays, good));
    append(out, outsideCoverage(holidays, good, plan));
    append(out, summerCounts(holidays, good, plan));
    return out;
}

std::string periodList(const std::vector<Holiday>& holidays)
{
    std::string out;
    for (std::size_t i = 0; i < holidays.size(); ++i) {
        // Room enough for the largest 64-bit number, 20 digits, with the full stop, the space and
        // the closing zero.
        char num[32];
        std::snprintf(num, sizeof num, "%3zu. ", i + 1);
        out += num + escapeControls(holidays[i].name) + ": " + escapeControls(span(holidays[i])) +
               "\n";
    }
    return out;
}
