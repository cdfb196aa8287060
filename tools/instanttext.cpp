// SPDX-License-Identifier: GPL-3.0-or-later
#include "instanttext.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "detail/berlin.h"
#include "holiday.h"

namespace {

using std::chrono::duration_cast;
using std::chrono::nanoseconds;
using std::chrono::seconds;

constexpr const char* kForms =
    "erwartet z. B. 2026-07-01T08:29:59Z, 2026-07-01T10:29:59+02:00, "
    "2026-07-01T10:29:59 (Ortszeit Berlin) oder @1782894599";

// Whole Unix seconds an Instant can hold with room for a fraction on either
// side: with nanosecond ticks about ±292 years around 1970.
constexpr long long kMaxSeconds = duration_cast<seconds>(Instant::duration::max()).count() - 1;
constexpr long long kMinSeconds = duration_cast<seconds>(Instant::duration::min()).count() + 1;

ParsedInstant failure(std::string message)
{
    return {std::nullopt, std::move(message)};
}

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

class Cursor {
public:
    explicit Cursor(std::string_view text) : s_(text) {}

    bool done() const { return pos_ == s_.size(); }
    char peek() const { return done() ? '\0' : s_[pos_]; }
    std::string_view rest() const { return s_.substr(pos_); }
    bool eat(char c)
    {
        if (done() || s_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    void skip(std::size_t n) { pos_ = std::min(pos_ + n, s_.size()); }
    std::size_t digitRun() const
    {
        std::size_t n = 0;
        while (pos_ + n < s_.size() && s_[pos_ + n] >= '0' && s_[pos_ + n] <= '9') ++n;
        return n;
    }
    // Exactly `n` digits, or nothing consumed.
    std::optional<int> number(std::size_t n)
    {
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
        if (n == 0 || n > 9) {
            bad = true;
            return n == 0 ? 0 : -1;
        }
        long long ns = 0;
        for (std::size_t i = 0; i < 9; ++i) ns = ns * 10 + (i < n ? s_[pos_ + i] - '0' : 0);
        pos_ += n;
        return ns;
    }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

ParsedInstant fromSeconds(long long whole, long long ns)
{
    if (whole < kMinSeconds || whole > kMaxSeconds)
        return failure("Liegt außerhalb des darstellbaren Bereichs (Jahre 1678 bis 2261).");
    return {Instant(duration_cast<Instant::duration>(seconds(whole) + nanoseconds(ns))), {}};
}

ParsedInstant garbage()
{
    return failure(std::string("Kein Zeitpunkt – ") + kForms + ".");
}

// A fraction of seconds Cursor::fraction() found bad: too long or empty.
ParsedInstant badFraction(long long ns)
{
    return failure(ns < 0 ? "Mehr als 9 Nachkommastellen; genauer als Nanosekunden geht es nicht."
                          : std::string("Nach dem Komma fehlen Ziffern – ") + kForms + ".");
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
    for (char ch : c.rest().substr(0, n)) whole = whole * 10 + (ch - '0');
    c.skip(n);
    bool bad = false;
    const long long ns = c.fraction(bad);
    if (bad) return badFraction(ns);
    if (!c.done()) return garbage();
    if (!negative) return fromSeconds(whole, ns);
    // -1.25 s is 2 s before the epoch plus 0.75 s.
    return ns == 0 ? fromSeconds(-whole, 0) : fromSeconds(-whole - 1, 1'000'000'000 - ns);
}

// Null when ICU lacks the zone (it would silently hand out GMT instead).
const icu::TimeZone* berlinZone()
{
    // Created once: lines from standard input come by the thousand.
    static const std::unique_ptr<icu::TimeZone> zone = [] {
        const icu::UnicodeString wanted = icu::UnicodeString::fromUTF8(berlin::zoneId);
        std::unique_ptr<icu::TimeZone> z(icu::TimeZone::createTimeZone(wanted));
        icu::UnicodeString id;
        if (z && z->getID(id) == wanted) return z;
        return std::unique_ptr<icu::TimeZone>();
    }();
    return zone.get();
}

// Total UTC offset in seconds at a UTC instant given in Unix seconds.
std::optional<int> berlinOffset(long long utcSeconds)
{
    if (!berlinZone()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    berlinZone()->getOffset(static_cast<UDate>(utcSeconds) * 1000.0, false, raw, dst, status);
    if (U_FAILURE(status)) return std::nullopt;
    return (raw + dst) / 1000;
}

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
// The local seconds and their fraction.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
ParsedInstant berlinLocal(long long localSeconds, long long ns, const std::string& shown)
{
    if (localSeconds < kMinSeconds + 86400 || localSeconds > kMaxSeconds - 86400)
        return failure("Liegt außerhalb des darstellbaren Bereichs (Jahre 1678 bis 2261).");
    const auto before = berlinOffset(localSeconds - 86400);
    const auto after = berlinOffset(localSeconds + 86400);
    if (!before || !after)
        return failure(std::string("Die Zeitzone ") + berlin::zoneId +
                       " fehlt in diesem Build; bitte mit Zeitzone angeben.");
    std::vector<long long> hits;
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
    std::sort(hits.begin(), hits.end());
    return failure(
        "Die Berliner Ortszeit " + shown +
        " gibt es zweimal (Zeitumstellung, die Uhr wird zurückgestellt); bitte mit Zeitzone "
        "angeben: " +
        offsetText(static_cast<int>(localSeconds - hits[0])) + " für die erste, " +
        offsetText(static_cast<int>(localSeconds - hits[1])) + " für die zweite.");
}

// The fields of ISO 8601 text as written, not yet checked against the calendar.
struct IsoFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    long long ns = 0;
    std::optional<int> offset;  // seconds east of UTC; absent: Berlin local time

    std::chrono::year_month_day date() const
    {
        return {std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    }
    // "01.07.2026"
    std::string dateShown() const
    {
        return printf2("%02d.%02d.", day, month) + std::to_string(year);
    }
};

// What reading a part of an instant failed with; nothing when it was read.
using Fault = std::optional<ParsedInstant>;

// yyyy-MM-dd
Fault readDate(Cursor& c, IsoFields& f)
{
    const auto y = c.number(4);
    if (!y || !c.eat('-')) return garbage();
    const auto mo = c.number(2);
    if (!mo || !c.eat('-')) return garbage();
    const auto d = c.number(2);
    if (!d || c.digitRun() > 0) return garbage();
    f.year = *y;
    f.month = *mo;
    f.day = *d;
    return std::nullopt;
}

// THH:mm[:ss[.fraction]], also after 't' or a space.
Fault readTime(Cursor& c, IsoFields& f)
{
    if (c.done()) return failure("Die Uhrzeit fehlt, z. B. 2026-07-01T10:29:59 (Ortszeit Berlin).");
    if (!c.eat('T') && !c.eat('t') && !c.eat(' ')) return garbage();
    const auto h = c.number(2);
    if (!h || !c.eat(':')) return garbage();
    const auto mi = c.number(2);
    if (!mi) return garbage();
    f.hour = *h;
    f.minute = *mi;
    bool bad = false;
    if (c.eat(':')) {
        const auto sec = c.number(2);
        if (!sec) return garbage();
        f.second = *sec;
        f.ns = c.fraction(bad);  // only seconds take a fraction here
    }
    if (bad) return badFraction(f.ns);
    if (c.digitRun() > 0) return garbage();
    return std::nullopt;
}

// Z, ±HH:MM or ±HHMM (or ±HH) to the end of the text; none for Berlin's time.
Fault readZone(Cursor& c, IsoFields& f)
{
    const std::string zoneText(c.rest());
    if (c.eat('Z') || c.eat('z')) {
        f.offset = 0;
        return std::nullopt;
    }
    if (c.peek() != '+' && c.peek() != '-') return std::nullopt;
    const int sign = c.peek() == '-' ? -1 : 1;
    c.skip(1);
    const auto oh = c.number(2);
    if (!oh) return garbage();
    int om = 0;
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
    f.offset = sign * (*oh * 3600 + om * 60);
    return std::nullopt;
}

// A day of the calendar and a time of the day.
Fault checkFields(const IsoFields& f)
{
    if (f.month < 1 || f.month > 12)
        return failure("Den Monat " + std::to_string(f.month) + " gibt es nicht.");
    if (!f.date().ok()) return failure("Den " + f.dateShown() + " gibt es nicht.");
    if (f.hour > 23)
        return failure("Die Stunde " + std::to_string(f.hour) + " gibt es nicht (00 bis 23).");
    if (f.minute > 59)
        return failure("Die Minute " + std::to_string(f.minute) + " gibt es nicht (00 bis 59).");
    if (f.second > 59)
        return failure("Die Sekunde " + std::to_string(f.second) +
                       " gibt es nicht (00 bis 59; Schaltsekunden werden nicht gezählt).");
    return std::nullopt;
}

ParsedInstant parseIso(std::string_view text)
{
    Cursor c(text);
    IsoFields f;
    if (Fault bad = readDate(c, f)) return *bad;
    if (Fault bad = readTime(c, f)) return *bad;
    if (Fault bad = readZone(c, f)) return *bad;
    if (!c.done()) return garbage();
    if (Fault bad = checkFields(f)) return *bad;

    const long long days = std::chrono::sys_days(f.date()).time_since_epoch().count();
    const long long civil = days * 86400 + f.hour * 3600LL + f.minute * 60LL + f.second;
    if (f.offset) return fromSeconds(civil - *f.offset, f.ns);
    return berlinLocal(
        civil, f.ns,
        f.dateShown() + ", " + printf2("%02d:%02d", f.hour, f.minute) + ":" + twoDigits(f.second));
}

}  // namespace

ParsedInstant parseInstant(std::string_view text)
{
    if (text.empty()) return failure(std::string("Leere Eingabe – ") + kForms + ".");
    if (text.front() == '@') return parseUnix(text.substr(1));
    return parseIso(text);
}

std::string formatInstantUtc(Instant instant)
{
    const auto ns = duration_cast<nanoseconds>(instant.time_since_epoch()).count();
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
        std::snprintf(buf, sizeof buf, ".%09lld", frac);
        std::string f = buf;
        while (f.back() == '0') f.pop_back();
        out += f;
    }
    return out + "Z";
}

std::string infoToday(std::string& error)
{
    if (const char* set = std::getenv("KLINGELWERK_TODAY"); set && *set) {
        if (isDayKey(set)) return set;
        error = std::string("KLINGELWERK_TODAY „") + set + "“ ist kein Datum der Form JJJJ-MM-TT.";
        return {};
    }
    return SchoolClock().dayKey(std::chrono::system_clock::now());
}
