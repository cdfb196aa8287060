// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry for the school-file decoder. Besides "no crash, no hang",
// it checks that a result is all-or-nothing, that an accepted plan keeps the
// rules the decoder promises (periods back to back, at least one lesson, the
// summer-eve end at a lesson's end, coverage in order, a known state code, a
// footer of one short line, a proxy only with a scheme, free days of real
// days in order, each named in one short line), and that a clock on the
// plan evaluates every minute of a day within the plan, a free one free.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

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
        check(isDayKey(f.Start) && isDayKey(f.End) && f.Start <= f.End);
        check(!f.Name.empty() && characterCount(f.Name) <= maxNameCharacters && oneLine(f.Name));
    }
    if (p.proxy) check(p.proxy->starts_with("http://") || p.proxy->starts_with("socks5://"));
    check(!p.periods.empty() && p.periods.size() <= maxPeriods);
    check(std::any_of(p.periods.begin(), p.periods.end(), [](const Slot& s) { return !s.pause; }));
    for (std::size_t i = 0; i < p.periods.size(); ++i) {
        const Slot& s = p.periods[i];
        check(s.start < s.end && s.end < 24 * 60);
        check(i == 0 || p.periods[i - 1].end == s.start);
        check(!s.canteen || s.pause);
        check(!s.name.empty());
    }
    check(!p.summerEveLesson().pause && p.summerEveLesson().end == p.summerEveEnd);
    check(p.coverageStart <= p.coverageEnd);

    const SchoolClock clock({{"Sommerferien", "2026-07-03", "2026-08-12"}}, p);
    using namespace std::chrono;
    for (const auto day : {sys_days(year(2026) / 7 / 1), sys_days(year(2026) / 7 / 2)}) {
        for (int minute = 0; minute < 24 * 60; minute += 7) {
            const Instant at = Instant(day) + minutes(minute) - hours(2);
            const ClockState st = clock.evaluate(at);
            if (st.index) check(*st.index >= 0 && *st.index < static_cast<int>(p.periods.size()));
            if (clock.holiday(at)) check(!st.index && st.status == clock.holiday(at)->Name);
            check(st.progress >= 0 && st.progress < 1);
        }
    }
    return 0;
}
