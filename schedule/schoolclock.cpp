// SPDX-License-Identifier: GPL-3.0-or-later
// The day rules: holidays from the file, the school's own free days, public
// holidays, weekends, the next school day and the calendar notice.
#include "schoolclock.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "berlin.h"
#include "clockparts.h"

namespace {

using namespace clockparts;

const std::string notCovered = "Ferienkalender nicht abgedeckt – bitte Termine prüfen.";
const std::string checkCalendar = "Nächsten Schultag bitte im Kalender prüfen.";

std::string noticeAbout(const Holiday& h)
{
    return h.name + ": " + dotted(h.start) + " – " + dotted(h.end);
}

// The special days as entries of a list, so that one search answers which
// covers a day; with `oneDayOnly` the others become entries that match
// nothing (End before Start), keeping every position.
std::vector<Holiday> spansOf(const std::vector<SpecialDay>& days, bool oneDayOnly)
{
    std::vector<Holiday> spans;
    spans.reserve(days.size());
    for (const SpecialDay& d : days) {
        if (oneDayOnly && d.start != d.end)
            spans.push_back({d.name, "~", ""});
        else
            spans.push_back({d.name, d.start, d.end});
    }
    return spans;
}

int planIndexOf(const SchoolPlan& plan, const std::string& name)
{
    for (std::size_t i = 0; i < plan.plans.size(); ++i)
        if (plan.plans[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

namespace clockparts {

std::string withArticle(const std::string& article, const std::string& name)
{
    const std::string_view tail = ". Stunde";
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits > 0 && std::string_view(name).substr(digits) == tail) return article + " " + name;
    return "„" + name + "“";
}

const Slot* lessonEndingAt(const std::vector<Slot>& periods, int end)
{
    for (const Slot& s : periods)
        if (!s.pause && s.end == end) return &s;
    return nullptr;
}

std::string closingText(const std::vector<Slot>& periods, int end)
{
    if (const Slot* s = lessonEndingAt(periods, end))
        return "Schluss nach " + withArticle("der", s->name);
    // A start-up check refuses such a day; should one slip through, the
    // time is what is known.
    return "Schluss um " + SchoolClock::hoursMinutes(end) + " Uhr";
}

}  // namespace clockparts

SchoolClock::Impl::Impl(std::vector<Holiday> list, SchoolPlan p)
    : holidays(std::move(list)),
      plan(std::move(p)),
      calendarIndex(holidays),
      freeDayIndex(plan.freeDays),
      specialSpans(spansOf(plan.specialDays, false)),
      oneDaySpans(spansOf(plan.specialDays, true)),
      specialIndex(specialSpans),
      oneDayIndex(oneDaySpans)
{
    makeAfterTexts();
    makeIndex();
    makeSpecialIndex();
}

// One sweep over the sorted bounds keeps the set of the entries that cover
// the current region; its smallest index is the first match in list order.
// A calendar of tens of thousands of entries (a hostile one) so costs
// milliseconds at start-up, not seconds on every new day.
EntryIndex::EntryIndex(const std::vector<Holiday>& list)
{
    for (const Holiday& h : list) {
        bounds.push_back(h.start);
        bounds.push_back(h.end);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    const auto boundOf = [this](const std::string& text) {
        return static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), text) -
                                        bounds.begin());
    };
    // Entry indices by the bound they start at and by the one they end at;
    // an entry whose End sorts before its Start matches no text at all.
    std::vector<std::vector<int>> startsAt(bounds.size());
    std::vector<std::vector<int>> endsAt(bounds.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Holiday& h = list[i];
        if (h.end < h.start) continue;
        startsAt[boundOf(h.start)].push_back(static_cast<int>(i));
        endsAt[boundOf(h.end)].push_back(static_cast<int>(i));
    }
    std::set<int> active;
    const auto first = [&active] { return active.empty() ? -1 : *active.begin(); };
    pointWinner.reserve(bounds.size());
    gapWinner.reserve(bounds.size() + 1);
    for (std::size_t j = 0; j < bounds.size(); ++j) {
        // Texts just below bounds[j]: covered by entries that started at a
        // lower bound and end at bounds[j] or above.
        gapWinner.push_back(first());
        active.insert(startsAt[j].begin(), startsAt[j].end());
        pointWinner.push_back(first());
        for (int i : endsAt[j]) active.erase(i);
    }
    gapWinner.push_back(-1);
}

int EntryIndex::at(std::string_view key) const
{
    const auto it = std::lower_bound(
        bounds.begin(), bounds.end(), key,
        [](const std::string& b, std::string_view k) { return std::string_view(b) < k; });
    const auto j = static_cast<std::size_t>(it - bounds.begin());
    return (it != bounds.end() && std::string_view(*it) == key) ? pointWinner[j] : gapWinner[j];
}

void SchoolClock::Impl::makeIndex()
{
    byStart.resize(holidays.size());
    for (std::size_t i = 0; i < holidays.size(); ++i) byStart[i] = static_cast<int>(i);
    std::stable_sort(byStart.begin(), byStart.end(), [this](int a, int b) {
        return holidays[static_cast<std::size_t>(a)].start <
               holidays[static_cast<std::size_t>(b)].start;
    });
    firstFrom.assign(holidays.size() + 1, -1);
    for (std::size_t p = holidays.size(); p-- > 0;)
        firstFrom[p] = firstFrom[p + 1] < 0 ? byStart[p] : std::min(byStart[p], firstFrom[p + 1]);

    for (const Holiday& h : holidays)
        if (h.name == "Sommerferien") summerStarts.emplace_back(h.start);
    std::sort(summerStarts.begin(), summerStarts.end());

    // A name listed twice keeps its first end, as the file reads.
    for (std::size_t i = 0; i < holidays.size(); ++i) {
        const Holiday& h = holidays[i];
        if (!isDayKey(h.start)) continue;
        const auto e = std::find_if(plan.eveEnds.begin(), plan.eveEnds.end(),
                                    [&h](const EveEnd& x) { return x.entry == h.name; });
        if (e != plan.eveEnds.end()) eveStarts.push_back({h.start, static_cast<int>(i), e->end});
    }
    std::stable_sort(eveStarts.begin(), eveStarts.end(),
                     [](const EveStart& a, const EveStart& b) { return a.start < b.start; });
}

void SchoolClock::Impl::makeSpecialIndex()
{
    for (const SpecialDay& d : plan.specialDays)
        specialPlan.push_back(d.plan ? planIndexOf(plan, *d.plan) : -1);
    for (std::size_t i = 0; i < weekdayPlan.size(); ++i)
        if (!plan.weekdays[i].empty()) weekdayPlan[i] = planIndexOf(plan, plan.weekdays[i]);
}

const Holiday* SchoolClock::Impl::calendarAt(std::string_view key) const
{
    const int i = calendarIndex.at(key);
    return i < 0 ? nullptr : &holidays[static_cast<std::size_t>(i)];
}

// A school without free days has an empty second index: one comparison more.
const Holiday* SchoolClock::Impl::holidayAt(std::string_view key) const
{
    if (const Holiday* h = calendarAt(key)) return h;
    const int i = freeDayIndex.at(key);
    return i < 0 ? nullptr : &plan.freeDays[static_cast<std::size_t>(i)];
}

bool SchoolClock::Impl::schoolDayAt(std::int64_t days, const civil::Date& date,
                                    const SpecialDay** special) const
{
    char k[10];
    civil::key(date, k);
    const std::string_view key = civil::keyView(k);
    if (holidayAt(key)) return false;
    if (civil::publicHoliday(date, days, plan.state)) return false;
    const int wd = civil::weekday(days);
    // Only a special day of its own makes a Saturday or Sunday a school day.
    const bool weekend = wd == 1 || wd == 7;
    const int i = weekend ? oneDayIndex.at(key) : specialIndex.at(key);
    if (weekend && i < 0) return false;
    if (special) *special = i < 0 ? nullptr : &plan.specialDays[static_cast<std::size_t>(i)];
    return true;
}

std::optional<std::string> SchoolClock::Impl::offAt(std::int64_t days,
                                                    const civil::Date& date) const
{
    if (schoolDayAt(days, date)) return std::nullopt;
    char k[10];
    civil::key(date, k);
    if (const Holiday* h = holidayAt(civil::keyView(k))) return h->name;
    if (const char* name = civil::publicHoliday(date, days, plan.state)) return std::string(name);
    return std::string("Wochenende");
}

const std::vector<Slot>& SchoolClock::Impl::periodsOf(int planIndex) const
{
    return planIndex < 0 ? plan.periods : plan.plans[static_cast<std::size_t>(planIndex)].periods;
}

std::string SchoolClock::Impl::planNameOf(int planIndex) const
{
    return planIndex < 0 ? "Periods" : plan.plans[static_cast<std::size_t>(planIndex)].name;
}

int SchoolClock::Impl::planFor(int weekday, const SpecialDay* special) const
{
    if (special && special->plan)
        return specialPlan[static_cast<std::size_t>(special - plan.specialDays.data())];
    // Saturday and Sunday school days keep the regular plan.
    return (weekday >= 2 && weekday <= 6) ? weekdayPlan[static_cast<std::size_t>(weekday - 2)] : -1;
}

// The eve needs the next school day: the entries starting after the day, up
// to that one, are those whose days in between are all free.
DayRule SchoolClock::Impl::ruleAt(std::int64_t days, const civil::Date& date) const
{
    DayRule r;
    const SpecialDay* special = nullptr;
    if (!schoolDayAt(days, date, &special)) {
        r.off = offAt(days, date);
        return r;
    }
    r.special = special;
    r.plan = planFor(civil::weekday(days), special);

    if (!eveStarts.empty()) {
        char k[10];
        civil::key(date, k);
        const std::string today(k, 10);
        std::int64_t last = days + 370;
        for (std::int64_t d = days + 1; d <= days + 370; ++d)
            if (schoolDayAt(d, civil::dateFromDays(d))) {
                last = d;
                break;
            }
        civil::key(civil::dateFromDays(last), k);
        const std::string_view until = civil::keyView(k);
        const auto from =
            std::upper_bound(eveStarts.begin(), eveStarts.end(), std::string_view(today),
                             [](std::string_view key, const EveStart& e) { return key < e.start; });
        const EveStart* best = nullptr;
        for (auto it = from; it != eveStarts.end() && it->start <= until; ++it)
            if (!best || it->index < best->index) best = &*it;
        if (best) {
            r.eveOf = &holidays[static_cast<std::size_t>(best->index)];
            r.end = best->end;
        }
    }
    if (special && special->endAfter) r.end = special->endAfter;
    return r;
}

// The scan steps whole Berlin calendar days; a day's key and free-ness do
// not depend on the time of day, and no Berlin clock change crosses
// midnight, so add(date, i) always lands on the i-th next calendar day.
std::string SchoolClock::Impl::nextStartAt(std::int64_t days, const civil::Date& date) const
{
    char k[10];
    civil::key(date, k);
    const std::string_view firstCovered = plan.coverageStart;
    const std::string_view lastCovered = plan.coverageEnd;
    if (civil::keyView(k) < firstCovered || civil::keyView(k) > lastCovered) return checkCalendar;
    for (int i = 1; i <= 370; ++i) {
        const std::int64_t d = days + i;
        const civil::Date cd = civil::dateFromDays(d);
        civil::key(cd, k);
        if (civil::keyView(k) > lastCovered) return checkCalendar;
        const SpecialDay* special = nullptr;
        if (!schoolDayAt(d, cd, &special)) continue;
        const int wd = civil::weekday(d);
        const std::string at =
            " · " + SchoolClock::hoursMinutes(periodsOf(planFor(wd, special)).front().start) +
            " Uhr";
        if (i == 1) return "Nächster Unterricht: Morgen" + at;
        char dm[8];
        std::snprintf(dm, sizeof dm, "%02d.%02d.", cd.day, cd.month);
        return "Nächster Unterricht: " + weekdayAbbreviations()[static_cast<std::size_t>(wd)] +
               ", " + dm + at;
    }
    return checkCalendar;
}

std::string SchoolClock::Impl::noticeAt(std::string_view key) const
{
    if (key < std::string_view(plan.coverageStart) || key > std::string_view(plan.coverageEnd))
        return notCovered;
    // The notice names the calendar's holidays; a free day of the school's
    // own is no holidays to look forward to.
    if (const Holiday* h = calendarAt(key)) return noticeAbout(*h);
    // The first entry in file order that starts after the key.
    const auto after =
        std::upper_bound(byStart.begin(), byStart.end(), key, [this](std::string_view k, int i) {
            return k < holidays[static_cast<std::size_t>(i)].start;
        });
    if (const int next = firstFrom[static_cast<std::size_t>(after - byStart.begin())]; next >= 0)
        return noticeAbout(holidays[static_cast<std::size_t>(next)]);
    return "Ferientermine bis " + dotted(plan.coverageEnd) + ".";
}

bool SchoolClock::Impl::eveAt(std::int64_t days) const
{
    char k[10];
    civil::key(civil::dateFromDays(days + 1), k);
    return std::binary_search(summerStarts.begin(), summerStarts.end(), civil::keyView(k));
}

SchoolClock::SchoolClock(std::vector<Holiday> holidays, SchoolPlan plan)
    : impl_(std::make_shared<const Impl>(std::move(holidays), std::move(plan)))
{
    berlin::zone();  // fail here, loudly, on a system without the zone
}

const std::vector<Holiday>& SchoolClock::holidays() const
{
    return impl_->holidays;
}

const SchoolPlan& SchoolClock::plan() const
{
    return impl_->plan;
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

std::optional<Holiday> SchoolClock::holiday(Instant date) const
{
    if (const Holiday* h = impl_->holidayAt(dayKey(date))) return *h;
    return std::nullopt;
}

std::optional<std::string> SchoolClock::publicHoliday(Instant date) const
{
    const Split s = split(berlin::millis(date));
    if (const char* name = civil::publicHoliday(s.date, s.days, impl_->plan.state))
        return std::string(name);
    return std::nullopt;
}

std::optional<std::string> SchoolClock::whyFree(Instant date) const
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
    return impl_->noticeAt(dayKey(date));
}

bool SchoolClock::summerEve(Instant date) const
{
    return impl_->eveAt(split(berlin::millis(date)).days);
}

DayPlan SchoolClock::dayPlan(Instant date) const
{
    const Split s = split(berlin::millis(date));
    const DayRule r = impl_->ruleAt(s.days, s.date);
    DayPlan d;
    d.off = r.off;
    if (d.off) return d;
    d.planName = impl_->planNameOf(r.plan);
    d.periods = impl_->periodsOf(r.plan);
    d.end = r.end;
    if (r.eveOf) d.eveOf = r.eveOf->name;
    if (r.special) d.specialDay = r.special->name;
    return d;
}

std::vector<std::string> SchoolClock::endTimeProblems() const
{
    const SchoolPlan& plan = impl_->plan;
    std::vector<std::string> lines;
    if (!isDayKey(plan.coverageStart) || !isDayKey(plan.coverageEnd)) return lines;
    const auto daysOf = [](const std::string& key) {
        return civil::daysFromDate({std::stoi(key.substr(0, 4)), std::stoi(key.substr(5, 2)),
                                    std::stoi(key.substr(8, 2))});
    };
    const std::int64_t last = daysOf(plan.coverageEnd);
    for (std::int64_t d = daysOf(plan.coverageStart); d <= last; ++d) {
        const civil::Date date = civil::dateFromDays(d);
        const DayRule r = impl_->ruleAt(d, date);
        if (r.off || !r.end) continue;
        if (lessonEndingAt(impl_->periodsOf(r.plan), *r.end)) continue;
        const bool own = r.special && r.special->endAfter;
        char k[10];
        civil::key(date, k);
        lines.push_back(dotted(civil::keyView(k)) + ": Schluss um " + hoursMinutes(*r.end) +
                        " ist nicht das Ende einer Stunde des Plans „" + impl_->planNameOf(r.plan) +
                        "“ (" + (own ? r.special->name : "Vor den " + r.eveOf->name) + ").");
    }
    return lines;
}
