// SPDX-License-Identifier: GPL-3.0-or-later
#include "slot.h"

#include "schoolclock.h"

// Both ends go through SchoolClock's formatter; their order is not checked.
std::string Slot::range() const
{
    return SchoolClock::hoursMinutes(start) + " – " + SchoolClock::hoursMinutes(end);
}
