// SPDX-License-Identifier: GPL-3.0-or-later
// The evaluation of an instant, with the cache of the current stretch of a day.
#include <algorithm>
#include <limits>

#include <unicode/tztrans.h>

#include "berlin.h"
#include "clockparts.h"

namespace {

using namespace clockparts;

// Answers what the school clock shows at an instant. entryFor() works out everything that stays
// the same over a stretch of a day, and evaluate() keeps the latest such entry in a cache shared
// between threads, so that a call within the stretch only has to compute the time, the current
// period and the remaining seconds. makeAfterTexts() must have run first, because entryFor() picks
// its prepared texts by plan number on days without an early end.
const std::string endOfTeaching = "Danach: Unterrichtsschluss. Schönen Feierabend!";
const std::string niceEvening = "Schönen Feierabend!";
const std::string lessonLabel = "Bis zum Ende der Stunde";
const std::string pauseLabel = "Bis zum Ende der Pause";

bool mentionsFerien(const std::string& name)
{
    // The cast matters where char is signed: the bytes of an umlaut would be negative and pass as
    // ASCII.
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
    // The weekend is matched by its exact text, holidays by the word inside the name, so
    // "Herbstferien" gets the holiday greeting.
    if (reason == "Wochenende") return "Schönes Wochenende!";
    if (mentionsFerien(reason)) return "Schöne Ferien!";
    return "Genieße deinen freien Tag!";
}

}  // namespace

namespace {

// "Danach: …" by position; with `cut`, a period that would end after it is
// no longer next.
std::vector<std::string> afterTextsOf(const std::vector<Slot>& s, std::optional<int> cut)
{
    std::vector<std::string> texts;
    texts.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::string text = endOfTeaching;
        // With periods ending at 525 and 570 and a cut at 540, the first one is already followed
        // by the end of teaching. The last period keeps that text in either case.
        if (i + 1 < s.size() && !(cut && s[i + 1].end > *cut)) {
            const Slot& n = s[i + 1];
            text = "Danach: " + n.name + (n.canteen ? " · Mensazeit" : "") + " · " +
                   SchoolClock::hoursMinutes(n.start) + " Uhr";
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

}  // namespace

void SchoolClock::Impl::makeAfterTexts()
{
    // Entry 0 belongs to the regular periods and entry i + 1 to plans[i]. entryFor() relies on
    // this order when it reads r.plan + 1, where -1 selects the regular ones.
    afterTexts.push_back(afterTextsOf(plan.periods, std::nullopt));
    for (const NamedPlan& p : plan.plans)
        afterTexts.push_back(afterTextsOf(p.periods, std::nullopt));
}

std::shared_ptr<const DayEntry> SchoolClock::Impl::entryFor(std::int64_t ms) const
{
    const icu::BasicTimeZone& zone = berlin::zone();
    const Split s = split(ms);
    auto e = std::make_shared<DayEntry>();
    e->offsetMs = s.offsetMs;
    e->dayStartSec = s.days * 86'400;
    // Midnight is computed with the offset valid at ms, which is wrong across a clock change. At
    // noon on 2026-03-29 it gives 22:00 UTC of the day before; the cut below raises that to the
    // change at 01:00 UTC.
    e->fromMs = s.days * msPerDay - s.offsetMs;
    e->toMs = e->fromMs + msPerDay;
    // Cut the day at clock changes: inside [fromMs, toMs) the offset stays
    // the same, so the wall clock there is ms + offset.
    icu::TimeZoneTransition tr;
    // Inclusive here and exclusive for the next one: an instant exactly at a change belongs to the
    // stretch that begins there, so ms lies inside its own entry.
    if (zone.getPreviousTransition(static_cast<UDate>(ms), true, tr))
        e->fromMs = std::max(e->fromMs, static_cast<std::int64_t>(tr.getTime()));
    if (zone.getNextTransition(static_cast<UDate>(ms), false, tr))
        e->toMs = std::min(e->toMs, static_cast<std::int64_t>(tr.getTime()));

    char k[10];
    civil::key(s.date, k);
    const DayRule r = ruleAt(s.days, s.date);
    e->reason = r.off;
    const std::string notice = noticeAt(civil::keyView(k));
    if (e->reason) {
        e->calendar = notice;
        e->greeting = freeDayGreeting(*e->reason);
    } else {
        const std::vector<Slot>& periods = periodsOf(r.plan);
        // Only a pointer is kept, so the periods must outlive the entry. They must not be empty
        // either, as front() is read here and in evaluate().
        e->periods = &periods;
        // Without an early end the largest int lets each period pass the cut test in evaluate().
        e->cut = r.end.value_or(std::numeric_limits<int>::max());
        e->after =
            r.end ? afterTextsOf(periods, r.end) : afterTexts[static_cast<std::size_t>(r.plan) + 1];
        e->morningLabel = withArticle("Die", periods.front().name) + " beginnt in";
        e->morningNext =
            "Start um " + SchoolClock::hoursMinutes(periods.front().start) + " Uhr. Guten Morgen!";
        // A special day's own text wins over the eve of a holiday, and both win over the general
        // notice. The eve branch reads r.end untested, so the rule has to carry an end whenever
        // eveOf is set.
        if (r.special)
            e->calendar = r.end ? r.special->name + ": " + closingText(periods, *r.end) + "."
                                : r.special->name + ".";
        else if (r.eveOf)
            e->calendar = "Vor den " + r.eveOf->name + ": " + closingText(periods, *r.end) + ".";
        else
            e->calendar = notice;
        e->greeting = niceEvening;
    }
    e->next = nextStartAt(s.days, s.date);
    return e;
}

ClockState SchoolClock::evaluate(Instant date) const
{
    const std::int64_t ms = berlin::millis(date);
    std::shared_ptr<const DayEntry> e;
    {
        // The lock covers only copying the pointer. The shared_ptr keeps this entry alive even if
        // another thread replaces the cache meanwhile; two threads that miss together both
        // compute, and the later store stays.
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
    // Four digits without a colon: t = 29 100 gives "0805".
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
    const std::vector<Slot>& s = *e->periods;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const Slot& slot = s[i];
        // The end is exclusive, so at the very minute of a change the next period counts. A period
        // that would run past the cut is not shown at all, even while its time is running.
        if (slot.start * 60 <= t && t < slot.end * 60 && slot.end <= e->cut) {  // B
            st.status = slot.name;
            st.index = static_cast<int>(i);
            st.remaining = slot.end * 60 - t;
            // For a lesson from 480 to 525 at 08:15, 900 of 2700 seconds have passed: a third,
            // with 1800 remaining. The divisor cannot be zero, because the test above needs start
            // < end.
            st.progress = static_cast<double>(t - slot.start * 60) /
                          static_cast<double>((slot.end - slot.start) * 60);
            st.label = slot.pause ? pauseLabel : lessonLabel;
            st.next = e->after[i];
            return st;
        }
    }
    if (t < s.front().start * 60) {  // C, before teaching
        st.status = "Guten Morgen";
        st.remaining = s.front().start * 60 - t;
        st.label = e->morningLabel;
        st.next = e->morningNext;
        return st;
    }
    // Also reached during a period that the cut removed, since no slot matched and the first start
    // has passed.
    st.status = "Feierabend";  // D, after teaching
    st.label = lessonLabel;
    st.next = e->next;
    return st;
}
