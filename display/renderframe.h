// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "schoolclock.h"

// Everything one render hands to the panels: the state is evaluated once per
// tick and shared by all of them.
struct RenderFrame {
    Instant now;
    QString source;     // ClockModel::source()
    ClockState state;   // school.evaluate(now)
    bool dark = false;  // effective colour scheme
    bool reduceMotion = false;
};
