// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry for the calendar decoder. Besides "no crash, no hang", it
// checks that a result is all-or-nothing, that whatever we accept a plain
// nlohmann document parse accepts too with the same entries, that the strict
// reading accepts a subset of the same entries (each date a real day), and
// that a SchoolClock built from the entries answers holiday(), the notice
// and the summer eve like a linear pass.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "calendarfile.h"
#include "schoolclock.h"

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

std::optional<std::vector<Holiday>> viaDocument(std::string_view bytes)
{
    const nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
    std::vector<Holiday> list;
    for (const auto& e : doc) {
        if (!e.is_object()) return std::nullopt;
        Holiday h;
        for (auto [member, field] :
             {std::pair{"Name", &h.name}, {"Start", &h.start}, {"End", &h.end}}) {
            const auto it = e.find(member);
            if (it == e.end() || !it->is_string()) return std::nullopt;
            *field = it->get<std::string>();
        }
        list.push_back(std::move(h));
    }
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const CalendarDecode d = decodeCalendar(bytes);
    check(!d.missing);
    check(d.ok() || d.holidays.empty());
    const CalendarDecode strict = decodeCalendar(bytes, CalendarDates::Strict);
    check(strict.ok() || strict.holidays.empty());
    if (strict.ok()) {
        check(d.ok() && strict.holidays == d.holidays);
        for (const Holiday& h : strict.holidays) check(isDayKey(h.start) && isDayKey(h.end));
    } else if (d.ok()) {
        check(strict.error.find("ist kein Datum der Form JJJJ-MM-TT.") != std::string::npos);
    }
    if (!d.ok()) return 0;

    const auto doc = viaDocument(bytes);
    check(doc.has_value() && *doc == d.holidays);

    const SchoolClock clock(d.holidays);
    using namespace std::chrono;
    for (const Instant t : {Instant(sys_days(year(2026) / 7 / 2)) + 8h,
                            Instant(sys_days(year(2030) / 8 / 21)) + 21h}) {
        const std::string k = clock.dayKey(t);
        std::optional<Holiday> linear;
        for (const Holiday& h : d.holidays)
            if (h.start <= k && k <= h.end) {
                linear = h;
                break;
            }
        check(clock.holiday(t) == linear);
        const std::string tomorrow = clock.dayKey(clock.addDays(t, 1));
        bool eve = false;
        for (const Holiday& h : d.holidays)
            eve = eve || (h.name == "Sommerferien" && h.start == tomorrow);
        check(clock.summerEve(t) == eve);
        if (!linear && k >= clock.plan().coverageStart && k <= clock.plan().coverageEnd) {
            std::string notice = "Ferientermine bis 21.08.2030.";
            for (const Holiday& h : d.holidays)
                if (k < h.start) {
                    notice = h.name + ": " + dotted(h.start) + " – " + dotted(h.end);
                    break;
                }
            check(clock.calendarNotice(t) == notice);
        }
        clock.evaluate(t);
    }
    return 0;
}
