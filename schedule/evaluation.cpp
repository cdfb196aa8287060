// SPDX-License-Identifier: GPL-3.0-or-later
// The evaluation of an instant, with the cache of the current stretch of a day.
#include <algorithm>

#include <unicode/tztrans.h>

#include "berlin.h"
#include "clockparts.h"

namespace {

using namespace clockparts;

const std::string endOfTeaching = "Danach: Unterrichtsschluss. Schönen Feierabend!";
const std::string niceEvening = "Schönen Feierabend!";
const std::string lessonLabel = "Bis zum Ende der Stunde";
const std::string pauseLabel = "Bis zum Ende der Pause";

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

}  // namespace

void SchoolClock::Impl::makeAfterTexts()
{
    const std::vector<Slot>& s = plan.periods;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::string text = endOfTeaching;
        if (i + 1 < s.size()) {
            const Slot& n = s[i + 1];
            text = "Danach: " + n.name + (n.canteen ? " · Mensazeit" : "") + " · " +
                   SchoolClock::hm(n.start) + " Uhr";
        }
        afterNormal.push_back(text);
        afterEve.push_back((i + 1 < s.size() && s[i + 1].end > plan.summerEveEnd) ? endOfTeaching
                                                                                  : text);
    }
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
        e->calendar =
            e->eve ? "Vor den Sommerferien: Schluss nach der " + plan.summerEveLesson().name + "."
                   : notice;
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
    const SchoolPlan& plan = impl_->plan;
    const std::vector<Slot>& s = plan.periods;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const Slot& slot = s[i];
        if (slot.start * 60 <= t && t < slot.end * 60 &&
            (!e->eve || slot.end <= plan.summerEveEnd)) {  // B
            st.status = slot.name;
            st.index = static_cast<int>(i);
            st.remaining = slot.end * 60 - t;
            st.progress = static_cast<double>(t - slot.start * 60) /
                          static_cast<double>((slot.end - slot.start) * 60);
            st.label = slot.pause ? pauseLabel : lessonLabel;
            st.next = e->eve ? impl_->afterEve[i] : impl_->afterNormal[i];
            return st;
        }
    }
    if (t < plan.dayStart() * 60) {  // C, before teaching
        st.status = "Guten Morgen";
        st.remaining = plan.dayStart() * 60 - t;
        st.label = "Die " + s.front().name + " beginnt in";
        st.next = "Start um " + hm(plan.dayStart()) + " Uhr. Guten Morgen!";
        return st;
    }
    st.status = "Feierabend";  // D, after teaching
    st.label = lessonLabel;
    st.next = e->next;
    return st;
}
