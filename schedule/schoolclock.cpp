// SPDX-License-Identifier: GPL-3.0-or-later
#include "schoolclock.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <unicode/smpdtfmt.h>
#include <unicode/tztrans.h>
#include <unicode/unistr.h>

#include "berlin.h"
#include "civil.h"

namespace {

constexpr std::int64_t msPerDay = 86'400'000;
constexpr std::string_view firstCovered = "2026-01-01";
constexpr std::string_view lastCovered = "2030-08-21";
constexpr int firstPeriodStart = 475;  // 07:55
constexpr int eveCutoff = 630;         // 10:30, end of "3. Stunde"
constexpr int canteenStart = 675;      // the 30-minute "2. Pause"

const std::string notCovered = "Ferienkalender nicht abgedeckt – bitte Termine prüfen.";
const std::string checkCalendar = "Nächsten Schultag bitte im Kalender prüfen.";
const std::string eveNotice = "Vor den Sommerferien: Schluss nach der 3. Stunde.";
const std::string endOfTeaching = "Danach: Unterrichtsschluss. Schönen Feierabend!";
const std::string niceEvening = "Schönen Feierabend!";
const std::string lessonLabel = "Bis zum Ende der Stunde";
const std::string pauseLabel = "Bis zum Ende der Pause";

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
struct Split {
    std::int64_t days;      // Berlin calendar day, days since 1970-01-01
    std::int64_t offsetMs;  // raw + DST offset in milliseconds
    civil::Date date;
};

Split split(std::int64_t ms)
{
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    berlin::zone().getOffset(static_cast<UDate>(ms), false, raw, dst, status);
    const std::int64_t offset = raw + dst;
    const std::int64_t days = civil::floorDiv(ms + offset, msPerDay);
    return {days, offset, civil::dateFromDays(days)};
}

std::string noticeAbout(const Holiday& h)
{
    return h.Name + ": " + dotted(h.Start) + " – " + dotted(h.End);
}

bool mentionsFerien(const std::string& name)
{
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        });
        return lower.find("ferien") != std::string::npos;
    }
    // Full Unicode lower-casing (root locale), as other letters may map onto
    // or around ASCII ones.
    icu::UnicodeString u = fromUtf8(name);
    u.toLower(icu::Locale::getRoot());
    return u.indexOf(icu::UnicodeString(u"ferien")) >= 0;
}

std::string freeDayGreeting(const std::string& reason)
{
    if (reason == "Wochenende") return "Schönes Wochenende!";
    if (mentionsFerien(reason)) return "Schöne Ferien!";
    return "Genieße deinen freien Tag!";
}

// German abbreviated weekday names as "EEE" gives them for "de_DE", by ICU
// weekday 1 = Sunday … 7 = Saturday; taken from ICU once.
const std::array<std::string, 8>& weekdayAbbreviations()
{
    static const std::array<std::string, 8> names = [] {
        std::array<std::string, 8> r;
        UErrorCode status = U_ZERO_ERROR;
        icu::SimpleDateFormat f(icu::UnicodeString(u"EEE"), icu::Locale("de_DE"), status);
        f.setTimeZone(berlin::zone());
        for (std::int64_t d = 3; d < 10; ++d) {  // 1970-01-04 was a Sunday
            icu::UnicodeString s;
            f.format(static_cast<UDate>(d * msPerDay + 12 * 3'600'000), s);
            r[static_cast<std::size_t>(civil::weekday(d))] = toUtf8(s);
        }
        return r;
    }();
    return names;
}

// "Danach: …" of case B by running position, for ordinary days and for the
// day before the summer holidays.
struct AfterTexts {
    std::array<std::string, 14> normal;
    std::array<std::string, 14> eve;
};

const AfterTexts& afterTexts()
{
    static const AfterTexts texts = [] {
        AfterTexts r;
        const auto& s = SchoolClock::slots();
        for (std::size_t i = 0; i < s.size(); ++i) {
            std::string text = endOfTeaching;
            if (i + 1 < s.size()) {
                const Slot& n = s[i + 1];
                text = "Danach: " + n.name + (n.start == canteenStart ? " · Mensazeit" : "") +
                       " · " + SchoolClock::hm(n.start) + " Uhr";
            }
            r.normal[i] = text;
            r.eve[i] = (i + 1 < s.size() && s[i + 1].end > eveCutoff) ? endOfTeaching : text;
        }
        return r;
    }();
    return texts;
}

// ICU's calendar reaches far beyond the ±292 years of Instant.
Instant clampedInstant(UDate ms)
{
    const auto lo = static_cast<UDate>(berlin::millis(Instant::min()) + 1);
    const auto hi = static_cast<UDate>(berlin::millis(Instant::max()) - 1);
    return berlin::instant(std::clamp(ms, lo, hi));
}

}  // namespace

std::string dotted(std::string_view fileDate)
{
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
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

// Everything evaluate needs that is the same all through one stretch of a
// Berlin day with one UTC offset.
struct DayEntry {
    std::int64_t fromMs;  // [fromMs, toMs) in UTC
    std::int64_t toMs;
    std::int64_t offsetMs;
    std::int64_t dayStartSec;  // local seconds of the day's midnight, days × 86 400
    std::optional<std::string> reason;
    bool eve = false;
    std::string next;      // nextStart of the day
    std::string calendar;  // on a free day the notice, else the notice or the eve notice
    std::string greeting;
};

struct SchoolClock::Impl {
    std::vector<Holiday> holidays;

    // holiday() as a search: the sorted distinct Start/End texts cut the
    // ordered space of texts into regions in which the first matching entry
    // does not change. pointWinner[j] holds the entry index (or -1) for the
    // text bounds[j] itself, gapWinner[j] for texts strictly between
    // bounds[j-1] and bounds[j] (j = bounds.size(): above all of them).
    std::vector<std::string> bounds;
    std::vector<int> pointWinner;
    std::vector<int> gapWinner;

    mutable std::mutex cacheMutex;
    mutable std::shared_ptr<const DayEntry> cache;

    explicit Impl(std::vector<Holiday> list);

    const Holiday* holidayAt(std::string_view key) const;
    std::optional<std::string> offAt(std::int64_t days, const civil::Date& date) const;
    std::string nextStartAt(std::int64_t days, const civil::Date& date) const;
    std::string noticeAt(std::string_view key) const;
    bool eveAt(std::int64_t days) const;
    std::shared_ptr<const DayEntry> entryFor(std::int64_t ms) const;
};

SchoolClock::Impl::Impl(std::vector<Holiday> list) : holidays(std::move(list))
{
    for (const Holiday& h : holidays) {
        bounds.push_back(h.Start);
        bounds.push_back(h.End);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    auto first = [this](auto matches) {
        for (std::size_t i = 0; i < holidays.size(); ++i)
            if (matches(holidays[i])) return static_cast<int>(i);
        return -1;
    };
    for (std::size_t j = 0; j <= bounds.size(); ++j) {
        if (j < bounds.size()) {
            const std::string& k = bounds[j];
            pointWinner.push_back(
                first([&](const Holiday& h) { return h.Start <= k && k <= h.End; }));
        }
        // Start and End are bounds themselves, so for every text strictly
        // inside the gap, Start <= text exactly when Start <= bounds[j-1],
        // and text <= End exactly when bounds[j] <= End.
        if (j == 0 || j == bounds.size()) {
            gapWinner.push_back(-1);
        } else {
            const std::string& below = bounds[j - 1];
            const std::string& above = bounds[j];
            gapWinner.push_back(
                first([&](const Holiday& h) { return h.Start <= below && above <= h.End; }));
        }
    }
}

const Holiday* SchoolClock::Impl::holidayAt(std::string_view key) const
{
    const auto it = std::lower_bound(
        bounds.begin(), bounds.end(), key,
        [](const std::string& b, std::string_view k) { return std::string_view(b) < k; });
    const auto j = static_cast<std::size_t>(it - bounds.begin());
    const int winner =
        (it != bounds.end() && std::string_view(*it) == key) ? pointWinner[j] : gapWinner[j];
    return winner < 0 ? nullptr : &holidays[static_cast<std::size_t>(winner)];
}

std::optional<std::string> SchoolClock::Impl::offAt(std::int64_t days,
                                                    const civil::Date& date) const
{
    char k[10];
    civil::key(date, k);
    if (const Holiday* h = holidayAt(civil::keyView(k))) return h->Name;
    if (const char* name = civil::publicHoliday(date, days)) return std::string(name);
    const int wd = civil::weekday(days);
    if (wd == 1 || wd == 7) return std::string("Wochenende");
    return std::nullopt;
}

// The scan steps whole Berlin calendar days; a day's key and free-ness do
// not depend on the time of day, and no Berlin clock change crosses
// midnight, so add(date, i) always lands on the i-th next calendar day.
std::string SchoolClock::Impl::nextStartAt(std::int64_t days, const civil::Date& date) const
{
    char k[10];
    civil::key(date, k);
    if (civil::keyView(k) < firstCovered || civil::keyView(k) > lastCovered) return checkCalendar;
    for (int i = 1; i <= 370; ++i) {
        const std::int64_t d = days + i;
        const civil::Date cd = civil::dateFromDays(d);
        civil::key(cd, k);
        if (civil::keyView(k) > lastCovered) return checkCalendar;
        if (holidayAt(civil::keyView(k))) continue;
        if (civil::publicHoliday(cd, d)) continue;
        const int wd = civil::weekday(d);
        if (wd == 1 || wd == 7) continue;
        if (i == 1) return "Nächster Unterricht: Morgen · 07:55 Uhr";
        char dm[8];
        std::snprintf(dm, sizeof dm, "%02d.%02d.", cd.day, cd.month);
        return "Nächster Unterricht: " + weekdayAbbreviations()[static_cast<std::size_t>(wd)] +
               ", " + dm + " · 07:55 Uhr";
    }
    return checkCalendar;
}

std::string SchoolClock::Impl::noticeAt(std::string_view key) const
{
    if (key < firstCovered || key > lastCovered) return notCovered;
    if (const Holiday* h = holidayAt(key)) return noticeAbout(*h);
    for (const Holiday& h : holidays)
        if (key < std::string_view(h.Start)) return noticeAbout(h);
    return "Ferientermine bis 21.08.2030.";
}

bool SchoolClock::Impl::eveAt(std::int64_t days) const
{
    char k[10];
    civil::key(civil::dateFromDays(days + 1), k);
    for (const Holiday& h : holidays)
        if (h.Name == "Sommerferien" && std::string_view(h.Start) == civil::keyView(k)) return true;
    return false;
}

std::shared_ptr<const DayEntry> SchoolClock::Impl::entryFor(std::int64_t ms) const
{
    const icu::BasicTimeZone& zone = berlin::zone();
    const Split s = split(ms);
    auto e = std::make_shared<DayEntry>();
    e->offsetMs = s.offsetMs;
    e->dayStartSec = s.days * 86'400;
    e->fromMs = s.days * msPerDay - s.offsetMs;
    e->toMs = e->fromMs + msPerDay;
    // Cut the day at clock changes: inside [fromMs, toMs) the offset stays
    // the same, so the wall clock there is ms + offset.
    icu::TimeZoneTransition tr;
    if (zone.getPreviousTransition(static_cast<UDate>(ms), true, tr))
        e->fromMs = std::max(e->fromMs, static_cast<std::int64_t>(tr.getTime()));
    if (zone.getNextTransition(static_cast<UDate>(ms), false, tr))
        e->toMs = std::min(e->toMs, static_cast<std::int64_t>(tr.getTime()));

    char k[10];
    civil::key(s.date, k);
    e->reason = offAt(s.days, s.date);
    e->eve = eveAt(s.days);
    const std::string notice = noticeAt(civil::keyView(k));
    if (e->reason) {
        e->calendar = notice;
        e->greeting = freeDayGreeting(*e->reason);
    } else {
        e->calendar = e->eve ? eveNotice : notice;
        e->greeting = niceEvening;
    }
    e->next = nextStartAt(s.days, s.date);
    return e;
}

SchoolClock::SchoolClock(std::vector<Holiday> holidays)
    : impl_(std::make_shared<const Impl>(std::move(holidays)))
{
    berlin::zone();  // fail here, loudly, on a system without the zone
}

const std::vector<Holiday>& SchoolClock::holidays() const
{
    return impl_->holidays;
}

const std::array<Slot, 14>& SchoolClock::slots()
{
    static const std::array<Slot, 14> table = {{
        {"1. Stunde", 475, 520},
        {"2. Stunde", 520, 565},
        {"1. Pause", 565, 585, true},
        {"3. Stunde", 585, 630},
        {"4. Stunde", 630, 675},
        {"2. Pause", 675, 705, true},
        {"5. Stunde", 705, 750},
        {"6. Stunde", 750, 795},
        {"3. Pause", 795, 805, true},
        {"7. Stunde", 805, 850},
        {"8. Stunde", 850, 895},
        {"4. Pause", 895, 905, true},
        {"9. Stunde", 905, 950},
        {"10. Stunde", 950, 995},
    }};
    return table;
}

std::string SchoolClock::hm(int minutes)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
    return buf;
}

std::unique_ptr<icu::GregorianCalendar> SchoolClock::cal()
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
        auto made = std::make_unique<icu::SimpleDateFormat>(fromUtf8(pattern), icu::Locale("de_DE"),
                                                            status);
        if (U_FAILURE(status)) return {};
        made->setTimeZone(berlin::zone());
        if (cache.size() >= 8) cache.erase(cache.begin());
        cache.push_back({std::string(pattern), std::move(made)});
        f = cache.back().formatter.get();
    }
    icu::UnicodeString out;
    f->format(berlin::udate(date), out);
    return toUtf8(out);
}

std::string SchoolClock::key(Instant date) const
{
    char k[10];
    civil::key(split(berlin::millis(date)).date, k);
    return std::string(k, 10);
}

Instant SchoolClock::add(Instant date, int days) const
{
    const std::int64_t ms = berlin::millis(date);
    const auto below = date - berlin::instant(static_cast<UDate>(ms));  // sub-millisecond rest
    auto c = cal();
    UErrorCode status = U_ZERO_ERROR;
    c->setTime(static_cast<UDate>(ms), status);
    c->add(UCAL_DATE, days, status);
    const UDate result = c->getTime(status);
    if (U_FAILURE(status)) return date;
    return clampedInstant(result) + below;
}

std::optional<Holiday> SchoolClock::holiday(Instant date) const
{
    if (const Holiday* h = impl_->holidayAt(key(date))) return *h;
    return std::nullopt;
}

std::optional<std::string> SchoolClock::publicHoliday(Instant date) const
{
    const Split s = split(berlin::millis(date));
    if (const char* name = civil::publicHoliday(s.date, s.days)) return std::string(name);
    return std::nullopt;
}

std::optional<std::string> SchoolClock::off(Instant date) const
{
    const Split s = split(berlin::millis(date));
    return impl_->offAt(s.days, s.date);
}

std::string SchoolClock::nextStart(Instant date) const
{
    const Split s = split(berlin::millis(date));
    return impl_->nextStartAt(s.days, s.date);
}

std::string SchoolClock::calendarNotice(Instant date) const
{
    return impl_->noticeAt(key(date));
}

bool SchoolClock::summerEve(Instant date) const
{
    return impl_->eveAt(split(berlin::millis(date)).days);
}

ClockState SchoolClock::evaluate(Instant date) const
{
    const std::int64_t ms = berlin::millis(date);
    std::shared_ptr<const DayEntry> e;
    {
        std::lock_guard lock(impl_->cacheMutex);
        e = impl_->cache;
    }
    if (!e || ms < e->fromMs || ms >= e->toMs) {
        e = impl_->entryFor(ms);
        std::lock_guard lock(impl_->cacheMutex);
        impl_->cache = e;
    }

    // Wall-clock seconds of the Berlin day, [0, 86 400).
    const int t = static_cast<int>(civil::floorDiv(ms + e->offsetMs, 1000) - e->dayStartSec);

    ClockState st;
    st.time.resize(4);
    const int h = t / 3600;
    const int m = t / 60 % 60;
    st.time[0] = static_cast<char>('0' + h / 10);
    st.time[1] = static_cast<char>('0' + h % 10);
    st.time[2] = static_cast<char>('0' + m / 10);
    st.time[3] = static_cast<char>('0' + m % 10);
    st.calendar = e->calendar;
    st.greeting = e->greeting;

    if (e->reason) {  // A, free day
        st.status = *e->reason;
        st.label = lessonLabel;
        st.next = e->next;
        return st;
    }
    const auto& s = slots();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const Slot& slot = s[i];
        if (slot.start * 60 <= t && t < slot.end * 60 && (!e->eve || slot.end <= eveCutoff)) {  // B
            st.status = slot.name;
            st.index = static_cast<int>(i);
            st.remaining = slot.end * 60 - t;
            st.progress = static_cast<double>(t - slot.start * 60) /
                          static_cast<double>((slot.end - slot.start) * 60);
            st.label = slot.pause ? pauseLabel : lessonLabel;
            st.next = e->eve ? afterTexts().eve[i] : afterTexts().normal[i];
            return st;
        }
    }
    if (t < firstPeriodStart * 60) {  // C, before teaching
        st.status = "Guten Morgen";
        st.remaining = firstPeriodStart * 60 - t;
        st.label = "Die 1. Stunde beginnt in";
        st.next = "Start um 07:55 Uhr. Guten Morgen!";
        return st;
    }
    st.status = "Feierabend";  // D, after teaching
    st.label = lessonLabel;
    st.next = e->next;
    return st;
}
