// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The instants the tests name, built without the code under test: the
// schedule's Instant and ICU, no Qt.

#include <chrono>

#include "schoolclock.h"

// Berlin wall-clock time, built by ICU in "Europe/Berlin" (independent of the
// code under test). In the autumn hour that occurs twice ICU picks the first.
Instant berlinAt(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

// 10 March 2026 (a Tuesday, CET = UTC+1) at a Berlin time of day.
inline Instant berlinMarch10(int hour, int minute, int second = 0, int millis = 0)
{
    using namespace std::chrono;
    return sys_days{2026y / March / 10} + hours(hour - 1) + minutes(minute) + seconds(second) +
           milliseconds(millis);
}

// 2026-01-01T00:00:00Z, also in milliseconds since 1970 as a time service
// sends it.
inline constexpr double newYearMs = 1767225600000.0;
inline const Instant newYear{std::chrono::milliseconds(1767225600000)};
