// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "clockmodel.h"

// The two clocks a ClockModel reads, moved by hand: a test sets `wall` and
// `uptime` and calls model.update(), as the tick timer would. Hand the model
// wallClock() and uptimeClock(); they read this object, which must outlive it.
struct HandClock {
    Instant wall{};
    double uptime = 0;  // monotonic seconds

    ClockModel::WallClock wallClock()
    {
        return [this] { return wall; };
    }
    ClockModel::Uptime uptimeClock()
    {
        return [this] { return BootClock::time_point(Seconds(uptime)); };
    }
};
