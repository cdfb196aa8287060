// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schoolclock.h"
#include "slot.h"

// The plan of one day as `klingelwerk-info plan` shows it, and the pieces of
// it that check-school's listing shares, so that both name plans, periods
// and early ends in the same words.

// "regulärer Plan" for "Periods", else the plan's name in German quotes.
std::string planLabel(std::string_view planName);

// What follows "vor" in a line about an eve: "den Weihnachtsferien" for a
// name ending in "ferien", else the name in German quotes („Brückentag“).
std::string beforeEntry(std::string_view entry);

// The lesson (no break) of `periods` that ends at `end`; none when no lesson
// does.
const Slot* lessonEndingAt(const std::vector<Slot>& periods, int end);

// The periods numbered with their times, one line each ("  5. Mittagspause:
// 11:20 – 12:05 (Pause, Mensazeit)"); those starting at or after `end` are
// marked "entfällt". Names are not escaped.
std::string periodLines(const std::vector<Slot>& periods, std::optional<int> end = std::nullopt);

// The Berlin noon of a day key (yyyy-MM-dd), the instant `plan` asks the
// rules about; or a German message saying why the text is no such day.
struct ParsedDay {
    std::optional<Instant> noon;
    std::string error;
};
ParsedDay parseDay(std::string_view key);

// German lines, each ending in a newline: the day, the plan's name, the
// special day, the periods (cut ones marked), the end of teaching and why;
// on a free day the reason only. Names from files are escaped.
std::string dayPlanText(Instant noon, const DayPlan& day, const SchoolClock& clock);

// One line of JSON (no newline): "date", "free", "reason", "plan",
// "periods" (name, start, end as HH:MM, pause, canteen, cut), "end" (HH:MM
// when teaching ends early), "eveOf", "specialDay"; absent ones as null,
// and on a free day no plan and no periods.
std::string dayPlanJson(std::string_view key, const DayPlan& day);
