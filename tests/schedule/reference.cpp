// SPDX-License-Identifier: GPL-3.0-or-later
#include "reference.h"

#include <map>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace reference {
namespace {

// Rounds down to whole milliseconds, also before 1970: half a millisecond before the epoch becomes
// -1, not 0.
UDate toUDate(Instant date)
{
    return static_cast<UDate>(
        std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

Instant fromUDate(UDate ms)
{
    return Instant(std::chrono::milliseconds(static_cast<long long>(ms)));
}

// The calendar owns the zone passed to it. It starts at the current time, so callers must set or
// clear it before reading.
std::unique_ptr<icu::GregorianCalendar> berlinCalendar()
{
    UErrorCode status = U_ZERO_ERROR;
    auto cal = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone("Europe/Berlin"), status);
    return cal;
}

std::unique_ptr<icu::GregorianCalendar> calendarAt(Instant date)
{
    auto cal = berlinCalendar();
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(date), status);
    return cal;
}

int field(Instant date, UCalendarDateFields f)
{
    UErrorCode status = U_ZERO_ERROR;
    return calendarAt(date)->get(f, status);
}

// Reverses the dash-separated parts and joins them with dots: "2026-07-02" becomes "02.07.2026".
// Empty parts are dropped, so "2026-7--2" gives "2.7.2026".
std::string dotted(const std::string& text)
{
    std::vector<std::string> pieces;
    std::string piece;
    // The extra dash closes the last piece, which would otherwise never be pushed.
    for (char c : text + "-") {
        if (c == '-') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    std::string out;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        out += (out.empty() ? "" : ".") + *it;
    return out;
}

std::string notice(const Holiday& h)
{
    return h.name + ": " + dotted(h.start) + " – " + dotted(h.end);
}

}  // namespace

std::string format(Instant date, const std::string& pattern)
{
    // One formatter per pattern (and thread): building them dominates the
    // run time of the comparisons, and keeping one changes no result.
    thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    // A new pattern inserts a null pointer here, and the reference lets the block below fill that
    // slot.
    auto& f = formatters[pattern];
    if (!f) {
        UErrorCode status = U_ZERO_ERROR;
        f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                    icu::Locale("de_DE"), status);
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Europe/Berlin"));
        // setTimeZone copies the zone, so the local one may be freed at the end of the block.
        f->setTimeZone(*zone);
    }
    icu::UnicodeString out;
    f->format(toUDate(date), out);
    std::string s;
    out.toUTF8String(s);
    return s;
}

// Zero-padded from year to day, so for four-digit years comparing keys as text orders them by
// date.
std::string dayKey(Instant date)
{
    return format(date, "yyyy-MM-dd");
}

// Steps the calendar's day field instead of adding 24 hours, which keeps the Berlin time of day.
// From 23:30 on 28 March 2026, 24 hours would land at 00:30 on 30 March and skip a day.
Instant addDays(Instant date, int days)
{
    auto cal = calendarAt(date);
    UErrorCode status = U_ZERO_ERROR;
    cal->add(UCAL_DATE, days, status);
    const auto belowMs = date - fromUDate(toUDate(date));  // ICU works in whole milliseconds
    return fromUDate(cal->getTime(status)) + belowMs;
}

// Both bounds are inclusive and compared as text. With overlapping entries the earlier one in the
// list wins.
std::optional<Holiday> holiday(const std::vector<Holiday>& list, Instant date)
{
    const std::string k = dayKey(date);
    for (const Holiday& h : list)
        if (h.start <= k && k <= h.end) return h;
    return std::nullopt;
}

std::optional<std::string> publicHoliday(Instant date)
{
    const std::map<std::string, std::string> fixed = {
        {"01-01", "Neujahr"},
        {"05-01", "Tag der Arbeit"},
        {"10-03", "Tag der Deutschen Einheit"},
        {"10-31", "Reformationstag"},
        {"12-25", "1. Weihnachtstag"},
        {"12-26", "2. Weihnachtstag"},
    };
    const std::map<int, std::string> moving = {
        {-2, "Karfreitag"}, {1, "Ostermontag"}, {39, "Christi Himmelfahrt"}, {50, "Pfingstmontag"}};

    // Fixed dates go first: 1 May 2008 is also 39 days after Easter, yet yields "Tag der Arbeit".
    if (auto it = fixed.find(format(date, "MM-dd")); it != fixed.end()) return it->second;
    const int y = field(date, UCAL_YEAR);
    // Gregorian Easter in integer steps. For 2026, a = 12, h = 12, l = 2 and m = 0, so the sum 128
    // gives month 4 and day 5.
    const int a = y % 19;
    const int b = y / 100;
    const int c = y % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    // Either 0 or 1, as the dividend is at most 18 + 319 + 132 = 469; a 1 moves Easter a week
    // earlier.
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;

    UErrorCode status = U_ZERO_ERROR;
    auto easter = berlinCalendar();
    // Drops the current time of day, so setting just the date below means midnight. ICU counts
    // months from 0, hence month - 1.
    easter->clear();
    easter->set(y, month - 1, day);
    auto start = calendarAt(date);
    // Both ends must be midnight because fieldDifference counts completed days: Good Friday at
    // 09:00 would otherwise give -1, not -2.
    start->set(UCAL_HOUR_OF_DAY, 0);
    start->set(UCAL_MINUTE, 0);
    start->set(UCAL_SECOND, 0);
    start->set(UCAL_MILLISECOND, 0);
    // Counts calendar days, so Easter Monday 2027 is 1 although the Sunday before it has 23 hours.
    const int n = easter->fieldDifference(start->getTime(status), UCAL_DATE, status);
    if (auto it = moving.find(n); it != moving.end()) return it->second;
    return std::nullopt;
}

// The order sets which reason is reported: Good Friday inside "Osterferien" is named after the
// list entry, and a public holiday on a Saturday beats "Wochenende".
std::optional<std::string> whyFree(const std::vector<Holiday>& list, Instant date)
{
    if (auto h = holiday(list, date)) return h->name;
    if (auto p = publicHoliday(date)) return p;
    const int wd = field(date, UCAL_DAY_OF_WEEK);
    if (wd == 1 || wd == 7) return "Wochenende";
    return std::nullopt;
}

std::string nextStart(const std::vector<Holiday>& list, Instant date)
{
    const std::string uncovered = "Nächsten Schultag bitte im Kalender prüfen.";
    const std::string k = dayKey(date);
    if (k < "2026-01-01" || k > "2030-08-21") return uncovered;
    // Starts at tomorrow whatever the time of day. The bound ends the search when the list marks a
    // very long stretch as free.
    for (int i = 1; i <= 370; ++i) {
        const Instant d = addDays(date, i);
        if (dayKey(d) > "2030-08-21") return uncovered;
        if (whyFree(list, d)) continue;
        return "Nächster Unterricht: " +
               (i == 1 ? std::string("Morgen") : format(d, "EEE, dd.MM.")) + " · 07:55 Uhr";
    }
    return uncovered;
}

std::string calendarNotice(const std::vector<Holiday>& list, Instant date)
{
    const std::string k = dayKey(date);
    if (k < "2026-01-01" || k > "2030-08-21")
        return "Ferienkalender nicht abgedeckt – bitte Termine prüfen.";
    if (auto h = holiday(list, date)) return notice(*h);
    // Takes the first later start in list order, which need not be the earliest one.
    for (const Holiday& h : list)
        if (k < h.start) return notice(h);
    return "Ferientermine bis 21.08.2030.";
}

bool summerEve(const std::vector<Holiday>& list, Instant date)
{
    const std::string next = dayKey(addDays(date, 1));
    for (const Holiday& h : list)
        if (h.name == "Sommerferien" && h.start == next) return true;
    return false;
}

// With holidays from Monday 5 July 2027, Friday 2 July passes over the free weekend and returns
// true, where summerEve is true on the Sunday.
bool lastDayBeforeSummer(const std::vector<Holiday>& list, Instant date)
{
    if (whyFree(list, date)) return false;
    for (int i = 1; i <= 370; ++i) {
        const Instant day = addDays(date, i);
        const std::string k = dayKey(day);
        // Checked before the free-day test below, so the walk stops at the start of the holidays
        // instead of passing over it.
        for (const Holiday& h : list)
            if (h.name == "Sommerferien" && h.start == k) return true;
        if (!whyFree(list, day)) return false;
    }
    return false;
}

ClockState evaluate(const std::vector<Holiday>& list, Instant date)
{
    const int t = field(date, UCAL_HOUR_OF_DAY) * 3600 + field(date, UCAL_MINUTE) * 60 +
                  field(date, UCAL_SECOND);
    const auto reason = whyFree(list, date);
    const bool eve = lastDayBeforeSummer(list, date);
    const std::string noticeText = calendarNotice(list, date);
    const std::string eveText = "Vor den Sommerferien: Schluss nach der 3. Stunde.";
    const auto& slots = SchoolClock::slots();

    ClockState st;
    st.time = format(date, "HHmm");
    st.label = "Bis zum Ende der Stunde";
    st.greeting = "Schönen Feierabend!";
    if (reason) {
        st.status = *reason;
        st.next = nextStart(list, date);
        st.calendar = noticeText;
        // Lower-casing lets "Sommerferien" and "Ferien" both match; the root locale keeps the
        // result independent of the computer's language.
        icu::UnicodeString lower = icu::UnicodeString::fromUTF8(*reason);
        lower.toLower(icu::Locale::getRoot());
        if (*reason == "Wochenende")
            st.greeting = "Schönes Wochenende!";
        else if (lower.indexOf(icu::UnicodeString(u"ferien")) >= 0)
            st.greeting = "Schöne Ferien!";
        else
            st.greeting = "Genieße deinen freien Tag!";
        return st;
    }
    st.calendar = eve ? eveText : noticeText;
    for (int i = 0; i < 14; ++i) {
        const Slot& s = slots[static_cast<std::size_t>(i)];
        // Slots hold minutes of the day and t holds seconds. The end is exclusive, so a shared
        // boundary belongs to the later slot. On the last day before summer, slots ending after
        // 630 (10:30) are skipped.
        if (s.start * 60 <= t && t < s.end * 60 && (!eve || s.end <= 630)) {
            st.status = s.name;
            st.index = i;
            st.remaining = s.end * 60 - t;
            st.progress = static_cast<double>(t - s.start * 60) / ((s.end - s.start) * 60);
            st.label = s.pause ? "Bis zum Ende der Pause" : "Bis zum Ende der Stunde";
            // Testing i == 13 first keeps the i + 1 lookup inside the 14 slots.
            if (i == 13 || (eve && slots[static_cast<std::size_t>(i) + 1].end > 630)) {
                st.next = "Danach: Unterrichtsschluss. Schönen Feierabend!";
            } else {
                const Slot& n = slots[static_cast<std::size_t>(i) + 1];
                st.next = "Danach: " + n.name + (n.start == 675 ? " · Mensazeit" : "") + " · " +
                          SchoolClock::hoursMinutes(n.start) + " Uhr";
            }
            return st;
        }
    }
    // 28500 seconds is 07:55, the start of lessons.
    if (t < 28500) {
        st.status = "Guten Morgen";
        st.remaining = 28500 - t;
        st.label = "Die 1. Stunde beginnt in";
        st.next = "Start um 07:55 Uhr. Guten Morgen!";
        return st;
    }
    // Reached from 07:55 on when no slot matched, which includes the time after 10:30 on the last
    // day before summer.
    st.status = "Feierabend";
    st.next = nextStart(list, date);
    return st;
}

}  // namespace reference
