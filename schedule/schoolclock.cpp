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
    return h.Name + ": " + dotted(h.Start) + " – " + dotted(h.End);
}

}  // namespace

SchoolClock::Impl::Impl(std::vector<Holiday> list, SchoolPlan p)
    : holidays(std::move(list)),
      plan(std::move(p)),
      calendarIndex(holidays),
      freeDayIndex(plan.freeDays)
{
    makeAfterTexts();
    makeIndex();
}

// One sweep over the sorted bounds keeps the set of the entries that cover
// the current region; its smallest index is the first match in list order.
// A calendar of tens of thousands of entries (a hostile one) so costs
// milliseconds at start-up, not seconds on every new day.
EntryIndex::EntryIndex(const std::vector<Holiday>& list)
{
    for (const Holiday& h : list) {
        bounds.push_back(h.Start);
        bounds.push_back(h.End);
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
        if (h.End < h.Start) continue;
        startsAt[boundOf(h.Start)].push_back(static_cast<int>(i));
        endsAt[boundOf(h.End)].push_back(static_cast<int>(i));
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
        return holidays[static_cast<std::size_t>(a)].Start <
               holidays[static_cast<std::size_t>(b)].Start;
    });
    firstFrom.assign(holidays.size() + 1, -1);
    for (std::size_t p = holidays.size(); p-- > 0;)
        firstFrom[p] = firstFrom[p + 1] < 0 ? byStart[p] : std::min(byStart[p], firstFrom[p + 1]);

    for (const Holiday& h : holidays)
        if (h.Name == "Sommerferien") summerStarts.emplace_back(h.Start);
    std::sort(summerStarts.begin(), summerStarts.end());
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

std::optional<std::string> SchoolClock::Impl::offAt(std::int64_t days,
                                                    const civil::Date& date) const
{
    char k[10];
    civil::key(date, k);
    if (const Holiday* h = holidayAt(civil::keyView(k))) return h->Name;
    if (const char* name = civil::publicHoliday(date, days, plan.state)) return std::string(name);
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
    const std::string_view firstCovered = plan.coverageStart;
    const std::string_view lastCovered = plan.coverageEnd;
    if (civil::keyView(k) < firstCovered || civil::keyView(k) > lastCovered) return checkCalendar;
    for (int i = 1; i <= 370; ++i) {
        const std::int64_t d = days + i;
        const civil::Date cd = civil::dateFromDays(d);
        civil::key(cd, k);
        if (civil::keyView(k) > lastCovered) return checkCalendar;
        if (holidayAt(civil::keyView(k))) continue;
        if (civil::publicHoliday(cd, d, plan.state)) continue;
        const int wd = civil::weekday(d);
        if (wd == 1 || wd == 7) continue;
        const std::string at = " · " + SchoolClock::hm(plan.dayStart()) + " Uhr";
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
            return k < holidays[static_cast<std::size_t>(i)].Start;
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
    if (const Holiday* h = impl_->holidayAt(key(date))) return *h;
    return std::nullopt;
}

std::optional<std::string> SchoolClock::publicHoliday(Instant date) const
{
    const Split s = split(berlin::millis(date));
    if (const char* name = civil::publicHoliday(s.date, s.days, impl_->plan.state))
        return std::string(name);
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

DayPlan SchoolClock::dayPlan(Instant date) const
{
    DayPlan d;
    d.off = off(date);
    if (!d.off) {
        d.periods = impl_->plan.periods;
        if (summerEve(date)) {
            d.end = impl_->plan.summerEveEnd;
            d.eveOf = "Sommerferien";
        }
    }
    return d;
}

std::vector<std::string> SchoolClock::endTimeProblems() const
{
    return {};
}
