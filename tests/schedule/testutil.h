// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "holiday.h"
#include "instants.h"
#include "schoolclock.h"

// UTC time, by the standard library's civil calendar.
Instant utcAt(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The calendar shipped in resources/, loaded once.
const std::vector<Holiday>& shippedCalendar();

// The example entry of the calendar format's documentation.
inline const Holiday exampleSummer{"Sommerferien", "2026-07-02", "2026-08-12"};

// The "Weiter" line where the calendar does not reach the next school day.
inline const std::string uncoveredNext = "Nächsten Schultag bitte im Kalender prüfen.";
