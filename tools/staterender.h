// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "clockstate.h"
#include "schoolclock.h"

// One line of JSON (no newline): "instant" (the input text as given) and the
// nine fields of the state under their names, absent ones as null. `progress`
// reads back as the same double. Bytes of the input that are not UTF-8 are
// replaced by U+FFFD.
std::string stateJson(std::string_view input, const ClockState& state);
// The same with "bellOffset" last: the school file's offset of the bell.
std::string stateJson(std::string_view input, const ClockState& state, int bellOffset);
// One line of JSON (no newline) with "instant" and "error".
std::string errorJson(std::string_view input, std::string_view error);
// A readable German block of lines, each ending in a newline: the fields the
// window shows at that instant (the countdown or the greeting, the period's
// index only during one); stateJson keeps every field.
std::string stateText(std::string_view input, Instant instant, const ClockState& state,
                      const SchoolClock& clock);
