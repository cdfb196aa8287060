// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "holiday.h"

// The days an import keeps: entries sharing at least one day with
// [from, to] (day keys yyyy-MM-dd, both inclusive); an unset end is open.
struct IcsRange {
    std::optional<std::string> from;
    std::optional<std::string> to;
};

// The outcome of importing an iCalendar file: the free days as calendar
// entries, the German warnings about what was skipped, or why the bytes are
// no iCalendar at all (then no entries and no warnings).
struct IcsImport {
    std::vector<Holiday> entries;       // sorted by Start, equal Starts in file order
    std::vector<std::string> warnings;  // one line each, in file order
    std::string error;                  // empty on success

    bool ok() const { return error.empty(); }
};

// A recurrence that never ends cannot be listed without a range; where the
// call leaves one side open, these stand in (the years the shipped plan
// covers).
inline constexpr std::string_view icsOpenRecurrenceFrom = "2026-01-01";
inline constexpr std::string_view icsOpenRecurrenceTo = "2030-12-31";

// Imports the all-day events of RFC 5545 text through libical. The bytes go
// to libical only after a check of their BEGIN/END structure, so that a file
// cut short or nested wrongly gets a message with its line instead of
// libical's silence. Recurrences (DAILY to YEARLY) are expanded within the
// range, EXDATE and moved occurrences (RECURRENCE-ID) taken into account.
// `bytes` should come through readConfigFile, which bounds them.
IcsImport importIcs(std::string_view bytes, const IcsRange& range = {});

// The known kind of holiday a summary names when the rest is only years and
// states ("Sommerferien 2027 Bayern", "Osterferien BY", "Herbstferien
// Niedersachsen 2026/27" give the kind), else the summary unchanged: the
// early-end rules look for "Sommerferien" by name.
std::string holidayKind(std::string_view summary);

// The entries as a calendar file, one per line like the shipped one; "[]"
// when there are none.
std::string calendarJson(const std::vector<Holiday>& entries);
// The same entries as the member "FreeDays": [ … ], to be pasted inside the
// top-level object of a school file.
std::string freeDaysJson(const std::vector<Holiday>& entries);
