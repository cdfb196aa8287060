// SPDX-License-Identifier: GPL-3.0-or-later
#include "adminnotice.h"

#include <charconv>
#include <chrono>

namespace adminnotice {
namespace {

// A day key as the calendar and the school file write it; anything else,
// such as 2030-02-30, is no day.
std::optional<std::chrono::sys_days> parseKey(std::string_view key)
{
    if (key.size() != 10 || key[4] != '-' || key[7] != '-') return std::nullopt;
    const auto number = [&](std::size_t from, std::size_t length) -> std::optional<int> {
        int value = 0;
        const char* first = key.data() + from;
        const char* last = first + length;
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last) return std::nullopt;
        return value;
    };
    const auto y = number(0, 4);
    const auto m = number(5, 2);
    const auto d = number(8, 2);
    if (!y || !m || !d) return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year{*y}, std::chrono::month(unsigned(*m)),
                                          std::chrono::day(unsigned(*d))};
    if (!day.ok()) return std::nullopt;
    return std::chrono::sys_days{day};
}

std::string dotted(std::string_view key)
{
    std::string out;
    out.append(key.substr(8, 2)).append(".").append(key.substr(5, 2)).append(".");
    out.append(key.substr(0, 4));
    return out;
}

}  // namespace

// The two days in calendar order, as coverageEnding takes them; a swap turns
// the sign, which the table test pins.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::optional<int> daysLeft(std::string_view today, std::string_view lastDay)
{
    const auto from = parseKey(today);
    const auto to = parseKey(lastDay);
    if (!from || !to) return std::nullopt;
    return int((*to - *from).count());
}

std::string coverageEnding(std::string_view today, std::string_view lastDay)
{
    const auto left = daysLeft(today, lastDay);
    if (!left || *left < 0 || *left > coverageWarningDays) return {};
    return "Ferienkalender reicht nur bis " + dotted(lastDay) +
           " – bitte die IT-Betreuung informieren.";
}

}  // namespace adminnotice
