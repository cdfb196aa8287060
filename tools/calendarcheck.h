// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "holiday.h"
#include "schoolplan.h"

// Something in a calendar file that decodes but will compare wrongly or mislead.
struct CalendarWarning {
    enum class Kind {
        BadDate,          // Start or End not a real date written yyyy-MM-dd
        EndBeforeStart,   // the entry covers no day
        OutOfOrder,       // starts before the entry above it
        Overlap,          // shares days with an earlier entry, which wins there
        SummerCount,      // a summer of the coverage window without exactly one "Sommerferien"
        SummerName,       // "Sommerferien" but for letter case or spaces
        OutsideCoverage,  // lies wholly outside the days the calendar is said to cover
    };
    Kind kind;
    std::optional<std::size_t> entry;  // 0-based position in the file, if about one entry
    std::string text;                  // German, one line, entries counted from 1

    bool operator==(const CalendarWarning&) const = default;
};

// Against the coverage window of the school's plan (shipped: 2026-01-01 ..
// 2030-08-21, so the summers 2026 to 2030; a summer counts when its 1 August
// lies in the window). Entries with a bad date take part in no comparison.
std::vector<CalendarWarning> calendarWarnings(const std::vector<Holiday>& holidays,
                                              const SchoolPlan& plan = SchoolPlan{});

// One line per entry, "  1. Sommerferien: 02.07.2026 – 12.08.2026\n".
std::string periodList(const std::vector<Holiday>& holidays);
