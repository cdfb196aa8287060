// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Private to the schedule library: arithmetic on proleptic Gregorian dates,
// counted as days since 1970-01-01. Instants reach only 1677–2262, far from
// the Julian cut-over of ICU's calendar, so these agree with ICU there.

#include <cstdint>
#include <string_view>

namespace civil {

struct Date {
    int year;
    int month;  // 1..12
    int day;    // 1..31
};

std::int64_t floorDiv(std::int64_t a, std::int64_t b);

std::int64_t daysFromDate(Date date);
Date dateFromDays(std::int64_t days);

// 1 = Sunday … 7 = Saturday, as ICU's UCAL_DAY_OF_WEEK.
inline int weekday(std::int64_t days)
{
    return static_cast<int>(days + 4 - 7 * floorDiv(days + 4, 7)) +
           1;  // 1970-01-01 was a Thursday (5)
}

// Easter Sunday of `year` by the anonymous Gregorian algorithm (Meeus/Jones/Butcher).
Date easter(int year);

// The state-wide public holiday of the federal state `state` (two-letter
// code, e.g. "NI") on `date` (`days` the same day counted from 1970), or
// nullptr. Fixed dates come first, so 1 May stays "Tag der Arbeit" in a year
// where Ascension falls on it. An unknown code has only the nationwide ones.
const char* publicHoliday(Date date, std::int64_t days, std::string_view state = "NI");

// Whether `state` is one of the 16 two-letter codes (BW, BY, … TH).
bool knownState(std::string_view state);

// The day key yyyy-MM-dd; `out` gets exactly 10 characters (years 0..9999).
void key(Date date, char out[10]);
inline std::string_view keyView(const char (&k)[10])
{
    return {k, 10};
}

}  // namespace civil
