// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "holiday.h"
#include "schoolplan.h"
#include "slot.h"

// The members of a school file that the setup dialog edits; the rest of the
// file is the admin's and is kept as written.
struct SchoolEdits {
    std::string state;              // two-letter code
    std::vector<Slot> periods;      // "Periods"
    std::vector<EveEnd> eveEnds;    // "EveEnd"; written as "SummerEveEnd" only when kept
    std::vector<Holiday> freeDays;  // "FreeDays"
    std::string webUrl;             // "WebURL"
    std::string mail;               // "Mail"

    bool operator==(const SchoolEdits&) const = default;

    static SchoolEdits of(const SchoolPlan& plan);
};

// `original` (a school file that decodes, or empty for none) with `edits`
// applied: two-space indented, the members in the order of the admin page,
// and every member whose value the edits leave as the original decoded to
// copied byte for byte from the original (its `_` comments stay after the
// member they followed). An edited member equal to the shipped value is left
// out unless the original had it; "State" is always written. The result
// still has to go through decodeSchool: the edits are not checked here.
std::string writeSchoolFile(std::string_view original, const SchoolEdits& edits);

// The top-level member names of the admin page, in its order.
const std::vector<std::string_view>& schoolMemberOrder();
