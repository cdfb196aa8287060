// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "schoolclock.h"
#include "schoolplan.h"

// The Berlin day a view shows its periods for: the day view's and the
// projector's. Berlin's offsets are whole hours, so the day can change only at
// the turn of a minute; the school is asked which day it is only when a new
// minute began.
class ShownDay {
public:
    // Whether `now` lies in another day than the one shown, which it then is.
    bool turned(const SchoolClock& school, Instant now);
    // Forgets the day shown: the next call turns.
    void reset();

private:
    std::optional<std::chrono::sys_time<std::chrono::minutes>> minute_;  // last asked in
    std::string day_;                                                    // the school's key
};

// The periods a view lists for a day: the day's own; a free day lists the
// regular plan.
const std::vector<Slot>& listedPeriods(const DayPlan& day, const SchoolPlan& regular);
