// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules computed the slow, literal way: a fresh ICU calendar or formatter
// for every question, linear passes over the holiday list, nothing cached.
// The tests hold SchoolClock's fast paths against it.

#include <optional>
#include <string>
#include <vector>

#include "clockstate.h"
#include "holiday.h"
#include "schoolclock.h"

namespace reference {

std::string format(Instant date, const std::string& pattern);
std::string dayKey(Instant date);
Instant addDays(Instant date, int days);
std::optional<Holiday> holiday(const std::vector<Holiday>& list, Instant date);
std::optional<std::string> publicHoliday(Instant date);
std::optional<std::string> whyFree(const std::vector<Holiday>& list, Instant date);
std::string nextStart(const std::vector<Holiday>& list, Instant date);
std::string calendarNotice(const std::vector<Holiday>& list, Instant date);
bool summerEve(const std::vector<Holiday>& list, Instant date);
// Whether the day is a school day whose next days up to the start of a
// "Sommerferien" are all free (its teaching ends after the 3rd lesson).
bool lastDayBeforeSummer(const std::vector<Holiday>& list, Instant date);
ClockState evaluate(const std::vector<Holiday>& list, Instant date);

}  // namespace reference
