// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "schoolplan.h"

// The outcome of reading a school file: the plan (members absent from the
// file keep the shipped values), or a German message naming the place of the
// first problem. Unknown members are warnings, not errors.
struct SchoolDecode {
    SchoolPlan plan;
    std::string error;  // empty on success
    std::vector<std::string> warnings;
    bool missing = false;

    bool ok() const { return error.empty(); }
};

// Decodes a school file. `label` starts each message ("Schuldatei" or
// "Schuldatei „/etc/xdg/klingelwerk/school.json“").
SchoolDecode decodeSchool(std::string_view bytes, std::string_view label = "Schuldatei");

// Reads (through the safe reader) and decodes a school file; messages name it.
SchoolDecode loadSchoolFile(const std::filesystem::path& file);

// At most this many periods; the day view shows up to 18 without clipping.
inline constexpr std::size_t maxPeriods = 24;
