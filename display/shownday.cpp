// SPDX-License-Identifier: GPL-3.0-or-later
#include "shownday.h"

#include <utility>

// Detects a change of day cheaply: turned() asks the school for its day key only when the minute
// differs from the stored one, and reports a turn only when that key differs too.
bool ShownDay::turned(const SchoolClock& school, Instant now)
{
    const auto minute = std::chrono::floor<std::chrono::minutes>(now);
    if (minute == minute_) return false;
    minute_ = minute;
    std::string day = school.dayKey(now);
    if (day == day_) return false;
    day_ = std::move(day);
    return true;
}

void ShownDay::reset()
{
    minute_.reset();
    day_.clear();
}

const std::vector<Slot>& listedPeriods(const DayPlan& day, const SchoolPlan& regular)
{
    return day.off ? regular.periods : day.periods;
}
