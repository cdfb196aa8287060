// SPDX-License-Identifier: GPL-3.0-or-later
#include "infocommands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <nlohmann/json.hpp>

namespace {

using std::chrono::duration_cast;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Turns text into instants, and clock states and calendars into text for people or JSON for
// programs. An input is read as Unix seconds after '@' or else as an ISO date and time; both
// routes end in one range check that builds the Instant, and times without a zone first pass
// through a search for Berlin's offset. Failures travel as German messages in the result, not as
// exceptions. The calendar part checks each entry alone first, then looks for overlaps and summer
// holidays among those whose dates proved valid.
constexpr const char* kForms =
    "erwartet z. B. 2026-07-01T08:29:59Z, 2026-07-01T10:29:59+02:00, "
    "2026-07-01T10:29:59 (Ortszeit Berlin) oder @1782894599";

// Whole Unix seconds an Instant can hold with room for a fraction on either
// side: with nanosecond ticks about ±292 years around 1970.
constexpr long long kMaxSeconds = duration_cast<seconds>(Instant::duration::max()).count() - 1;
// With nanosecond ticks the minimum is about -9223372036.85 s. The cast truncates it to
// -9223372036 and the added second gives -9223372035, so a whole second at either limit plus a
// fraction below one second still fits.
constexpr long long kMinSeconds = duration_cast<seconds>(Instant::duration::min()).count() + 1;

ParsedInstant failure(std::string message)
{
    return {std::nullopt, std::move(message)};
}

// Both numbers are passed even if the format uses just one; printf ignores surplus arguments,
// which twoDigits relies on. The 32 bytes hold two full-length ints with the separators used here.
std::string printf2(const char* format, int a, int b)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

std::string twoDigits(int v)
{
    return printf2("%02d", v, 0);
}

// A forward-only reader over text it does not own, so the text must outlive it. pos_ never goes
// past the end, which rest() depends on because substr throws beyond it.
class Cursor {
public:
    explicit Cursor(std::string_view text) : s_(text) {}

    bool done() const { return pos_ == s_.size(); }
    // Returns '\0' at the end, so callers can compare with '+' or '-' without asking done() first.
    char peek() const { return done() ? '\0' : s_[pos_]; }
    std::string_view rest() const { return s_.substr(pos_); }
    bool eat(char c)
    {
        if (done() || s_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    void skip(std::size_t n) { pos_ = std::min(pos_ + n, s_.size()); }
    // Counts ASCII digits ahead without consuming them. Callers also use it after a number to
    // notice surplus digits.
    std::size_t digitRun() const
    {
        std::size_t n = 0;
        while (pos_ + n < s_.size() && s_[pos_ + n] >= '0' && s_[pos_ + n] <= '9') ++n;
        return n;
    }
    // Exactly `n` digits, or nothing consumed.
    std::optional<int> number(std::size_t n)
    {
        // A longer run is accepted: number(2) on "123" returns 12 and leaves the 3. Callers that
        // need an exact width must check what follows.
        if (digitRun() < n) return std::nullopt;
        int v = 0;
        for (std::size_t i = 0; i < n; ++i) v = v * 10 + (s_[pos_ + i] - '0');
        pos_ += n;
        return v;
    }
    // A fraction after '.' or ',' as nanoseconds; -1 for more than 9 digits,
    // 0 when there is no separator.
    long long fraction(bool& bad)
    {
        bad = false;
        if (!eat('.') && !eat(',')) return 0;
        const std::size_t n = digitRun();
        // The separator is already consumed here. With `bad` set, 0 means that no digit follows
        // and -1 that there are too many, which lets the callers choose between two messages.
        if (n == 0 || n > 9) {
            bad = true;
            return n == 0 ? 0 : -1;
        }
        long long ns = 0;
        // Runs nine rounds whatever the length, filling up with zeros on the right: ".25" becomes
        // 250000000 ns. Leading zeros keep their weight, so ".05" becomes 50000000.
        for (std::size_t i = 0; i < 9; ++i) ns = ns * 10 + (i < n ? s_[pos_ + i] - '0' : 0);
        pos_ += n;
        return ns;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

// `ns` must lie between 0 and 999999999 and is added forward in time, also for negative seconds.
// The range check has to come before the conversion, because multiplying an unchecked number of
// seconds into nanoseconds could overflow.
ParsedInstant fromSeconds(long long whole, long long ns)
{
    if (whole < kMinSeconds || whole > kMaxSeconds)
        return failure("Liegt außerhalb des darstellbaren Bereichs (Jahre 1678 bis 2261).");
    return {Instant(duration_cast<Instant::duration>(seconds(whole) + nanoseconds(ns))), {}};
}

ParsedInstant parseUnix(std::string_view body)
{
    Cursor c(body);
    const bool negative = c.eat('-');
    if (!negative) c.eat('+');
    const std::size_t n = c.digitRun();
    if (n == 0) return failure(std::string("Nach @ fehlen die Sekunden – ") + kForms + ".");
    // 12 digits reach far past the representable range; more would only risk
    // overflow before the range check.
    if (n > 12) return failure("Liegt außerhalb des darstellbaren Bereichs (Jahre 1678 bis 2261).");
    long long whole = 0;
    // rest() only looks ahead, so the digits are still unread after the loop and have to be
    // skipped before the fraction is parsed.
    for (char ch : c.rest().substr(0, n)) whole = whole * 10 + (ch - '0');
    c.skip(n);
    bool bad = false;
    const long long ns = c.fraction(bad);
    if (bad)
        return failure(ns < 0
                           ? "Mehr als 9 Nachkommastellen; genauer als Nanosekunden geht es nicht."
                           : std::string("Nach dem Komma fehlen Ziffern – ") + kForms + ".");
    if (!c.done()) return failure(std::string("Kein Zeitpunkt – ") + kForms + ".");
    // The sign is kept apart from the number because -0 equals 0. "@-0.5" has whole 0 and ns
    // 500000000, and becomes second -1 plus 0.5 s.
    if (!negative) return fromSeconds(whole, ns);
    // -1.25 s is 2 s before the epoch plus 0.75 s.
    return ns == 0 ? fromSeconds(-whole, 0) : fromSeconds(-whole - 1, 1'000'000'000 - ns);
}

// Null when ICU lacks the zone (it would silently hand out GMT instead).
const icu::TimeZone* berlinZone()
{
    // Created once: lines from standard input come by the thousand.
    static const std::unique_ptr<icu::TimeZone> zone = [] {
        std::unique_ptr<icu::TimeZone> z(
            icu::TimeZone::createTimeZone(icu::UnicodeString(u"Europe/Berlin")));
        icu::UnicodeString id;
        if (z && z->getID(id) == icu::UnicodeString(u"Europe/Berlin")) return z;
        return std::unique_ptr<icu::TimeZone>();
    }();
    // The static keeps ownership, so callers must not delete the pointer. A failed lookup is
    // remembered as well and gives null on later calls.
    return zone.get();
}

// Total UTC offset in seconds at a UTC instant given in Unix seconds.
std::optional<int> berlinOffset(long long utcSeconds)
{
    if (!berlinZone()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    // ICU counts in milliseconds, hence the factor here and the division below. `false` says that
    // the time given is UTC, not local. In summer raw 3600000 plus dst 3600000 gives 7200 s.
    berlinZone()->getOffset(static_cast<UDate>(utcSeconds) * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status)) return std::nullopt;
    return (raw + dst) / 1000;
}

// The sign comes from the original value and the digits from its absolute one: -12600 gives 210
// minutes and "-03:30". Zero is written "+00:00", and seconds beyond a full minute are dropped.
std::string offsetText(int offsetSeconds)
{
    const int m = std::abs(offsetSeconds) / 60;
    std::string text(1, offsetSeconds < 0 ? '-' : '+');
    text.append(printf2("%02d:%02d", m / 60, m % 60));
    return text;
}

// The UTC seconds at which Berlin's clocks show `localSeconds` (Unix seconds
// of the civil time read as if it were UTC). Tries the offsets in force a day
// before and a day after; a candidate counts when the zone really shows that
// offset at it. No candidate: the gap of a clock change; two: the doubled hour.
ParsedInstant berlinLocal(long long localSeconds, long long ns, const std::string& shown)
{
    // The margin of one day keeps both probes and the candidates derived from them inside the
    // range, whatever the offset.
    if (localSeconds < kMinSeconds + 86400 || localSeconds > kMaxSeconds - 86400)
        return failure("Liegt außerhalb des darstellbaren Bereichs (Jahre 1678 bis 2261).");
    const auto before = berlinOffset(localSeconds - 86400);
    const auto after = berlinOffset(localSeconds + 86400);
    if (!before || !after)
        return failure(
            "Die Zeitzone Europe/Berlin fehlt in diesem Build; bitte mit Zeitzone angeben.");
    std::vector<long long> hits;
    // Away from a clock change both offsets are equal and give the same candidate, which the
    // duplicate test keeps once. For 02:30 on 29 March 2026 the candidates are 01:30 UTC, where
    // +02:00 already applies, and 00:30 UTC, where +01:00 still does: neither fits.
    for (int offset : {*before, *after}) {
        const long long utc = localSeconds - offset;
        const auto actual = berlinOffset(utc);
        if (actual && *actual == offset && std::find(hits.begin(), hits.end(), utc) == hits.end())
            hits.push_back(utc);
    }
    if (hits.size() == 1) return fromSeconds(hits.front(), ns);
    if (hits.empty())
        return failure(
            "Die Berliner Ortszeit " + shown +
            " gibt es nicht (Zeitumstellung, die Uhr springt vor); bitte mit Zeitzone angeben, "
            "z. B. " +
            offsetText(*before) + " oder " + offsetText(*after) + ".");
    // The earlier instant has to come first for the wording below. For 02:30 on 25 October 2026
    // the hits are 00:30 and 01:30 UTC; subtracting them from the local time gives back +02:00 for
    // the first and +01:00 for the second.
    std::sort(hits.begin(), hits.end());
    return failure(
        "Die Berliner Ortszeit " + shown +
        " gibt es zweimal (Zeitumstellung, die Uhr wird zurückgestellt); bitte mit Zeitzone "
        "angeben: " +
        offsetText(static_cast<int>(localSeconds - hits[0])) + " für die erste, " +
        offsetText(static_cast<int>(localSeconds - hits[1])) + " für die zweite.");
}

// Checks the shape of the whole text first and the values afterwards. A malformed input therefore
// gets the list of accepted forms, while a well-formed one with an impossible value gets a message
// naming that value.
ParsedInstant parseIso(std::string_view text)
{
    Cursor c(text);
    const auto garbage = [] { return failure(std::string("Kein Zeitpunkt – ") + kForms + "."); };
    const auto y = c.number(4);
    if (!y || !c.eat('-')) return garbage();
    const auto mo = c.number(2);
    if (!mo || !c.eat('-')) return garbage();
    const auto d = c.number(2);
    // number(2) would leave the last digit of "2026-07-011" behind, so surplus digits are rejected
    // here; otherwise they would pass for a missing separator.
    if (!d || c.digitRun() > 0) return garbage();
    if (c.done()) return failure("Die Uhrzeit fehlt, z. B. 2026-07-01T10:29:59 (Ortszeit Berlin).");
    if (!c.eat('T') && !c.eat('t') && !c.eat(' ')) return garbage();
    const auto h = c.number(2);
    if (!h || !c.eat(':')) return garbage();
    const auto mi = c.number(2);
    if (!mi) return garbage();
    int s = 0;
    long long ns = 0;
    bool bad = false;
    // Seconds are optional: "10:29" means 10:29:00.
    if (c.eat(':')) {
        const auto sec = c.number(2);
        if (!sec) return garbage();
        s = *sec;
        ns = c.fraction(bad);  // only seconds take a fraction here
    }
    if (bad)
        return failure(ns < 0
                           ? "Mehr als 9 Nachkommastellen; genauer als Nanosekunden geht es nicht."
                           : std::string("Nach dem Komma fehlen Ziffern – ") + kForms + ".");
    // Catches a third digit after the minutes or seconds, as in "10:291".
    if (c.digitRun() > 0) return garbage();

    std::optional<int> offset;  // seconds east of UTC; absent: Berlin local time
    // Copied before the zone is consumed, so that the error message can quote it as typed.
    const std::string zoneText(c.rest());
    if (c.eat('Z') || c.eat('z')) {
        offset = 0;
    } else if (c.peek() == '+' || c.peek() == '-') {
        const int sign = c.peek() == '-' ? -1 : 1;
        c.skip(1);
        const auto oh = c.number(2);
        if (!oh) return garbage();
        int om = 0;
        // The minutes of the offset may be missing, so "+02" equals "+02:00". Once anything
        // follows the hours, two digits are required, and "+02:" fails.
        if (!c.done()) {
            c.eat(':');  // +02:00 and +0200 alike
            const auto m = c.number(2);
            if (!m) return garbage();
            om = *m;
        }
        if (!c.done()) return garbage();
        if (*oh > 23 || om > 59)
            return failure("Die Zeitzone „" + zoneText +
                           "“ gibt es nicht; erlaubt sind Z und ±HH:MM bis ±23:59.");
        // The sign applies to hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600,
        // not -10800 + 1800.
        offset = sign * (*oh * 3600 + om * 60);
    }
    if (!c.done()) return garbage();

    if (*mo < 1 || *mo > 12) return failure("Den Monat " + std::to_string(*mo) + " gibt es nicht.");
    const std::chrono::year_month_day ymd{std::chrono::year(*y), std::chrono::month(*mo),
                                          std::chrono::day(*d)};
    const std::string dateShown = printf2("%02d.%02d.", *d, *mo) + std::to_string(*y);
    // Depends on the calendar, not just on a limit of 31: 29 February passes in 2028 and fails in
    // 2026.
    if (!ymd.ok()) return failure("Den " + dateShown + " gibt es nicht.");
    if (*h > 23) return failure("Die Stunde " + std::to_string(*h) + " gibt es nicht (00 bis 23).");
    if (*mi > 59)
        return failure("Die Minute " + std::to_string(*mi) + " gibt es nicht (00 bis 59).");
    if (s > 59)
        return failure("Die Sekunde " + std::to_string(s) +
                       " gibt es nicht (00 bis 59; Schaltsekunden werden nicht gezählt).");

    // The date must have passed ok() for this conversion to be meaningful. Days before 1970 are
    // negative, and the time of day is still added forward.
    const long long days = std::chrono::sys_days(ymd).time_since_epoch().count();
    const long long civil = days * 86400 + *h * 3600 + *mi * 60 + s;
    // A given offset is subtracted to reach UTC: 10:29:59+02:00 on 1 July 2026 is 1782901799 -
    // 7200 = 1782894599. Without one, Berlin's rules decide.
    if (offset) return fromSeconds(civil - *offset, ns);
    return berlinLocal(civil, ns,
                       dateShown + ", " + printf2("%02d:%02d", *h, *mi) + ":" + twoDigits(s));
}

std::string inQuotes(std::string_view name)
{
    return "„" + std::string(name) + "“";
}

// `i` counts from 0 as in the vector, the printed number from 1.
std::string entryRef(std::size_t i, const Holiday& h)
{
    return "Eintrag " + std::to_string(i + 1) + " (" + inQuotes(h.Name) + ")";
}

std::string span(const Holiday& h)
{
    return dotted(h.Start) + " – " + dotted(h.End);
}

// Accepts exactly ten characters with ASCII digits and a real calendar date. Because of the fixed
// width, comparing two accepted keys as strings gives their order in time, on which the checks in
// calendarWarnings rest.
bool isDayKey(const std::string& s)
{
    // The length is tested first, so the fixed positions read here and below exist.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (s[i] < '0' || s[i] > '9') return false;
    const auto num = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    return std::chrono::year_month_day{std::chrono::year(num(0, 4)),
                                       std::chrono::month(static_cast<unsigned>(num(5, 2))),
                                       std::chrono::day(static_cast<unsigned>(num(8, 2)))}
        .ok();
}

// "Sommerferien" once letter case and every kind of space (also no-break and
// zero-width ones) are disregarded.
bool looksLikeSommerferien(const std::string& name)
{
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(name);
    icu::UnicodeString squeezed;
    for (int32_t i = 0; i < u.length();) {
        const UChar32 ch = u.char32At(i);
        // A code point outside the basic plane takes two UTF-16 units, so the step depends on the
        // character.
        i += U16_LENGTH(ch);
        // The three code points listed are invisible but lack the Unicode white-space property, so
        // they need naming besides the general test.
        if (u_isUWhiteSpace(ch) || ch == 0x200B || ch == 0x2060 || ch == 0xFEFF) continue;
        squeezed.append(ch);
    }
    squeezed.foldCase();
    return squeezed == icu::UnicodeString(u"sommerferien");
}

}  // namespace

ParsedInstant parseInstant(std::string_view text)
{
    // Must come first, since front() on an empty view is undefined.
    if (text.empty()) return failure(std::string("Leere Eingabe – ") + kForms + ".");
    if (text.front() == '@') return parseUnix(text.substr(1));
    return parseIso(text);
}

std::string formatInstantUtc(Instant instant)
{
    const auto ns = duration_cast<nanoseconds>(instant.time_since_epoch()).count();
    // Rounds down where plain division rounds toward zero; `b` must be positive. One nanosecond
    // before 1970 gives second -1 and fraction 999999999, then day -1 and second 86399 of that
    // day: 1969-12-31T23:59:59.999999999Z.
    const auto floorDiv = [](long long a, long long b) { return a / b - (a % b < 0 ? 1 : 0); };
    const long long whole = floorDiv(ns, 1'000'000'000);
    const long long frac = ns - whole * 1'000'000'000;
    const long long dayNumber = floorDiv(whole, 86400);
    const long long inDay = whole - dayNumber * 86400;
    const std::chrono::year_month_day ymd{std::chrono::sys_days(std::chrono::days(dayNumber))};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02lld:%02lld:%02lld",
                  static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), inDay / 3600, inDay / 60 % 60, inDay % 60);
    std::string out = buf;
    if (frac != 0) {
        // Nine digits with leading zeros keep the place value: 5000 ns is ".000005000" and,
        // trimmed, ".000005". The trimming stops at a nonzero digit, since frac is not 0 here.
        std::snprintf(buf, sizeof buf, ".%09lld", frac);
        std::string f = buf;
        while (f.back() == '0') f.pop_back();
        out += f;
    }
    return out + "Z";
}

std::string stateJson(std::string_view input, const ClockState& state)
{
    nlohmann::ordered_json j;
    j["instant"] = std::string(input);
    j["time"] = state.time;
    j["status"] = state.status;
    j["index"] =
        state.index ? nlohmann::ordered_json(*state.index) : nlohmann::ordered_json(nullptr);
    j["remaining"] = state.remaining ? nlohmann::ordered_json(*state.remaining)
                                     : nlohmann::ordered_json(nullptr);
    // nlohmann prints doubles in the shortest form that reads back exactly.
    j["progress"] = state.progress;
    j["label"] = state.label;
    j["next"] = state.next;
    j["calendar"] = state.calendar;
    j["greeting"] = state.greeting;
    // An indent of -1 keeps the object on one line. `replace` puts U+FFFD for bytes that are not
    // UTF-8, which matters because the input is echoed as given; the default handler would throw.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Repeats the input under the same key as stateJson, so results can be matched to their inputs;
// the member "error" tells the two kinds apart.
std::string errorJson(std::string_view input, std::string_view error)
{
    nlohmann::ordered_json j;
    j["instant"] = std::string(input);
    j["error"] = std::string(error);
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string stateText(std::string_view input, Instant instant, const ClockState& state,
                      const SchoolClock& clock)
{
    constexpr const char* absent = "–";
    std::string out;
    out += "Zeitpunkt: " + std::string(input) +
           " (Berlin: " + clock.format(instant, "EEE, dd.MM.yyyy, HH:mm:ss zzz") + ")\n";
    // Only a four-character time is split, "1029" into "10:29"; any other text is shown unchanged.
    const std::string time =
        state.time.size() == 4 ? state.time.substr(0, 2) + ":" + state.time.substr(2) : state.time;
    out += "Zeit: " + time + "\n";
    out += "Status: " + state.status + "\n";
    out += "Index: ";
    if (state.index) {
        out += std::to_string(*state.index);
        // The index is printed in any case, but the slot's range only if the index really lies
        // within slots().
        if (*state.index >= 0 && *state.index < static_cast<int>(SchoolClock::slots().size()))
            out += " (" + SchoolClock::slots()[static_cast<std::size_t>(*state.index)].range() +
                   " Uhr)";
    } else {
        out += absent;
    }
    out += "\nVerbleibend: ";
    if (state.remaining) {
        const int r = *state.remaining;
        // Hours appear only from 3600 s on and without a leading zero: 3725 gives "1:02:05" and
        // 125 gives "02:05".
        out += r >= 3600 ? std::to_string(r / 3600) + ":" + twoDigits(r / 60 % 60) + ":" +
                               twoDigits(r % 60)
                         : twoDigits(r / 60) + ":" + twoDigits(r % 60);
    } else {
        out += absent;
    }
    char pct[32];
    std::snprintf(pct, sizeof pct, "%.2f", state.progress * 100);
    std::string progress = pct;
    // Progress is a fraction, so 0.4567 reads "45,67 %". Replacing does nothing if the locale
    // already supplied a comma.
    std::replace(progress.begin(), progress.end(), '.', ',');
    out += "\nFortschritt: " + progress + " %\n";
    out += "Countdown: " + state.label + "\n";
    out += "Weiter: " + state.next + "\n";
    out += "Kalender: " + state.calendar + "\n";
    out += "Gruß: " + state.greeting + "\n";
    return out;
}

// The warnings come in three groups: those of single entries in file order, then overlaps, then
// the count of summer holidays per year. The calendar itself is not changed.
std::vector<CalendarWarning> calendarWarnings(const std::vector<Holiday>& holidays)
{
    using Kind = CalendarWarning::Kind;
    std::vector<CalendarWarning> out;
    std::vector<bool> valid(holidays.size());
    std::optional<std::size_t> previous;  // last entry with good dates

    for (std::size_t i = 0; i < holidays.size(); ++i) {
        const Holiday& h = holidays[i];
        bool good = true;
        // Both dates are examined even if the first is bad, so one entry can give two warnings.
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
            // Valid means only that both dates are real. An entry that ends before it starts stays
            // valid here, so the overlap search has to exclude it separately.
            valid[i] = true;
            if (h.End < h.Start)
                out.push_back({Kind::EndBeforeStart, i,
                               entryRef(i, h) + ": Ende " + dotted(h.End) +
                                   " liegt vor dem Beginn " + dotted(h.Start) +
                                   "; der Eintrag gilt für keinen Tag."});
            // Compares with the nearest earlier entry that has good dates, not with the latest
            // start so far. With starts in May, January and February only the January entry is
            // reported.
            if (previous && h.Start < holidays[*previous].Start)
                out.push_back({Kind::OutOfOrder, i,
                               entryRef(i, h) + " beginnt am " + dotted(h.Start) + ", vor " +
                                   entryRef(*previous, holidays[*previous]) + " (" +
                                   dotted(holidays[*previous].Start) +
                                   "); nicht nach Datum geordnet, der Kalenderhinweis nennt dann "
                                   "womöglich nicht die nächsten Ferien."});
            previous = i;
        }
        // Stands outside the date check, so a misspelt name is reported even for an entry with bad
        // dates.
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
    // Stable, so entries with the same start keep their file order and the result does not vary
    // between libraries.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return holidays[a].Start < holidays[b].Start;
    });
    std::vector<std::pair<std::size_t, std::size_t>> overlaps;  // (earlier, later) in file order
    std::optional<std::size_t> reach;                           // entry with the latest end so far
    for (std::size_t i : order) {
        // Equality counts because the end day belongs to the entry. Each entry is paired at most
        // once here, with the entry of the latest end: for days 1–10, 5–20 and 8–9 the third is
        // paired with the second, not also with the first.
        if (reach && holidays[i].Start <= holidays[*reach].End)
            overlaps.emplace_back(std::min(i, *reach), std::max(i, *reach));
        // On equal ends the entry that started first remains the reference.
        if (!reach || holidays[i].End > holidays[*reach].End) reach = i;
    }
    // Returns from date order to file order: sorted by the later entry of each pair, then by the
    // earlier one.
    std::sort(overlaps.begin(), overlaps.end(), [](const auto& a, const auto& b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    for (const auto& [earlier, later] : overlaps)
        out.push_back({Kind::Overlap, later,
                       entryRef(later, holidays[later]) + ", " + span(holidays[later]) +
                           ", überschneidet sich mit " + entryRef(earlier, holidays[earlier]) +
                           ", " + span(holidays[earlier]) +
                           "; an gemeinsamen Tagen gilt der frühere Eintrag."});

    // The years are fixed here, so a calendar covering others needs this range changed. A year is
    // judged by the start date alone, and only entries with valid dates and the exact name count.
    for (int year = 2026; year <= 2030; ++year) {
        const std::string prefix = std::to_string(year) + "-";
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
        // Carries no entry index, since the warning concerns a year and not one particular entry.
        out.push_back({Kind::SummerCount, std::nullopt, text});
    }
    return out;
}

// One line per entry, numbered from 1 like the warnings and padded to three places so the names
// line up below 1000 entries. An empty calendar gives an empty string.
std::string periodList(const std::vector<Holiday>& holidays)
{
    std::string out;
    for (std::size_t i = 0; i < holidays.size(); ++i) {
        char num[32];
        std::snprintf(num, sizeof num, "%3zu. ", i + 1);
        out += num + holidays[i].Name + ": " + span(holidays[i]) + "\n";
    }
    return out;
}
