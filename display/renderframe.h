// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "schoolclock.h"

// Everything one render hands to the panels: the state is evaluated once per
// tick and shared by all of them.
struct RenderFrame {
    Instant now;     // the official time, as the clock shows it
    QString source;  // ClockModel::source()
    // school.evaluate(now + the bell's offset), its `time` that of `now`: the
    // school day goes by the building's bell, the digits stay official.
    ClockState state;
    bool dark = false;          // effective colour scheme
    bool reduceMotion = false;  // nothing moves: the desktop's wish, or the colon set still
};
