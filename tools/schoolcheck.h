// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "holiday.h"
#include "schoolplan.h"

// What check-school says about a school file that decodes: the plan in
// lines, and the things that will mislead (each one German line). Also what
// both checks and doctor say about the files themselves: whether the
// classroom can read them, and whether the coverage runs out soon.

// "Bundesland: BY", the periods numbered with their times, each named plan
// with its periods, the weekdays' plans (when the school has plans of its
// own), the early ends ("Vor den Sommerferien: Schluss nach der 3. Stunde
// (10:30 Uhr)", one line per EveEnd), the special days, the coverage and the
// school's own free days; each line ends in a newline.
std::string planSummary(const SchoolPlan& plan);

// A period name used twice, an early end that does not shorten the day,
// and, against the calendar, summers inside the coverage without one
// "Sommerferien" and entries outside it. Those are per entry for a calendar
// of the school's own; for the shipped calendar (`calendarShipped`), which
// was never meant to fit another school's coverage, they are one line. Then,
// per free day of the school's own: one that shares days with a calendar
// entry (the entry wins there) and one outside the coverage. Last, an
// EveEnd before a name no calendar entry has, and per special day: one
// outside the coverage, in a calendar entry or a free day, or on a public
// holiday (it changes nothing there).
std::vector<std::string> schoolWarnings(const SchoolPlan& plan,
                                        const std::vector<Holiday>& holidays,
                                        bool calendarShipped = false);

// The roles a checked file plays, as its messages name it.
enum class FileRole { School, Calendar };

// Whether the other users of the computer (the teachers the clock runs for)
// can read `file`: it needs o+r, and each folder on its real path o+x. The
// German warning naming the file or the folder, or nothing (also when the
// file cannot be found: its reader says so). Judged on mode bits alone, so
// that root gets the answer a teacher would.
std::optional<std::string> readabilityWarning(const std::filesystem::path& file, FileRole role);

// The coverage runs out within this many days of today: warned about.
inline constexpr int coverageWarningDays = 90;

// A warning when the plan's coverage ends within coverageWarningDays of
// `today` (yyyy-MM-dd, Berlin) or has ended; nothing otherwise.
std::optional<std::string> coverageWarning(const SchoolPlan& plan, std::string_view today);
