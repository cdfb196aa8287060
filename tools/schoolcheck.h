// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "holiday.h"
#include "schoolplan.h"

// What check-school says about a school file that decodes: the plan in
// lines, and the things that will mislead (each one German line).

// "Bundesland: BY", the periods numbered with their times, the summer-eve
// end and the coverage; each line ends in a newline.
std::string planSummary(const SchoolPlan& plan);

// A period name used twice, a SummerEveEnd that does not shorten the day,
// and, against the calendar, summers inside the coverage without one
// "Sommerferien" and entries outside it.
std::vector<std::string> schoolWarnings(const SchoolPlan& plan,
                                        const std::vector<Holiday>& holidays);
