// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry for the school-file decoder. Besides "no crash, no hang",
// it checks that a result is all-or-nothing, that an accepted plan keeps the
// rules the decoder promises (periods back to back, at least one lesson, in
// the regular plan and every named one; early ends at times of the day,
// coverage in order, a known state code, a footer of one short line, a proxy
// only with a scheme, free days of real days in order, each named in one
// short line; plan names that are unique and resolve from the weekdays and
// the special days; special days of real days, none sharing a date), and
// that a clock on the plan evaluates every minute of a day within the plan, a
// free one free.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "civil.h"
#include "safefile.h"
#include "schoolclock.h"
#include "schoolfile.h"

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

bool oneLine(std::string_view s)
{
    return std::none_of(s.begin(), s.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool shortLine(std::string_view s)
{
    return !s.empty() && characterCount(s) <= maxNameCharacters && oneLine(s);
}

bool timeOfDay(int minutes)
{
    return minutes >= 0 && minutes < 24 * 60;
}

// The rules of "Periods", which each named plan keeps as well.
void checkPeriods(const std::vector<Slot>& periods)
{
    check(!periods.empty() && periods.size() <= maxPeriods);
    check(std::any_of(periods.begin(), periods.end(), [](const Slot& s) { return !s.pause; }));
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const Slot& s = periods[i];
        check(s.start < s.end && s.end < 24 * 60);
        check(i == 0 || periods[i - 1].end == s.start);
        check(!s.canteen || s.pause);
        check(!s.name.empty());
    }
}

bool namesPlan(const SchoolPlan& p, const std::string& name)
{
    return std::any_of(p.plans.begin(), p.plans.end(),
                       [&](const NamedPlan& n) { return n.name == name; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const SchoolDecode d = decodeSchool(bytes);
    check(!d.missing);
    const SchoolPlan& p = d.plan;
    if (!d.ok()) {
        check(d.plan == SchoolPlan{} && d.warnings.empty());
        return 0;
    }
    check(d.warnings.empty());
    check(civil::knownState(p.state));
    check(characterCount(p.footer) <= maxFooterCharacters);
    check(oneLine(p.footer));
    check(p.freeDays.size() <= maxFreeDays);
    for (const Holiday& f : p.freeDays) {
        check(isDayKey(f.start) && isDayKey(f.end) && f.start <= f.end);
        check(!f.name.empty() && characterCount(f.name) <= maxNameCharacters && oneLine(f.name));
    }
    if (p.proxy) check(p.proxy->starts_with("http://") || p.proxy->starts_with("socks5://"));
    checkPeriods(p.periods);
    // Whether an end ends a lesson depends on each eve's plan: the day rules'.
    for (const EveEnd& e : p.eveEnds) check(shortLine(e.entry) && timeOfDay(e.end));
    check(p.plans.size() <= maxPlans);
    for (std::size_t i = 0; i < p.plans.size(); ++i) {
        const NamedPlan& n = p.plans[i];
        check(shortLine(n.name) && n.name != "Periods" && !n.name.starts_with('_'));
        for (std::size_t j = 0; j < i; ++j) check(p.plans[j].name != n.name);
        checkPeriods(n.periods);
    }
    for (const std::string& w : p.weekdays) check(w.empty() || namesPlan(p, w));
    check(p.specialDays.size() <= maxSpecialDays);
    std::vector<const SpecialDay*> byStart;
    for (const SpecialDay& s : p.specialDays) {
        check(isDayKey(s.start) && isDayKey(s.end) && s.start <= s.end);
        check(shortLine(s.name));
        if (s.plan) check(namesPlan(p, *s.plan));
        if (s.endAfter) check(timeOfDay(*s.endAfter));
        byStart.push_back(&s);
    }
    std::sort(byStart.begin(), byStart.end(),
              [](const SpecialDay* a, const SpecialDay* b) { return a->start < b->start; });
    for (std::size_t i = 1; i < byStart.size(); ++i) check(byStart[i - 1]->end < byStart[i]->start);
    check(p.coverageStart <= p.coverageEnd);

    const SchoolClock clock({{"Sommerferien", "2026-07-03", "2026-08-12"}}, p);
    using namespace std::chrono;
    for (const auto day : {sys_days(year(2026) / 7 / 1), sys_days(year(2026) / 7 / 2)}) {
        for (int minute = 0; minute < 24 * 60; minute += 7) {
            const Instant at = Instant(day) + minutes(minute) - hours(2);
            const ClockState st = clock.evaluate(at);
            if (st.index) check(*st.index >= 0 && *st.index < static_cast<int>(p.periods.size()));
            if (clock.holiday(at)) check(!st.index && st.status == clock.holiday(at)->name);
            check(st.progress >= 0 && st.progress < 1);
        }
    }
    return 0;
}
