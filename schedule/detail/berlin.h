// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Private to the schedule library (its tests and the command-line tools read
// the names too): the one place that knows the zone and the locale, and the
// conversion between instants and ICU's milliseconds.

#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/basictz.h>
#include <unicode/utypes.h>

#include "schoolclock.h"

namespace berlin {

inline constexpr const char* zoneId = "Europe/Berlin";
// Texts are German whatever the computer's own locale.
inline constexpr const char* localeId = "de_DE";

// Empty when ICU knows the zone `id`; otherwise the German message that this
// build cannot tell school days. ICU answers an unknown id with a GMT zone
// named "Etc/Unknown", which would silently shift every day boundary.
std::string zoneProblem(std::string_view id);

// The shared, immutable "Europe/Berlin" zone. Throws std::runtime_error with
// the message of berlinZoneProblem() when ICU lacks the zone, so that no
// result is ever computed in GMT instead.
const icu::BasicTimeZone& zone();

// Milliseconds since 1970 (UTC), rounded down: ICU's UDate of the instant
// without its sub-millisecond part. Floors, so instants before 1970 stay in
// the right second.
std::int64_t millis(Instant date);
inline UDate udate(Instant date)
{
    return static_cast<UDate>(millis(date));
}
Instant instant(UDate date);

}  // namespace berlin
