// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <utility>

#include "clockmodel.h"
#include "instants.h"

// A clock model that never ticks and never goes to the network, its clocks
// standing still at `at`.
inline std::unique_ptr<ClockModel> quietModelAt(SchoolClock school, Instant at)
{
    ClockModel::Options options;
    options.startTimers = false;
    return std::make_unique<ClockModel>(
        std::move(school), options, [at] { return at; },
        [] { return BootClock::time_point(Seconds(100.0)); });
}

// The same at Tuesday 2026-03-10 10:00 in Berlin; one argument, so that it
// serves as a delegate's model factory.
inline std::unique_ptr<ClockModel> quietModel(SchoolClock school)
{
    return quietModelAt(school, berlinMarch10(10, 0));
}
