// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "schoolplan.h"

// The outcome of reading a school file: the plan (members absent from the
// file keep the shipped values), or a German message naming the place of the
// first problem. An unknown member is an error too, naming the known member
// it most likely meant; members whose name begins with '_' are comments.
struct SchoolDecode {
    SchoolPlan plan;
    std::string error;                  // empty on success
    std::vector<std::string> warnings;  // notes that keep the plan; none at present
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
// A school's own free days ("FreeDays"): a year's worth, each day its own
// entry, is the most any school needs.
inline constexpr std::size_t maxFreeDays = 366;
// The footer is one line; the same bound as the names of holidays and periods.
inline constexpr std::size_t maxFooterCharacters = 200;
// Named bell plans ("Plans"): far more than the five weekdays and a few
// special days ever use.
inline constexpr std::size_t maxPlans = 64;
// Special days ("SpecialDays"): a day each for some years, with room to spare.
inline constexpr std::size_t maxSpecialDays = 1000;
