// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "schoolclock.h"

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

// Today's day key (yyyy-MM-dd) in Berlin by the device clock: the day the
// coverage is judged on. KLINGELWERK_TODAY=yyyy-MM-dd sets another, so that a
// check can be tried as of a later day (and tested). Empty, with a German
// message in `error`, when the variable holds no real day.
std::string infoToday(std::string& error);
