// SPDX-License-Identifier: GPL-3.0-or-later
// Calendar primitives: Berlin days, keys, formatting and day arithmetic.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <unicode/smpdtfmt.h>

#include "berlin.h"
#include "clockparts.h"

namespace clockparts {

// Converts between instants and Berlin calendar days, and turns both into text. split() asks ICU
// only for the zone's offset and does the rest in integer arithmetic; dayKey() builds on it, while
// format() and addDays() go through ICU objects set to the same berlin::zone(). File dates are
// handled purely as text, without a time zone.
std::string toUtf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

icu::UnicodeString fromUtf8(std::string_view s)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// The Berlin calendar day of an instant, from the one ICU question that
// matters: the zone's UTC offset at that instant.
Split split(std::int64_t ms)
{
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that ms is UTC, not local time. In summer raw and dst are 3 600 000 each, so
    // the offset is two hours.
    berlin::zone().getOffset(static_cast<UDate>(ms), false, raw, dst, status);
    const std::int64_t offset = raw + dst;
    // Rounding must go down: a local time of -1 ms belongs to day -1, where plain division would
    // give day 0. For 2026-07-01 22:30 UTC the two summer hours carry the sum into 2 July.
    const std::int64_t days = civil::floorDiv(ms + offset, msPerDay);
    return {days, offset, civil::dateFromDays(days)};
}

// Taken from ICU once.
const std::array<std::string, 8>& weekdayAbbreviations()
{
    static const std::array<std::string, 8> names = [] {
        std::array<std::string, 8> r;
        UErrorCode status = U_ZERO_ERROR;
        icu::SimpleDateFormat f(icu::UnicodeString(u"EEE"), icu::Locale(berlin::localeId), status);
        f.setTimeZone(berlin::zone());
        // Days 3 to 9 fill slots 1 to 7, and slot 0 stays empty because weekday() starts at 1.
        // Formatting at 12:00 UTC keeps the Berlin offset from moving the time into another day.
        for (std::int64_t d = 3; d < 10; ++d) {  // 1970-01-04 was a Sunday
            icu::UnicodeString s;
            f.format(static_cast<UDate>(d * msPerDay + std::int64_t{12} * 3'600'000), s);
            r[static_cast<std::size_t>(civil::weekday(d))] = toUtf8(s);
        }
        return r;
    }();
    return names;
}

}  // namespace clockparts

namespace {

using namespace clockparts;

// ICU's calendar reaches far beyond the ±292 years of Instant.
Instant clampedInstant(UDate ms)
{
    // millis() rounds down, so the lowest value could lie just before Instant::min(); one
    // millisecond more is inside. At the top, one less leaves room for the sub-millisecond rest
    // that addDays() puts back.
    const auto lo = static_cast<UDate>(berlin::millis(Instant::min()) + 1);
    const auto hi = static_cast<UDate>(berlin::millis(Instant::max()) - 1);
    return berlin::instant(std::clamp(ms, lo, hi));
}

}  // namespace

std::string dotted(std::string_view fileDate)
{
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    // The last piece sets from to size + 1, which ends the loop. Empty input makes one pass,
    // yields no piece and returns an empty string.
    while (from <= fileDate.size()) {
        std::size_t to = fileDate.find('-', from);
        if (to == std::string_view::npos) to = fileDate.size();
        if (to > from) pieces.push_back(fileDate.substr(from, to - from));
        from = to + 1;
    }
    std::string out;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        if (!out.empty()) out += '.';
        out += *it;
    }
    return out;
}

bool isDayKey(std::string_view s)
{
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (s[i] < '0' || s[i] > '9') return false;
    const auto num = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
        return v;
    };
    // The checks above guarantee digits here, so only the calendar is left to decide: 2024-02-29
    // passes, 2026-02-29 does not.
    return std::chrono::year_month_day{std::chrono::year(num(0, 4)),
                                       std::chrono::month(static_cast<unsigned>(num(5, 2))),
                                       std::chrono::day(static_cast<unsigned>(num(8, 2)))}
        .ok();
}

// Takes minutes since midnight: 485 gives "08:05".
std::string SchoolClock::hoursMinutes(int minutes)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
    return buf;
}

std::unique_ptr<icu::GregorianCalendar> SchoolClock::berlinCalendar()
{
    UErrorCode status = U_ZERO_ERROR;
    auto c = std::make_unique<icu::GregorianCalendar>(berlin::zone(), status);
    return c;
}

std::string SchoolClock::format(Instant date, std::string_view pattern) const
{
    // A few formatters per thread: building one costs far more than using it,
    // and a formatter must not be shared between threads.
    struct Cached {
        std::string pattern;
        std::unique_ptr<icu::SimpleDateFormat> formatter;
    };
    thread_local std::vector<Cached> cache;
    icu::SimpleDateFormat* f = nullptr;
    for (Cached& c : cache)
        if (c.pattern == pattern) f = c.formatter.get();
    if (!f) {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(fromUtf8(pattern),
                                                            icu::Locale(berlin::localeId), status);
        // A pattern that ICU rejects gives an empty string and is not cached, so the next call
        // tries again.
        if (U_FAILURE(status)) return {};
        made->setTimeZone(berlin::zone());
        // Drops the formatter that was added first; a hit does not renew an entry's place.
        if (cache.size() >= 8) cache.erase(cache.begin());
        cache.push_back({std::string(pattern), std::move(made)});
        f = cache.back().formatter.get();
    }
    icu::UnicodeString out;
    f->format(berlin::udate(date), out);
    return toUtf8(out);
}

std::string SchoolClock::dayKey(Instant date) const
{
    char k[10];
    // key() writes exactly 10 characters and no terminator, hence the explicit length.
    civil::key(split(berlin::millis(date)).date, k);
    return std::string(k, 10);
}

Instant SchoolClock::addDays(Instant date, int days) const
{
    const std::int64_t ms = berlin::millis(date);
    const auto below = date - berlin::instant(static_cast<UDate>(ms));  // sub-millisecond rest
    auto c = berlinCalendar();
    UErrorCode status = U_ZERO_ERROR;
    c->setTime(static_cast<UDate>(ms), status);
    // Adds calendar days, not 24-hour blocks: noon on 2026-03-28 plus one day is noon on 29 March,
    // only 23 hours later.
    c->add(UCAL_DATE, days, status);
    const UDate result = c->getTime(status);
    // ICU calls do nothing once status holds an error, so this single check covers all three. The
    // date then comes back unchanged.
    if (U_FAILURE(status)) return date;
    return clampedInstant(result) + below;
}
