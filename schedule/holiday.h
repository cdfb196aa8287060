// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// One school-holiday period exactly as written in the calendar file.
// Start and End are day keys (yyyy-MM-dd), both inclusive, compared as text.
// A calendar read with CalendarDates::Strict (an admin's file) holds only
// real days; the shipped one is read as text and never parsed, so a
// malformed date there only compares wrongly.
struct Holiday {
    std::string name;
    std::string start;
    std::string end;

    bool operator==(const Holiday&) const = default;
};

// "02.07.2026" for "2026-07-02": the pieces between '-' (empty ones dropped)
// in reverse order, joined by '.'; the form in which file dates are shown.
std::string dotted(std::string_view fileDate);
// Whether `s` is a real Gregorian date written yyyy-MM-dd.
bool isDayKey(std::string_view s);
