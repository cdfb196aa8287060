// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clockstate.h"
#include "holiday.h"
#include "schoolclock.h"

// The building blocks of klingelwerk-info: reading instants, rendering a
// ClockState for people and for scripts, and judging a calendar file.

// An instant read from the command line or standard input, or a German
// message saying why the text is not one (the message does not repeat the
// text; callers name it).
struct ParsedInstant {
    std::optional<Instant> instant;
    std::string error;  // empty on success

    bool ok() const { return instant.has_value(); }
};

// Accepted forms (no surrounding spaces):
//   2026-07-01T08:29:59Z, 2026-07-01T10:29:59+02:00 / +0200 / +02 / -05:00
//       ISO 8601 with a zone; seconds optional, fraction after '.' or ','
//       with up to 9 digits (nanoseconds)
//   2026-07-01T10:29:59 without a zone: local time in Europe/Berlin; refused
//       where that local time falls into the gap or the doubled hour of a
//       clock change
//   @1782894599, @1782894599.25, @-60: Unix seconds with an optional fraction
// 'T' may also be written as 't' or a space, 'Z' as 'z'. Instants the clock
// type cannot hold (before 1678, after 2261) are refused. Thread-safe.
ParsedInstant parseInstant(std::string_view text);

// ISO 8601 in UTC with the shortest exact fraction, e.g.
// "2026-07-01T08:29:59.25Z"; parseInstant reads it back to the same instant.
std::string formatInstantUtc(Instant instant);

// One line of JSON (no newline): "instant" (the input text as given) and the
// nine fields of the state under their names, absent ones as null. `progress`
// reads back as the same double. Bytes of the input that are not UTF-8 are
// replaced by U+FFFD.
std::string stateJson(std::string_view input, const ClockState& state);
// One line of JSON (no newline) with "instant" and "error".
std::string errorJson(std::string_view input, std::string_view error);
// A readable German block of lines, each ending in a newline.
std::string stateText(std::string_view input, Instant instant, const ClockState& state,
                      const SchoolClock& clock);

// Something in a calendar file that decodes but will compare wrongly or mislead.
struct CalendarWarning {
    enum class Kind {
        BadDate,         // Start or End not a real date written yyyy-MM-dd
        EndBeforeStart,  // the entry covers no day
        OutOfOrder,      // starts before the entry above it
        Overlap,         // shares days with an earlier entry, which wins there
        SummerCount,     // a summer of the coverage window without exactly one "Sommerferien"
        SummerName,      // "Sommerferien" but for letter case or spaces
    };
    Kind kind;
    std::optional<std::size_t> entry;  // 0-based position in the file, if about one entry
    std::string text;                  // German, one line, entries counted from 1

    bool operator==(const CalendarWarning&) const = default;
};

// The coverage window of the calendar: 2026-01-01 .. 2030-08-21, so the
// summers 2026 to 2030. Entries with a bad date take part in no comparison.
std::vector<CalendarWarning> calendarWarnings(const std::vector<Holiday>& holidays);

// One line per entry, "  1. Sommerferien: 02.07.2026 – 12.08.2026\n".
std::string periodList(const std::vector<Holiday>& holidays);
