// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// What the display says about the school day at one instant.
struct ClockState {
    std::string time;  // "HHmm" in Berlin, e.g. "0955"
    std::string
        status;  // headline: period name, "Guten Morgen", "Feierabend" or why the day is free
    std::optional<int> index{};      // running period in SchoolClock::slots() (0..13)
    std::optional<int> remaining{};  // whole seconds until the period ends (or until 07:55:00)
    double progress = 0;             // passed fraction of the running period, [0, 1)
    std::string label;               // what the countdown counts down to
    std::string next;      // what comes after the running period, or when teaching resumes
    std::string calendar;  // calendar notice, or the notice of the day before the summer holidays
    std::string greeting;  // shown instead of the countdown when `remaining` is absent

    bool operator==(const ClockState&) const = default;
};
