// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The building blocks of klingelwerk-info: reading instants, rendering a
// ClockState for people and for scripts, and judging a calendar file.
#include "calendarcheck.h"
#include "instanttext.h"
#include "schoolcheck.h"
#include "staterender.h"
#include "textescape.h"
